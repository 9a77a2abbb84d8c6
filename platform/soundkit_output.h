// The sound kit's output: the sound device (soundkit_device.h), or with "No sound" a thread
// of the kit's that renders the song silently in real time. Either mixes the
// song in chunks and publishes its place to the heard-position timeline.
#pragma once

#include <string>
#include <vector>

#include "platform/soundkit.h"
#include "platform/soundkit_song.h"

// Opens the output that `setup` names. False with `error` set when it cannot.
bool outputOpen(const SoundSetup& setup, SoundError& error);

// Stops mixing and closes the output; harmless when none is open.
void outputClose();

// Mixes `song` from order position 0 on; the song stays the caller's and
// must outlive outputStop.
void outputPlay(Song* song, bool loop);

// Mixes silence from the next chunk on; returns once the song is no longer
// touched.
void outputStop();

// The place of the song that the listener hears now.
SongPlace outputHeardPlace();

// The frames the output keeps queued ahead of the chunk it is mixing, taken
// off in the play status.
int64_t outputLatencyFrames();

// The names of the system's audio output devices; empty when the audio
// system cannot start or names none.
std::vector<std::string> outputDeviceNames();

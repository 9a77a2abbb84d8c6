// The sound kit's song player: one module on libopenmpt, rendered frame by
// frame with no device, so that a real-time output and an offline renderer
// read the same order, pattern and row for the same frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/soundkit.h"

struct Song;

// Where the song is after the last frame rendered.
struct SongPlace {
  uint32_t position;
  uint32_t pattern;
  uint32_t row;
  uint32_t loopCount;
};

// Reads a module from memory. nullptr with `error` set (not a module,
// truncated, out of memory) when it cannot be played.
Song* songOpen(const std::vector<uint8_t>& file, SoundError& error);

// Reads a module file; as songOpen, plus no such file and read failures,
// whose cause goes in `reason` (a FIFO, a device or a directory is not read
// at all: "not a regular file"; nor is a file over 64 MiB).
Song* songLoad(const char* fileName, SoundError& error, std::string& reason);

void songClose(Song* song);

// Back to order position 0, row 0, no wraps. With `loop` the song goes on
// from its restart position after its end, else it falls silent there.
void songRestart(Song& song, bool loop);

// With `draft` the samples are resampled without interpolation: far
// cheaper, and the places are the same; for output nobody hears.
void songSetDraftMixing(Song& song, bool draft);

// Renders the next `frames` frames of 16-bit samples (`channels` 1 or 2,
// interleaved) at `rate` frames per second into `out`; frames after a song
// end without loop are silence. songPlace then gives the row of the last
// frame rendered.
void songRender(Song& song, int32_t rate, int channels, int16_t* out, size_t frames);

SongPlace songPlace(const Song& song);

// How long the song plays from its start until order position `position`,
// row 0, as the player reckons it without rendering; the whole song's length
// when it has no such position. Moves the song there: songRestart before
// rendering again.
double songSecondsTo(Song& song, uint32_t position);

// The file's end as its XM structure gives it, 0 when the bytes are no XM
// 1.04 file (other formats and versions are left to the player to judge).
size_t songXmExtent(const std::vector<uint8_t>& file);

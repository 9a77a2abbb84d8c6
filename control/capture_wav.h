// The captured song as a WAV file: 16-bit stereo PCM at 48 kHz, written as it
// is rendered, its lengths brought up to date with every append, so that the
// file is a whole WAV file of the samples it holds whenever the run stops.
#pragma once

#include <cstdint>
#include <string>

#include "control/capture_file.h"

inline constexpr int32_t wavRate = 48000;   // frames per second
inline constexpr int wavChannels = 2;
inline constexpr size_t wavHeaderBytes = 44;  // RIFF, "fmt " and "data" headers
inline constexpr size_t wavFrameBytes = 4;    // two 16-bit little-endian samples, left first

struct WavFile {
  CaptureFile file;
  uint64_t frames = 0;  // frames appended so far, all in the file
  bool tooLong = false; // the samples would pass the format's 4 GiB
};

// Creates path with a header of no samples. False with the reason in `error`.
bool wavOpen(WavFile& wav, const std::string& path, std::string& error);

// Appends `frames` interleaved stereo frames, then the header's lengths.
// False once a write failed or the data would pass the format's 4 GiB:
// nothing more is written, and the file keeps the frames before.
bool wavAppend(WavFile& wav, const int16_t* samples, size_t frames);

// Closes the file. False with the reason in `error` when any write failed.
bool wavClose(WavFile& wav, std::string& error);

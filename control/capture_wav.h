// The captured song as a WAV file: 16-bit stereo PCM at 48 kHz, written as it
// is rendered, its lengths filled in when it is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int32_t wavRate = 48000;   // frames per second
inline constexpr int wavChannels = 2;
inline constexpr size_t wavHeaderBytes = 44;  // RIFF, "fmt " and "data" headers
inline constexpr size_t wavFrameBytes = 4;    // two 16-bit little-endian samples, left first

struct WavFile {
  FILE* file = nullptr;
  uint64_t frames = 0;  // frames appended so far
};

// Creates path with a header whose lengths say 0 until wavClose. False with
// the reason in `error`.
bool wavOpen(WavFile& wav, const char* path, std::string& error);

// Appends `frames` interleaved stereo frames. Errors surface at wavClose.
void wavAppend(WavFile& wav, const int16_t* samples, size_t frames);

// Writes the RIFF and data lengths and closes the file. False with the reason
// in `error` when any write failed or the data passed the format's 4 GiB.
bool wavClose(WavFile& wav, std::string& error);

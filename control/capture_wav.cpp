// The WAV writer: a canonical 44-byte header, then the samples as they come.
#include "control/capture_wav.h"

#include <array>
#include <cstring>

namespace {

void putLittle(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::array<uint8_t, wavHeaderBytes> header(uint32_t dataBytes) {
  std::array<uint8_t, wavHeaderBytes> h{};
  std::memcpy(h.data(), "RIFF", 4);
  putLittle(h.data() + 4, 36 + dataBytes, 4);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  putLittle(h.data() + 16, 16, 4);  // the PCM format block's size
  putLittle(h.data() + 20, 1, 2);   // PCM
  putLittle(h.data() + 22, wavChannels, 2);
  putLittle(h.data() + 24, wavRate, 4);
  putLittle(h.data() + 28, wavRate * wavFrameBytes, 4);
  putLittle(h.data() + 32, wavFrameBytes, 2);
  putLittle(h.data() + 34, 16, 2);  // bits per sample
  std::memcpy(h.data() + 36, "data", 4);
  putLittle(h.data() + 40, dataBytes, 4);
  return h;
}

constexpr uint64_t mostDataBytes = UINT32_MAX - 36;

}  // namespace

bool wavOpen(WavFile& wav, const std::string& path, std::string& error) {
  wav = WavFile{};
  const auto h = header(0);
  if (captureFileCreate(wav.file, path) && captureFileAppend(wav.file, h.data(), h.size())) return true;
  error = captureFileError(wav.file);
  captureFileClose(wav.file);
  return false;
}

// The samples are little-endian in the file, as they are in memory here. The
// samples go first: a run stopped between the two writes leaves a header
// that counts fewer, never more.
bool wavAppend(WavFile& wav, const int16_t* samples, size_t frames) {
  if (wav.tooLong || (wav.frames + frames) * wavFrameBytes > mostDataBytes) {
    wav.tooLong = true;
    return false;
  }
  if (!captureFileAppend(wav.file, samples, frames * wavFrameBytes)) return false;
  wav.frames += frames;
  const auto h = header(static_cast<uint32_t>(wav.frames * wavFrameBytes));
  return captureFileWriteAt(wav.file, 0, h.data(), h.size());
}

bool wavClose(WavFile& wav, std::string& error) {
  const bool closed = captureFileClose(wav.file);
  if (wav.tooLong) {
    error = "'" + wav.file.path + "': the audio is longer than a WAV file can hold";
    return false;
  }
  if (!closed) error = captureFileError(wav.file);
  return closed;
}

// The WAV writer: a canonical 44-byte header, then the samples as they come.
#include "control/capture_wav.h"

#include <array>
#include <cerrno>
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

bool writeHeader(FILE* file, uint32_t dataBytes) {
  const auto h = header(dataBytes);
  return std::fwrite(h.data(), 1, h.size(), file) == h.size();
}

}  // namespace

bool wavOpen(WavFile& wav, const char* path, std::string& error) {
  wav = WavFile{std::fopen(path, "wbe"), 0};
  if (wav.file == nullptr || !writeHeader(wav.file, 0)) {
    error = std::string("cannot write '") + path + "': " + std::strerror(errno);
    if (wav.file != nullptr) std::fclose(wav.file);
    wav.file = nullptr;
    return false;
  }
  return true;
}

// The samples are little-endian in the file, as they are in memory here.
void wavAppend(WavFile& wav, const int16_t* samples, size_t frames) {
  std::fwrite(samples, wavFrameBytes, frames, wav.file);
  wav.frames += frames;
}

bool wavClose(WavFile& wav, std::string& error) {
  const uint64_t dataBytes = wav.frames * wavFrameBytes;
  bool ok = dataBytes <= UINT32_MAX - 36;
  if (!ok) {
    error = "the audio is longer than a WAV file can hold";
  } else if (std::fflush(wav.file) != 0 || std::fseek(wav.file, 0, SEEK_SET) != 0 ||
             !writeHeader(wav.file, static_cast<uint32_t>(dataBytes)) || std::ferror(wav.file)) {
    ok = false;
    error = std::string("cannot write the audio: ") + std::strerror(errno);
  }
  if (std::fclose(wav.file) != 0 && ok) {
    ok = false;
    error = std::string("cannot write the audio: ") + std::strerror(errno);
  }
  wav.file = nullptr;
  return ok;
}

// Small songs for the sound kit's tests, written by the tests themselves.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tools/xmwriter.h"

namespace testsongs {

constexpr int channels = 2;
constexpr int32_t rate = 44100;
// Speed 3 at 250 BPM: ticks of 10 ms, 441 frames; rows of 30 ms.
constexpr int64_t steadyRowFrames = 1323;

inline XmInstrument beepInstrument() {
  XmInstrument beep;
  XmSample sample;
  for (int i = 0; i < 400; ++i) sample.frames.push_back(static_cast<int16_t>(i % 40 < 20 ? 12000 : -12000));
  sample.loop = XmLoop::forward;
  sample.loopLength = 400;
  beep.samples.push_back(sample);
  return beep;
}

// Orders 0, 1, 2 over patterns of 4, 8 and 2 rows at a steady 30 ms a row;
// restart position 1, so one pass is 14 rows and each wrap 10 more.
inline XmSong steadySong() {
  XmSong song;
  song.channels = channels;
  song.speed = 3;
  song.bpm = 250;
  song.restart = 1;
  song.orders = {0, 1, 2};
  for (int rows : {4, 8, 2}) song.patterns.push_back(xmPatternCreate(rows, channels));
  xmCell(song.patterns[0], channels, 0, 0) = {49, 1, 0, 0, 0};
  xmCell(song.patterns[1], channels, 0, 1) = {61, 1, 0, 0, 0};
  song.instruments = {beepInstrument()};
  return song;
}

// The steady song's rows in playing order from its start: 14 in the first
// pass, then 10 for each wrap from order position 1.
inline int64_t steadyRowIndex(uint32_t position, uint32_t row, uint32_t loopCount) {
  const int64_t firstRows[] = {0, 4, 12};
  const int64_t inPass = firstRows[position] + row;
  return loopCount == 0 ? inPass : 14 + int64_t{loopCount - 1} * 10 + inPass - 4;
}

// Per process, since the tests run side by side.
inline std::string songPath(const std::string& name) {
  return ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

inline std::string writeBytes(const std::vector<uint8_t>& bytes, const std::string& name) {
  const std::string path = songPath(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline std::string writeSong(const XmSong& song, const std::string& name) { return writeBytes(xmWrite(song), name); }

}  // namespace testsongs

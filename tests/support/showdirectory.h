// A directory to run the real program in: the asset pack's pictures and a
// song of the test's own, removed again when the test is done.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pack/assetlist.h"
#include "tools/xmwriter.h"

namespace showdirectory {

// A song of `orders` order positions, each a pattern of `rows` rows at
// 20 ms a row (speed 2 at 250 BPM: 960 frames a row at 48 kHz), so a whole
// show lasts seconds. A tone starts on every pattern's first row, so its
// audio is not silence.
inline std::vector<uint8_t> shortSong(int orders, int rows, int restart) {
  XmSong song;
  song.channels = 2;
  song.speed = 2;
  song.bpm = 250;
  song.restart = restart;
  song.patterns.push_back(xmPatternCreate(rows, song.channels));
  xmCell(song.patterns[0], song.channels, 0, 0) = {49, 1, 0, 0, 0};
  XmInstrument tone;
  XmSample wave;
  for (int i = 0; i < 256; ++i) wave.frames.push_back(static_cast<int16_t>(9000 * std::sin(i * 0.0245437)));
  wave.loop = XmLoop::forward;
  wave.loopLength = 256;
  tone.samples.push_back(wave);
  song.instruments.push_back(tone);
  song.orders.assign(static_cast<size_t>(orders), 0);
  return xmWrite(song);
}

struct ShowDirectory {
  std::filesystem::path path;

  // Named after the test and `name`, so tests and runs side by side do not meet.
  explicit ShowDirectory(const std::vector<uint8_t>& song, const std::string& name = "") {
    namespace fs = std::filesystem;
    path = fs::path(::testing::TempDir()) / ("show_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + name);
    fs::remove_all(path);
    fs::create_directories(path);
    for (const PictureFile& picture : pictureFiles) {
      fs::copy_file(fs::path(DEMO_BINARY_DIR) / "assets" / picture.name, path / picture.name);
    }
    std::ofstream(path / songFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
  }
  ~ShowDirectory() { std::filesystem::remove_all(path); }
  ShowDirectory(const ShowDirectory&) = delete;
  ShowDirectory& operator=(const ShowDirectory&) = delete;
};

}  // namespace showdirectory

// Reading back what a capture wrote: its files' bytes and its PNG frames,
// decoded to the pixels they hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

std::vector<uint8_t> fileBytes(const std::filesystem::path& path);
std::string fileText(const std::filesystem::path& path);

// A frame's file name under frames/: the tick in six digits, "000042.png".
std::string frameFileName(uint32_t tick);

// The ticks of the PNG files in a frames directory; a test failure for a
// name that is not six digits and ".png".
std::set<uint32_t> frameTicksIn(const std::filesystem::path& frames);

// A PNG read back: its format as the file gives it, and its pixels as RGB.
struct PngPicture {
  uint32_t width = 0, height = 0, format = 0;
  std::vector<uint8_t> rgb;
};

// A test failure, and an empty picture, when the file cannot be read.
PngPicture readPng(const std::filesystem::path& path);

// The RGB pixels of the frame of `tick` in a capture's directory; a test
// failure unless it is a 320 x 240 8-bit RGB picture.
std::vector<uint8_t> frameRgb(const std::filesystem::path& directory, uint32_t tick);

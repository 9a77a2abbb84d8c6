// A capture's files read back for the tests.
#include "tests/support/capturefiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

// Opens in binary mode and reads through istreambuf_iterator, so no byte is skipped or translated;
// a file that cannot be opened yields an empty vector.
std::vector<uint8_t> fileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Copies the whole stream buffer in one insertion; a missing file leaves the result empty.
std::string fileText(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Pads the tick with zeros to at least six digits, so tick 42 gives "000042.png"; a tick above
// 999999 takes as many digits as it needs, and the buffer holds any 32-bit tick.
std::string frameFileName(uint32_t tick) {
  char name[16];
  std::snprintf(name, sizeof name, "%06u.png", tick);
  return name;
}

// A missing directory gives an empty set rather than a failure.
std::set<uint32_t> frameTicksIn(const fs::path& frames) {
  std::set<uint32_t> ticks;
  if (!fs::exists(frames)) return ticks;
  for (const auto& entry : fs::directory_iterator(frames)) {
    const std::string name = entry.path().filename().string();
    // A valid name is exactly ten characters, six digits then ".png".
    const bool sixDigits = name.size() == 10 && name.ends_with(".png") &&
                           std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= '0' && c <= '9'; });
    EXPECT_TRUE(sixDigits) << name;
    // stoul stops at the first non-digit, so "000042.png" gives 42.
    ticks.insert(static_cast<uint32_t>(std::stoul(name)));
  }
  return ticks;
}

PngPicture readPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  PngPicture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return picture;
  }
  // The format is kept as the file stores it before image.format is switched to RGB, so callers
  // can check the stored format while the pixels are converted.
  picture = {image.width, image.height, image.format, {}};
  image.format = PNG_FORMAT_RGB;
  // For RGB this is width × height × 3 bytes, 230400 for 320 × 240.
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 lets libpng use the packed stride.
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) << path;
  return picture;
}

std::vector<uint8_t> frameRgb(const fs::path& directory, uint32_t tick) {
  const PngPicture picture = readPng(directory / "frames" / frameFileName(tick));
  EXPECT_EQ(picture.width, 320u);
  EXPECT_EQ(picture.height, 240u);
  EXPECT_EQ(picture.format, uint32_t{PNG_FORMAT_RGB}) << "8-bit RGB, no alpha, no palette";
  return picture.rgb;
}

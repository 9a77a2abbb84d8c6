// A PNG file read back with libpng, for tests that check what was written.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

// Its format as the file gives it, and its pixels as RGB.
struct PngPicture {
  uint32_t width = 0, height = 0, format = 0;
  std::vector<uint8_t> rgb;
};

inline PngPicture readPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  PngPicture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return picture;
  }
  picture = {image.width, image.height, image.format, {}};
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) << path;
  return picture;
}

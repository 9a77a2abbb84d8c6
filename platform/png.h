// Screens as PNG files (captured frames, screenshots): lossless, written for
// speed rather than size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One encoder's reusable state: the file's bytes are built here, so a frame
// costs no allocation of its own once the first has sized it.
struct PngEncoder {
  std::vector<uint8_t> bytes;
};

enum class PngTarget {
  anyFile,  // a file already at the path is replaced
  newFile,  // a file already at the path is kept, and the write fails
};

// Writes width x height pixels of 3 bytes (red, green, blue), rows top to
// bottom, as an 8-bit RGB PNG at path: deflate at its fastest level on rows
// filtered by their left neighbour, no other chunks (no time stamp), so the
// same pixels always give the same file. False with the reason in `error`;
// a file that could not be written completely is removed.
bool pngWriteRgb(PngEncoder& encoder, const char* path, const uint8_t* rgb, int width, int height, PngTarget target,
                 std::string& error);

// Fixtures shared by the rasterization tests: a picture whose texels name
// themselves, blend tables built from their formulas, and frames pre-filled
// with a value no primitive writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/blendtable.h"
#include "video/framebuffer.h"

namespace rastertest {

// The top byte is set, and every primitive writes pixels whose top byte is 0
// (given pictures and colours whose top byte is 0).
constexpr uint32_t untouched = 0xFF000000;

inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// Texel (row, column) holds row << 8 | column: green names the row, blue the
// column, so a fetched pixel says where it came from.
inline uint32_t texelName(int row, int column) { return static_cast<uint32_t>(row << 8 | column); }

inline std::vector<uint32_t> namedPicture() {
  std::vector<uint32_t> picture(65536);
  for (int i = 0; i < 65536; ++i) picture[i] = static_cast<uint32_t>(i);
  return picture;
}

inline std::vector<uint32_t> uniformPicture(uint32_t texel) { return std::vector<uint32_t>(65536, texel); }

using TableFormula = int (*)(int a, int b);
inline int firstOf(int a, int) { return a; }
inline int secondOf(int, int b) { return b; }
inline int saturatingAdd(int a, int b) { return std::min(a + b, 255); }
inline int multiply(int a, int b) { return (a * b) >> 8; }
inline int screen(int a, int b) { return ((255 - b) * a + 255 * b) >> 8; }
// Lopsided, so that swapping the two indices shows.
inline int mostlyFirst(int a, int b) { return (3 * a + b) / 4; }

inline std::unique_ptr<BlendTable> tableOf(TableFormula entry) {
  auto table = std::make_unique<BlendTable>();
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) (*table)[a * 256 + b] = entry(a, b);
  }
  return table;
}

inline std::unique_ptr<FrameBuffer> frameOf(uint32_t value = untouched) {
  auto frame = std::make_unique<FrameBuffer>();
  frame->fill(value);
  return frame;
}

inline uint32_t pixelAt(const FrameBuffer& frame, int x, int y) { return frame[y * frameWidth + x]; }

// The top-left width x height corner of a frame, row by row: -1 where
// untouched, otherwise the pixel's low 16 bits.
inline std::vector<std::vector<int>> corner(const FrameBuffer& frame, int width, int height) {
  std::vector<std::vector<int>> rows(height, std::vector<int>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixelAt(frame, x, y);
      rows[y][x] = p == untouched ? -1 : static_cast<int>(p & 0xFFFF);
    }
  }
  return rows;
}

// The columns written in row y as (first, last); (-1, -1) when none. Fails
// the test when the written columns are not one run.
struct Columns {
  int first = -1;
  int last = -1;
  bool operator==(const Columns&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Columns& columns) {
  return out << "(" << columns.first << ", " << columns.last << ")";
}

inline Columns writtenColumns(const FrameBuffer& frame, int y) {
  Columns columns;
  for (int x = 0; x < frameWidth; ++x) {
    if (pixelAt(frame, x, y) == untouched) continue;
    if (columns.first < 0) columns.first = x;
    if (columns.last >= 0 && columns.last != x - 1) return {-2, -2};
    columns.last = x;
  }
  return columns;
}

inline int touchedCount(const FrameBuffer& frame) {
  return static_cast<int>(std::count_if(frame.begin(), frame.end(), [](uint32_t p) { return p != untouched; }));
}

}  // namespace rastertest

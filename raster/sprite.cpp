// The depth-scaled sprite: stepping accumulators over the picture, one table
// blend per covered pixel.
#include "raster/sprite.h"

#include <algorithm>

#include "raster/blendpixel.h"

namespace {

// The part 0 .. size - 1 of a sprite's rows or columns starting at `origin`
// that falls on 0 .. limit - 1.
struct Visible {
  int32_t first;
  int32_t past;
};

Visible visiblePart(int64_t origin, int32_t size, int32_t limit) {
  return {static_cast<int32_t>(std::max<int64_t>(0, -origin)),
          static_cast<int32_t>(std::min<int64_t>(size, limit - origin))};
}

}  // namespace

void drawSprite(int32_t x, int32_t y, int32_t size, const uint32_t* picture, FrameBuffer& frame,
                const BlendTable& table) {
  if (size <= 0) return;
  const int32_t half = size >> 1;
  const int64_t left = int64_t{x} - half;
  const int64_t top = int64_t{y} - half;
  if (left + size < 0 || top + size < 0 || left >= frameWidth || top >= frameHeight) return;
  // The accumulators i * step and j * step stay below 2^20 for every size, so
  // the picture row and column stay within 0..255.
  const int32_t step = (1 << 20) / size;
  const Visible rows = visiblePart(top, size, frameHeight);
  const Visible columns = visiblePart(left, size, frameWidth);
  for (int32_t i = rows.first; i < rows.past; ++i) {
    const uint32_t* texels = picture + ((i * step) >> 12) * 256;
    uint32_t* row = frame.data() + (top + i) * frameWidth;
    for (int32_t j = columns.first, column = j * step; j < columns.past; ++j, column += step) {
      uint32_t& pixel = row[left + j];
      pixel = blendPixel(table, pixel, texels[column >> 12]);
    }
  }
}

// The flat triangle filler over the shared row walk, and its block-fill span.
#include "raster/flatfill.h"

#include <algorithm>
#include <utility>

#include "raster/trianglewalk.h"

using namespace trianglewalk;

void fillTriangleFlat(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      uint32_t colour, FrameBuffer& frame) {
  // The corners carry no attributes, so the walk only steps each edge's column.
  TriangleCorner<0> c0{x0, y0, {}}, c1{x1, y1, {}}, c2{x2, y2, {}};
  if (!orderCornersOnScreen(c0, c1, c2)) return;
  // Computed in 64 bits so that even a triangle spanning the whole 32-bit row range, where this
  // gives 2^32, cannot overflow.
  const auto heightPlusOne = [](int32_t top, int32_t bottom) { return int64_t{bottom} - top + 1; };
  walkTriangle(c0, c1, c2, heightPlusOne, [&](int32_t y, const Edge<0>& longEdge, const Edge<0>& shortEdge) {
    // Which edge lies on the left does not matter, since fillSpanFlat orders the two ends itself.
    fillSpanFlat(columnOf(shortEdge.x), columnOf(longEdge.x), y, colour, frame);
  });
}

void fillSpanFlat(int32_t a, int32_t b, int32_t y, uint32_t colour, FrameBuffer& frame) {
  int64_t first = a;
  // In 64 bits, b = INT32_MIN cannot wrap; with a = 10, b = 3, the swap fills columns 2..10.
  int64_t last = int64_t{b} - 1;
  if (first > last) std::swap(first, last);
  if (y < 0 || y >= frameHeight || first >= frameWidth || last < 0) return;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, frameWidth - 1);
  uint32_t* row = frame.data() + y * frameWidth;
  std::fill(row + first, row + last + 1, colour);
}

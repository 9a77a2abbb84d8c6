// The flat filler: its span's b - 1 and swap, edge steps over the heights
// plus one, rows off the screen, and far-off corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "raster/flatfill.h"
#include "rasterfixtures.h"

namespace {

using namespace rastertest;

constexpr uint32_t colour = 0xAB123456;  // stored as it is, top byte and all

TEST(FlatSpan, ColumnsWritten) {
  struct Case {
    int32_t a, b, y;
    Columns expected;
  };
  const Case cases[] = {
      {5, 10, 7, {5, 9}},
      {10, 5, 7, {4, 10}},
      {7, 7, 7, {6, 7}},
      {0, 0, 7, {0, 0}},
      {-20, 400, 0, {0, 319}},
      {400, -20, 239, {0, 319}},
      {5, INT32_MIN, 7, {0, 5}},  // b - 1 leaves the 32-bit range
      {INT32_MIN, INT32_MIN, 7, {}},
      {INT32_MAX, INT32_MAX, 7, {}},
      {320, 400, 7, {}},
      {-5, 0, 7, {}},
      {5, 10, -1, {}},
      {5, 10, 240, {}},
  };
  for (const Case& c : cases) {
    auto frame = frameOf();
    fillSpanFlat(c.a, c.b, c.y, colour, *frame);
    const int row = std::clamp(c.y, 0, frameHeight - 1);
    EXPECT_EQ(writtenColumns(*frame, row), c.expected) << c.a << ", " << c.b << " row " << c.y;
    EXPECT_EQ(touchedCount(*frame), c.expected.first < 0 ? 0 : c.expected.last - c.expected.first + 1);
    if (c.expected.first >= 0) {
      EXPECT_EQ(pixelAt(*frame, c.expected.first, row), colour);
    }
  }
}

// Worked by hand. Each row goes to the span with the short edge first, so a
// short edge on the right gives columns (long - 1) .. short, one on the left
// short .. (long - 1).
TEST(FlatTriangle, RowsWorkedByHand) {
  struct Case {
    const char* name;
    int32_t x0, y0, x1, y1, x2, y2;
    std::vector<Columns> rows;  // from row 0 on; every later row empty
  };
  const Case cases[] = {
      // The upper part has no rows; the short edge from (100, 0) steps
      // -409600 / 11 = -37236 per row, the long edge stays on column 0.
      {"horizontal short edge", 0, 0, 100, 0, 0, 10,
       {{0, 100}, {0, 90}, {0, 81}, {0, 72}, {0, 63}, {0, 54}, {0, 45}, {0, 36}, {0, 27}, {0, 18}}},
      // Short edge on the right: steps 40960 / 6 = 6826, then -6826.
      {"short edge on the right", 0, 0, 10, 5, 0, 10,
       {{0, 0}, {0, 1}, {0, 3}, {0, 4}, {0, 6}, {0, 10}, {0, 8}, {0, 6}, {0, 5}, {0, 3}}},
      // Its mirror image: the long edge on column 20, the span ending at 19.
      {"short edge on the left", 20, 0, 10, 5, 20, 10,
       {{19, 20}, {18, 19}, {16, 19}, {15, 19}, {13, 19}, {10, 19}, {11, 19}, {13, 19}, {14, 19}, {16, 19}}},
  };
  for (const Case& c : cases) {
    auto frame = frameOf();
    fillTriangleFlat(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, colour, *frame);
    for (int y = 0; y < frameHeight; ++y) {
      const Columns expected = y < static_cast<int>(c.rows.size()) ? c.rows[y] : Columns{};
      EXPECT_EQ(writtenColumns(*frame, y), expected) << c.name << ", row " << y;
    }
  }
}

TEST(FlatTriangle, DrawsNothing) {
  struct Case {
    const char* name;
    int32_t x0, y0, x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"corners on one row", 10, 50, 200, 50, 100, 50},
      {"above the screen", 10, -50, 200, -1, 100, -20},
      {"below the screen", 10, 240, 200, 300, 100, 260},
      {"left of the screen", -300, 10, -100, 100, -200, 200},
  };
  for (const Case& c : cases) {
    auto frame = frameOf();
    fillTriangleFlat(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, colour, *frame);
    EXPECT_EQ(touchedCount(*frame), 0) << c.name;
  }
}

// A triangle cut by the top edge shows the rows of the same triangle drawn
// whole further down: the rows above the screen are stepped through.
TEST(FlatTriangle, RowsAboveTheScreenAreSteppedThrough) {
  const int32_t x[3] = {37, 300, 120}, y[3] = {3, 90, 231};
  auto whole = frameOf();
  fillTriangleFlat(x[0], y[0], x[1], y[1], x[2], y[2], colour, *whole);
  for (int32_t shift : {1, 50, 91, 200}) {
    auto cut = frameOf();
    fillTriangleFlat(x[0], y[0] - shift, x[1], y[1] - shift, x[2], y[2] - shift, colour, *cut);
    for (int row = 0; row + shift < frameHeight; ++row) {
      EXPECT_EQ(writtenColumns(*cut, row), writtenColumns(*whole, row + shift)) << "shift " << shift << " row " << row;
    }
  }
}

// Corners billions of pixels away: no step overflows, and the screen, deep
// inside the triangle, is filled.
TEST(FlatTriangle, FarOffCornersFillTheScreen) {
  auto frame = frameOf();
  fillTriangleFlat(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, 0, INT32_MAX, colour, *frame);
  EXPECT_EQ(touchedCount(*frame), framePixels);
}

}  // namespace

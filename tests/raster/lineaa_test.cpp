// The anti-aliased line: the Gaussian filter table, the weight index of each
// pixel of the midpoint walk, the blend, and pixels off the screen.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "raster/lineaa.h"
#include "rasterfixtures.h"
#include "tests/support/cpulevels.h"

namespace {

using namespace rastertest;

std::vector<int32_t> gaussianFilter() {
  std::vector<int32_t> table(256, -7);
  buildLineFilter(5, table.data());
  return table;
}

TEST(LineFilter, GaussianOfWidthFive) {
  const std::vector<int32_t> table = gaussianFilter();
  const std::vector<int32_t> first(table.begin(), table.begin() + 8);
  EXPECT_EQ(first, (std::vector<int32_t>{255, 254, 254, 254, 254, 254, 253, 253}));
  EXPECT_EQ(table[64], 134);
  EXPECT_EQ(table[90], 71);
  EXPECT_EQ(table[128], 19);
  EXPECT_EQ(table[188], 1);
  EXPECT_EQ(table[189], 0);
  EXPECT_EQ(table[191], 0);
  for (int i = 192; i < 256; ++i) EXPECT_EQ(table[i], -7) << "entry " << i << " is not the builder's";
}

// A filter whose weight i + 1 turns white over black into channel value i, so
// each drawn pixel shows the weight index it was given.
std::vector<int32_t> indexRevealingFilter() {
  std::vector<int32_t> table(256);
  for (int i = 0; i < 256; ++i) table[i] = i + 1;
  return table;
}

std::vector<std::vector<int>> weightIndices(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const auto filter = indexRevealingFilter();
  auto frame = frameOf();
  drawLineAA(x0, y0, x1, y1, *frame, 255, 255, 255, filter.data());
  std::vector<std::vector<int>> rows = corner(*frame, 5, 4);
  for (auto& row : rows) {
    for (int& value : row) value = value < 0 ? -1 : value & 255;
  }
  return rows;
}

// Centre pixels (0,0), (1,0), (2,1), (3,1) with indices 0, 57, 0, 57; their
// neighbours across 114 and 114, 57 and 171 (one off the screen), 114 and
// 114, 57 and 171. The end point (4,2) is left out.
TEST(LineAA, WeightIndicesOfAShallowLine) {
  EXPECT_EQ(weightIndices(0, 0, 4, 2), (std::vector<std::vector<int>>{
                                           {0, 57, 114, 171, -1},
                                           {114, 57, 0, 57, -1},
                                           {-1, -1, 114, 57, -1},
                                           {-1, -1, -1, -1, -1},
                                       }));
  // Backwards it starts at (4,2), walks (3,2), (2,1), (1,1) and leaves (0,0) out.
  EXPECT_EQ(weightIndices(4, 2, 0, 0), (std::vector<std::vector<int>>{
                                           {-1, 57, 114, -1, -1},
                                           {-1, 57, 0, 57, 114},
                                           {-1, 171, 114, 57, 0},
                                           {-1, -1, -1, 171, 114},
                                       }));
}

// White over black with the Gaussian filter: a centre pixel on the line gets
// weight 255 (channels (255 * 255) >> 8 = 254), a neighbour a whole pixel
// across weight 19 (channels 18), a diagonal's neighbours weight 71
// (channels 70).
TEST(LineAA, StraightLinesOverBlack) {
  struct Case {
    int32_t x0, y0, x1, y1;
    int startX, startY, stepX, stepY, acrossX, acrossY, steps;
    int centre, neighbour;
  };
  const Case cases[] = {
      {10, 50, 20, 50, 10, 50, 1, 0, 0, 1, 10, 254, 18},   // columns 10..19, 20 left out
      {20, 50, 10, 50, 20, 50, -1, 0, 0, 1, 10, 254, 18},  // columns 20 down to 11
      {50, 10, 50, 20, 50, 10, 0, 1, 1, 0, 10, 254, 18},
      {0, 0, 3, 3, 0, 0, 1, 1, 0, 1, 3, 254, 70},          // x is the major axis at 45 degrees
  };
  const auto filter = gaussianFilter();
  for (const Case& c : cases) {
    std::map<std::pair<int, int>, uint32_t> expected;
    for (int k = 0; k < c.steps; ++k) {
      const int x = c.startX + k * c.stepX, y = c.startY + k * c.stepY;
      expected[{x, y}] = c.centre * 0x010101u;
      for (int side : {-1, 1}) {
        const int nx = x + side * c.acrossX, ny = y + side * c.acrossY;
        if (nx >= 0 && ny >= 0) expected[{nx, ny}] = c.neighbour * 0x010101u;
      }
    }
    auto frame = frameOf(0);
    drawLineAA(c.x0, c.y0, c.x1, c.y1, *frame, 255, 255, 255, filter.data());
    for (int y = 0; y < frameHeight; ++y) {
      for (int x = 0; x < frameWidth; ++x) {
        const auto found = expected.find({x, y});
        ASSERT_EQ(pixelAt(*frame, x, y), found == expected.end() ? 0u : found->second)
            << "line " << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << " at " << x << ", " << y;
      }
    }
  }
}

// c' = (c * (255 - w) + k * w) >> 8 per channel, the top byte cleared; a
// second pass blends again.
TEST(LineAA, BlendsWithWhatIsThere) {
  struct Case {
    const char* name;
    uint32_t background;
    int32_t red, green, blue;
    int passes;
    uint32_t centre, neighbour;
  };
  const Case cases[] = {
      {"over colour", 0xAB6496C8, 10, 20, 30, 1, rgb(9, 19, 29), rgb(92, 139, 186)},
      {"white twice", 0, 255, 255, 255, 2, rgb(254, 254, 254), rgb(35, 35, 35)},
  };
  const auto filter = gaussianFilter();
  for (const Case& c : cases) {
    auto frame = frameOf(c.background);
    for (int pass = 0; pass < c.passes; ++pass) {
      drawLineAA(10, 50, 20, 50, *frame, c.red, c.green, c.blue, filter.data());
    }
    EXPECT_EQ(pixelAt(*frame, 15, 50), c.centre) << c.name;
    EXPECT_EQ(pixelAt(*frame, 15, 49), c.neighbour) << c.name;
    EXPECT_EQ(pixelAt(*frame, 15, 51), c.neighbour) << c.name;
    EXPECT_EQ(pixelAt(*frame, 20, 50), c.background) << c.name;
  }
}

// A line crossing an edge of the screen draws exactly the pixels of the same
// line moved wholly onto it that land on the screen: the others are skipped
// one by one, none wraps into a neighbouring row.
TEST(LineAA, PixelsOffTheScreenAreSkipped) {
  struct Case {
    int32_t x0, y0, x1, y1;
    int moveX, moveY;  // onto the screen
  };
  const Case cases[] = {
      {-5, 0, 10, 0, 20, 20},         // along the top row, from left of the screen
      {310, 100, 330, 106, -30, 0},   // out through the right edge
      {100, 235, 103, 250, 0, -30},   // out through the bottom
      {6, 24, -3, 20, 10, 0},         // out through the left edge
      {-10, -10, 5, 5, 20, 20},       // in through the corner
      {319, 3, 319, 9, -5, 0},        // down the last column
  };
  const auto filter = gaussianFilter();
  for (const Case& c : cases) {
    auto cut = frameOf(), whole = frameOf();
    drawLineAA(c.x0, c.y0, c.x1, c.y1, *cut, 200, 100, 50, filter.data());
    drawLineAA(c.x0 + c.moveX, c.y0 + c.moveY, c.x1 + c.moveX, c.y1 + c.moveY, *whole, 200, 100, 50, filter.data());
    for (int y = 0; y < frameHeight; ++y) {
      for (int x = 0; x < frameWidth; ++x) {
        const int wx = x + c.moveX, wy = y + c.moveY;
        const bool onScreen = wx >= 0 && wx < frameWidth && wy >= 0 && wy < frameHeight;
        ASSERT_EQ(pixelAt(*cut, x, y), onScreen ? pixelAt(*whole, wx, wy) : untouched)
            << "line " << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << " at " << x << ", " << y;
      }
    }
  }
}

TEST(LineAA, DrawsNothing) {
  struct Case {
    const char* name;
    int32_t x0, y0, x1, y1;
  };
  const Case cases[] = {
      {"ends coincide", 50, 50, 50, 50},
      {"along the first 32-bit column", INT32_MIN, 0, INT32_MIN, 10},  // neighbours one further left
      {"along the last 32-bit row", 0, INT32_MAX, 10, INT32_MAX},
      {"ends at the 32-bit extreme", INT32_MAX - 3, 5, INT32_MAX, 5},
  };
  const auto filter = gaussianFilter();
  for (const Case& c : cases) {
    auto frame = frameOf();
    drawLineAA(c.x0, c.y0, c.x1, c.y1, *frame, 255, 255, 255, filter.data());
    EXPECT_EQ(touchedCount(*frame), 0) << c.name;
  }
}

struct LineEnds {
  int32_t x0, y0, x1, y1;
};

// Short lines in and around the screen as objects' edges draw them, long ones
// through and out of it, every direction from a point near the left edge
// (each octant, the diagonals, the axes, and no length at all), and lines at
// and just beyond the reach of the vector walk.
std::vector<LineEnds> linesEverywhere() {
  std::mt19937 random(11);
  auto within = [&](int low, int high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
  std::vector<LineEnds> lines;
  for (int i = 0; i < 4000; ++i) {
    const int32_t x = within(-40, 360), y = within(-40, 280), reach = within(0, 40);
    lines.push_back({x, y, x + within(-reach, reach), y + within(-reach, reach)});
  }
  for (int i = 0; i < 200; ++i) lines.push_back({within(-3000, 3300), within(-3000, 3300), within(-200, 500), within(-200, 500)});
  for (int dx = -9; dx <= 9; ++dx) {
    for (int dy = -9; dy <= 9; ++dy) lines.push_back({1, 120 + dx, 1 + 3 * dx, 120 + dx + 3 * dy});
  }
  const LineEnds reach[] = {
      {-8192, 7, 320, 7}, {8192, -8192, -8192, 8192}, {100, 8192, 101, -8192}, {8192, 239, 0, 0},
      {8193, 100, 310, 100}, {0, -8193, 5, 200}, {-8193, -8193, -8180, -8170},
  };
  lines.insert(lines.end(), std::begin(reach), std::end(reach));
  return lines;
}

// The dispatched walk must give the plain walk's bits, line after line over a
// frame of noise (top bytes set), with the Gaussian filter and with weights
// at random, at every vector level.
class LineAAFastPath : public AtCpuLevel<> {};

TEST_P(LineAAFastPath, MatchesThePlainWalk) {
  std::mt19937 random(5);
  std::vector<int32_t> randomWeights(256);
  for (int32_t& weight : randomWeights) weight = static_cast<int32_t>(random() % 256);
  const std::vector<int32_t> filters[] = {gaussianFilter(), randomWeights};
  const std::vector<LineEnds> lines = linesEverywhere();
  for (const auto& filter : filters) {
    auto expected = frameOf();
    for (uint32_t& pixel : *expected) pixel = random();
    auto actual = std::make_unique<FrameBuffer>(*expected);
    for (size_t i = 0; i < lines.size(); ++i) {
      const LineEnds& l = lines[i];
      const auto colour = static_cast<int32_t>(random() & 0xFFFFFF);
      const int32_t red = colour >> 16, green = (colour >> 8) & 255, blue = colour & 255;
      drawLineAAReference(l.x0, l.y0, l.x1, l.y1, *expected, red, green, blue, filter.data());
      drawLineAA(l.x0, l.y0, l.x1, l.y1, *actual, red, green, blue, filter.data());
      if (i % 64 == 63 || i + 1 == lines.size()) {
        ASSERT_EQ(*actual, *expected) << "within the 64 lines up to " << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CpuLevels, LineAAFastPath, vectorCpuLevels(), cpuLevelTestName);

}  // namespace

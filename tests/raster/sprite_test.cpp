// The depth-scaled sprite: where it lands, which texels it samples, the table
// blend, and clipping that keeps the picture anchored.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "raster/sprite.h"
#include "rasterfixtures.h"

namespace {

using namespace rastertest;

// Passes the picture's texel through: every drawn pixel names its texel.
struct ShowTexels {
  std::vector<uint32_t> picture = namedPicture();
  std::unique_ptr<BlendTable> table = tableOf(secondOf);
};

// Sprite pixel (i, j) at (left + j, top + i) shows texel (samples[i],
// samples[j]); every other pixel is untouched.
void expectSprite(const FrameBuffer& frame, int left, int top, const std::vector<int>& samples) {
  const int size = static_cast<int>(samples.size());
  for (int y = 0; y < frameHeight; ++y) {
    for (int x = 0; x < frameWidth; ++x) {
      const int i = y - top, j = x - left;
      const bool inside = i >= 0 && i < size && j >= 0 && j < size;
      ASSERT_EQ(pixelAt(frame, x, y), inside ? texelName(samples[i], samples[j]) : untouched)
          << "size " << size << " at " << x << ", " << y;
    }
  }
}

// step = 2^20 / size; sprite column j samples (j * step) >> 12.
TEST(Sprite, CoverageAndSamples) {
  struct Case {
    int32_t x, y;
    int left, top;
    std::vector<int> samples;
  };
  const Case cases[] = {
      {100, 100, 100, 100, {0}},
      {10, 10, 9, 9, {0, 128}},                  // even: half a size left of and above the centre
      {100, 100, 99, 99, {0, 85, 170}},
      {100, 100, 98, 98, {0, 64, 128, 192}},
      {50, 60, 48, 58, {0, 51, 102, 153, 204}},
  };
  const ShowTexels in;
  for (const Case& c : cases) {
    auto frame = frameOf();
    drawSprite(c.x, c.y, static_cast<int32_t>(c.samples.size()), in.picture.data(), *frame, *in.table);
    expectSprite(*frame, c.left, c.top, c.samples);
  }
}

// Size 255 steps by 4112: column j samples j, and 255 is never shown.
TEST(Sprite, LargestSizeSamplesEachTexelButTheLast) {
  const ShowTexels in;
  auto frame = frameOf();
  drawSprite(127, 127, 255, in.picture.data(), *frame, *in.table);
  std::vector<int> samples(255);
  for (int j = 0; j < 255; ++j) samples[j] = j;
  expectSprite(*frame, 0, 0, samples);
}

// A sprite cut by an edge of the screen shows exactly its pixels that stay
// on it, each sampling what it samples when the sprite is whole.
TEST(Sprite, CutSpriteStaysAnchored) {
  struct Case {
    int32_t x, y;            // centre of the cut sprite
    int32_t wholeX, wholeY;  // centre of the same sprite wholly on the screen
  };
  const Case cases[] = {
      {-10, 50, 110, 50},   // only its columns at x 0..9: the right-hand part of the picture
      {100, -5, 100, 100},
      {315, 100, 100, 100},
      {100, 230, 100, 100},
      {-15, -12, 60, 70},
  };
  const ShowTexels in;
  for (const Case& c : cases) {
    auto cut = frameOf(), whole = frameOf();
    drawSprite(c.x, c.y, 40, in.picture.data(), *cut, *in.table);
    drawSprite(c.wholeX, c.wholeY, 40, in.picture.data(), *whole, *in.table);
    const int dx = c.wholeX - c.x, dy = c.wholeY - c.y;
    for (int y = 0; y < frameHeight; ++y) {
      for (int x = 0; x < frameWidth; ++x) {
        const int wx = x + dx, wy = y + dy;
        const bool onScreen = wx >= 0 && wx < frameWidth && wy >= 0 && wy < frameHeight;
        ASSERT_EQ(pixelAt(*cut, x, y), onScreen ? pixelAt(*whole, wx, wy) : untouched)
            << "centre " << c.x << ", " << c.y << " at " << x << ", " << y;
      }
    }
  }
  auto cut = frameOf();
  drawSprite(-10, 50, 40, in.picture.data(), *cut, *in.table);
  EXPECT_EQ(touchedCount(*cut), 10 * 40);
  EXPECT_EQ(pixelAt(*cut, 0, 30), texelName(0, 191));  // column 30 of 40
}

// Each channel becomes T[screen][picture].
TEST(Sprite, BlendsThroughTheTable) {
  struct Case {
    const char* name;
    TableFormula table;
    uint32_t screen, texel, expected;
  };
  const Case cases[] = {
      {"black over 200 leaves 199", rastertest::screen, rgb(200, 200, 200), 0, rgb(199, 199, 199)},
      {"white gives 254", rastertest::screen, rgb(10, 200, 77), rgb(255, 255, 255), rgb(254, 254, 254)},
      {"the screen is the first index", mostlyFirst, rgb(200, 0, 100), rgb(0, 200, 40), rgb(150, 50, 85)},
      {"top bytes dropped", saturatingAdd, 0xAB000001, 0xCD000002, rgb(0, 0, 3)},
  };
  for (const Case& c : cases) {
    const auto picture = uniformPicture(c.texel);
    const auto table = tableOf(c.table);
    auto frame = frameOf(c.screen);
    drawSprite(100, 100, 8, picture.data(), *frame, *table);
    EXPECT_EQ(pixelAt(*frame, 100, 100), c.expected) << c.name;
    EXPECT_EQ(pixelAt(*frame, 120, 100), c.screen) << c.name;
  }
}

TEST(Sprite, DrawsNothing) {
  struct Case {
    const char* name;
    int32_t x, y, size;
  };
  const Case cases[] = {
      {"size 0", 100, 100, 0},
      {"negative size", 100, 100, -3},
      {"left of the screen", -21, 100, 40},
      {"above the screen", 100, -21, 40},
      {"right of the screen", 340, 100, 40},
      {"below the screen", 100, 260, 40},
      {"at the first 32-bit column", INT32_MIN, 100, 255},
      {"at the last 32-bit column", INT32_MAX, 100, 255},
      {"at the last 32-bit row", 100, INT32_MAX, 255},
  };
  const ShowTexels in;
  for (const Case& c : cases) {
    auto frame = frameOf();
    drawSprite(c.x, c.y, c.size, in.picture.data(), *frame, *in.table);
    EXPECT_EQ(touchedCount(*frame), 0) << c.name;
  }
}

}  // namespace

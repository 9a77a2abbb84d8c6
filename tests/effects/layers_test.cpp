// The picture layers: where each one reads and writes, what shows through
// zeros, and the forced black of bars and frames.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "effects/layers.h"
#include "video/framebuffer.h"

namespace {

constexpr uint32_t behind = 0x00DEAD;  // what the frame held before the layer

// Every pixel names its own row and column, so a misplaced read shows which
// pixel was taken; with zeroEvery > 0 every zeroEvery-th pixel is 0.
Picture numberedPicture(int width, int height, int zeroEvery = 0) {
  Picture picture(static_cast<size_t>(width) * height);
  for (int i = 0; i < width * height; ++i) {
    const bool zero = zeroEvery > 0 && i % zeroEvery == 0;
    picture[i] = zero ? 0 : static_cast<uint32_t>((i / width) << 12 | (i % width)) + 1;
  }
  return picture;
}

void expectFrame(const FrameBuffer& actual, const std::function<uint32_t(int x, int y)>& expected) {
  for (int y = 0; y < frameHeight; ++y) {
    for (int x = 0; x < frameWidth; ++x) {
      ASSERT_EQ(actual[y * frameWidth + x], expected(x, y)) << "x " << x << " y " << y;
    }
  }
}

struct LayersTest : ::testing::Test {
  void SetUp() override { frame->fill(behind); }
  std::unique_ptr<FrameBuffer> frame = std::make_unique<FrameBuffer>();
};

// The 256 x 256 picture a 320 x 200 band is loaded into: only its first
// 64,000 pixels show, and the bars keep what they held.
TEST_F(LayersTest, BandFillsRows20To219) {
  const Picture picture = numberedPicture(256, 256);
  drawBand(*frame, picture);
  expectFrame(*frame, [&](int x, int y) {
    return y >= 20 && y < 220 ? picture[(y - 20) * 320 + x] : behind;
  });
}

TEST_F(LayersTest, LetterboxBarsAreBlackInBothForms) {
  const Picture picture = numberedPicture(320, 200, 3);
  for (bool transparent : {false, true}) {
    frame->fill(behind);
    drawLetterbox(*frame, picture, transparent);
    expectFrame(*frame, [&](int x, int y) -> uint32_t {
      if (y <= 20 || y >= 220) return 0;
      const uint32_t p = picture[(y - 20) * 320 + x];
      return p == 0 && transparent ? behind : p;
    });
  }
}

// The strip scrolls up one row every two ticks and wraps after 600 rows.
TEST_F(LayersTest, StripRowsFollowTheTicks) {
  const Picture strip = numberedPicture(120, 600);
  const struct { uint32_t ticks; int firstRow; } cases[] = {{0, 0}, {1, 0}, {1100, 550}, {1101, 550}, {1200, 0}, {4294967295u, 2147483647 % 600}};
  for (const auto& c : cases) {
    for (int x0 : {0, 200}) {
      frame->fill(behind);
      drawStrip(*frame, strip, x0, c.ticks);
      expectFrame(*frame, [&](int x, int y) {
        return x >= x0 && x < x0 + 120 ? strip[(c.firstRow + y) % 600 * 120 + x - x0] : behind;
      });
    }
  }
  // With 1,100 ticks screen row 50 wraps to strip row 0.
  drawStrip(*frame, strip, 0, 1100);
  EXPECT_EQ((*frame)[49 * 320], strip[599 * 120]);
  EXPECT_EQ((*frame)[50 * 320], strip[0]);
}

TEST_F(LayersTest, StripZerosShowWhatIsBehind) {
  const Picture strip = numberedPicture(120, 600, 7);
  drawStrip(*frame, strip, 200, 10);
  expectFrame(*frame, [&](int x, int y) {
    if (x < 200) return behind;
    const uint32_t p = strip[(5 + y) % 600 * 120 + x - 200];
    return p == 0 ? behind : p;
  });
}

TEST_F(LayersTest, PanoramaAtItsLastColumnReachesColumn611) {
  const Picture panorama = numberedPicture(612, 200);
  for (int column : {0, 147, 292}) {
    drawPanorama(*frame, panorama, column);
    expectFrame(*frame, [&](int x, int y) {
      return y >= 20 && y < 220 ? panorama[(y - 20) * 612 + column + x] : behind;
    });
  }
  EXPECT_EQ((*frame)[20 * 320 + 319], panorama[611]);
}

// Texture column 0 never shows: screen column 32 is black like the frame.
TEST_F(LayersTest, FramedTextureShowsColumns1To255Between33And287) {
  const Picture texture = numberedPicture(256, 256);
  drawFramedTexture(*frame, texture);
  expectFrame(*frame, [&](int x, int y) -> uint32_t {
    return x >= 33 && x <= 287 ? texture[y * 256 + x - 32] : 0;
  });
  EXPECT_EQ((*frame)[33], texture[1]);
  EXPECT_EQ((*frame)[32], 0u);
}

}  // namespace

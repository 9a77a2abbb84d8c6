// The lens: the mix and its clamp, the source tables, the order of the four
// quarters, and the fast lens against the plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <random>

#include "effects/lens.h"
#include "tests/support/cpulevels.h"
#include "video/framebuffer.h"

namespace {

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

uint32_t mixed(uint32_t own, uint32_t source) {
  uint32_t result = 0;
  for (int shift : {16, 8, 0}) {
    const uint32_t v = (64 * ((own >> shift) & 255) + 90 * ((source >> shift) & 255)) >> 7;
    result |= std::min(v, 255u) << shift;
  }
  return result;
}

std::unique_ptr<FrameBuffer> randomFrame(uint32_t seed) {
  auto frame = std::make_unique<FrameBuffer>();
  std::mt19937 random(seed);
  for (auto& p : *frame) p = random();
  return frame;
}

struct LensTest : ::testing::Test {
  void SetUp() override { lensCreate(lens); }
  Lens lens;
};

// Every pixel reads itself, so each channel c becomes min(255, (154 c) >> 7)
// whatever the centre; and each pixel is visited exactly once, or it would
// be brightened twice. The top byte of the input is set and must come out 0.
TEST_F(LensTest, StrengthZeroBrightensEveryPixelOnce) {
  const struct { uint32_t in, out; } channels[] = {{0, 0}, {1, 1}, {100, 120}, {200, 240}, {211, 253}, {212, 255}, {255, 255}};
  const int n = std::size(channels);
  const float centres[][2] = {{260, 120}, {0, 0}, {319.99f, 239.99f}, {0, 239.5f}, {319, 0}, {66, 86}};
  for (const auto& centre : centres) {
    auto frame = std::make_unique<FrameBuffer>();
    for (int i = 0; i < framePixels; ++i) {
      (*frame)[i] = 0xAB000000u | rgb(channels[i % n].in, channels[i / n % n].in, channels[i / (n * n) % n].in);
    }
    lensDraw(lens, *frame, 0.0f, centre[0], centre[1]);
    for (int i = 0; i < framePixels; ++i) {
      ASSERT_EQ((*frame)[i], rgb(channels[i % n].out, channels[i / n % n].out, channels[i / (n * n) % n].out))
          << "pixel " << i << " centre " << centre[0] << "," << centre[1];
    }
  }
}

// Every source is pixel (X0, Y0): it is visited first and mixed with itself,
// and every other pixel is mixed with that new value.
TEST_F(LensTest, StrengthOneMixesEveryPixelWithTheMixedCentre) {
  const auto original = randomFrame(3);
  auto frame = std::make_unique<FrameBuffer>(*original);
  lensDraw(lens, *frame, 1.0f, 100.75f, 50.5f);
  const int centre = 50 * frameWidth + 100;
  const uint32_t newCentre = mixed((*original)[centre], (*original)[centre]);
  ASSERT_EQ((*frame)[centre], newCentre);
  for (int i = 0; i < framePixels; ++i) {
    if (i == centre) continue;
    ASSERT_EQ((*frame)[i], mixed((*original)[i], newCentre)) << "pixel " << i;
  }
}

TEST_F(LensTest, BlackFrameStaysBlack) {
  const float strengths[] = {-3.0f, 0.0f, 0.02f, 0.5f, 0.75f, 1.0f, 2.5f};
  const float centres[][2] = {{0, 0}, {260, 120}, {66, 86}, {319.5f, 239.5f}};
  auto frame = std::make_unique<FrameBuffer>();
  for (float strength : strengths) {
    for (const auto& centre : centres) {
      frame->fill(0);
      lensDraw(lens, *frame, strength, centre[0], centre[1]);
      ASSERT_TRUE(std::all_of(frame->begin(), frame->end(), [](uint32_t p) { return p == 0; }))
          << "strength " << strength << " centre " << centre[0] << "," << centre[1];
    }
  }
}

// The walk written out for centre (260, 120) as four explicit quarters, over
// a frame of noise. At strength 0.5 each source lies halfway to the centre,
// so a quarter with a wrong edge or direction reads a source not yet mixed
// (or mixes a pixel twice); at strength 2 the source is the mirror image
// across the centre, clamped, so the second and third quarters read each
// other and their turn shows too.
TEST_F(LensTest, QuartersRunFromTheCentreOutwardInTheirOrder) {
  struct Quarter { int rowFrom, rowTo, columnFrom, columnTo; };
  const Quarter quarters[] = {{120, 0, 260, 0}, {120, 0, 261, 319}, {121, 239, 260, 0}, {121, 239, 261, 319}};
  const struct { float strength; int (*source)(int centre, int i, int last); } walks[] = {
      {0.5f, [](int centre, int i, int) { return (centre + i) / 2; }},
      {2.0f, [](int centre, int i, int last) { return std::clamp(2 * centre - i, 0, last); }},
  };
  for (const auto& walk : walks) {
    const auto original = randomFrame(9);
    FrameBuffer expected = *original;
    for (const Quarter& q : quarters) {
      const int rowStep = q.rowTo >= q.rowFrom ? 1 : -1;
      const int columnStep = q.columnTo >= q.columnFrom ? 1 : -1;
      for (int y = q.rowFrom; y != q.rowTo + rowStep; y += rowStep) {
        for (int x = q.columnFrom; x != q.columnTo + columnStep; x += columnStep) {
          const uint32_t source = expected[walk.source(120, y, 239) * frameWidth + walk.source(260, x, 319)];
          expected[y * frameWidth + x] = mixed(expected[y * frameWidth + x], source);
        }
      }
    }
    auto frame = std::make_unique<FrameBuffer>(*original);
    lensDraw(lens, *frame, walk.strength, 260.0f, 120.0f);
    for (int i = 0; i < framePixels; ++i) {
      ASSERT_EQ((*frame)[i], expected[i]) << "strength " << walk.strength << " x " << i % frameWidth << " y " << i / frameWidth;
    }
  }
}

// The tables after a call: truncated in double (0.7f is just below 0.7, so
// 10 * 0.7f + 150 is just below 157 in double, though float would round it
// up to 157), and clamped into the frame for strengths outside 0..1, however
// large, without an out-of-range conversion.
TEST_F(LensTest, SourceTablesTruncateInDoubleAndClamp) {
  const struct {
    float strength, centreX, centreY;
    int x, column, y, row;
  } cases[] = {
      {0.5f, 260, 120, 0, 130, 239, 179},
      {0.5f, 260, 120, 1, 130, 0, 60},
      {0.5f, 260, 120, 319, 289, 119, 119},
      {0.7f, 160, 120, 150, 156, 110, 116},
      {-1.0f, 100, 60, 50, 0, 30, 0},
      {-1.0f, 100, 60, 51, 2, 31, 2},
      {-1.0f, 100, 60, 209, 318, 149, 238},
      {-1.0f, 100, 60, 210, 319, 150, 239},
      {2.0f, 100, 60, 0, 200, 0, 120},
      {2.0f, 10, 200, 30, 0, 100, 239},
      {1e30f, 100.5f, 60.5f, 100, 319, 60, 239},
      {1e30f, 100.5f, 60.5f, 101, 0, 61, 0},
      {-FLT_MAX, 100.5f, 60.5f, 100, 0, 60, 0},
      {FLT_MAX, 0.0f, 0.0f, 319, 0, 239, 0},
      {FLT_MAX, 0.0f, 0.0f, 0, 0, 0, 0},
  };
  auto frame = randomFrame(4);
  for (const auto& c : cases) {
    lensDraw(lens, *frame, c.strength, c.centreX, c.centreY);
    EXPECT_EQ(lens.columnSource[c.x], c.column) << "strength " << c.strength << " x " << c.x;
    EXPECT_EQ(lens.rowOffset[c.y], c.row * frameWidth) << "strength " << c.strength << " y " << c.y;
    EXPECT_TRUE(std::all_of(lens.columnSource.begin(), lens.columnSource.end(), [](int32_t v) { return v >= 0 && v < 320; }));
    EXPECT_TRUE(std::all_of(lens.rowOffset.begin(), lens.rowOffset.begin() + frameHeight,
                            [](int32_t v) { return v >= 0 && v <= 239 * 320 && v % 320 == 0; }));
  }
}

// The fast lens (vector mix, rows in blocks, rows that read themselves, long
// chains of pixels that read the one just mixed) must give the plain
// version's bits: on noise and on a white frame (every channel at its clamp),
// over the timeline's strengths and beyond, at centres across the frame and
// on its edges. Each case starts from the same frame: the lens brightens, so
// a frame lensed again and again would soon be white everywhere. At every
// vector level.
class FastLens : public AtCpuLevel<LensTest> {};

TEST_P(FastLens, MatchesThePlainVersion) {
  const float strengths[] = {-1.5f, -0.01f, 0.0f, 0.02f, 0.05f, 0.1f, 0.18f, 0.25f, 0.5f, 0.6f, 0.75f, 0.99f, 1.0f, 1.7f};
  const float centres[][2] = {{0, 0}, {260, 120}, {66, 86}, {160.3f, 180.9f}, {319.99f, 239.99f}, {0, 239}};
  Lens reference;
  lensCreate(reference);
  const auto noise = randomFrame(1);
  auto white = std::make_unique<FrameBuffer>();
  white->fill(0xFFFFFFFF);
  for (const FrameBuffer* start : {noise.get(), white.get()}) {
    for (float strength : strengths) {
      for (const auto& centre : centres) {
        auto expected = std::make_unique<FrameBuffer>(*start);
        auto actual = std::make_unique<FrameBuffer>(*start);
        lensDrawReference(reference, *expected, strength, centre[0], centre[1]);
        lensDraw(lens, *actual, strength, centre[0], centre[1]);
        ASSERT_EQ(*actual, *expected) << "strength " << strength << " centre " << centre[0] << "," << centre[1];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CpuLevels, FastLens, vectorCpuLevels(), cpuLevelTestName);

}  // namespace

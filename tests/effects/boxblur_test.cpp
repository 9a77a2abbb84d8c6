// The running-sum box blur: window ends, truncation, the top byte, and the
// fast path against the plain one.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "effects/boxblur.h"
#include "tests/support/cpulevels.h"
#include "video/framebuffer.h"

namespace {

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// Per-channel truncated average of source[first..last].
uint32_t averageOf(const std::vector<uint32_t>& source, int first, int last) {
  uint32_t r = 0, g = 0, b = 0;
  for (int k = first; k <= last; ++k) {
    r += (source[k] >> 16) & 255;
    g += (source[k] >> 8) & 255;
    b += source[k] & 255;
  }
  const uint32_t n = static_cast<uint32_t>(last - first + 1);
  return rgb(r / n, g / n, b / n);
}

std::vector<uint32_t> randomPixels(int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> pixels(count);
  for (auto& p : pixels) p = random();
  return pixels;
}

std::vector<uint32_t> blurred(const std::vector<uint32_t>& source, int radius) {
  std::vector<uint32_t> destination(source.size(), 0xDEADBEEF);
  boxBlur(source.data(), destination.data(), radius, static_cast<int>(source.size()));
  return destination;
}

TEST(BoxBlur, EveryPixelIsTheAverageOfItsCutOffWindow) {
  const int count = 200;
  const auto source = randomPixels(count, 7);
  for (int radius : {1, 2, 3, 5, 10, 64, 99, 100, 101, 199, 200}) {
    const auto destination = blurred(source, radius);
    for (int j = 0; j < count; ++j) {
      const int first = std::max(0, j - radius + 1);
      const int last = std::min(count - 1, j + radius);
      ASSERT_EQ(destination[j], averageOf(source, first, last)) << "radius " << radius << " pixel " << j;
    }
  }
}

TEST(BoxBlur, WindowEndsRadiusOneAndTruncation) {
  const std::vector<uint32_t> source = {rgb(255, 10, 0), rgb(254, 11, 1), rgb(100, 100, 100), rgb(3, 0, 9)};
  const auto radius1 = blurred(source, 1);
  EXPECT_EQ(radius1[0], rgb(254, 10, 0));  // (255 + 254) / 2 truncates
  EXPECT_EQ(radius1[2], rgb(51, 50, 54));
  EXPECT_EQ(radius1[3], source[3]);  // the last pixel keeps its colour
  const auto radius2 = blurred(source, 2);
  EXPECT_EQ(radius2[0], averageOf(source, 0, 2));  // pixel 0: radius + 1 pixels
  EXPECT_EQ(radius2[3], averageOf(source, 2, 3));  // last pixel: radius pixels
}

TEST(BoxBlur, UniformFrameStaysUniformAndTopByteIsDropped) {
  for (int radius : {1, 7, 20, 41, 76800}) {
    std::vector<uint32_t> source(framePixels, 0xC0000000u | rgb(12, 200, 77));
    const auto destination = blurred(source, radius);
    for (int j = 0; j < framePixels; ++j) ASSERT_EQ(destination[j], rgb(12, 200, 77)) << radius << " " << j;
  }
}

TEST(BoxBlur, RadiusZeroGivesBlack) {
  const auto destination = blurred(randomPixels(1000, 3), 0);
  for (uint32_t p : destination) ASSERT_EQ(p, 0u);
}

TEST(BoxBlur, WindowRunsFromOneScreenRowIntoTheNext) {
  std::vector<uint32_t> source(framePixels, 0);
  const int rowStart = 5 * frameWidth;
  source[rowStart] = rgb(40, 80, 120);  // first pixel of row 5
  const auto destination = blurred(source, 4);
  // The last pixel of row 4 sees 4 pixels ahead, the first of them in row 5.
  EXPECT_EQ(destination[rowStart - 1], rgb(40 / 8, 80 / 8, 120 / 8));
  // Pixel 3 of row 5 still sees pixel 0 behind it; pixel 4 no longer does.
  EXPECT_EQ(destination[rowStart + 3], rgb(5, 10, 15));
  EXPECT_EQ(destination[rowStart + 4], 0u);
  EXPECT_EQ(destination[rowStart - 5], 0u);
}

// The fast path splits the row and divides by multiplying; it must agree with
// the plain running sums for every radius it can take, on noise, on saturated
// frames (the largest sums) and on short rows, at every vector level.
class BoxBlurFastPath : public AtCpuLevel<> {};

TEST_P(BoxBlurFastPath, MatchesThePlainVersion) {
  const auto noise = randomPixels(framePixels, 11);
  const std::vector<uint32_t> white(framePixels, 0x00FFFFFF);
  std::vector<uint32_t> expected(framePixels), actual(framePixels);
  for (const auto* source : {&noise, &white}) {
    for (int radius = 0; radius <= 140; ++radius) {
      boxBlurReference(source->data(), expected.data(), radius, framePixels);
      boxBlur(source->data(), actual.data(), radius, framePixels);
      ASSERT_EQ(actual, expected) << "radius " << radius;
    }
  }
  for (int count : {1, 2, 3, 4, 5, 8, 9, 33}) {
    const auto shortRow = randomPixels(count, count);
    std::vector<uint32_t> e(count), a(count);
    for (int radius = 0; radius <= count; ++radius) {
      boxBlurReference(shortRow.data(), e.data(), radius, count);
      boxBlur(shortRow.data(), a.data(), radius, count);
      ASSERT_EQ(a, e) << "count " << count << " radius " << radius;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CpuLevels, BoxBlurFastPath, vectorCpuLevels(), cpuLevelTestName);

}  // namespace

// Presentation into screen memory in each depth, byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "tests/support/cpulevels.h"
#include "video/present.h"

namespace {

// Fill value for every byte the presenter must not touch.
constexpr uint8_t guardByte = 0xA5;
constexpr size_t guardSize = 64;

// Screen memory with guard bytes before and after the frame's run.
struct GuardedScreen {
  // Sixty-four guard bytes, room for 307200 bytes (76800 pixels at 4 bytes, the largest frame),
  // then 64 more guard bytes.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(guardSize + 307200 + guardSize, guardByte);
  uint8_t* start() { return bytes.data() + guardSize; }
};

// Saves the global videoDepth and videoMemory, points output at the guarded screen for each test,
// and puts both back afterwards.
struct PresentFixture : ::testing::Test {
  GuardedScreen screen;
  std::unique_ptr<FrameBuffer> frame = std::make_unique<FrameBuffer>();
  uint8_t savedDepth = videoDepth;
  uint8_t* savedMemory = videoMemory;

  void SetUp() override { videoMemory = screen.start(); }
  void TearDown() override {
    videoDepth = savedDepth;
    videoMemory = savedMemory;
  }
  // Sets the global depth that presentFrame reads, then presents the frame.
  void present(uint8_t depth) {
    videoDepth = depth;
    presentFrame(*frame);
  }
  // Every byte from offset `from` on is still the guard.
  bool untouchedFrom(size_t from) {
    // Checks the tail from `from` on and, after it, the leading guard.
    for (size_t i = guardSize + from; i < screen.bytes.size(); ++i) {
      if (screen.bytes[i] != guardByte) return false;
    }
    for (size_t i = 0; i < guardSize; ++i) {
      if (screen.bytes[i] != guardByte) return false;
    }
    return true;
  }
  // Pixel `pixel` of a 16-bit screen, read as a little-endian word.
  uint16_t word16(int pixel) {
    return static_cast<uint16_t>(screen.start()[pixel * 2] | screen.start()[pixel * 2 + 1] << 8);
  }
};

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

TEST_F(PresentFixture, Depth32CopiesEveryPixelUnchangedTopByteIncluded) {
  for (int i = 0; i < framePixels; ++i) (*frame)[i] = static_cast<uint32_t>(i) * 2654435761u;
  present(32);
  for (int i = 0; i < framePixels; ++i) {
    const uint32_t p = (*frame)[i];
    ASSERT_EQ(screen.start()[i * 4 + 0], p & 255) << i;
    ASSERT_EQ(screen.start()[i * 4 + 1], (p >> 8) & 255) << i;
    ASSERT_EQ(screen.start()[i * 4 + 2], (p >> 16) & 255) << i;
    ASSERT_EQ(screen.start()[i * 4 + 3], p >> 24) << i;
  }
  // 76800 pixels times 4 bytes is 307200, so only the trailing guard follows.
  EXPECT_TRUE(untouchedFrom(307200));
}

TEST_F(PresentFixture, Depth24WritesBlueGreenRedAndDropsTheTopByte) {
  for (int i = 0; i < framePixels; ++i) (*frame)[i] = static_cast<uint32_t>(i) * 2654435761u;
  (*frame)[0] = rgb(0x12, 0x34, 0x56);
  (*frame)[1] = 0xFF000000u;
  present(24);
  EXPECT_EQ(screen.start()[0], 0x56);
  EXPECT_EQ(screen.start()[1], 0x34);
  EXPECT_EQ(screen.start()[2], 0x12);
  // Pixel 1 has only its top byte set, and that byte is dropped, so three zero bytes are written.
  EXPECT_EQ(screen.start()[3], 0);
  EXPECT_EQ(screen.start()[4], 0);
  EXPECT_EQ(screen.start()[5], 0);
  for (int i = 2; i < framePixels; ++i) {
    const uint32_t p = (*frame)[i];
    ASSERT_EQ(screen.start()[i * 3 + 0], p & 255) << i;
    ASSERT_EQ(screen.start()[i * 3 + 1], (p >> 8) & 255) << i;
    ASSERT_EQ(screen.start()[i * 3 + 2], (p >> 16) & 255) << i;
  }
  // 76800 pixels times 3 bytes is 230400.
  EXPECT_TRUE(untouchedFrom(230400));
}

TEST_F(PresentFixture, Depth16PacksTruncated565Words) {
  struct Case {
    uint32_t pixel;
    uint16_t word;
  };
  // Each channel is cut to its top 5, 6 and 5 bits. Grey 128 gives 16 << 11 | 32 << 5 | 16 =
  // 0x8410, and rgb(7, 3, 7) falls to 0. The top byte is ignored.
  const Case cases[] = {
      {rgb(255, 255, 255), 0xFFFF}, {rgb(248, 252, 248), 0xFFFF}, {rgb(7, 3, 7), 0x0000},
      {rgb(128, 128, 128), 0x8410}, {rgb(255, 0, 0), 0xF800},     {rgb(0, 255, 0), 0x07E0},
      {rgb(0, 0, 255), 0x001F},     {0xFF000000u, 0x0000},        {0xAB000000u | rgb(255, 0, 0), 0xF800},
  };
  // Filler that packs to 1 << 11 | 1 << 5 | 1 = 0x0821, which is checked at the first pixel after
  // the cases.
  frame->fill(rgb(8, 4, 8));
  const int count = static_cast<int>(std::size(cases));
  // Spread the cases over the frame so every position within a 4-pixel step is
  // exercised, including the last pixel.
  for (int c = 0; c < count; ++c) {
    (*frame)[c] = cases[c].pixel;
    (*frame)[framePixels - 1 - c] = cases[c].pixel;
  }
  present(16);
  for (int c = 0; c < count; ++c) {
    EXPECT_EQ(word16(c), cases[c].word) << "case " << c;
    EXPECT_EQ(word16(framePixels - 1 - c), cases[c].word) << "case " << c << " at the end";
  }
  EXPECT_EQ(word16(count), 0x0821);
  // 76800 pixels times 2 bytes is 153600.
  EXPECT_TRUE(untouchedFrom(153600));
}

// The vector packings against the plain ones, byte for byte, for random
// pixels and every count up to a few steps (so every length of the plain
// tail), each written at every offset within 16 bytes; none writes past
// count * bytes per pixel. At every vector level.
class VectorPackings : public AtCpuLevel<> {};

TEST_P(VectorPackings, MatchThePlainOnes) {
  using Pack = void (*)(int, const uint32_t*, uint8_t*);
  struct Case {
    const char* name;
    Pack fast, plain;
    int bytesPerPixel, countStep;
  };
  const Case cases[] = {{"24 bits", packPixels24, packPixels24Reference, 3, 1},
                        {"16 bits", packPixels16, packPixels16Reference, 2, 4}};
  std::mt19937 random(24);
  std::vector<uint32_t> pixels(framePixels);
  for (auto& p : pixels) p = random();
  for (const Case& c : cases) {
    // The 24-bit packer gets every count from 0 to 72; the 16-bit one gets only multiples of 4.
    for (int count = 0; count <= 72; count += c.countStep) {
      for (int offset = 0; offset < 16; ++offset) {
        // Both buffers start identical and filled with guard bytes, so a write past the payload by
        // one packer and not the other shows up as a difference.
        std::vector<uint8_t> fast(offset + count * c.bytesPerPixel + guardSize, guardByte), plain = fast;
        // The source starts at pixel `count`, so each count reads different pixels.
        c.fast(count, pixels.data() + count, fast.data() + offset);
        c.plain(count, pixels.data() + count, plain.data() + offset);
        ASSERT_EQ(fast, plain) << c.name << ", count " << count << " offset " << offset;
      }
    }
    // The whole frame at offset 0, as presentFrame passes it.
    std::vector<uint8_t> fast(framePixels * c.bytesPerPixel + guardSize, guardByte), plain = fast;
    c.fast(framePixels, pixels.data(), fast.data());
    c.plain(framePixels, pixels.data(), plain.data());
    EXPECT_EQ(fast, plain) << c.name;
  }
}

TEST_F(PresentFixture, UnknownDepthWritesNothing) {
  frame->fill(0x00FFFFFF);
  // None of these depths is 32, 24 or 16; for each of them the screen, guards included, must stay
  // untouched.
  for (uint8_t depth : {0, 8, 15, 31, 33, 255}) {
    present(depth);
    EXPECT_TRUE(untouchedFrom(0)) << "depth " << int(depth);
  }
}

// Runs VectorPackings once for each level from vectorCpuLevels, naming each run with
// cpuLevelTestName.
INSTANTIATE_TEST_SUITE_P(CpuLevels, VectorPackings, vectorCpuLevels(), cpuLevelTestName);

}  // namespace

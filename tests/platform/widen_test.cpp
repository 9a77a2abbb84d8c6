// Widening screen memory into texels: the straight loops against the plain
// version over every 16-bit word and random 24- and 32-bit pixels, and the
// plain version on layouts of its own.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/widen.h"
#include "platform/videobios.h"

namespace {

// One line of width pixels with the usual channels of the depth.
DisplayMode lineMode(int width, int bitsPerPixel) {
  DisplayMode mode = videoBoardDisplayMode(videoBoardMode(0x100, 1, 1, static_cast<uint8_t>(bitsPerPixel)), nullptr);
  mode.width = width;
  mode.bytesPerLine = width * ((bitsPerPixel + 7) / 8);
  return mode;
}

TEST(Widen, StraightLoopsMatchThePlainVersion) {
  const TexelLayout layouts[] = {TexelLayout{}, TexelLayout{16, 8, 0, 0xFF000000u}, TexelLayout{0, 8, 16, 0}};
  std::mt19937 random(7);
  for (int bitsPerPixel : {16, 15, 24, 32}) {
    const int width = bitsPerPixel <= 16 ? 65536 : 100000;
    const DisplayMode mode = lineMode(width, bitsPerPixel);
    std::vector<uint8_t> source(static_cast<size_t>(mode.bytesPerLine));
    if (bitsPerPixel <= 16) {
      for (int word = 0; word < 65536; ++word) {
        source[2 * word] = static_cast<uint8_t>(word);
        source[2 * word + 1] = static_cast<uint8_t>(word >> 8);
      }
    } else {
      for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
    }
    for (const TexelLayout& layout : layouts) {
      std::vector<uint32_t> fast(width), plain(width);
      widenLine(source.data(), fast.data(), mode, layout);
      widenLinePlain(source.data(), plain.data(), mode, layout);
      for (int x = 0; x < width; ++x) ASSERT_EQ(fast[x], plain[x]) << bitsPerPixel << " bpp, pixel " << x;
    }
  }
}

TEST(Widen, PlainVersionWidensEachChannelByItsTopBits) {
  struct Case {
    int bitsPerPixel;
    uint16_t word;
    uint32_t texel;  // blue in bits 16-23, red in 0-7
  };
  const Case cases[] = {
      {15, 0x7FFF, 0xFFFFFF}, {15, 0x0000, 0x000000}, {15, 0x4210, 0x848484}, {15, 0x7C00, 0x0000FF},
      {16, 0xFFFF, 0xFFFFFF}, {16, 0x8410, 0x848284}, {16, 0x07E0, 0x00FF00}, {16, 0x001F, 0xFF0000},
  };
  const TexelLayout bgr{0, 8, 16, 0};
  for (const Case& c : cases) {
    const uint8_t source[2] = {static_cast<uint8_t>(c.word), static_cast<uint8_t>(c.word >> 8)};
    uint32_t texel = 0;
    widenLinePlain(source, &texel, lineMode(1, c.bitsPerPixel), bgr);
    EXPECT_EQ(texel, c.texel) << c.bitsPerPixel << " " << std::hex << c.word;
  }
}

}  // namespace

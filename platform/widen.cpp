// Widening screen memory into texels: a plain version for every layout and
// straight loops with fixed shifts for the one desktops use.
#include "platform/widen.h"

#include <cstring>

namespace {

// A channel of `size` bits (4..8) widened to 8 by repeating its top bits.
uint32_t widenChannel(uint32_t value, int size) {
  // Repeats the top bits into the low ones, so for size 5 the value 31 becomes 248 | 7 = 255 and 0
  // stays 0; for size 8 both shifts are 0 and the value passes unchanged.
  return (value << (8 - size) | value >> (2 * size - 8)) & 0xFF;
}

// Each channel must already be 0..255, or it spills into its neighbour's bits.
uint32_t texel(const TexelLayout& layout, uint32_t red, uint32_t green, uint32_t blue) {
  return red << layout.redShift | green << layout.greenShift | blue << layout.blueShift | layout.alpha;
}

// Alpha is not compared: the fast paths OR layout.alpha into every texel themselves.
bool isXrgb(const TexelLayout& layout) {
  return layout.redShift == 16 && layout.greenShift == 8 && layout.blueShift == 0;
}

bool is565(const DisplayMode& mode) {
  return mode.redSize == 5 && mode.redPosition == 11 && mode.greenSize == 6 && mode.greenPosition == 5 &&
         mode.blueSize == 5 && mode.bluePosition == 0;
}

// memcpy reads an unaligned word in host byte order; on a little-endian host the B,G,R bytes land
// in bits 0-23.
uint32_t load32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void widenXrgbFrom32(const uint8_t* source, uint32_t* line, int width, uint32_t alpha) {
  for (int x = 0; x < width; ++x) line[x] = (load32(source + 4 * x) & 0xFFFFFF) | alpha;
}

void widenXrgbFrom24(const uint8_t* source, uint32_t* line, int width, uint32_t alpha) {
  for (int x = 0; x < width; ++x, source += 3) line[x] = uint32_t{source[0]} | source[1] << 8 | source[2] << 16 | alpha;
}

void widenXrgbFrom565(const uint8_t* source, uint32_t* line, int width, uint32_t alpha) {
  for (int x = 0; x < width; ++x) {
    // Built from the two bytes explicitly, so the word is little-endian whatever the host's order.
    const uint32_t word = source[2 * x] | source[2 * x + 1] << 8;
    const uint32_t red = word >> 11, green = (word >> 5) & 63, blue = word & 31;
    // Widened as widenChannel does for 5 and 6 bits: red 31 gives 255, green 63 gives 255.
    line[x] = (red << 3 | red >> 2) << 16 | (green << 2 | green >> 4) << 8 | (blue << 3 | blue >> 2) | alpha;
  }
}

}  // namespace

void widenLinePlain(const uint8_t* source, uint32_t* line, const DisplayMode& mode, const TexelLayout& layout) {
  const int width = mode.width;
  // Both depths hold bytes B,G,R first; only the step differs, and the fourth byte is skipped.
  if (mode.bitsPerPixel == 32 || mode.bitsPerPixel == 24) {
    const int step = mode.bitsPerPixel / 8;
    for (int x = 0; x < width; ++x, source += step) line[x] = texel(layout, source[2], source[1], source[0]);
    return;
  }
  // Any depth other than 24 or 32 is read as 16-bit words, split by each channel's position and
  // size.
  const uint32_t redMask = (1u << mode.redSize) - 1, greenMask = (1u << mode.greenSize) - 1,
                 blueMask = (1u << mode.blueSize) - 1;
  for (int x = 0; x < width; ++x, source += 2) {
    const uint32_t word = source[0] | source[1] << 8;
    line[x] = texel(layout, widenChannel(word >> mode.redPosition & redMask, mode.redSize),
                    widenChannel(word >> mode.greenPosition & greenMask, mode.greenSize),
                    widenChannel(word >> mode.bluePosition & blueMask, mode.blueSize));
  }
}

void widenLine(const uint8_t* source, uint32_t* line, const DisplayMode& mode, const TexelLayout& layout) {
  // Layouts other than X,R,G,B, such as the canvas's R,G,B,A bytes, always take the plain path.
  if (!isXrgb(layout)) return widenLinePlain(source, line, mode, layout);
  switch (mode.bitsPerPixel) {
    case 32: return widenXrgbFrom32(source, line, mode.width, layout.alpha);
    case 24: return widenXrgbFrom24(source, line, mode.width, layout.alpha);
    // Both 15 and 16 bits land here; 5:5:5 and any other word layout fall through to the plain
    // version.
    default:
      if (is565(mode)) return widenXrgbFrom565(source, line, mode.width, layout.alpha);
      return widenLinePlain(source, line, mode, layout);
  }
}

// Two pixels combined channel by channel through a blend table.
#pragma once

#include <cstdint>

#include "engine/blendtable.h"

// (T[first.R][second.R] << 16) + (T[first.G][second.G] << 8) + T[first.B][second.B],
// the first pixel's channel always the table's first index. Bits 24-31 of both
// pixels are ignored; the result's are 0.
inline uint32_t blendPixel(const BlendTable& table, uint32_t first, uint32_t second) {
  const int32_t red = table[((first >> 8) & 0xFF00) | ((second >> 16) & 0xFF)];
  const int32_t green = table[(first & 0xFF00) | ((second >> 8) & 0xFF)];
  const int32_t blue = table[((first << 8) & 0xFF00) | (second & 0xFF)];
  return static_cast<uint32_t>((red << 16) + (green << 8) + blue);
}

// The pixel whose three channels are level (0..255): blending with it applies
// one level to every channel.
inline uint32_t greyPixel(int32_t level) {
  return static_cast<uint32_t>(level) * 0x010101u;
}

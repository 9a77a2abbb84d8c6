// Widening a line of screen memory (32-bit B,G,R,X; 24-bit B,G,R; 15/16-bit
// words) into 32-bit texels of the window's pixel format, exactly: 8-bit
// channels pass unchanged, narrower ones are widened by repeating their top
// bits (5 bits v to v << 3 | v >> 2), so black stays 0 and full stays 255.
#pragma once

#include <cstdint>

#include "platform/display.h"

// Where the 8-bit channels go in a 32-bit texel.
struct TexelLayout {
  int redShift = 16, greenShift = 8, blueShift = 0;
  uint32_t alpha = 0;  // set in every texel, so a format with alpha sees it opaque
};

// mode.width pixels from source into line. Straight code for the common case
// (texels X,R,G,B and a 5:6:5 word), widenLinePlain otherwise.
void widenLine(const uint8_t* source, uint32_t* line, const DisplayMode& mode, const TexelLayout& layout);

// Any layout and any channel sizes of 4 to 8 bits; the reference.
void widenLinePlain(const uint8_t* source, uint32_t* line, const DisplayMode& mode, const TexelLayout& layout);

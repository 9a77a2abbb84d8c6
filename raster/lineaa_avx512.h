// The anti-aliased line's AVX-512 walk for lines near the screen.
#pragma once

#include <cstdint>

#include "video/framebuffer.h"

// True when the processor runs the walk below (AVX-512 F, VL and BW).
inline bool hasAvx512Lines() {
  static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                                __builtin_cpu_supports("avx512bw");
  return supported;
}

// Draws the line exactly as drawLineAAReference would, when both ends lie in
// -2^13 .. 2^13 on both axes, and returns true; returns false, drawing
// nothing, otherwise. Needs hasAvx512Lines() and weights 0..255. Allocates
// nothing.
bool drawNearLineAvx512(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FrameBuffer& frame,
                        int32_t red, int32_t green, int32_t blue, const int32_t* table);

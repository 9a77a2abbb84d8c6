// The anti-aliased line's AVX-512 walk for lines near the screen (x86-64
// only).
#pragma once

#include <cstdint>

#include "platform/cpu.h"
#include "video/framebuffer.h"

#if DEMO_X86_64

// Draws the line exactly as drawLineAAReference would, when both ends lie in
// -2^13 .. 2^13 on both axes, and returns true; returns false, drawing
// nothing, otherwise. Needs cpuLevel() at avx512 and weights 0..255. Allocates
// nothing.
bool drawNearLineAvx512(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FrameBuffer& frame,
                        int32_t red, int32_t green, int32_t blue, const int32_t* table);
#endif

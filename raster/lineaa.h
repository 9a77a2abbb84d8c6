// Anti-aliased lines: a midpoint walk that blends, at each step, the pixel
// nearest the line and its two neighbours across it, weighted by a Gaussian
// of their distance from the ideal line.
#pragma once

#include <cstdint>

#include "video/framebuffer.h"

// Fills entries 0..191 of table (room for 256) with
// trunc(255 * exp(-(i / sigma)^2)), sigma = (width - 1) * 20: entry i is the
// weight 0..255 of a pixel i / 128 pixel off the line. Entries 192..255 are
// left as they are; no line reads them. width must not be 1 (the system
// passes 5).
void buildLineFilter(int32_t width, int32_t* table);

// Draws from (x0, y0) towards (x1, y1), leaving the end point out: one step
// per pixel along the longer axis (x when both are equal), three pixels
// blended per step, c' = (c * (255 - w) + k * w) >> 8 per channel with k the
// line's channel (0..255) and w the filter table's weight. Pixels off the
// screen are skipped one by one. Bits 24-31 of a blended pixel become 0.
// Weights must be 0..255. Allocates nothing.
void drawLineAA(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FrameBuffer& frame,
                int32_t red, int32_t green, int32_t blue, const int32_t* table);

// The same line walked one step and one pixel at a time: the oracle for
// drawLineAA.
void drawLineAAReference(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FrameBuffer& frame,
                         int32_t red, int32_t green, int32_t blue, const int32_t* table);

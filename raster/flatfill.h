// The flat triangle filler: one colour, its own edge slopes and row routine.
#pragma once

#include <cstdint>

#include "video/framebuffer.h"

// Fills rows y0 .. y2 - 1 of the corners ordered by row with colour, stored
// unchanged. Edges step by their run divided by their height plus one (so
// they fall short of the next corner by one step); each row goes to
// fillSpanFlat with the short edge's column first.
void fillTriangleFlat(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      uint32_t colour, FrameBuffer& frame);

// Stores colour into row y from column a to column b - 1 when a < b, and from
// b - 1 to a otherwise, clipped to the screen.
void fillSpanFlat(int32_t a, int32_t b, int32_t y, uint32_t colour, FrameBuffer& frame);

// Horizontal box blur with running sums, the smear most frames pass through.
#pragma once

#include <cstdint>

// Blurs count pixels of source into destination, taken as one single row (the
// window runs on from one screen row into the next). destination[j] is the
// per-channel truncated average of source[max(0, j - radius + 1) ..
// min(count - 1, j + radius)]; an empty window (radius 0) gives 0. Bits 24-31
// of the source are ignored and written as 0. Source and destination must not
// overlap; 0 <= radius <= count. Allocates nothing.
void boxBlur(const uint32_t* source, uint32_t* destination, int radius, int count);

// The same blur written as plainly as possible: the oracle for boxBlur.
void boxBlurReference(const uint32_t* source, uint32_t* destination, int radius, int count);

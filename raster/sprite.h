// Depth-scaled sprites: a 256 x 256 picture scaled to a square and blended
// into the frame through a blend table.
#pragma once

#include <cstdint>

#include "engine/blendtable.h"
#include "video/framebuffer.h"

// Covers columns left .. left + size - 1 and rows top .. top + size - 1,
// left = x - (size >> 1), top = y - (size >> 1). Sprite pixel (i, j) shows
// picture texel ((i * step) >> 12, (j * step) >> 12), step = 2^20 / size
// truncated (20.12), and becomes T[screen.c][texel.c] per channel. Pixels
// off the screen are skipped without moving the rest of the picture. A size
// of 0 or less draws nothing; the system passes 0..255.
void drawSprite(int32_t x, int32_t y, int32_t size, const uint32_t* picture, FrameBuffer& frame,
                const BlendTable& table);

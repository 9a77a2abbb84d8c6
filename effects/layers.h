// The picture layers the timeline lays into a frame: band, letterbox, strip,
// panorama and framed texture. None of them clears the frame first; what a
// layer does not write keeps what was there. None allocates.
#pragma once

#include <cstdint>

#include "control/picture.h"
#include "video/framebuffer.h"

// The rows of the screen a 320 x 200 picture fills; the rest are bars.
inline constexpr int bandFirstRow = 20;
inline constexpr int bandRows = 200;

// Copies the first 64,000 pixels of a 320-wide picture, unchanged, to screen
// rows 20..219. Other rows are untouched.
void drawBand(FrameBuffer& destination, const Picture& picture);

// Writes every pixel: rows 0..20 and 220..239 black, rows 21..219 from picture
// rows 1..199 (320 wide). Transparent: a zero picture pixel keeps the
// destination pixel (the bars are black either way).
void drawLetterbox(FrameBuffer& destination, const Picture& picture, bool transparent);

// Lays the 120 x 600 strip, scrolled by the refresh tick count `ticks`, over
// screen columns x0..x0+119 (x0 0..200): screen row y shows strip row
// (ticks / 2 + y) mod 600. Zero strip pixels keep the destination.
void drawStrip(FrameBuffer& destination, const Picture& strip, int x0, uint32_t ticks);

// Screen rows 20..219 show 320 columns of the 612 x 200 panorama from its
// column `column` (0..292), unchanged. Other rows are untouched.
void drawPanorama(FrameBuffer& destination, const Picture& panorama, int column);

// Writes every pixel: rows 0..239 of the 256-wide texture framed in black,
// screen columns 33..287 showing texture columns 1..255 and the rest black.
void drawFramedTexture(FrameBuffer& destination, const Picture& texture);

// The lens: magnifies and brightens the frame around a moving centre, in place.
#pragma once

#include <cstdint>
#include <vector>

#include "video/framebuffer.h"

// The two source tables, rebuilt by every lensDraw; between calls they are
// only storage, so nothing carries over from one frame to the next.
struct Lens {
  std::vector<int32_t> columnSource;  // per screen column x: the column read for it, 0..319
  std::vector<int32_t> rowOffset;     // per screen row y: the row read for it times 320, 0..76,480
};

// Allocates both tables (room for 320 entries each); the only allocation the
// lens ever makes.
void lensCreate(Lens& lens);

// Mixes every pixel of frame with the pixel nearer the centre that the tables
// name for it, in place, each quarter walked from the centre outward so that
// sources are as a rule already mixed in this call. Per channel the result is
// min(255, (64 * own + 90 * source) >> 7); bits 24-31 become 0. Strength 0
// reads the pixel itself, 1 the centre; any finite strength is accepted, its
// source coordinates clamped into the frame. Requires 0 <= centreX < 320 and
// 0 <= centreY < 240, and a lens made by lensCreate. Allocates nothing.
void lensDraw(Lens& lens, FrameBuffer& frame, float strength, float centreX, float centreY);

// The same lens with each channel mixed on its own, as plainly as possible:
// the oracle for lensDraw.
void lensDrawReference(Lens& lens, FrameBuffer& frame, float strength, float centreX, float centreY);

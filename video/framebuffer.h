// The 320 x 240 frame that every picture of the show is drawn into.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int frameWidth = 320;
inline constexpr int frameHeight = 240;
inline constexpr int framePixels = frameWidth * frameHeight;

// Pixel (x, y) at index y * 320 + x, rows packed without gaps. Each pixel is
// 0x00RRGGBB (bytes blue, green, red, top byte in memory); bits 24-31 carry no
// colour.
using FrameBuffer = std::array<uint32_t, framePixels>;
static_assert(sizeof(FrameBuffer) == 307200);

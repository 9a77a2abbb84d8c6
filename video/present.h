// The presentation of a frame into screen memory, in the depth the video
// output's state (videooutput.h) names.
#pragma once

#include <cstdint>

#include "video/framebuffer.h"
#include "video/videooutput.h"

// Writes the frame into videoMemory in videoDepth: 307,200 bytes at 32,
// 230,400 at 24, 153,600 at 16; any other depth writes nothing. Valid while
// the mode is set and the screen memory mapped. Then the display takes the
// finished frame.
void presentFrame(const FrameBuffer& frame);

// Copies count pixels unchanged, 16 bytes per step; count is a multiple of 4.
void copyPixels(int count, const uint32_t* source, uint8_t* destination);

// Packs count pixels into little-endian 5:6:5 words; count is a multiple of
// 4. Channels are truncated. Exactly count * 2 bytes, in increasing address
// order.
void packPixels16(int count, const uint32_t* source, uint8_t* destination);

// The same 4 pixels per step as two 32-bit stores: the oracle for
// packPixels16's vector loop.
void packPixels16Reference(int count, const uint32_t* source, uint8_t* destination);

// Writes count pixels as 3 bytes each (blue, green, red), dropping the top
// byte; exactly count * 3 bytes, in increasing address order.
void packPixels24(int count, const uint32_t* source, uint8_t* destination);

// The same one pixel at a time, a 2-byte and a 1-byte store each: the oracle
// for packPixels24's vector loop.
void packPixels24Reference(int count, const uint32_t* source, uint8_t* destination);

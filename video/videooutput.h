// The video output's state: one record, put back as at program start by
// videoReset; the program reads and writes it through the names below, which
// present.h and vbe.h pass on to their users.
#pragma once

#include <cstdint>

#include "video/framebuffer.h"

// A block of conventional memory.
struct DosBlock {
  uint16_t selector = 0;  // frees the block
  uint16_t segment = 0;   // the block for the BIOS, in ES
  uint32_t linear = 0;    // segment * 16, where the program reads and writes it
};

// The DPMI real-mode call structure; 50 bytes as the host reads them.
struct [[gnu::packed]] RealModeCallStructure {
  uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
static_assert(sizeof(RealModeCallStructure) == 50);

struct VideoOutput {
  // Bits per pixel of the screen: 32, 24 or 16. Starts at 32; the start-up
  // dialog sets it once.
  uint8_t videoDepth = 32;
  // VBE mode number that the mode search found.
  int32_t videoMode = 0;
  // Start of the mapped screen memory; pixel (x, y) lies at byte offset
  // (y * 320 + x) * bytes-per-pixel, the pitch is always 320 pixels.
  uint8_t* videoMemory = nullptr;
  // The frame that the timeline presents; exists from videoStart to
  // videoShutdown.
  FrameBuffer* videoBuffer = nullptr;
  // 32 paragraphs for the VbeInfoBlock, 16 for one ModeInfoBlock at a time;
  // from vbeGetControllerInfo to vbeRelease.
  DosBlock controllerBlock;
  DosBlock modeBlock;
  // Cleared before every VBE call; carries nothing from one call to the next.
  RealModeCallStructure realModeRegs{};
  // Linear address of the mapped frame buffer, 0 while nothing is mapped.
  uint32_t frameBufferLinear = 0;
};
extern VideoOutput videoOutput;

inline uint8_t& videoDepth = videoOutput.videoDepth;
inline int32_t& videoMode = videoOutput.videoMode;
inline uint8_t*& videoMemory = videoOutput.videoMemory;
inline FrameBuffer*& videoBuffer = videoOutput.videoBuffer;
inline DosBlock& controllerBlock = videoOutput.controllerBlock;
inline DosBlock& modeBlock = videoOutput.modeBlock;
inline RealModeCallStructure& realModeRegs = videoOutput.realModeRegs;
inline uint32_t& frameBufferLinear = videoOutput.frameBufferLinear;

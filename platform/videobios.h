// The video BIOS (VBE 2.0) of the board in the machine, and the board's
// description: its mode table, version, video memory and physical base.
//
// Interrupt 10h functions: 4F00h controller information (ES:DI a 512-byte
// block for "VBE2", else 256), 4F01h mode information (CX mode, ES:DI a
// 256-byte block), 4F02h set mode (BX mode, bit 14 linear frame buffer, bit
// 15 keep the video memory), and 00h set a BIOS mode (AL; mode 3 is 80 x 25
// text). VBE functions answer AX 004Fh, or 014Fh when they fail. The mode
// list lies in the BIOS's ROM at C000:0022, 16-bit numbers ending with FFFFh.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/dpmi.h"

struct VideoBoardMode {
  uint16_t number = 0;
  uint16_t width = 0, height = 0;  // pixels
  uint8_t bitsPerPixel = 0;        // 8, 15, 16, 24 or 32
  // Channel mask sizes and field positions (bits); all 0 for 8 bits per pixel.
  uint8_t redSize = 0, redPosition = 0;
  uint8_t greenSize = 0, greenPosition = 0;
  uint8_t blueSize = 0, bluePosition = 0;
  uint16_t bytesPerLine = 0;  // 0: width times the bytes of a pixel
};

// A direct-colour mode with the usual channel layout of its depth: 15 is
// 5:5:5, 16 is 5:6:5, 24 and 32 are 8:8:8 (blue lowest); 8 has none.
VideoBoardMode videoBoardMode(uint16_t number, uint16_t width, uint16_t height, uint8_t bitsPerPixel);

// How the display reads mode from pixels (the start of the video memory).
DisplayMode videoBoardDisplayMode(const VideoBoardMode& mode, const uint8_t* pixels);

struct VideoBoard {
  uint16_t vbeVersion = 0x0200;        // BCD; below 0200h there is no linear frame buffer
  uint16_t totalMemory = 64;           // video memory in 64 KiB blocks
  uint32_t physicalBase = 0xE0000000;  // physical address of the video memory
  // The card's own scan timing: every mode, text mode 3 included, retraces
  // at this rate (milli-hertz; 70 Hz as a VGA-class card's 400-line modes).
  // 0: a board whose timing cannot be measured.
  int32_t refreshMilliHertz = 70000;
  std::vector<VideoBoardMode> modes;   // in the order of the mode list
};

// 320 x 240 at 32, 24 and 16 (5:6:5) bits per pixel among decoys: other
// sizes in the same depths, 8 bits per pixel, and 320 x 240 at 5:5:5 listed
// before the 5:6:5 mode and 24 bits before 32.
VideoBoard defaultVideoBoard();

// Puts board into the machine in place of the one there (the default board
// until then): writes its ROM, sizes its video memory (cleared), returns the
// screen to text mode.
void videoBiosInstall(const VideoBoard& board);

// The retrace rate of the mode the board shows now, in milli-hertz; 0 when
// it has none. The sound kit measures this, not the host's monitor.
int32_t videoBiosRefreshMilliHertz();

// Real-mode interrupt 10h.
void videoBiosInterrupt(RealModeRegisters& registers);

// The board's video memory: where a physical range [physical, physical +
// bytes) lies in this process, or nullptr when it is not all video memory.
uint8_t* videoBiosPhysicalMemory(uint32_t physical, uint32_t bytes);

// The VBE and DPMI operations: conventional memory blocks, real-mode calls,
// physical mappings, the VBE functions and the BIOS text mode. Each is one
// platform call or a short fixed sequence of them; none looks at the
// platform's answer unless said. The blocks, the call structure and the
// mapping they fill are part of the video output's state (videooutput.h).
#pragma once

#include <cstdint>

#include "video/videooutput.h"

// Offsets of the VbeInfoBlock fields that are used.
inline constexpr uint32_t vbeSignatureField = 0x00;    // 4 bytes
inline constexpr uint32_t vbeVersionField = 0x04;      // 16-bit BCD
inline constexpr uint32_t videoModePtrField = 0x0E;    // far pointer, then linear
inline constexpr uint32_t totalMemoryField = 0x12;     // 16-bit, 64 KiB blocks
// Offsets of the ModeInfoBlock fields that are used.
inline constexpr uint32_t xResolutionField = 0x12;     // 16-bit
inline constexpr uint32_t yResolutionField = 0x14;     // 16-bit
inline constexpr uint32_t bitsPerPixelField = 0x19;    // 8-bit
inline constexpr uint32_t redMaskSizeField = 0x1F;     // 8-bit
inline constexpr uint32_t greenMaskSizeField = 0x21;   // 8-bit
inline constexpr uint32_t blueMaskSizeField = 0x23;    // 8-bit
inline constexpr uint32_t physBasePtrField = 0x28;     // 32-bit

// Little-endian fields of a block, at its linear address.
uint8_t blockByte(const DosBlock& block, uint32_t offset);
uint16_t blockWord(const DosBlock& block, uint32_t offset);
uint32_t blockLong(const DosBlock& block, uint32_t offset);

// DPMI 0100h: paragraphs of 16 bytes into block (segment, selector, linear).
void dosAllocate(int paragraphs, DosBlock& block);
// DPMI 0101h.
void dosFree(const DosBlock& block);
// DPMI 0300h with realModeRegs: BL = number, BH = 0, CX = 0.
void realModeInterrupt(int number);
// DPMI 0800h: the linear address of [physical, physical + length), or 0 when
// the host refuses.
uint32_t mapPhysical(uint32_t physical, uint32_t length);
// DPMI 0801h.
void unmapPhysical(uint32_t linear);

// Allocates both blocks, writes "VBE2", calls 4F00h, then rewrites
// VideoModePtr in place as the linear address segment * 16 + offset.
void vbeGetControllerInfo();
// 4F01h into modeBlock, replacing what was there.
void vbeGetModeInfo(int mode);
// 4F02h with mode and its flag bits; the BIOS's status (004Fh on success).
uint16_t vbeSetMode(int mode);
// Unmaps the frame buffer if one is mapped, then frees controllerBlock and
// modeBlock, in that order.
void vbeRelease();
// BIOS function 00h, AL = 03h: 80 x 25 colour text.
void setTextMode();

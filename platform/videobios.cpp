// The video BIOS: answers interrupt 10h from the board's mode table, keeps
// its ROM (signature, strings, mode list) in conventional memory at C0000h,
// owns the video memory, and hands a set mode to the display.
#include "platform/videobios.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>

#include "platform/display.h"
#include "platform/machine.h"

namespace {

// The ROM sits at segment C000h, linear C0000h, and fills 32 KiB; the OEM string and the mode list
// lie at fixed offsets within it, which the far pointers in the controller block name.
constexpr uint16_t romSegment = 0xC000;
constexpr uint32_t romBytes = 0x8000;
constexpr uint16_t oemStringOffset = 0x0010;
constexpr uint16_t modeListOffset = 0x0022;
// One unit of the board's totalMemory is 64 KiB, so a totalMemory of 16 gives 1 MiB of video
// memory.
constexpr uint32_t videoMemoryBlock = 0x10000;  // TotalMemory counts these

// Results go in AX: 004Fh is success, 014Fh is failure; setStatus leaves the upper half of EAX
// alone.
constexpr uint16_t vbeSuccess = 0x004F;
constexpr uint16_t vbeFailure = 0x014F;
// The low 14 bits name the mode; bit 14 asks for the linear frame buffer, and bit 15 keeps video
// memory as it is instead of clearing it.
constexpr uint16_t modeNumberBits = 0x3FFF;
constexpr uint16_t linearFrameBufferBit = 0x4000;
constexpr uint16_t keepMemoryBit = 0x8000;
constexpr uint16_t firstVbeMode = 0x100;
constexpr uint16_t textMode = 0x03;

// ModeAttributes: supported, extended information, colour, graphics; on VBE
// 2.0 also no banked windows (this board has none) and a linear frame buffer.
constexpr uint16_t attributesBase = 0x001B;
// Added to attributesBase only when hasLinearFrameBuffer is true.
constexpr uint16_t attributesLinear = 0x00C0;
// The memory model at 1Bh is packed for 8 bits per pixel or fewer and direct above that.
constexpr uint8_t memoryModelPacked = 4;
constexpr uint8_t memoryModelDirect = 6;

// Offsets within the ROM segment of the three VBE 2.0 strings; they are 0 until writeRom runs.
struct RomStrings {
  uint16_t vendor = 0, product = 0, revision = 0;
};

// The single board state; the public entry points install the default board on first use through
// ensureInstalled.
struct Bios {
  bool installed = false;
  VideoBoard board;
  std::vector<uint8_t> videoMemory;  // board.totalMemory * 64 KiB
  RomStrings romStrings;             // where writeRom put the VBE 2.0 strings
};
Bios bios;

void ensureInstalled() {
  if (!bios.installed) videoBiosInstall(defaultVideoBoard());
}

// Segment in the high word, offset in the low one: C000h:0010h gives C0000010h.
uint32_t farPointer(uint16_t segment, uint16_t offset) { return uint32_t{segment} << 16 | offset; }

void put16(uint8_t* at, uint16_t value) { std::memcpy(at, &value, 2); }
void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// Writes a NUL-ended string into the ROM; its offset there.
uint16_t putRomString(uint8_t* rom, uint16_t& offset, std::string_view text) {
  const uint16_t at = offset;
  std::memcpy(rom + at, text.data(), text.size());
  rom[at + text.size()] = 0;
  offset = static_cast<uint16_t>(at + text.size() + 1);
  return at;
}

// The ROM: signature and size, the OEM string, the mode list, the VBE 2.0
// strings after it.
RomStrings writeRom() {
  uint8_t* const rom = linearPointer(uint32_t{romSegment} * 16);
  std::memset(rom, 0, romBytes);
  rom[0] = 0x55;
  rom[1] = 0xAA;
  // The size byte counts 512-byte blocks: 8000h / 512 is 64.
  rom[2] = romBytes / 512;
  uint16_t offset = oemStringOffset;
  putRomString(rom, offset, "VBE board");
  offset = modeListOffset;
  // Room for each mode number, the FFFFh end mark and 64 bytes of strings; the three strings
  // written below need 5 + 17 + 4 = 26.
  assert(modeListOffset + 2 * (bios.board.modes.size() + 1) + 64 <= romBytes);
  for (const VideoBoardMode& mode : bios.board.modes) {
    put16(rom + offset, mode.number);
    offset += 2;
  }
  put16(rom + offset, 0xFFFF);
  offset += 2;
  RomStrings strings;
  strings.vendor = putRomString(rom, offset, "demo");
  strings.product = putRomString(rom, offset, "in-process board");
  strings.revision = putRomString(rom, offset, "1.0");
  return strings;
}

// ES:DI, with only the low 16 bits of EDI: ES 1000h and DI 0200h give 10200h.
uint8_t* realModeBuffer(const RealModeRegisters& registers) {
  return linearPointer(uint32_t{registers.es} * 16 + (registers.edi & 0xFFFF));
}

void setStatus(RealModeRegisters& registers, uint16_t status) {
  registers.eax = (registers.eax & 0xFFFF0000u) | status;
}

// Flag bits are masked off, so 4111h finds mode 111h; the pointer is into bios.board.modes and
// holds until the next install replaces the board.
const VideoBoardMode* findMode(uint32_t number) {
  for (const VideoBoardMode& mode : bios.board.modes) {
    if (mode.number == (number & modeNumberBits)) return &mode;
  }
  return nullptr;
}

// Rounds up: 15 bits take 2 bytes, 24 bits take 3.
int bytesPerPixel(const VideoBoardMode& mode) { return (mode.bitsPerPixel + 7) / 8; }

// The board's own pitch when it gives one, else the packed width: 640 pixels at 16 bits give 1280.
int bytesPerLine(const VideoBoardMode& mode) {
  return mode.bytesPerLine ? mode.bytesPerLine : mode.width * bytesPerPixel(mode);
}

bool hasLinearFrameBuffer() { return bios.board.vbeVersion >= 0x0200; }

// 4F00h: the 256-byte VBE 1.x block, or the 512-byte VBE 2.0 one when the
// caller wrote "VBE2" and the board has 2.0.
void controllerInformation(RealModeRegisters& registers) {
  uint8_t* const block = realModeBuffer(registers);
  // The caller's "VBE2" is read before the memset below overwrites the block.
  const bool vbe2 = std::memcmp(block, "VBE2", 4) == 0 && hasLinearFrameBuffer();
  std::memset(block, 0, vbe2 ? 512 : 256);
  std::memcpy(block, "VESA", 4);
  put16(block + 0x04, bios.board.vbeVersion);
  put32(block + 0x06, farPointer(romSegment, oemStringOffset));
  put32(block + 0x0E, farPointer(romSegment, modeListOffset));
  put16(block + 0x12, bios.board.totalMemory);
  if (vbe2) {
    // On VBE 2.0 the block also carries a revision word and far pointers to the vendor, product
    // and revision strings.
    put16(block + 0x14, 0x0100);
    put32(block + 0x16, farPointer(romSegment, bios.romStrings.vendor));
    put32(block + 0x1A, farPointer(romSegment, bios.romStrings.product));
    put32(block + 0x1E, farPointer(romSegment, bios.romStrings.revision));
  }
  setStatus(registers, vbeSuccess);
}

// 4F01h: the 256-byte mode block.
void modeInformation(RealModeRegisters& registers) {
  // The full ECX is passed; findMode keeps only the mode number bits.
  const VideoBoardMode* const mode = findMode(registers.ecx);
  if (!mode) return setStatus(registers, vbeFailure);
  uint8_t* const block = realModeBuffer(registers);
  std::memset(block, 0, 256);
  const int pitch = bytesPerLine(*mode);
  const bool direct = mode->bitsPerPixel > 8;
  put16(block + 0x00, attributesBase | (hasLinearFrameBuffer() ? attributesLinear : 0));
  put16(block + 0x10, static_cast<uint16_t>(pitch));
  put16(block + 0x12, mode->width);
  put16(block + 0x14, mode->height);
  block[0x16] = 8;   // character cell
  block[0x17] = 16;
  block[0x18] = 1;   // planes
  block[0x19] = mode->bitsPerPixel;
  block[0x1A] = 1;   // banks
  block[0x1B] = direct ? memoryModelDirect : memoryModelPacked;
  const size_t page = static_cast<size_t>(pitch) * mode->height;
  // The field holds the page count less one, held to 1..256 pages: 1 MiB over 640 × 480 bytes is 3
  // pages, stored as 2; an empty page counts as 1.
  block[0x1D] = static_cast<uint8_t>(std::clamp<size_t>(page ? bios.videoMemory.size() / page : 1, 1, 256) - 1);
  block[0x1E] = 1;
  block[0x1F] = mode->redSize;
  block[0x20] = mode->redPosition;
  block[0x21] = mode->greenSize;
  block[0x22] = mode->greenPosition;
  block[0x23] = mode->blueSize;
  block[0x24] = mode->bluePosition;
  // Bits beyond the three channels are reported as reserved above them: 32 bits with 24 used give
  // 8 reserved at position 24, and 15 bits in 2 bytes give 1 at 15.
  const int used = mode->redSize + mode->greenSize + mode->blueSize;
  if (direct && bytesPerPixel(*mode) * 8 > used) {
    block[0x25] = static_cast<uint8_t>(bytesPerPixel(*mode) * 8 - used);
    block[0x26] = static_cast<uint8_t>(used);
  }
  if (hasLinearFrameBuffer()) put32(block + 0x28, bios.board.physicalBase);
  setStatus(registers, vbeSuccess);
}

// Any mode set ends what the screen showed: the machine is told first.
void leaveShownMode() {
  // Nothing is shown, so the machine is not told of a leave.
  if (!displayIsOpen()) return;
  machineScreenLeaves();
  displayClose();
}

// 4F02h: only linear frame buffer modes (the board has no banked windows)
// and the VGA text mode. The display fails only when it cannot show the mode
// (displayError says why).
void setVbeMode(RealModeRegisters& registers) {
  const auto request = static_cast<uint16_t>(registers.ebx);
  const uint16_t number = request & modeNumberBits;
  // The text mode is matched after masking, so its flag bits make no difference.
  if (number == textMode) {
    leaveShownMode();
    return setStatus(registers, vbeSuccess);
  }
  // Numbers below 100h other than the text mode find no mode and fail.
  const VideoBoardMode* const mode = number >= firstVbeMode ? findMode(number) : nullptr;
  const bool linear = (request & linearFrameBufferBit) && hasLinearFrameBuffer();
  // The mode must fit in video memory: 640 × 480 at 32 bits is 1,228,800 bytes, which needs at
  // least 19 blocks of 64 KiB.
  if (!mode || !linear || bytesPerLine(*mode) * size_t{mode->height} > bios.videoMemory.size()) {
    return setStatus(registers, vbeFailure);
  }
  // The old mode is left before the new one opens, so when displayOpen fails no mode is shown at
  // all.
  leaveShownMode();
  if (!(request & keepMemoryBit)) std::fill(bios.videoMemory.begin(), bios.videoMemory.end(), 0);
  // The display is given a pointer into videoMemory, so that vector must not be reallocated while
  // the display is open.
  setStatus(registers, displayOpen(videoBoardDisplayMode(*mode, bios.videoMemory.data())) ? vbeSuccess : vbeFailure);
}

// Function 00h: a BIOS mode; every one of them leaves the VBE mode, and this
// board shows only text there.
void setBiosMode(RealModeRegisters&) { leaveShownMode(); }

}  // namespace

// Channel sizes and positions follow the bit depth: 16 bits put 5 red bits at 11 and 6 green at 5;
// depths of 8 or less set no channels, and bluePosition is never set here.
VideoBoardMode videoBoardMode(uint16_t number, uint16_t width, uint16_t height, uint8_t bitsPerPixel) {
  VideoBoardMode mode;
  mode.number = number;
  mode.width = width;
  mode.height = height;
  mode.bitsPerPixel = bitsPerPixel;
  if (bitsPerPixel == 15) {
    mode.redSize = mode.greenSize = mode.blueSize = 5;
    mode.redPosition = 10;
    mode.greenPosition = 5;
  } else if (bitsPerPixel == 16) {
    mode.redSize = mode.blueSize = 5;
    mode.greenSize = 6;
    mode.redPosition = 11;
    mode.greenPosition = 5;
  } else if (bitsPerPixel > 16) {
    mode.redSize = mode.greenSize = mode.blueSize = 8;
    mode.redPosition = 16;
    mode.greenPosition = 8;
  }
  return mode;
}

DisplayMode videoBoardDisplayMode(const VideoBoardMode& mode, const uint8_t* pixels) {
  DisplayMode display;
  display.width = mode.width;
  display.height = mode.height;
  display.bitsPerPixel = mode.bitsPerPixel;
  display.bytesPerLine = bytesPerLine(mode);
  display.redSize = mode.redSize;
  display.redPosition = mode.redPosition;
  display.greenSize = mode.greenSize;
  display.greenPosition = mode.greenPosition;
  display.blueSize = mode.blueSize;
  display.bluePosition = mode.bluePosition;
  display.pixels = pixels;
  return display;
}

// Fourteen modes; the board's other fields keep VideoBoard's defaults.
VideoBoard defaultVideoBoard() {
  VideoBoard board;
  board.modes = {
      videoBoardMode(0x100, 640, 400, 8),   videoBoardMode(0x101, 640, 480, 8),
      videoBoardMode(0x10D, 320, 200, 15),  videoBoardMode(0x10E, 320, 200, 16),
      videoBoardMode(0x10F, 320, 200, 24),  videoBoardMode(0x110, 640, 480, 15),
      videoBoardMode(0x111, 640, 480, 16),  videoBoardMode(0x112, 640, 480, 24),
      videoBoardMode(0x120, 320, 240, 8),   videoBoardMode(0x121, 320, 240, 15),
      videoBoardMode(0x122, 320, 240, 16),  videoBoardMode(0x123, 320, 240, 24),
      videoBoardMode(0x124, 320, 240, 32),  videoBoardMode(0x129, 640, 480, 32),
  };
  return board;
}

void videoBiosInstall(const VideoBoard& board) {
  // The open display points into the old videoMemory, which assign below replaces, so it is closed
  // first.
  displayClose();
  bios.installed = true;
  bios.board = board;
  bios.videoMemory.assign(size_t{board.totalMemory} * videoMemoryBlock, 0);
  bios.romStrings = writeRom();
}

int32_t videoBiosRefreshMilliHertz() {
  ensureInstalled();
  return bios.board.refreshMilliHertz;
}

// AH 00h sets a BIOS mode whatever AL holds, other 4Fxxh calls fail, and any other function leaves
// the registers unchanged.
void videoBiosInterrupt(RealModeRegisters& registers) {
  ensureInstalled();
  const uint32_t ax = registers.eax & 0xFFFF;
  switch (ax) {
    case 0x4F00: return controllerInformation(registers);
    case 0x4F01: return modeInformation(registers);
    case 0x4F02: return setVbeMode(registers);
    default:
      if ((ax >> 8) == 0x00) return setBiosMode(registers);
      if ((ax >> 8) == 0x4F) return setStatus(registers, vbeFailure);
  }
}

uint8_t* videoBiosPhysicalMemory(uint32_t physical, uint32_t bytes) {
  ensureInstalled();
  // Worked in 64 bits so that offset + bytes cannot wrap; a range that starts below the base or
  // ends past video memory gives nullptr.
  const uint64_t offset = uint64_t{physical} - bios.board.physicalBase;
  if (physical < bios.board.physicalBase || offset + bytes > bios.videoMemory.size()) return nullptr;
  return bios.videoMemory.data() + offset;
}

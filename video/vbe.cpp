// The VBE and DPMI operations over the machine's interrupts 31h and 10h.
#include "video/vbe.h"

#include <cstring>

#include "platform/dpmi.h"

namespace {

// Paragraphs are 16 bytes, so this gives 512 bytes for the controller information and 256 for the
// mode information.
constexpr int controllerParagraphs = 32;
constexpr int modeParagraphs = 16;

// Zeroing first keeps register values from the previous interrupt out of the next one.
void clearRealModeRegs() { std::memset(&realModeRegs, 0, sizeof realModeRegs); }

// Only eax, the DPMI function number, is set here; each caller fills the rest.
CpuRegisters dpmiCall(uint32_t service) {
  CpuRegisters registers;
  registers.eax = service;
  return registers;
}

}  // namespace

uint8_t blockByte(const DosBlock& block, uint32_t offset) { return *linearPointer(block.linear + offset); }

uint16_t blockWord(const DosBlock& block, uint32_t offset) {
  uint16_t value;
  std::memcpy(&value, linearPointer(block.linear + offset), sizeof value);
  return value;
}

uint32_t blockLong(const DosBlock& block, uint32_t offset) {
  uint32_t value;
  std::memcpy(&value, linearPointer(block.linear + offset), sizeof value);
  return value;
}

// DPMI function 0100h takes the size in paragraphs in BX and returns the real-mode segment in AX
// and a selector in DX. Segment 0x1234 gives linear address 0x12340.
void dosAllocate(int paragraphs, DosBlock& block) {
  CpuRegisters registers = dpmiCall(0x0100);
  registers.ebx = static_cast<uint32_t>(paragraphs);
  dpmiInterrupt(registers);
  block.segment = static_cast<uint16_t>(registers.eax);
  block.selector = static_cast<uint16_t>(registers.edx);
  block.linear = uint32_t{block.segment} * 16;
}

// DPMI function 0101h frees the block by the selector that dosAllocate stored.
void dosFree(const DosBlock& block) {
  CpuRegisters registers = dpmiCall(0x0101);
  registers.edx = block.selector;
  dpmiInterrupt(registers);
}

// Function 0300h simulates a real-mode interrupt: BL holds the number, CX = 0 copies no stack
// words, and ES:EDI points at realModeRegs.
void realModeInterrupt(int number) {
  CpuRegisters registers = dpmiCall(0x0300);
  registers.ebx = static_cast<uint32_t>(number & 0xFF);
  registers.ecx = 0;
  registers.esEdi = &realModeRegs;
  dpmiInterrupt(registers);
}

// Function 0800h takes the address in BX:CX and the size in SI:DI, and returns the linear address
// in BX:CX. A return of 0 on carry marks a failure.
uint32_t mapPhysical(uint32_t physical, uint32_t length) {
  CpuRegisters registers = dpmiCall(0x0800);
  registers.ebx = physical >> 16;
  registers.ecx = physical & 0xFFFF;
  registers.esi = length >> 16;
  registers.edi = length & 0xFFFF;
  dpmiInterrupt(registers);
  if (registers.carry) return 0;
  return (registers.ebx & 0xFFFF) << 16 | (registers.ecx & 0xFFFF);
}

void unmapPhysical(uint32_t linear) {
  CpuRegisters registers = dpmiCall(0x0801);
  registers.ebx = linear >> 16;
  registers.ecx = linear & 0xFFFF;
  dpmiInterrupt(registers);
}

void vbeGetControllerInfo() {
  dosAllocate(controllerParagraphs, controllerBlock);
  dosAllocate(modeParagraphs, modeBlock);
  // Writing "VBE2" into the signature field before function 4F00h asks for VBE 2.0 information.
  std::memcpy(linearPointer(controllerBlock.linear + vbeSignatureField), "VBE2", 4);
  clearRealModeRegs();
  realModeRegs.eax = 0x4F00;
  realModeRegs.es = controllerBlock.segment;
  realModeRegs.edi = 0;
  realModeInterrupt(0x10);
  // The mode list arrives as a real-mode segment:offset, such as 0xC000:0x0010, which becomes
  // 0xC0010; the field then holds that linear address.
  const uint32_t farPointer = blockLong(controllerBlock, videoModePtrField);
  const uint32_t linear = (farPointer >> 16) * 16 + (farPointer & 0xFFFF);
  std::memcpy(linearPointer(controllerBlock.linear + videoModePtrField), &linear, sizeof linear);
}

void vbeGetModeInfo(int mode) {
  clearRealModeRegs();
  realModeRegs.eax = 0x4F01;
  // The mode number goes in CX, and the information is written to modeBlock at offset 0.
  realModeRegs.ecx = static_cast<uint32_t>(mode);
  realModeRegs.es = modeBlock.segment;
  realModeRegs.edi = 0;
  realModeInterrupt(0x10);
}

uint16_t vbeSetMode(int mode) {
  clearRealModeRegs();
  realModeRegs.eax = 0x4F02;
  realModeRegs.ebx = static_cast<uint32_t>(mode);
  realModeInterrupt(0x10);
  // An AX of 0x004F means the call is supported and succeeded.
  return static_cast<uint16_t>(realModeRegs.eax);
}

void vbeRelease() {
  // Zeroing after the unmap keeps a second call from unmapping the same address again.
  if (frameBufferLinear != 0) {
    unmapPhysical(frameBufferLinear);
    frameBufferLinear = 0;
  }
  dosFree(controllerBlock);
  dosFree(modeBlock);
}

void setTextMode() {
  CpuRegisters registers;
  // AH = 0 with AL = 3 sets the standard 80 x 25 colour text mode.
  registers.eax = 0x0003;
  protectedModeInterrupt(0x10, registers);
}

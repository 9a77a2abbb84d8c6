// The DPMI host: conventional memory, the services of interrupt 31h that the
// program calls, and the linear address space it reads and writes through.
//
// Linear addresses: the first megabyte is conventional memory, linear address
// L being byte L of it (real-mode segment S, offset O at S * 16 + O);
// physical ranges mapped by service 0800h appear above it.
#pragma once

#include <cstdint>

// Registers of a software interrupt as the protected-mode program sees them.
struct CpuRegisters {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
  void* esEdi = nullptr;  // ES:EDI: a buffer in the program's own memory (flat model)
  bool carry = false;     // set on return when the service failed, AX then the error code
};

// Real-mode registers as a real-mode interrupt handler sees them.
struct RealModeRegisters {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
  uint16_t flags = 0, es = 0, ds = 0, fs = 0, gs = 0, sp = 0, ss = 0;
};

inline constexpr uint32_t conventionalBytes = 1u << 20;

// Where linear address `linear` lies in this process; nullptr when nothing is
// there. Valid for `bytes` from it only inside one block or mapping.
uint8_t* linearPointer(uint32_t linear);

// Interrupt 31h. Services: 0100h allocate DOS memory (BX paragraphs; AX
// segment, DX selector; on failure carry, AX 0008h, BX the largest block),
// 0101h free DOS memory (DX selector), 0300h simulate a real-mode interrupt
// (BL number, BH 0, CX 0 stack words, ES:EDI the 50-byte real-mode call
// structure, read and written back), 0800h map a physical range (BX:CX
// physical, SI:DI length; BX:CX linear), 0801h free a mapping (BX:CX linear).
// Anything else, or an argument that does not fit: carry and an error in AX.
void dpmiInterrupt(CpuRegisters& registers);

// A software interrupt issued from protected mode that the host passes to
// real mode (general registers only, as DPMI reflects them); interrupt 2Fh
// with AX 1680h, "release time-slice", the host answers itself: the
// machine's idle service (machine.h), AL 0 on return.
void protectedModeInterrupt(uint8_t number, CpuRegisters& registers);

// Frees every block and mapping and clears conventional memory, leaving the
// video BIOS's ROM area to the BIOS. For a fresh machine in tests.
void dpmiReset();

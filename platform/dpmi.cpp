// The DPMI host: a 1 MiB conventional memory arena with a paragraph
// allocator, physical mappings into the linear space above it, and the
// real-mode call structure handed to the real-mode interrupt handlers.
#include "platform/dpmi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "platform/videobios.h"

namespace {

// DOS hands out memory between its own code and the video area.
constexpr uint32_t firstFreeSegment = 0x1000;
// Segment 0xA000 is linear 0xA0000; allocations end there, and dpmiReset clears memory only up to
// it.
constexpr uint32_t endFreeSegment = 0xA000;
constexpr uint32_t firstSelector = 0x0100;
// Selectors are handed out as 0x0100, 0x0108, 0x0110 and so on.
constexpr uint32_t selectorStep = 8;  // descriptor table entries are 8 bytes
// Mappings must end within the 32-bit linear space.
constexpr uint64_t linearLimit = 1ull << 32;
// Each mapping starts on a 64 KiB boundary.
constexpr uint32_t mappingAlignment = 0x10000;

// Returned in AX with carry set, by fail.
constexpr uint16_t errorUnsupported = 0x8001;
constexpr uint16_t errorNoMemory = 0x0008;
constexpr uint16_t errorInvalidValue = 0x8021;
constexpr uint16_t errorInvalidSelector = 0x8022;
constexpr uint16_t errorInvalidLinear = 0x8025;

// A block of conventional memory as the host keeps it.
struct ConventionalBlock {
  // The selector is what service 0101h finds the block by; paragraphs are 16 bytes each.
  uint16_t selector;
  uint16_t segment;
  uint32_t paragraphs;
};

struct Mapping {
  uint32_t linear;
  uint32_t bytes;
  // Memory from videoBiosPhysicalMemory.
  uint8_t* host;
};

struct Host {
  std::array<uint8_t, conventionalBytes> memory{};
  std::vector<ConventionalBlock> blocks;  // sorted by segment
  std::vector<Mapping> mappings; // sorted by linear address
};
// A single host; memory is linear 0 up to conventionalBytes.
Host host;

void fail(CpuRegisters& registers, uint16_t error) {
  registers.carry = true;
  // Only AX changes; the high half of EAX is kept.
  registers.eax = (registers.eax & 0xFFFF0000u) | error;
}

// Joins two 16-bit halves: BX 0xE000, CX 0x0000 gives 0xE0000000.
uint32_t pair(uint32_t high, uint32_t low) { return (high & 0xFFFF) << 16 | (low & 0xFFFF); }

void setLow16(uint32_t& reg, uint32_t value) { reg = (reg & 0xFFFF0000u) | (value & 0xFFFF); }

// The lowest selector no block holds, scanning from firstSelector. With 0x0100 and 0x0110 taken,
// the result is 0x0108.
uint16_t freeSelector() {
  uint16_t selector = firstSelector;
  while (std::any_of(host.blocks.begin(), host.blocks.end(),
                     [&](const ConventionalBlock& b) { return b.selector == selector; })) {
    selector += selectorStep;
  }
  return selector;
}

// First fit between the blocks; the largest gap when nothing fits.
void allocateDosMemory(CpuRegisters& registers) {
  const uint32_t paragraphs = registers.ebx & 0xFFFF;
  uint32_t start = firstFreeSegment, largest = 0;
  auto next = host.blocks.begin();
  // Walks the gaps in segment order: before each block, then the last gap up to endFreeSegment.
  for (;; ++next) {
    const uint32_t end = next == host.blocks.end() ? endFreeSegment : next->segment;
    // A request of 0 never matches, so it fails with the largest gap in BX. For example, one block
    // at 0x1000 of 0x100 paragraphs and a request of 0x200: the gap 0x1000..0x1000 is empty, then
    // 0x1100..0xA000 fits.
    if (paragraphs > 0 && end - start >= paragraphs) break;
    largest = std::max(largest, end - start);
    if (next == host.blocks.end()) {
      fail(registers, errorNoMemory);
      setLow16(registers.ebx, largest);
      return;
    }
    // The next gap starts where this block ends.
    start = next->segment + next->paragraphs;
  }
  const ConventionalBlock block{freeSelector(), static_cast<uint16_t>(start), paragraphs};
  // Inserting before next keeps blocks sorted by segment.
  host.blocks.insert(next, block);
  setLow16(registers.eax, block.segment);
  setLow16(registers.edx, block.selector);
}

void freeDosMemory(CpuRegisters& registers) {
  const auto selector = static_cast<uint16_t>(registers.edx);
  const auto found = std::find_if(host.blocks.begin(), host.blocks.end(),
                                  [&](const ConventionalBlock& b) { return b.selector == selector; });
  if (found == host.blocks.end()) return fail(registers, errorInvalidSelector);
  host.blocks.erase(found);
}

// The lowest free linear range above conventional memory.
void mapPhysicalRegion(CpuRegisters& registers) {
  const uint32_t physical = pair(registers.ebx, registers.ecx);
  const uint32_t bytes = pair(registers.esi, registers.edi);
  // A zero length is refused before asking the BIOS; a null answer is an invalid value.
  uint8_t* const memory = bytes == 0 ? nullptr : videoBiosPhysicalMemory(physical, bytes);
  if (!memory) return fail(registers, errorInvalidValue);
  uint64_t linear = conventionalBytes;
  auto next = host.mappings.begin();
  // While the next mapping starts before the candidate's end, the candidate moves past it, rounded
  // up. A mapping at 0x100000 of 0x12C000 bytes ends at 0x22C000, so the next candidate is
  // 0x230000. The loop stops where the insert keeps the order; 64-bit arithmetic keeps the sum
  // from wrapping.
  for (; next != host.mappings.end() && next->linear < linear + bytes; ++next) {
    linear = (uint64_t{next->linear} + next->bytes + mappingAlignment - 1) / mappingAlignment * mappingAlignment;
  }
  if (linear + bytes > linearLimit) return fail(registers, errorNoMemory);
  host.mappings.insert(next, Mapping{static_cast<uint32_t>(linear), bytes, memory});
  // The linear address is returned as BX high, CX low.
  setLow16(registers.ebx, static_cast<uint32_t>(linear >> 16));
  setLow16(registers.ecx, static_cast<uint32_t>(linear));
}

void unmapPhysicalRegion(CpuRegisters& registers) {
  // Only a mapping's exact start address frees it.
  const uint32_t linear = pair(registers.ebx, registers.ecx);
  const auto found = std::find_if(host.mappings.begin(), host.mappings.end(),
                                  [&](const Mapping& m) { return m.linear == linear; });
  if (found == host.mappings.end()) return fail(registers, errorInvalidLinear);
  host.mappings.erase(found);
}

template <typename T>
T readField(const uint8_t* structure, int offset) {
  T value;
  // memcpy reads at any offset without alignment, in the host's byte order.
  std::memcpy(&value, structure + offset, sizeof value);
  return value;
}

template <typename T>
void writeField(uint8_t* structure, int offset, T value) {
  std::memcpy(structure + offset, &value, sizeof value);
}

// The real-mode call structure: 32-bit EDI, ESI, EBP, reserved, EBX, EDX,
// ECX, EAX, then 16-bit flags, ES, DS, FS, GS, IP, CS, SP, SS; 50 bytes.
RealModeRegisters readCallStructure(const uint8_t* s) {
  // The reserved dword at 0x0C and IP and CS at 0x2A and 0x2C are not read.
  RealModeRegisters r;
  r.edi = readField<uint32_t>(s, 0x00);
  r.esi = readField<uint32_t>(s, 0x04);
  r.ebp = readField<uint32_t>(s, 0x08);
  r.ebx = readField<uint32_t>(s, 0x10);
  r.edx = readField<uint32_t>(s, 0x14);
  r.ecx = readField<uint32_t>(s, 0x18);
  r.eax = readField<uint32_t>(s, 0x1C);
  r.flags = readField<uint16_t>(s, 0x20);
  r.es = readField<uint16_t>(s, 0x22);
  r.ds = readField<uint16_t>(s, 0x24);
  r.fs = readField<uint16_t>(s, 0x26);
  r.gs = readField<uint16_t>(s, 0x28);
  r.sp = readField<uint16_t>(s, 0x2E);
  r.ss = readField<uint16_t>(s, 0x30);
  return r;
}

// SP and SS, and the words at 0x2A and 0x2C, are left as the program wrote them.
void writeCallStructure(uint8_t* s, const RealModeRegisters& r) {
  writeField(s, 0x00, r.edi);
  writeField(s, 0x04, r.esi);
  writeField(s, 0x08, r.ebp);
  writeField(s, 0x10, r.ebx);
  writeField(s, 0x14, r.edx);
  writeField(s, 0x18, r.ecx);
  writeField(s, 0x1C, r.eax);
  writeField(s, 0x20, r.flags);
  writeField(s, 0x22, r.es);
  writeField(s, 0x24, r.ds);
  writeField(s, 0x26, r.fs);
  writeField(s, 0x28, r.gs);
}

// Interrupt 10h is the one real-mode handler this machine has.
bool callRealMode(uint8_t number, RealModeRegisters& registers) {
  if (number != 0x10) return false;
  videoBiosInterrupt(registers);
  return true;
}

void simulateRealModeInterrupt(CpuRegisters& registers) {
  auto* const structure = static_cast<uint8_t*>(registers.esEdi);
  // A null buffer or any stack words to copy is rejected.
  if (!structure || (registers.ecx & 0xFFFF) != 0) return fail(registers, errorInvalidValue);
  RealModeRegisters real = readCallStructure(structure);
  // BL is the interrupt number; BH is not checked.
  if (!callRealMode(static_cast<uint8_t>(registers.ebx), real)) return fail(registers, errorUnsupported);
  writeCallStructure(structure, real);
}

}  // namespace

uint8_t* linearPointer(uint32_t linear) {
  if (linear < conventionalBytes) return host.memory.data() + linear;
  for (const Mapping& mapping : host.mappings) {
    // The unsigned difference wraps for addresses below the mapping, so one comparison checks both
    // bounds. For example, 0x230010 in a mapping at 0x230000 is offset 0x10.
    if (linear - mapping.linear < mapping.bytes) return mapping.host + (linear - mapping.linear);
  }
  return nullptr;
}

void dpmiInterrupt(CpuRegisters& registers) {
  // Cleared first; only fail sets it.
  registers.carry = false;
  switch (registers.eax & 0xFFFF) {
    case 0x0100: return allocateDosMemory(registers);
    case 0x0101: return freeDosMemory(registers);
    case 0x0300: return simulateRealModeInterrupt(registers);
    case 0x0800: return mapPhysicalRegion(registers);
    case 0x0801: return unmapPhysicalRegion(registers);
    default: return fail(registers, errorUnsupported);
  }
}

void protectedModeInterrupt(uint8_t number, CpuRegisters& registers) {
  // The host answers "release time-slice" itself, as DPMI hosts do; AL 0
  // says the call is supported.
  if (number == 0x2F && (registers.eax & 0xFFFF) == 0x1680) {
    machineIdle();
    // Clears AL, keeping the rest of EAX.
    registers.eax &= 0xFFFFFF00u;
    return;
  }
  // Only general registers pass; flags and segment registers are not carried.
  RealModeRegisters real;
  real.eax = registers.eax;
  real.ebx = registers.ebx;
  real.ecx = registers.ecx;
  real.edx = registers.edx;
  real.esi = registers.esi;
  real.edi = registers.edi;
  // Any interrupt but 10h leaves the registers as they were, with no carry.
  if (!callRealMode(number, real)) return;
  registers.eax = real.eax;
  registers.ebx = real.ebx;
  registers.ecx = real.ecx;
  registers.edx = real.edx;
  registers.esi = real.esi;
  registers.edi = real.edi;
}

void dpmiReset() {
  host.blocks.clear();
  host.mappings.clear();
  // Clears linear 0 to 0xA0000 only; the area above is left to the BIOS.
  std::fill(host.memory.begin(), host.memory.begin() + endFreeSegment * 16, 0);
}

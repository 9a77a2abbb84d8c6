// The DPMI host: conventional memory blocks, physical mappings, the
// real-mode call structure, and the video BIOS behind interrupt 10h.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/display.h"
#include "platform/dpmi.h"
#include "platform/videobios.h"

namespace {

struct Dpmi : ::testing::Test {
  void SetUp() override {
    dpmiReset();
    videoBiosInstall(defaultVideoBoard());
    displaySelectBackend(DisplayBackend::memory);
  }
  static CpuRegisters call(uint32_t service, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0, uint32_t esi = 0,
                           uint32_t edi = 0) {
    CpuRegisters registers;
    registers.eax = service;
    registers.ebx = ebx;
    registers.ecx = ecx;
    registers.edx = edx;
    registers.esi = esi;
    registers.edi = edi;
    dpmiInterrupt(registers);
    return registers;
  }
  struct Block {
    uint16_t segment, selector;
  };
  static Block allocate(uint32_t paragraphs) {
    const CpuRegisters r = call(0x0100, paragraphs);
    EXPECT_FALSE(r.carry);
    return {static_cast<uint16_t>(r.eax), static_cast<uint16_t>(r.edx)};
  }
};

TEST_F(Dpmi, BlocksAreDisjointConventionalMemoryReusedAfterFree) {
  const Block a = allocate(32), b = allocate(16), c = allocate(1);
  EXPECT_GE(a.segment, 0x1000);
  EXPECT_EQ(b.segment, a.segment + 32);
  EXPECT_EQ(c.segment, b.segment + 16);
  EXPECT_NE(a.selector, b.selector);
  EXPECT_NE(b.selector, c.selector);
  std::memset(linearPointer(b.segment * 16u), 0x5A, 256);
  EXPECT_FALSE(call(0x0101, 0, 0, a.selector).carry);
  const Block reused = allocate(20);  // fits in a's place
  EXPECT_EQ(reused.segment, a.segment);
  EXPECT_EQ(linearPointer(b.segment * 16u)[255], 0x5A);
  const Block after = allocate(13);  // 12 left there: goes after c
  EXPECT_EQ(after.segment, c.segment + 1);
}

TEST_F(Dpmi, RefusedRequestsSetCarryAndSayWhy) {
  allocate(0x1000);
  const CpuRegisters tooBig = call(0x0100, 0xFFFF);
  EXPECT_TRUE(tooBig.carry);
  EXPECT_EQ(tooBig.eax & 0xFFFF, 0x0008u);
  EXPECT_EQ(tooBig.ebx & 0xFFFF, 0xA000u - 0x1000 - 0x1000);  // the largest free block
  EXPECT_TRUE(call(0x0101, 0, 0, 0x1234).carry);
  EXPECT_TRUE(call(0x0801, 0x0020, 0).carry);  // nothing mapped there
  EXPECT_TRUE(call(0x0800, 0x1000, 0, 0, 0, 0x1000).carry);  // no memory at physical 10000000h
  EXPECT_TRUE(call(0x0800, 0xE000, 0, 0, 0x0041, 0).carry);  // one byte past the video memory
  EXPECT_TRUE(call(0x0400).carry);
}

TEST_F(Dpmi, MappingsAliasTheVideoMemoryUntilFreed) {
  const CpuRegisters whole = call(0x0800, 0xE000, 0, 0, 0x0040, 0);  // 4 MiB at E0000000h
  const CpuRegisters tail = call(0x0800, 0xE03F, 0, 0, 0, 0x1000);   // 4 KiB at E03F0000h
  ASSERT_FALSE(whole.carry);
  ASSERT_FALSE(tail.carry);
  const uint32_t wholeLinear = (whole.ebx & 0xFFFF) << 16 | (whole.ecx & 0xFFFF);
  const uint32_t tailLinear = (tail.ebx & 0xFFFF) << 16 | (tail.ecx & 0xFFFF);
  EXPECT_GE(wholeLinear, conventionalBytes);
  EXPECT_GE(tailLinear, wholeLinear + 0x400000);
  *linearPointer(wholeLinear + 0x3F0000 + 7) = 0xC3;
  EXPECT_EQ(*linearPointer(tailLinear + 7), 0xC3);
  EXPECT_FALSE(call(0x0801, whole.ebx, whole.ecx).carry);
  EXPECT_EQ(linearPointer(wholeLinear), nullptr);
  EXPECT_EQ(*linearPointer(tailLinear + 7), 0xC3);
}

// The 50-byte structure, written and read at its published offsets.
TEST_F(Dpmi, RealModeCallReadsAndWritesTheCallStructure) {
  const Block block = allocate(32);
  std::memcpy(linearPointer(block.segment * 16u), "VBE2", 4);
  uint8_t structure[50] = {};
  const uint32_t eax = 0x4F00;
  std::memcpy(structure + 0x1C, &eax, 4);
  std::memcpy(structure + 0x22, &block.segment, 2);
  CpuRegisters registers;
  registers.eax = 0x0300;
  registers.ebx = 0x10;
  registers.esEdi = structure;
  dpmiInterrupt(registers);
  EXPECT_FALSE(registers.carry);
  uint32_t status = 0;
  std::memcpy(&status, structure + 0x1C, 4);
  EXPECT_EQ(status, 0x004Fu);
  EXPECT_EQ(std::memcmp(linearPointer(block.segment * 16u), "VESA", 4), 0);
  registers.eax = 0x0300;
  registers.ebx = 0x21;  // no handler for DOS in this machine
  dpmiInterrupt(registers);
  EXPECT_TRUE(registers.carry);
}

TEST_F(Dpmi, VideoBiosAnswersEachFunction) {
  const Block block = allocate(32);
  auto bios = [&](uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0) {
    RealModeRegisters r;
    r.eax = eax;
    r.ebx = ebx;
    r.ecx = ecx;
    r.es = block.segment;
    videoBiosInterrupt(r);
    return r.eax & 0xFFFF;
  };
  const uint8_t* info = linearPointer(block.segment * 16u);
  EXPECT_EQ(bios(0x4F01, 0, 0x122), 0x004Fu);
  EXPECT_EQ(info[0x00] & 0x80, 0x80);  // linear frame buffer available
  EXPECT_EQ(info[0x10] | info[0x11] << 8, 640);  // bytes per line
  EXPECT_EQ(info[0x1B], 6);  // direct colour
  EXPECT_EQ(info[0x20], 11);  // red field position
  EXPECT_EQ(info[0x28] | info[0x29] << 8 | info[0x2A] << 16 | info[0x2B] << 24, 0xE0000000);
  EXPECT_EQ(bios(0x4F01, 0, 0x1FF), 0x014Fu);          // no such mode
  EXPECT_EQ(bios(0x4F02, 0x0124), 0x014Fu);            // banked: this board has no windows
  EXPECT_EQ(bios(0x4F02, 0x4101), 0x014Fu);            // 8 bits: the display has no palette
  EXPECT_EQ(bios(0x4F02, 0x4124), 0x004Fu);
  EXPECT_EQ(bios(0x4F03), 0x014Fu);
  videoBiosInstall([] {
    VideoBoard old = defaultVideoBoard();
    old.vbeVersion = 0x0102;
    return old;
  }());
  std::memcpy(linearPointer(block.segment * 16u), "VBE2", 4);
  EXPECT_EQ(bios(0x4F00), 0x004Fu);
  EXPECT_EQ(info[4] | info[5] << 8, 0x0102);
  EXPECT_EQ(bios(0x4F01, 0, 0x124), 0x004Fu);
  EXPECT_EQ(info[0x00] & 0x80, 0);  // no linear frame buffer before VBE 2.0
  EXPECT_EQ(bios(0x4F02, 0x4124), 0x014Fu);
}

}  // namespace

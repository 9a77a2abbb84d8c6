// The vector level: a cap never lifts the level above the processor's, and
// DEMO_CPU_LEVEL takes exactly the four names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/cpu.h"
#include "tests/support/cpulevels.h"

namespace {

constexpr CpuLevel everyLevel[] = {CpuLevel::plain, CpuLevel::sse2, CpuLevel::avx2, CpuLevel::avx512};

class CpuLevelTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("DEMO_CPU_LEVEL");
    cpuSetCap(CpuLevel::avx512);
  }
};

TEST_F(CpuLevelTest, TheLevelIsTheLowerOfTheCapAndTheProcessors) {
#if DEMO_X86_64
  // Every x86-64 has SSE2.
  EXPECT_GE(cpuProcessorLevel(), CpuLevel::sse2);
#else
  // Elsewhere only the plain paths are compiled.
  EXPECT_EQ(cpuProcessorLevel(), CpuLevel::plain);
#endif
  for (CpuLevel cap : everyLevel) {
    cpuSetCap(cap);
    EXPECT_EQ(cpuLevel(), std::min(cap, cpuProcessorLevel())) << cpuLevelName(cap);
  }
  cpuSetCap(CpuLevel::avx512);
  EXPECT_EQ(cpuLevel(), cpuProcessorLevel());
}

struct EnvironmentCase {
  const char* value;  // nullptr: DEMO_CPU_LEVEL unset
  CpuLevel cap;       // the cap it sets; for a fault, the one left in place
  const char* fault;  // "" when the value is taken
};

TEST_F(CpuLevelTest, TheEnvironmentNamesTheCap) {
  const EnvironmentCase cases[] = {
      {"plain", CpuLevel::plain, ""},
      {"sse2", CpuLevel::sse2, ""},
      {"avx2", CpuLevel::avx2, ""},
      {"avx512", CpuLevel::avx512, ""},
      {nullptr, CpuLevel::sse2, ""},
      {"", CpuLevel::sse2, "DEMO_CPU_LEVEL: unknown level '' (plain, sse2, avx2 or avx512)"},
      {"AVX2", CpuLevel::sse2, "DEMO_CPU_LEVEL: unknown level 'AVX2' (plain, sse2, avx2 or avx512)"},
      {"avx512 ", CpuLevel::sse2, "DEMO_CPU_LEVEL: unknown level 'avx512 ' (plain, sse2, avx2 or avx512)"},
      {"sse4", CpuLevel::sse2, "DEMO_CPU_LEVEL: unknown level 'sse4' (plain, sse2, avx2 or avx512)"},
  };
  for (const EnvironmentCase& c : cases) {
    const std::string name = c.value == nullptr ? "unset" : std::string("'") + c.value + "'";
    // A cap in place beforehand, which only a good value changes.
    cpuSetCap(CpuLevel::sse2);
    if (c.value == nullptr) {
      unsetenv("DEMO_CPU_LEVEL");
    } else {
      setenv("DEMO_CPU_LEVEL", c.value, 1);
    }
    EXPECT_EQ(cpuCapFromEnvironment(), c.fault) << name;
    EXPECT_EQ(cpuLevel(), std::min(c.cap, cpuProcessorLevel())) << name;
  }
}

}  // namespace

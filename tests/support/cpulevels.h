// Runs a fast-path comparison once per vector level, so that every variant is
// compared with its plain twin on whatever machine the suite runs: the cap set
// to the test's level for its length, and the level skipped where the
// processor lacks it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/cpu.h"

// The plain level is left out: there both sides of a comparison are the same
// code. Elsewhere than x86-64 no vector path follows the level (WebAssembly's
// are chosen when compiling), so the plain level is the one that runs them.
inline auto vectorCpuLevels() {
#if DEMO_X86_64
  return ::testing::Values(CpuLevel::sse2, CpuLevel::avx2, CpuLevel::avx512);
#else
  return ::testing::Values(CpuLevel::plain);
#endif
}

inline std::string cpuLevelTestName(const ::testing::TestParamInfo<CpuLevel>& info) {
  return cpuLevelName(info.param);
}

// So that a failure names its level. Every test that prints a CpuLevel
// includes this header: one that printed it without this would be compiled
// with gtest's byte dump, and the linker keeps only one of the two.
inline void PrintTo(CpuLevel level, std::ostream* out) { *out << cpuLevelName(level); }

// A test's fixture: Base, the one it needs besides the level, with the cap at
// the test's level. Instantiate with
// INSTANTIATE_TEST_SUITE_P(CpuLevels, Suite, vectorCpuLevels(), cpuLevelTestName).
template <class Base = ::testing::Test>
class AtCpuLevel : public Base, public ::testing::WithParamInterface<CpuLevel> {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (cpuProcessorLevel() < GetParam()) GTEST_SKIP() << "this processor has no " << cpuLevelName(GetParam());
    cpuSetCap(GetParam());
  }
  void TearDown() override {
    Base::TearDown();
    cpuSetCap(CpuLevel::avx512);
  }
};

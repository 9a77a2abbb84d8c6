// The instruction level the vector paths may use: what the processor has,
// capped by DEMO_CPU_LEVEL or by a test, so that every level can be run and
// compared on one machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// 1 where the vector paths and their intrinsics compile (x86-64), 0 elsewhere:
// every x86-specific piece sits inside #if DEMO_X86_64, and the other targets
// keep only the plain paths. Tested with #if, so a file that forgets this
// header fails under -Wundef instead of quietly losing its vector paths.
#if defined(__x86_64__)
#define DEMO_X86_64 1
#else
#define DEMO_X86_64 0
#endif

// Each level includes the ones below it; every vector path belongs to the
// lowest level that holds all the instructions it uses.
enum class CpuLevel : uint8_t {
  plain,   // every path takes its plain version (compiled code may still use
           // SSE2, which x86-64 always has)
  sse2,    // SSE2, which every x86-64 has
  avx2,    // AVX2, and SSSE3 (which every processor with AVX2 has)
  avx512,  // AVX-512 F, BW and VL, and BMI2; the top, so also "no cap"
};

// The highest level this processor runs; asks it once. Always plain where
// DEMO_X86_64 is 0.
CpuLevel cpuProcessorLevel();

namespace cpudetail {
// The level in use, the processor's until cpuSetCap. Inline because the
// dispatch sites ask once per call or per row.
inline CpuLevel& levelInUse() {
  static CpuLevel level = cpuProcessorLevel();
  return level;
}
}  // namespace cpudetail

// The level the dispatch sites go by: min(cap, cpuProcessorLevel()).
inline CpuLevel cpuLevel() { return cpudetail::levelInUse(); }

// Caps the level from now on; CpuLevel::avx512 lifts the cap.
void cpuSetCap(CpuLevel cap);

// "plain", "sse2", "avx2" or "avx512" (exactly, lower case); nothing for any
// other name.
std::optional<CpuLevel> cpuLevelNamed(std::string_view name);
const char* cpuLevelName(CpuLevel level);

// Sets the cap DEMO_CPU_LEVEL names, when it is set. Returns why the value
// names no level (the cap then unchanged), or "" when all is well.
std::string cpuCapFromEnvironment();

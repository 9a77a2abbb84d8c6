// Which vector level the processor has, and the cap a user or a test puts on it.
#include "platform/cpu.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

// Index i names the enumerator with value i; cpuLevelNamed and cpuLevelName rely on this order.
constexpr const char* levelNames[] = {"plain", "sse2", "avx2", "avx512"};
static_assert(std::size(levelNames) == static_cast<size_t>(CpuLevel::avx512) + 1);

CpuLevel detectLevel() {
#if DEMO_X86_64
  // Also makes the checks below safe before any static constructor has run.
  __builtin_cpu_init();
  // A processor that lacks any of these five features is tried at the avx2 level next.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2")) {
    return CpuLevel::avx512;
  }
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("ssse3")) return CpuLevel::avx2;
  if (__builtin_cpu_supports("sse2")) return CpuLevel::sse2;
#endif
  return CpuLevel::plain;
}

}  // namespace

CpuLevel cpuProcessorLevel() {
  // The level is detected once, on the first call; later calls return the stored level.
  static const CpuLevel level = detectLevel();
  return level;
}

// For example, a cap of avx2 on a processor with only SSE2 gives sse2; the cap never raises the
// level past the processor's.
void cpuSetCap(CpuLevel cap) { cpudetail::levelInUse() = std::min(cap, cpuProcessorLevel()); }

std::optional<CpuLevel> cpuLevelNamed(std::string_view name) {
  for (size_t i = 0; i < std::size(levelNames); ++i) {
    if (name == levelNames[i]) return static_cast<CpuLevel>(i);
  }
  return std::nullopt;
}

// Indexes the names without a check, so level must be one of the four enumerators.
const char* cpuLevelName(CpuLevel level) { return levelNames[static_cast<size_t>(level)]; }

std::string cpuCapFromEnvironment() {
  const char* value = std::getenv("DEMO_CPU_LEVEL");
  // When the variable is unset, the cap stays as it was and no error is returned.
  if (value == nullptr) return "";
  const std::optional<CpuLevel> cap = cpuLevelNamed(value);
  if (!cap) return std::string("DEMO_CPU_LEVEL: unknown level '") + value + "' (plain, sse2, avx2 or avx512)";
  cpuSetCap(*cap);
  return "";
}

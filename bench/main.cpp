// Runs every benchmark, then sets each figure beside the memcpy of one 32-bit
// frame (307,200 bytes) measured in the same run. The machines we measure on
// are shared and noisy: `make bench` repeats each benchmark and the table
// takes the median.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cpu.h"

namespace {

constexpr size_t frameBytes = 307200;

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<unsigned char> source(frameBytes, 1), destination(frameBytes);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), frameBytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frameBytes));
}
BENCHMARK(BM_MemcpyFrame);

// The console report as usual, and a closing table of each benchmark's time
// per iteration as a multiple of BM_MemcpyFrame's, with its items (pixels,
// for the drawing benchmarks) per second where it counts them.
class BaselineReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions only the median stands for the benchmark.
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || !(single || median)) continue;
      const double nanoseconds = run.GetAdjustedRealTime() * timeUnitInNanoseconds(run.time_unit);
      const std::string name = run.run_name.str();
      if (name == "BM_MemcpyFrame") baseline_ = nanoseconds;
      // The library counts rates over CPU time; the table's time is real time.
      const auto items = run.counters.find("items_per_second");
      const double itemsPerSecond = items == run.counters.end() ? 0.0
          : items->second.value * run.GetAdjustedCPUTime() / run.GetAdjustedRealTime();
      figures_.push_back({name, nanoseconds, itemsPerSecond});
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (baseline_ <= 0) return;
    std::printf("\n%-48s %12s %10s %12s\n", "figure", "us/iter", "x memcpy", "M items/s");
    for (const Figure& figure : figures_) {
      std::printf("%-48s %12.2f %10.2f", figure.name.c_str(), figure.nanoseconds / 1e3, figure.nanoseconds / baseline_);
      if (figure.itemsPerSecond > 0) std::printf(" %12.1f", figure.itemsPerSecond / 1e6);
      std::printf("\n");
    }
  }

 private:
  static double timeUnitInNanoseconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }

  struct Figure {
    std::string name;
    double nanoseconds;
    double itemsPerSecond;  // 0 when the benchmark counts no items
  };

  double baseline_ = 0;
  std::vector<Figure> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // DEMO_CPU_LEVEL measures the paths of a lower level on this machine.
  const std::string levelFault = cpuCapFromEnvironment();
  if (!levelFault.empty()) {
    std::fprintf(stderr, "%s\n", levelFault.c_str());
    return 2;
  }
  benchmark::AddCustomContext("vector level", cpuLevelName(cpuLevel()));
  BaselineReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

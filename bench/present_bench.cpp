// presentFrame in each depth into a plain block standing in for screen memory.
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "video/present.h"

namespace {

void BM_PresentFrame(benchmark::State& state) {
  auto frame = std::make_unique<FrameBuffer>();
  std::mt19937 random(2);
  for (auto& p : *frame) p = random();
  // One 32-bit frame's bytes, the most that any of the three depths needs.
  std::vector<uint8_t> screen(307200);
  // presentFrame writes through the globals videoMemory and videoDepth. They point at this block
  // and this depth for the loop, then are restored, so later code sees the values from before.
  uint8_t* const savedMemory = videoMemory;
  const uint8_t savedDepth = videoDepth;
  videoMemory = screen.data();
  videoDepth = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    presentFrame(*frame);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  videoMemory = savedMemory;
  videoDepth = savedDepth;
}
BENCHMARK(BM_PresentFrame)->ArgName("bpp")->Arg(32)->Arg(24)->Arg(16);

}  // namespace

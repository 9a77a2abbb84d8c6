// The box blur over a whole frame, per radius.
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "effects/boxblur.h"
#include "video/framebuffer.h"

namespace {

void BM_BoxBlur(benchmark::State& state) {
  const int radius = static_cast<int>(state.range(0));
  auto source = std::make_unique<FrameBuffer>();
  auto destination = std::make_unique<FrameBuffer>();
  // A fixed seed gives every radius and every run the same noise.
  std::mt19937 random(1);
  for (auto& p : *source) p = random();
  for (auto _ : state) {
    boxBlur(source->data(), destination->data(), radius, framePixels);
    benchmark::DoNotOptimize(destination->data());
    benchmark::ClobberMemory();
  }
  // Each iteration blurs every pixel of the frame, so items are pixels and the closing table shows
  // pixels per second for each radius.
  state.SetItemsProcessed(state.iterations() * framePixels);
}
BENCHMARK(BM_BoxBlur)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Arg(41);

}  // namespace

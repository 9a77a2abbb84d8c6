// The lens and the picture layers, one whole frame per iteration.
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "control/picture.h"
#include "effects/layers.h"
#include "effects/lens.h"
#include "video/framebuffer.h"

namespace {

// Noise with about half of the pixels 0, so that transparent layers cannot
// guess which pixels they keep.
Picture noisePicture(size_t pixels, uint32_t seed) {
  std::mt19937 random(seed);
  Picture picture(pixels);
  for (auto& p : picture) p = (random() & 1) ? random() & 0xFFFFFF : 0;
  return picture;
}

std::unique_ptr<FrameBuffer> noiseFrame() {
  auto frame = std::make_unique<FrameBuffer>();
  const Picture noise = noisePicture(framePixels, 5);
  std::copy(noise.begin(), noise.end(), frame->begin());
  return frame;
}

void finishFrame(benchmark::State& state, FrameBuffer& frame) {
  benchmark::DoNotOptimize(frame.data());
  benchmark::ClobberMemory();
  state.SetItemsProcessed(state.iterations() * framePixels);
}

// Strength in hundredths, then the centre: the timeline's strip scene, its
// wandering lens at mid-screen, and that lens at its weakest low on the
// screen, where the most rows read themselves. Each iteration lenses the same
// noise, copied in first (the copy, about one memcpy, is in the figure): a
// frame lensed again and again turns white, and rows whose pixels read the
// ones just mixed then settle unrealistically fast.
void BM_LensDraw(benchmark::State& state) {
  Lens lens;
  lensCreate(lens);
  const auto noise = noiseFrame();
  auto frame = std::make_unique<FrameBuffer>();
  const float strength = static_cast<float>(state.range(0)) / 100.0f;
  const auto centreX = static_cast<float>(state.range(1));
  const auto centreY = static_cast<float>(state.range(2));
  for (auto _ : state) {
    *frame = *noise;
    lensDraw(lens, *frame, strength, centreX, centreY);
  }
  finishFrame(state, *frame);
}
BENCHMARK(BM_LensDraw)->Args({50, 260, 120})->Args({10, 160, 120})->Args({75, 66, 86})->Args({2, 160, 200});

// One layer per iteration, drawn from a noise picture of pictureSize pixels.
template <typename Draw>
void runLayer(benchmark::State& state, size_t pictureSize, Draw draw) {
  auto frame = noiseFrame();
  const Picture picture = noisePicture(pictureSize, 2);
  for (auto _ : state) draw(*frame, picture);
  finishFrame(state, *frame);
}

void BM_DrawBand(benchmark::State& state) {
  runLayer(state, 65536, [](FrameBuffer& frame, const Picture& picture) { drawBand(frame, picture); });
}
BENCHMARK(BM_DrawBand);

void BM_DrawLetterbox(benchmark::State& state) {
  const bool transparent = state.range(0) != 0;
  runLayer(state, 64000, [=](FrameBuffer& frame, const Picture& picture) { drawLetterbox(frame, picture, transparent); });
}
BENCHMARK(BM_DrawLetterbox)->ArgName("transparent")->Arg(0)->Arg(1);

// At 1,101 ticks the strip wraps on screen row 50.
void BM_DrawStrip(benchmark::State& state) {
  runLayer(state, 72000, [](FrameBuffer& frame, const Picture& strip) { drawStrip(frame, strip, 200, 1101); });
}
BENCHMARK(BM_DrawStrip);

void BM_DrawPanorama(benchmark::State& state) {
  runLayer(state, 122400, [](FrameBuffer& frame, const Picture& panorama) { drawPanorama(frame, panorama, 147); });
}
BENCHMARK(BM_DrawPanorama);

void BM_DrawFramedTexture(benchmark::State& state) {
  runLayer(state, 65536, [](FrameBuffer& frame, const Picture& texture) { drawFramedTexture(frame, texture); });
}
BENCHMARK(BM_DrawFramedTexture);

}  // namespace

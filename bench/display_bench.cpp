// The display's cost per frame under SDL's dummy driver: widening the screen
// memory into the window's texture, scaling and presenting it.
#include <cstdlib>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/display.h"
#include "platform/videobios.h"

namespace {

void BM_DisplayPresent(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const int scale = static_cast<int>(state.range(1));
  const VideoBoardMode boardMode = videoBoardMode(0x100, 320, 240, static_cast<uint8_t>(depth));
  std::vector<uint8_t> screen(320 * 240 * 4);
  std::mt19937 random(3);
  for (auto& byte : screen) byte = static_cast<uint8_t>(random());
  const DisplayMode mode = videoBoardDisplayMode(boardMode, screen.data());
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  displaySelectBackend(DisplayBackend::window);
  if (!displayOpen(mode)) {
    state.SkipWithError(displayError());
    return;
  }
  displaySetWindowSize(320 * scale, 240 * scale);
  for (auto _ : state) displayPresent();
  displayClose();
}
BENCHMARK(BM_DisplayPresent)->ArgNames({"bpp", "scale"})->ArgsProduct({{32, 24, 16}, {1, 3}});

}  // namespace

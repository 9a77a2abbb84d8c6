// Every scene's frame on its own: the show built as start-up builds it, the
// scenes' set-ups run up to the scene, then its frame repeated (drawn,
// blurred, lensed and presented into screen memory) on a clock that holds
// the song at the scene's first order position, in each depth.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "control/show.h"
#include "control/songclock.h"
#include "control/timeline.h"
#include "engine/tables.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "video/present.h"
#include "video/videomode.h"

namespace {

// The scene time as the show has it at each scene's first frame at 70 ticks
// a second (the scenes before 7 do not use it; scene 14 neither).
constexpr float sceneTimeAtStart[timelineSceneCount] = {0, 0, 0, 0, 0, 0, 0, 960, 1920, 2016, 2112, 4032, 4128, 4128};

struct ShowBench {
  Show show;
  int scenesSetUp = 0;  // the set-ups of scenes 0 .. scenesSetUp - 1 have run
  uint32_t position = 0;
};

ShowBench* bench = nullptr;

PlayStatus heldStatus(uint32_t) { return PlayStatus{bench->position, 0, 0, -1, 0}; }
void tickEnds(uint32_t) {}
const VirtualClock heldClock{tickEnds, heldStatus};

// Loading prints a progress line per picture; the benchmark's report should
// not be interleaved with them.
void buildQuietly(Show& show) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  showBuild(show);
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(null);
  close(saved);
}

ShowBench& showBench() {
  if (bench != nullptr) return *bench;
  bench = new ShowBench;
  keyboardUseInput(-1);
  std::filesystem::current_path(std::filesystem::path(DEMO_BINARY_DIR) / "assets");
  displaySelectBackend(DisplayBackend::memory);
  videoDepth = 32;
  videoSelectMode();
  videoStart();
  engineInit();
  bench->show.workBuffer = std::make_unique<FrameBuffer>();
  buildQuietly(bench->show);
  songClockUseVirtual(&heldClock);
  return *bench;
}

// Runs the set-ups the show runs before the scene's first frame, once each,
// so benchmarks taken in scene order see the objects as the show does.
void arriveAt(ShowBench& state, int scene) {
  if (state.scenesSetUp > scene) return;
  for (; state.scenesSetUp <= scene; ++state.scenesSetUp) {
    const SceneScript& script = timelineScenes[state.scenesSetUp];
    if (script.setUp != nullptr) script.setUp(state.show);
  }
  state.show.sceneTime = sceneTimeAtStart[scene];
  state.position = scene == 0 ? 0 : timelineScenes[scene - 1].lastPosition + 1;
}

void BM_SceneFrame(benchmark::State& state) {
  const int scene = static_cast<int>(state.range(0)) - 1;
  ShowBench& show = showBench();
  arriveAt(show, scene);
  videoDepth = static_cast<uint8_t>(state.range(1));
  const SceneScript& script = timelineScenes[scene];
  for (auto _ : state) {
    script.frame(show.show);
    benchmark::ClobberMemory();
  }
  videoDepth = 32;
}
BENCHMARK(BM_SceneFrame)
    ->ArgNames({"scene", "bpp"})
    ->ArgsProduct({benchmark::CreateDenseRange(1, timelineSceneCount, 1), {32, 24, 16}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

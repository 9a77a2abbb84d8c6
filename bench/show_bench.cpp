// Every scene's frame on its own: the show built as start-up builds it, the
// scenes' set-ups run up to the scene, then its frames in turn (drawn,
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

// The screen, the engine's tables and the held clock, once per process.
void startOnce() {
  static const bool started = [] {
    keyboardUseInput(-1);
    std::filesystem::current_path(std::filesystem::path(DEMO_BINARY_DIR) / "assets");
    videoSelectOffscreenMode(32);
    videoStart();
    engineInit();
    songClockUseVirtual(&heldClock);
    return true;
  }();
  (void)started;
}

// The show as start-up leaves it, before any scene's set-up.
void buildShow() {
  delete bench;
  bench = new ShowBench;
  bench->show.workBuffer = std::make_unique<FrameBuffer>();
  buildQuietly(bench->show);
}

// Brings the show to the scene's first frame: the set-ups the show runs before
// it, once each, and the scene time and song position of that frame. A later
// scene's set-up changes objects an earlier scene uses (the pair's meshes and
// edges), so going back to an earlier scene builds the show afresh. Every
// call starts at the first frame, so repetitions time the same frames.
ShowBench& arriveAt(int scene) {
  startOnce();
  if (bench == nullptr || bench->scenesSetUp > scene + 1) buildShow();
  for (; bench->scenesSetUp <= scene; ++bench->scenesSetUp) {
    const SceneScript& script = timelineScenes[bench->scenesSetUp];
    if (script.setUp != nullptr) script.setUp(bench->show);
  }
  bench->show.sceneTime = sceneTimeAtStart[scene];
  bench->position = scene == 0 ? 0 : timelineScenes[scene - 1].lastPosition + 1;
  return *bench;
}

void BM_SceneFrame(benchmark::State& state) {
  const int scene = static_cast<int>(state.range(0)) - 1;
  ShowBench& show = arriveAt(scene);
  videoDepth = static_cast<uint8_t>(state.range(1));
  const SceneScript& script = timelineScenes[scene];
  for (auto _ : state) {
    script.frame(show.show);
    benchmark::ClobberMemory();
  }
  videoDepth = 32;
}
// Each repetition plays the scene's whole run of frames once, one frame per
// tick as the show does: the song holds each order position for 480 ticks.
// The objects turn from frame to frame, so a fixed run of frames keeps the
// work the same from one repetition and one build to the next.
int64_t framesOf(int scene) {
  const uint32_t first = scene == 0 ? 0 : timelineScenes[scene - 1].lastPosition + 1;
  return (timelineScenes[scene].lastPosition - first + 1) * int64_t{480};
}

const bool sceneFramesRegistered = [] {
  for (int depth : {32, 24, 16}) {
    for (int scene = 0; scene < timelineSceneCount; ++scene) {
      benchmark::RegisterBenchmark("BM_SceneFrame", BM_SceneFrame)
          ->ArgNames({"scene", "bpp"})
          ->Args({scene + 1, depth})
          ->Iterations(framesOf(scene))
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace

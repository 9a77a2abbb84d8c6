// Every scene's frame on its own: the show built as start-up builds it, the
// scenes' set-ups run up to the scene, then its frames in turn (drawn,
// blurred, lensed and presented into screen memory) on a clock that holds
// the song at the scene's first order position, in each depth.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "control/capture.h"
#include "control/lifecycle.h"
#include "control/timeline.h"
#include "platform/machine.h"

namespace {

// The scene time as the show has it at each scene's first frame at 70 ticks
// a second (the scenes before 7 do not use it; scene 14 neither).
constexpr float sceneTimeAtStart[timelineSceneCount] = {0, 0, 0, 0, 0, 0, 0, 960, 1920, 2016, 2112, 4032, 4128, 4128};

// The song held at the scene's first order position.
SoundPlayStatus heldStatus(void* position, uint32_t) {
  return SoundPlayStatus{*static_cast<uint32_t*>(position), 0, 0, -1, 0};
}

// The offline machine at `depth`, its clock holding the song at *position,
// the console silent.
MachineConfig heldMachine(int depth, uint32_t* position) {
  MachineConfig config = offlineMachineConfig(depth, 70);
  config.console = ConsoleOutput::none;
  config.hooks.user = position;
  config.hooks.scriptedStatus = heldStatus;
  return config;
}

// The whole start-up, then in place of the timeline: the set-ups the show
// runs up to the scene, once each, the scene time of its first frame, and
// its frames timed; then the shut-down. Every run starts afresh, so
// repetitions time the same frames.
void BM_SceneFrame(benchmark::State& state) {
  const int scene = static_cast<int>(state.range(0)) - 1;
  uint32_t position = scene == 0 ? 0 : timelineScenes[scene - 1].lastPosition + 1;
  std::filesystem::current_path(std::filesystem::path(DEMO_BINARY_DIR) / "assets");
  machineRun(heldMachine(static_cast<int>(state.range(1)), &position), [&] {
    return runShow([&](Show& show) {
      for (int i = 0; i <= scene; ++i) {
        if (timelineScenes[i].setUp != nullptr) timelineScenes[i].setUp(show);
      }
      show.sceneTime = sceneTimeAtStart[scene];
      const SceneScript& script = timelineScenes[scene];
      for (auto _ : state) {
        script.frame(show);
        benchmark::ClobberMemory();
      }
      return TimelineOutcome::escaped;
    });
  });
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

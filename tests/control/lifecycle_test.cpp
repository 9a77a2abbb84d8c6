// The one start-up and shut-down on the machine's configurations: the pace
// of a scene that never waits in real time, and the whole show run several
// times in one process, the same each time, with nothing left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "control/capture.h"
#include "control/lifecycle.h"
#include "control/songclock.h"
#include "control/timeline.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "tests/support/child.h"

namespace {

namespace fs = std::filesystem;

MachineConfig testMachine(MachineClock clock) {
  MachineConfig config = offlineMachineConfig(32, 70);
  config.clock = clock;
  config.console = ConsoleOutput::none;
  return config;
}

// The strokes scene draws without waiting for the tick; its song poll waits
// when no tick has passed since the last, so in real time too it draws one
// frame a tick, not thousands.
TEST(Lifecycle, ASceneThatNeverWaitsDrawsAFrameATickInRealTime) {
  const ChildRun run = runInChild("", [] {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::current_path(fs::path(DEMO_BINARY_DIR) / "assets");
    constexpr uint64_t passes = 30;
    uint64_t presents = 0;
    uint32_t ticks = 0;
    const int status = machineRun(testMachine(MachineClock::realTime), [&] {
      return runShow([&](Show& show) {
        const SceneScript& strokes = timelineScenes[1];
        const uint64_t presentsBefore = displayFrameCount();
        pollSongPosition();
        const uint32_t ticksBefore = frameTicks;
        for (uint64_t pass = 0; pass < passes; ++pass) strokes.frame(show);
        presents = displayFrameCount() - presentsBefore;
        ticks = frameTicks - ticksBefore;
        return TimelineOutcome::escaped;
      });
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(presents, passes);
    EXPECT_GE(ticks, passes) << "a pass lasted less than a tick";
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  });
  EXPECT_EQ(run.status, 0) << run.output;
}

struct Recording {
  std::string timeline;
  std::vector<uint64_t> frameHashes;
};

uint64_t hashOf(const DisplayMode& screen) {
  uint64_t hash = 14695981039346656037u;
  const size_t bytes = static_cast<size_t>(screen.bytesPerLine) * screen.height;
  for (size_t i = 0; i < bytes; ++i) hash = (hash ^ screen.pixels[i]) * 1099511628211u;
  return hash;
}

bool record(void* user, uint32_t tick, const DisplayMode& screen, const SoundPlayStatus& heard) {
  Recording& recording = *static_cast<Recording*>(user);
  recording.timeline += std::to_string(tick) + " " + std::to_string(heard.position) + " " +
                        std::to_string(heard.row) + "\n";
  recording.frameHashes.push_back(hashOf(screen));
  return true;
}

// Eight ticks an order position: every scene in a few hundred ticks.
SoundPlayStatus quickSong(void*, uint32_t tick) { return SoundPlayStatus{tick / 8, 0, tick % 8, -1, 0}; }

// Everything a run builds is freed at its end and set afresh at the next
// start (the objects the scenes move, the blur radii's generator, the song
// clock): three runs of the whole show on a quick song record the same ticks
// and frames. The leak checker, on in the test build, sees what is left.
TEST(Lifecycle, TheShowRunsThreeTimesInOneProcessTheSameEachTime) {
  const fs::path previous = fs::current_path();
  fs::current_path(fs::path(DEMO_BINARY_DIR) / "assets");
  std::vector<Recording> runs(3);
  for (Recording& recording : runs) {
    MachineConfig config = testMachine(MachineClock::virtualTime);
    config.hooks.scriptedStatus = quickSong;
    config.hooks.user = &recording;
    config.hooks.tickEnds = record;
    EXPECT_EQ(machineRun(config, [] { return runShow(); }), 0);
  }
  fs::current_path(previous);
  ASSERT_GT(runs[0].frameHashes.size(), 39u * 8);
  for (size_t run = 1; run < runs.size(); ++run) {
    EXPECT_EQ(runs[run].timeline, runs[0].timeline) << "run " << run;
    EXPECT_EQ(runs[run].frameHashes, runs[0].frameHashes) << "run " << run;
  }
}

}  // namespace

namespace {

// The song's place starts again with each play of the show.
struct Loops {
  uint32_t handle = 0;     // the song play seen last
  uint32_t startTick = 0;  // the tick it started in
  std::vector<Recording> plays;
};

SoundPlayStatus loopingSong(void* user, uint32_t tick) {
  Loops& loops = *static_cast<Loops*>(user);
  if (songPlayHandle != loops.handle) {
    loops.handle = songPlayHandle;
    loops.startTick = tick;
    loops.plays.emplace_back();
    if (loops.plays.size() == 4) keyboardRequestQuit();
  }
  return quickSong(nullptr, tick - loops.startTick);
}

bool recordPlay(void* user, uint32_t tick, const DisplayMode& screen, const SoundPlayStatus& heard) {
  Loops& loops = *static_cast<Loops*>(user);
  return loops.plays.empty() || record(&loops.plays.back(), tick - loops.startTick, screen, heard);
}

// Looped, the show starts again from its first scene each time the song
// ends it, the same show each time, until a quit request. (A play's first
// tick is the one the play before ended in, reported with that one.)
TEST(Lifecycle, LoopedTheShowPlaysAgainTheSameEachTime) {
  const fs::path previous = fs::current_path();
  fs::current_path(fs::path(DEMO_BINARY_DIR) / "assets");
  Loops loops;
  MachineConfig config = testMachine(MachineClock::virtualTime);
  config.hooks = MachineOfflineHooks{&loops, recordPlay, nullptr, loopingSong};
  EXPECT_EQ(machineRun(config, [] { return runShow(playLooped); }), 0);
  fs::current_path(previous);
  ASSERT_GE(loops.plays.size(), 3u);
  const Recording& first = loops.plays[0];
  ASSERT_GT(first.frameHashes.size(), 39u * 8);
  EXPECT_EQ(loops.plays[1].timeline, first.timeline.substr(first.timeline.find('\n') + 1));
  EXPECT_EQ(loops.plays[1].frameHashes, std::vector<uint64_t>(first.frameHashes.begin() + 1, first.frameHashes.end()));
  EXPECT_EQ(loops.plays[2].timeline, loops.plays[1].timeline);
  EXPECT_EQ(loops.plays[2].frameHashes, loops.plays[1].frameHashes);
}

}  // namespace

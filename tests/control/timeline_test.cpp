// The timeline on a scripted song clock: which scenes run, what they read
// from the keyboard, how the show ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "control/capture.h"
#include "control/lifecycle.h"
#include "control/songclock.h"
#include "control/timeline.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "video/present.h"

namespace {

// The song's order position and wraps at each tick, and what happens as each
// tick ends.
struct Script {
  std::function<uint32_t(uint32_t tick)> positionAt;
  std::function<uint32_t(uint32_t tick)> wrapsAt = [](uint32_t) { return 0u; };
  std::function<void(uint32_t tick)> onTickEnd = [](uint32_t) {};
  std::vector<uint32_t> positionsAtTickEnds;  // songPosition as each tick ended
  std::vector<uint32_t> pollsInTick;          // polls during each tick
  std::vector<uint64_t> presentsInTick;       // frames presented during each tick
  uint32_t polls = 0;
  uint64_t presentsBefore = 0;
};

bool scriptTickEnds(void* user, uint32_t tick, const DisplayMode&, const SoundPlayStatus&) {
  Script& script = *static_cast<Script*>(user);
  script.positionsAtTickEnds.push_back(songPosition);
  script.pollsInTick.push_back(script.polls);
  script.presentsInTick.push_back(displayFrameCount() - script.presentsBefore);
  script.polls = 0;
  script.presentsBefore = displayFrameCount();
  script.onTickEnd(tick);
  return true;
}

SoundPlayStatus scriptStatusAt(void* user, uint32_t tick) {
  Script& script = *static_cast<Script*>(user);
  ++script.polls;
  return SoundPlayStatus{script.positionAt(tick), 0, 0, -1, script.wrapsAt(tick)};
}

// The whole program's start-up and shut-down on the test machine: the memory
// display, the song's place scripted, no keyboard input but what a test
// stores, the asset pack's pictures. The tick the show ends in is reported
// too, as the screen leaves the mode.
struct TimelineFixture : ::testing::Test {
  Show* show = nullptr;  // while the show runs
  std::filesystem::path previousDirectory = std::filesystem::current_path();

  void SetUp() override { std::filesystem::current_path(std::filesystem::path(DEMO_BINARY_DIR) / "assets"); }
  void TearDown() override { std::filesystem::current_path(previousDirectory); }

  TimelineOutcome run(Script& scripted) {
    MachineConfig config = offlineMachineConfig(32, 70);
    config.console = ConsoleOutput::none;
    config.hooks = MachineOfflineHooks{&scripted, scriptTickEnds, nullptr, scriptStatusAt};
    TimelineOutcome outcome{};
    const int status = machineRun(config, [&] {
      return runShow([&](Show& started) {
        show = &started;
        scripted.presentsBefore = displayFrameCount();
        outcome = runTimeline(started);
        show = nullptr;
        return outcome;
      });
    });
    EXPECT_EQ(status, 0);
    return outcome;
  }
};

// On the virtual clock every pass of a frame loop lasts a tick at least:
// the scenes that wait for the tick show one frame a tick, the others make
// one pass (one poll) a tick, and as the clock moves on the screen memory
// holds the frame shown during the tick that ends, not the one being drawn.
// Each scene's position lasts four ticks; the last two are looked at (the
// first two can hold the end of the scene before and the start of this one).
TEST_F(TimelineFixture, TheVirtualClockGivesEachPassATickAndRecordsTheFrameShown) {
  static constexpr uint32_t firstPositions[] = {0, 3, 4, 5, 6, 7, 8, 10, 12, 16, 20, 24, 32, 37, 39};
  constexpr uint32_t ticksPerScene = 4;
  Script steady;
  steady.positionAt = [](uint32_t tick) { return firstPositions[std::min<uint32_t>(tick / ticksPerScene, 14)]; };
  std::vector<FrameBuffer> drawn;  // videoBuffer as each tick ended
  std::vector<bool> screenIsPreviousDrawn, screenIsDrawn;
  steady.onTickEnd = [&](uint32_t) {
    const auto screenIs = [](const FrameBuffer& frame) {
      return std::memcmp(videoMemory, frame.data(), sizeof frame) == 0;
    };
    screenIsPreviousDrawn.push_back(!drawn.empty() && screenIs(drawn.back()));
    screenIsDrawn.push_back(screenIs(*videoBuffer));
    drawn.push_back(*videoBuffer);
  };
  EXPECT_EQ(run(steady), TimelineOutcome::songEnded);
  ASSERT_GE(steady.pollsInTick.size(), 14 * ticksPerScene);
  for (uint32_t scene = 0; scene < 14; ++scene) {
    for (uint32_t tick = scene * ticksPerScene + 2; tick < (scene + 1) * ticksPerScene; ++tick) {
      EXPECT_EQ(steady.pollsInTick[tick], 1u) << "scene " << scene + 1 << ", tick " << tick;
      EXPECT_EQ(steady.presentsInTick[tick], scene == 0 ? 0u : 1u) << "scene " << scene + 1 << ", tick " << tick;
    }
  }
  // Scene 11 draws into videoBuffer itself before it waits for the tick.
  for (uint32_t tick = 10 * ticksPerScene + 2; tick < 11 * ticksPerScene; ++tick) {
    EXPECT_TRUE(screenIsPreviousDrawn[tick]) << tick;
    EXPECT_FALSE(screenIsDrawn[tick]) << tick;
  }
}

// Scene 10 does not test Esc: keys typed during it wait, and scene 11 reads
// them one per frame, so two letters and an Esc end the show at the start of
// scene 11's third frame, after two of its frames were shown. (Scene 10's
// last frame is the one that read position 20.)
TEST_F(TimelineFixture, KeysTypedDuringTheCreditsAreReadOnePerFrameAfterThem) {
  Script keys;
  keys.positionAt = [](uint32_t tick) { return tick < 4 ? 16u : 20u; };
  keys.onTickEnd = [](uint32_t tick) {
    if (tick != 1) return;
    keyboardStoreKey('a', 0x1E);
    keyboardStoreKey('b', 0x30);
    keyboardStoreKey(27, 0x01);
  };
  EXPECT_EQ(run(keys), TimelineOutcome::escaped);
  EXPECT_EQ(keys.positionsAtTickEnds, (std::vector<uint32_t>{16, 16, 16, 16, 20, 20, 20, 20}));
  EXPECT_FALSE(keyboardKeyWaiting());
}

// Scenes whose range the song has passed show no frame, but their set-ups
// run: jumping from position 2 to 5, scene 3's title is drawn and at once
// replaced by scene 4's, whose frames then show it.
TEST_F(TimelineFixture, AJumpPastAScenesRangeRunsItsSetUpButNoFrame) {
  Script jump;
  jump.positionAt = [](uint32_t tick) { return tick == 0 ? 2u : tick < 3 ? 5u : 40u; };
  bool showsScene4Title = false;
  jump.onTickEnd = [this, &showsScene4Title](uint32_t tick) {
    if (tick != 1) return;
    const Picture& title = show->pictures.title3;
    showsScene4Title = std::equal(title.begin(), title.begin() + 64000, show->workBuffer->begin() + 6400);
  };
  EXPECT_EQ(run(jump), TimelineOutcome::songEnded);
  EXPECT_EQ(jump.positionsAtTickEnds, (std::vector<uint32_t>{2, 5, 5, 40}));
  EXPECT_TRUE(showsScene4Title);
}

// A song that wraps ends the show after the frame that read the wrap, even
// in a scene that never tests Esc.
TEST_F(TimelineFixture, TheSongWrappingEndsTheShowTheNormalWay) {
  Script wrap;
  wrap.positionAt = [](uint32_t tick) { return tick < 5 ? 17u : 3u; };
  wrap.wrapsAt = [](uint32_t tick) { return tick < 5 ? 0u : 1u; };
  EXPECT_EQ(run(wrap), TimelineOutcome::songEnded);
  EXPECT_EQ(wrap.positionsAtTickEnds, (std::vector<uint32_t>{17, 17, 17, 17, 17, 3, 3}));
}

// Capture and the timedemo stop at the position after the last scene's.
TEST(TimelineScenes, TheLastSceneEndsWhereTheShowEnds) {
  EXPECT_EQ(timelineScenes[timelineSceneCount - 1].lastPosition + 1, timelineEndPosition);
}

}  // namespace

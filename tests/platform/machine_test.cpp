// The machine: the card's own refresh, the host that scans out what the
// processor presents, the idle service on both clocks, and the window's
// close reaching the program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <SDL.h>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/soundkit.h"
#include "platform/videobios.h"
#include "tests/support/child.h"

namespace {

// Runs body in a child process (the window drivers keep memory to the end,
// which the leak checker would hold against the test) on a machine with a
// window on SDL's dummy driver.
void onWindowMachine(const std::function<void()>& body) {
  const ChildRun run = runInChild("", [&] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    MachineConfig config;
    config.keyboardInput = -1;
    machineRun(config, [&] {
      body();
      return 0;
    });
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  });
  EXPECT_EQ(run.status, 0) << run.output;
}

// A 320 x 240 32-bit mode shown from `memory`.
DisplayMode modeOver(std::vector<uint8_t>& memory) {
  memory.assign(320 * 240 * 4, 0);
  return videoBoardDisplayMode(videoBoardMode(0x112, 320, 240, 32), memory.data());
}

// The sound kit measures the card's retrace, whatever monitor shows the
// window: the tick rate (and so the show's motion) is the card's own.
TEST(Machine, TheKitMeasuresTheCardsRefreshNotTheMonitors) {
  for (const int32_t card : {70000, 60000, 144000, 0}) {
    VideoBoard board = defaultVideoBoard();
    board.refreshMilliHertz = card;
    for (const DisplayBackend backend : {DisplayBackend::memory, DisplayBackend::window}) {
      const ChildRun run = runInChild("", [&] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        MachineConfig config;
        config.display = backend;
        config.board = board;
        config.keyboardInput = -1;
        machineRun(config, [&] {
          std::vector<uint8_t> memory;
          EXPECT_TRUE(displayOpen(modeOver(memory))) << displayError();
          EXPECT_EQ(soundRefreshRate(), card);
          return 0;
        });
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      });
      EXPECT_EQ(run.status, 0) << "card " << card << ", backend " << static_cast<int>(backend) << run.output;
    }
  }
}

// Presents copy the frame and return: a burst of them outruns the host's
// scan-out, which then shows the newest one.
TEST(Machine, PresentsNeverWaitForTheHostWhichShowsTheNewestFrame) {
  onWindowMachine([] {
    std::vector<uint8_t> memory;
    ASSERT_TRUE(displayOpen(modeOver(memory))) << displayError();
    constexpr int burst = 2000;
    for (int frame = 0; frame < burst; ++frame) {
      std::memset(memory.data(), frame & 0xFF, memory.size());
      displayPresent();
    }
    EXPECT_EQ(displayFrameCount(), uint64_t{burst});
    EXPECT_LT(displayShownCount(), uint64_t{burst} / 2) << "presents waited for scan-out";
    const uint64_t shownAfterBurst = displayShownCount();
    while (displayShownCount() == shownAfterBurst) SDL_Delay(5);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(displayReadPixels(pixels, width, height));
    const uint8_t last = (burst - 1) & 0xFF;
    EXPECT_EQ(pixels[0], uint32_t{last} << 16 | uint32_t{last} << 8 | last);
  });
}

// The close button is handled on the host; the program's wait for a key
// ends with the quit request.
TEST(Machine, TheWindowsCloseReachesTheProgram) {
  onWindowMachine([] {
    std::vector<uint8_t> memory;
    ASSERT_TRUE(displayOpen(modeOver(memory))) << displayError();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ(keyboardReadKey(), keyEndOfInput);
    EXPECT_TRUE(keyboardQuitRequested());
  });
}

std::atomic<uint32_t> ticks{0};
void countTick() { ++ticks; }

// In real time the idle call returns once the timer has ticked.
TEST(Machine, IdleSleepsUntilTheNextTickInRealTime) {
  MachineConfig config;
  config.display = DisplayBackend::memory;
  config.keyboardInput = -1;
  machineRun(config, [] {
    EXPECT_TRUE(soundSetTimerCallbacks(70000, true, countTick, nullptr, nullptr));
    for (int call = 0; call < 5; ++call) {
      const uint32_t before = ticks;
      machineIdle();
      EXPECT_GT(ticks, before) << "call " << call;
    }
    EXPECT_TRUE(soundRemoveTimerCallbacks());
    return 0;
  });
}

std::vector<uint32_t> reported;
bool recordTick(void*, uint32_t tick, const DisplayMode&, const SoundPlayStatus&) {
  reported.push_back(tick);
  return true;
}

// On the virtual clock each idle call ends a tick: it is reported, and the
// timer's callbacks run as the clock moves on.
TEST(Machine, IdleMovesTheVirtualClockATick) {
  MachineConfig config;
  config.display = DisplayBackend::memory;
  config.clock = MachineClock::virtualTime;
  config.keyboardInput = -1;
  config.hooks.tickEnds = recordTick;
  reported.clear();
  ticks = 0;
  machineRun(config, [] {
    EXPECT_TRUE(soundSetTimerCallbacks(70000, true, countTick, nullptr, nullptr));
    for (int call = 0; call < 3; ++call) machineIdle();
    return 0;
  });
  EXPECT_EQ(reported, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(ticks, 3u);
}

// machineExit inside a run ends that run only, with its status, and the
// machine is released for the next.
TEST(Machine, ExitEndsTheRunNotTheProcess) {
  MachineConfig config;
  config.display = DisplayBackend::memory;
  config.keyboardInput = -1;
  EXPECT_EQ(machineRun(config, []() -> int { machineExit(7); }), 7);
  EXPECT_EQ(machineRun(config, [] { return 3; }), 3);
}

}  // namespace

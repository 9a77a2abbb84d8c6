// The sound kit in real time: the song on SDL's null audio driver and on
// "No sound", the refresh-tick thread, and the failures a caller can meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/soundkit.h"
#include "platform/soundkit_timeline.h"
#include "tests/platform/soundkit_songs.h"

namespace {

using namespace std::chrono_literals;

constexpr int64_t rowNanoseconds = 30'000'000;

class SoundKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    soundStartup();
  }
  void TearDown() override { soundClose(); }

  void useOutput(bool silent) {
    SoundSetup setup = soundDefaultSetup();
    setup.silent = silent;
    soundUseSetup(setup);
  }
};

class SoundKitPlays : public SoundKitTest, public ::testing::WithParamInterface<bool> {};

// Polls like the frame loop for 1.5 s (two wraps): the row the status gives
// stays within a few rows of what the clock says, only goes forward, and
// after a wrap the song is at the restart position or later.
TEST_P(SoundKitPlays, RowsAdvanceAtTheSongsTempoAndWrapToTheRestart) {
  useOutput(GetParam());
  ASSERT_TRUE(soundInit()) << soundErrorText(soundLastError());
  SoundModule* module = soundLoadModule(testsongs::writeSong(testsongs::steadySong(), "steady.xm").c_str());
  ASSERT_NE(module, nullptr) << soundErrorText(soundLastError());
  const uint32_t handle = soundPlayModule(module, true);
  ASSERT_NE(handle, 0u);
  const int64_t start = soundClockNow();

  int64_t previous = 0;
  SoundPlayStatus status{};
  for (int64_t elapsed = 0; elapsed < 1'500'000'000; elapsed = soundClockNow() - start) {
    ASSERT_TRUE(soundGetPlayStatus(handle, &status));
    const int64_t index = testsongs::steadyRowIndex(status.position, status.row, status.loopCount);
    EXPECT_NEAR(static_cast<double>(index), static_cast<double>(elapsed / rowNanoseconds), 10.0)
        << "at " << elapsed / 1'000'000 << " ms";
    EXPECT_GE(index, previous);
    EXPECT_EQ(status.sync, -1);
    if (status.loopCount > 0) {
      EXPECT_NE(status.position, 0u) << "a wrap goes to order position 1";
    }
    previous = index;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_GE(status.loopCount, 2u);
  EXPECT_TRUE(soundStopModule(handle));
  EXPECT_FALSE(soundGetPlayStatus(handle, &status));
  EXPECT_TRUE(soundFreeModule(module));
}

INSTANTIATE_TEST_SUITE_P(Outputs, SoundKitPlays, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NoSound" : "NullDevice"; });

// SDL's file driver keeps what the device was given: 8-bit output is
// unsigned, silence at 128, and the song's square wave swings both ways.
TEST_F(SoundKitTest, EightBitMonoOutputIsUnsignedAroundTheMiddle) {
  const std::string output = testsongs::songPath("output.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  soundUseSetup(SoundSetup{false, "", 22050, false, false});
  ASSERT_TRUE(soundInit()) << soundErrorText(soundLastError());
  SoundModule* module = soundLoadModule(testsongs::writeSong(testsongs::steadySong(), "eightbit.xm").c_str());
  ASSERT_NE(soundPlayModule(module, true), 0u);
  std::this_thread::sleep_for(300ms);
  soundClose();

  std::ifstream file(output, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  ASSERT_GT(bytes.size(), 2000u);
  EXPECT_EQ(bytes.front(), 128);
  EXPECT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b > 136; }));
  EXPECT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b < 120; }));
}

TEST_F(SoundKitTest, NoAudioDeviceFailsInitAndSaysSo) {
  struct Case {
    const char* driver;
    const char* device;
  };
  for (const Case c : {Case{"dummy", "no such device"}, Case{"no-such-driver", ""}}) {
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    SoundSetup setup = soundDefaultSetup();
    setup.deviceName = c.device;
    soundUseSetup(setup);
    EXPECT_FALSE(soundInit()) << c.driver;
    EXPECT_STREQ(soundErrorText(soundLastError()), "No audio output device available") << c.driver;
  }
}

TEST_F(SoundKitTest, MisuseGivesTheKitsErrors) {
  EXPECT_STREQ(soundErrorText(0), "OK");
  SoundModule* module = soundLoadModule(testsongs::writeSong(testsongs::steadySong(), "misuse.xm").c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(soundPlayModule(module, true), 0u);
  EXPECT_STREQ(soundErrorText(soundLastError()), "Sound system not initialized");

  useOutput(true);
  ASSERT_TRUE(soundInit());
  const uint32_t handle = soundPlayModule(module, true);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(soundPlayModule(module, true), 0u);
  EXPECT_STREQ(soundErrorText(soundLastError()), "A module is already playing");
  SoundPlayStatus status{};
  EXPECT_FALSE(soundGetPlayStatus(handle + 1, &status));
  EXPECT_STREQ(soundErrorText(soundLastError()), "Invalid module or play handle");

  EXPECT_FALSE(soundSetTimerCallbacks(0, true, [] {}, nullptr, nullptr));
  EXPECT_STREQ(soundErrorText(soundLastError()), "Invalid timer rate");
  EXPECT_TRUE(soundSetTimerCallbacks(70'000, true, [] {}, nullptr, nullptr));
  EXPECT_FALSE(soundSetTimerCallbacks(70'000, true, [] {}, nullptr, nullptr));
  EXPECT_STREQ(soundErrorText(soundLastError()), "Timer callbacks already installed");

  EXPECT_TRUE(soundFreeModule(module)) << "a playing module is stopped first";
  EXPECT_FALSE(soundStopModule(handle));
  EXPECT_FALSE(soundFreeModule(module));
}

std::atomic<uint32_t> firstTicks{0};
std::atomic<uint32_t> lastTicks{0};

// At the 70 Hz the program falls back to: the count over a second is the
// clock's count within a few ticks, and nothing comes after removal.
TEST_F(SoundKitTest, TicksComeAtTheRateAndNoneAfterRemoval) {
  const int64_t start = soundClockNow();
  ASSERT_TRUE(soundSetTimerCallbacks(
      70'000, true, [] { firstTicks.fetch_add(1); }, nullptr, [] { lastTicks.fetch_add(1); }));
  std::this_thread::sleep_for(1s);
  const uint32_t ticks = firstTicks.load();
  const int64_t expected = (soundClockNow() - start) * 70 / 1'000'000'000;
  EXPECT_NEAR(static_cast<double>(ticks), static_cast<double>(expected), 4.0);

  ASSERT_TRUE(soundRemoveTimerCallbacks());
  const uint32_t atRemoval = firstTicks.load();
  EXPECT_EQ(lastTicks.load(), atRemoval) << "every tick calls each callback given";
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(firstTicks.load(), atRemoval);
}

}  // namespace

// The song clock's per-frame poll of the sound kit and the sound-failure
// exit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "control/songclock.h"
#include "control/soundfatal.h"
#include "platform/keyboard.h"
#include "platform/soundkit.h"
#include "platform/soundkit_timeline.h"
#include "tests/platform/soundkit_songs.h"

namespace {

using namespace std::chrono_literals;

std::string fileText(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

TEST(SongClock, PollCopiesThePlayStatusOfThePlayingSong) {
  EXPECT_EQ(songPosition, 0u) << "0 until the first poll";
  soundStartup();
  SoundSetup setup = soundDefaultSetup();
  setup.silent = true;
  soundUseSetup(setup);
  ASSERT_TRUE(soundInit());
  SoundModule* module = soundLoadModule(testsongs::writeSong(testsongs::steadySong(), "poll.xm").c_str());
  ASSERT_NE(module, nullptr);
  songPlayHandle = soundPlayModule(module, true);
  std::this_thread::sleep_for(200ms);  // into order position 1

  PlayStatus before{};
  PlayStatus after{};
  ASSERT_TRUE(soundGetPlayStatus(songPlayHandle, &before));
  pollSongPosition();
  ASSERT_TRUE(soundGetPlayStatus(songPlayHandle, &after));
  const auto index = [](uint32_t position, uint32_t row) { return testsongs::steadyRowIndex(position, row, 0); };
  EXPECT_GE(index(songPosition, songRow), index(before.position, before.row));
  EXPECT_LE(index(songPosition, songRow), index(after.position, after.row));
  EXPECT_GE(songPosition, 1u);
  EXPECT_EQ(songPattern, songPosition) << "the steady song plays pattern n at order position n";
  EXPECT_EQ(songSync, -1);
  soundClose();
}

// Keys as the keyboard interrupt stores them: 0 makes an extended key.
struct EscCase {
  const char* what;
  std::vector<std::pair<uint8_t, uint8_t>> keys;  // ASCII, scan code
  std::vector<bool> answers;
};

TEST(SongClock, EscPressedTakesOneCodePerCallAndNeverWaits) {
  const EscCase cases[] = {
      {"nothing waiting", {}, {false, false}},
      {"a letter, then Esc", {{'x', 0}, {27, 0}}, {false, true, false}},
      {"a cursor key is two codes", {{0, scanUp}, {27, 0}}, {false, false, true}},
  };
  int input[2];
  ASSERT_EQ(pipe(input), 0);  // nothing is ever written: a blocking read would hang
  for (const EscCase& c : cases) {
    keyboardUseInput(input[0]);
    for (const auto& [ascii, scan] : c.keys) keyboardStoreKey(ascii, scan);
    const int64_t start = soundClockNow();
    for (bool answer : c.answers) EXPECT_EQ(escPressed(), answer) << c.what;
    EXPECT_LT(soundClockNow() - start, 500'000'000) << c.what;
  }
  keyboardUseInput(-1);
  close(input[0]);
  close(input[1]);
}

// soundFatal prints its line on standard output, so the dying child sends
// that to a file the test then reads.
struct FatalCase {
  const char* what;
  void (*failure)();
  const char* line;
};

TEST(SoundFatal, PrintsTheKitsTextAndExitsWith255) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const FatalCase cases[] = {
      {"set-up screen left", [] { soundStartup(); }, "MIDAS error: OK\n"},
      {"failed load", [] { soundLoadModule("no such song.xm"); }, "MIDAS error: Module file not found\n"},
      {"failed play status",
       [] {
         songPlayHandle = 77;
         pollSongPosition();
       },
       "MIDAS error: Invalid module or play handle\n"},
  };
  // A name without the process id: the dying child is another process.
  const std::string output = ::testing::TempDir() + "sound_fatal_line.txt";
  for (const FatalCase& c : cases) {
    EXPECT_EXIT(
        {
          if (std::freopen(output.c_str(), "w", stdout) == nullptr) std::abort();
          soundStartup();
          c.failure();
          soundFatal();
        },
        ::testing::ExitedWithCode(255), "")
        << c.what;
    EXPECT_EQ(fileText(output), c.line) << c.what;
  }
}

}  // namespace

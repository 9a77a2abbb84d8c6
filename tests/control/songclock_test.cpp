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

#include "control/songclock.h"
#include "control/soundfatal.h"
#include "platform/soundkit.h"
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

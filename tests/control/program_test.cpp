// The real program run as a user runs it: from a directory holding the
// pictures and a short song of its own, given as its asset pack, keys on
// standard input, SDL's dummy display and audio drivers. What it prints and
// how it ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "control/lifecycle.h"
#include "pack/assetlist.h"
#include "pack/credits.h"
#include "platform/machine.h"
#include "tests/support/child.h"
#include "tests/support/showdirectory.h"

namespace {

namespace fs = std::filesystem;

using showdirectory::ShowDirectory;
using showdirectory::shortSong;

ChildRun runDemo(const ShowDirectory& directory, const std::vector<TimedKeys>& keys) {
  return runProgram(std::string(DEMO_BINARY_DIR) + "/demo", directory.path.string(),
                    {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, keys, 120,
                    {"--assets", directory.path.string()});
}

std::string dialog(int depth) {
  return "[Zizurove Dudida] is setting up: \n[Videomode]:\n (0) - 320x240 32bpp\n (1) - 320x240 24bpp\n"
         " (2) - 320x240 16bpp\n[Select]\n[Videomode 320x240 " +
         std::to_string(depth) + "bpp]\n";
}

const std::string soundSetUpLine = "Sound set-up: Default output device, 44100 Hz, 16-bit stereo (Enter accepts, Esc quits)\n";
const std::string refreshWarning =
    "Warning! Unable to synchronize to display refresh!\nPress Esc to quit or any other key to continue\n";
const std::string soundStart = "Initializing MIDAS Digital Audio System\nLoading music\n";

std::string pictureLines() {
  std::string lines;
  for (const PictureFile& picture : pictureFiles) {
    lines += "loading '" + std::string(picture.name) + "' (" + std::to_string(picture.loadBytes) + " bytes)..done\n";
  }
  return lines;
}

std::string credits() {
  std::string lines;
  for (const char* line : creditsLines) lines += std::string(line) + "\n";
  return lines;
}

// The depth key and Enter on the sound set-up screen. The machine's card has
// its own refresh whatever the display reports, so no warning comes.
std::string startKeys(char depthKey) { return std::string(1, depthKey) + "\r"; }

TEST(Program, RunsTheWholeShowToTheEndInEachDepth) {
  const ShowDirectory directory(shortSong(40, 2, 0));
  const struct {
    char key;
    int depth;
  } depths[] = {{'0', 32}, {'1', 24}, {'2', 16}};
  for (const auto& [key, depth] : depths) {
    const ChildRun run = runDemo(directory, {{0, startKeys(key)}});
    ASSERT_FALSE(run.timedOut) << depth;
    EXPECT_EQ(run.status, 0) << depth;
    EXPECT_EQ(run.output, dialog(depth) + soundSetUpLine + soundStart + pictureLines() +
                              "[Zizurove Dudida] closing down.\n" + credits())
        << depth;
  }
}

TEST(Program, EscDuringTheShowLeavesWithoutTheClosingLine) {
  const ShowDirectory directory(shortSong(40, 12, 0));
  const ChildRun run = runDemo(directory, {{0, startKeys('0')}, {1500, "\x1b"}});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, dialog(32) + soundSetUpLine + soundStart + pictureLines());
}

TEST(Program, JunkKeysAtTheDepthPromptAreIgnoredAndItsInputEndingIsFatal) {
  const ShowDirectory directory(shortSong(40, 2, 0));
  const ChildRun chosen = runDemo(directory, {{0, "x\x1b" "2\x1b"}});
  ASSERT_FALSE(chosen.timedOut);
  EXPECT_EQ(chosen.status, 255);
  EXPECT_EQ(chosen.output, dialog(16) + soundSetUpLine + "MIDAS error: OK\n");
  const ChildRun ended = runDemo(directory, {});
  ASSERT_FALSE(ended.timedOut);
  EXPECT_EQ(ended.status, 255);
  EXPECT_EQ(ended.output, dialog(32).substr(0, dialog(32).find("[Videomode 320")) +
                              "[Zizurove Dudida] closing down.\nError: the input ended before a video mode was chosen\n");
}

TEST(Program, EscOnTheSoundSetUpScreenIsASoundFailureBeforeAnyPicture) {
  const ShowDirectory directory(shortSong(40, 2, 0));
  const ChildRun run = runDemo(directory, {{0, "0\x1b"}});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.output, dialog(32) + soundSetUpLine + "MIDAS error: OK\n");
}

// A card whose timing cannot be measured: the user is warned and asked.
TEST(Program, EscAtTheRefreshWarningEndsAtOnce) {
  const ShowDirectory directory(shortSong(40, 2, 0));
  MachineConfig untimed;
  untimed.display = DisplayBackend::memory;
  untimed.clock = MachineClock::virtualTime;
  untimed.board.refreshMilliHertz = 0;
  for (const std::string& answer : {std::string("\x1b"), std::string()}) {
    const ChildRun run = runInChild("0\r" + answer, [&] {
      fs::current_path(directory.path);
      std::exit(machineRun(untimed, [] { return runShow(); }));
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, dialog(32) + soundSetUpLine + refreshWarning) << "answer of " << answer.size() << " bytes";
  }
}

TEST(Program, AMissingPictureEndsBeforeTheShowNamingTheFile) {
  const ShowDirectory directory(shortSong(40, 2, 0));
  fs::remove(directory.path / "lens.raw");
  const ChildRun run = runDemo(directory, {{0, startKeys('0')}});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 255);
  const std::string before = pictureLines().substr(0, pictureLines().find("loading 'lens.raw'"));
  EXPECT_EQ(run.output, dialog(32) + soundSetUpLine + soundStart + before +
                            "loading 'lens.raw' (196608 bytes)..\n[Zizurove Dudida] closing down.\n"
                            "Error: cannot open picture 'lens.raw': No such file or directory\n");
}

TEST(Program, ACorruptSongIsASoundFailure) {
  const ShowDirectory directory(std::vector<uint8_t>(4000, 0x5A));
  const ChildRun run = runDemo(directory, {{0, startKeys('0')}});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.output, dialog(32) + soundSetUpLine + soundStart + "MIDAS error: File is not a module\n");
}

// A song that wraps before its position 39 would hold the scenes that never
// test Esc forever; the show ends the normal way instead.
TEST(Program, ASongThatWrapsEarlyEndsTheShowTheNormalWay) {
  const ShowDirectory directory(shortSong(18, 2, 0));
  const ChildRun run = runDemo(directory, {{0, startKeys('0')}});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, dialog(32) + soundSetUpLine + soundStart + pictureLines() +
                            "[Zizurove Dudida] closing down.\n" + credits());
}

}  // namespace

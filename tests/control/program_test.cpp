// The real program run as a user runs it: from a directory holding the
// pictures and a short song of its own, given as its asset pack, keys on
// standard input, SDL's dummy display and audio drivers. What it prints and
// how it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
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

const std::vector<std::string> dummyDrivers = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

std::string demoPath() { return std::string(DEMO_BINARY_DIR) + "/demo"; }

ChildRun runDemo(const ShowDirectory& directory, const std::vector<TimedKeys>& keys,
                 const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> withPack{"--assets", directory.path.string()};
  withPack.insert(withPack.end(), arguments.begin(), arguments.end());
  return runProgram(demoPath(), directory.path.string(), dummyDrivers, keys, 120, withPack);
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
  // The window's options change nothing the program says.
  const struct {
    char key;
    int depth;
    std::vector<std::string> arguments;
  } depths[] = {{'0', 32, {}}, {'1', 24, {"--scaling", "fill"}}, {'2', 16, {"--fullscreen", "--window-scale", "1"}}};
  for (const auto& [key, depth, arguments] : depths) {
    const ChildRun run = runDemo(directory, {{0, startKeys(key)}}, arguments);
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
  EXPECT_EQ(chosen.status, 0);
  EXPECT_EQ(chosen.output, dialog(16) + soundSetUpLine + "MIDAS error: OK\n");
  const ChildRun ended = runDemo(directory, {});
  ASSERT_FALSE(ended.timedOut);
  EXPECT_EQ(ended.status, 255);
  EXPECT_EQ(ended.output, dialog(32).substr(0, dialog(32).find("[Videomode 320")) +
                              "[Zizurove Dudida] closing down.\nError: the input ended before a video mode was chosen\n");
}

// The kit reports it as a failure whose text is "OK"; the user ended the
// program, so it ends with 0.
TEST(Program, EscOnTheSoundSetUpScreenEndsBeforeAnyPicture) {
  const ShowDirectory directory(shortSong(40, 2, 0));
  const ChildRun run = runDemo(directory, {{0, "0\x1b"}});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 0);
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

ProgramSetup demoSetup(const ShowDirectory& directory) {
  ProgramSetup setup;
  setup.directory = directory.path.string();
  setup.environment = dummyDrivers;
  setup.arguments = {"--assets", directory.path.string()};
  return setup;
}

struct Interruption {
  const char* stage;
  std::string keys;
  std::string shownBefore;  // the program has printed this when the signal comes
  int signal;
  std::string lastLine;     // how the output ends
};

// Ctrl+C or SIGTERM asks the program to end at any stage, and it ends with
// 130, whatever the stage's own way out.
TEST(Program, InterruptedAtAnyStageEndsWith130) {
  const ShowDirectory directory(shortSong(40, 12, 0));
  const std::string lastPicture = "loading 'tolbek.raw' (192000 bytes)..done\n";
  const Interruption cases[] = {
      {"depth prompt", "", "[Select]\n", SIGINT, "Error: interrupted before a video mode was chosen\n"},
      {"sound set-up screen", "0", soundSetUpLine, SIGINT, "MIDAS error: OK\n"},
      {"show", "0\r", lastPicture, SIGINT, lastPicture},
      {"show, SIGTERM", "0\r", lastPicture, SIGTERM, lastPicture},
  };
  for (const Interruption& c : cases) {
    StartedProgram started = startProgram(demoPath(), demoSetup(directory));
    ASSERT_EQ(write(started.input, c.keys.data(), c.keys.size()), static_cast<ssize_t>(c.keys.size()));
    std::string seen;
    EXPECT_TRUE(readUntilSeen(started.output, c.shownBefore, 60, seen)) << c.stage << ": " << seen;
    // Its input stays open, as a terminal's would, till it has ended.
    const int input = dup(started.input);
    kill(started.pid, c.signal);
    const ChildRun run = finishProgram(started, {}, 60);
    close(input);
    ASSERT_FALSE(run.timedOut) << c.stage;
    EXPECT_EQ(run.status, 130) << c.stage;
    EXPECT_TRUE((seen + run.output).ends_with(c.lastLine)) << c.stage << ": " << seen + run.output;
  }
}

// The program on a pseudo-terminal, as started from a shell.
struct Terminal {
  int master = -1, slave = -1;
  termios before{};
  Terminal() {
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    tcgetattr(slave, &before);
  }
  ~Terminal() {
    close(master);
    close(slave);
  }
  bool restored() const {
    termios now{};
    tcgetattr(slave, &now);
    return now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag;
  }
};

struct SuddenEnd {
  const char* what;
  bool outputToTerminal;  // else a pipe, closed once the program has shown `shownBefore`
  std::string keys;
  std::string shownBefore;
  int signal;
  int status;
};

// Killed by a signal the program does not ask for (SIGQUIT), or by its text
// hitting a pipe nobody reads any more (`demo | head -1`, then Ctrl+C): the
// terminal gets its mode back, and after the set-up screen its plain colours
// and its cursor.
TEST(Program, EveryWayOutRestoresTheTerminal) {
  const ShowDirectory directory(shortSong(40, 2, 0));
  const SuddenEnd cases[] = {
      {"Ctrl+C at the depth prompt, the output's reader gone", false, "", "[Select]\n", SIGINT, 128 + SIGPIPE},
      {"SIGQUIT on the set-up screen", true, "0", "Esc quit", SIGQUIT, 128 + SIGQUIT},
  };
  for (const SuddenEnd& c : cases) {
    const Terminal terminal;
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    ProgramSetup setup = demoSetup(directory);
    setup.input = terminal.slave;
    setup.output = c.outputToTerminal ? terminal.slave : output[1];
    StartedProgram started = startProgram(demoPath(), setup);
    close(output[1]);
    ASSERT_EQ(write(terminal.master, c.keys.data(), c.keys.size()), static_cast<ssize_t>(c.keys.size()));
    std::string seen;
    EXPECT_TRUE(readUntilSeen(c.outputToTerminal ? terminal.master : output[0], c.shownBefore, 60, seen)) << c.what;
    close(output[0]);
    kill(started.pid, c.signal);
    const ChildRun run = finishProgram(started, {}, 60);
    ASSERT_FALSE(run.timedOut) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_TRUE(terminal.restored()) << c.what;
    if (c.outputToTerminal) {
      readUntilSeen(terminal.master, "\x1b[?25h", 5, seen);
      EXPECT_GT(seen.rfind("\x1b[0m\x1b[2J\x1b[H\x1b[?25h"), seen.rfind("\x1b[?25l")) << c.what << ": " << seen;
    }
  }
}

// Without a display, and not asked to run without one, the program says so
// before it asks anything.
TEST(Program, WithoutADisplayItSaysSoBeforeThePrompt) {
  if (fs::exists("/dev/dri")) GTEST_SKIP() << "a display device may be found here";
  const ShowDirectory directory(shortSong(40, 2, 0));
  const ChildRun run = runProgram(demoPath(), directory.path.string(),
                                  {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
                                  {{0, startKeys('0')}}, 60);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 255);
  EXPECT_TRUE(run.output.starts_with("Error: no display can be opened (")) << run.output;
  EXPECT_EQ(run.output.find("[Zizurove Dudida]"), std::string::npos) << run.output;
}

// Answers given in advance: no question asked, no key needed, the same
// transcript without the set-up screen's line.
TEST(Program, OptionsAnswerTheStartUpQuestions) {
  const ShowDirectory directory(shortSong(40, 2, 0));
  const ChildRun run = runDemo(directory, {}, {"--depth", "24", "--sound", "none"});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, dialog(24) + soundStart + pictureLines() + "[Zizurove Dudida] closing down.\n" + credits());
}

TEST(Program, BadOptionValuesAreUsageErrors) {
  const ShowDirectory directory(shortSong(40, 2, 0));
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--depth", "15"}, "--depth must be 32, 24 or 16"},
      {{"--mix-rate", "44000"}, "--mix-rate must be 11025, 22050, 32000, 44100 or 48000"},
      {{"--sound", ""}, "--sound needs"},
      {{"--rate", "0"}, "--rate must be from 1 to 1000"},
      {{"--bench", "--loop"}, "--loop cannot go with --capture or --bench"},
      {{"--bench", "--sound", "none"}, "--sound cannot go with"},
      {{"--window-scale", "0"}, "--window-scale: Value 0 not in range 1 to 16"},
      {{"--window-scale", "17"}, "--window-scale: Value 17 not in range 1 to 16"},
      {{"--window-scale", "two"}, "--window-scale"},
      {{"--scaling", "stretch"}, "--scaling: stretch not in {integer,fill}"},
      {{"--capture", "capture", "--fullscreen"}, "--fullscreen cannot go with --capture or --bench"},
      {{"--bench", "--window-scale", "2"}, "--window-scale cannot go with --capture or --bench"},
      {{"--bench", "--scaling", "fill"}, "--scaling cannot go with --capture or --bench"},
  };
  for (const auto& c : cases) {
    const ChildRun run = runDemo(directory, {}, c.arguments);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  }
}

}  // namespace

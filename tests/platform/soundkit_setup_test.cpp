// The set-up screen's keys: what each sequence leaves chosen, and how the
// screen is left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/keyboard.h"
#include "platform/soundkit_setup.h"
#include "tests/platform/soundkit_songs.h"

namespace {

// Each cursor key is two codes, setupKeyExtended followed by the scan code. keys() copies exactly
// two codes from each of these arrays.
constexpr int up[] = {setupKeyExtended, scanUp};
constexpr int down[] = {setupKeyExtended, scanDown};
constexpr int left[] = {setupKeyExtended, scanLeft};
constexpr int right[] = {setupKeyExtended, scanRight};

struct Case {
  const char* what;
  std::vector<int> keys;  // the outcome is that of the last key
  SetupOutcome outcome;
  // The braces list silent, device name, mixing rate, stereo and sixteen bits, in the order the
  // checks compare them.
  SoundSetup chosen;
};

// For example, keys({down, right}, setupKeyEnter) gives {setupKeyExtended, scanDown,
// setupKeyExtended, scanRight, setupKeyEnter}.
std::vector<int> keys(std::initializer_list<const int*> cursorKeys, int last) {
  std::vector<int> codes;
  for (const int* key : cursorKeys) codes.insert(codes.end(), key, key + 2);
  codes.push_back(last);
  return codes;
}

TEST(SoundKitSetup, KeysMoveChangeAcceptAndLeave) {
  // The device line runs No sound, default, card A, card B, and left from the default wraps to No
  // sound. Down then right raises the rate from 44100 to 48000; down then left twice lowers it to
  // 22050. On the last line, right turns 16-bit stereo into 16-bit mono, and left turns it into
  // 8-bit mono. A scanRight sent without its setupKeyExtended is ignored like a letter.
  const Case cases[] = {
      {"Enter alone: the defaults", keys({}, setupKeyEnter), SetupOutcome::accepted, {false, "", 44100, true, true}},
      {"Esc", keys({right}, setupKeyEsc), SetupOutcome::left, {false, "card A", 44100, true, true}},
      {"next device", keys({right}, setupKeyEnter), SetupOutcome::accepted, {false, "card A", 44100, true, true}},
      {"back from the first device wraps to No sound", keys({left}, setupKeyEnter), SetupOutcome::accepted,
       {true, "", 44100, true, true}},
      {"rate up, mode down", keys({down, right, down, right}, setupKeyEnter), SetupOutcome::accepted,
       {false, "", 48000, false, true}},
      {"up from the first line is the last", keys({up, left}, setupKeyEnter), SetupOutcome::accepted,
       {false, "", 44100, false, false}},
      {"rate down twice", keys({down, left, left}, setupKeyEnter), SetupOutcome::accepted,
       {false, "", 22050, true, true}},
      {"letters and scan codes without their 0 do nothing", {'x', scanRight, 'H', setupKeyEnter},
       SetupOutcome::accepted, {false, "", 44100, true, true}},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh screen on the default setup, with two devices.
    SetupScreen screen = setupScreenCreate({"card A", "card B"}, soundDefaultSetup());
    SetupOutcome outcome = SetupOutcome::open;
    // Only the last key's outcome is kept and checked.
    for (int key : c.keys) outcome = setupScreenKey(screen, key);
    EXPECT_EQ(outcome, c.outcome) << c.what;
    const SoundSetup chosen = setupScreenChoice(screen);
    EXPECT_EQ(chosen.silent, c.chosen.silent) << c.what;
    EXPECT_EQ(chosen.deviceName, c.chosen.deviceName) << c.what;
    EXPECT_EQ(chosen.mixingRate, c.chosen.mixingRate) << c.what;
    EXPECT_EQ(chosen.stereo, c.chosen.stereo) << c.what;
    EXPECT_EQ(chosen.sixteenBits, c.chosen.sixteenBits) << c.what;
  }
}

TEST(SoundKitSetup, OpensOnTheSetupInForce) {
  const SoundSetup current{false, "card B", 22050, false, false};
  const SoundSetup shown = setupScreenChoice(setupScreenCreate({"card A", "card B"}, current));
  EXPECT_EQ(shown.deviceName, "card B");
  EXPECT_EQ(shown.mixingRate, 22050);
  EXPECT_FALSE(shown.stereo);
  EXPECT_FALSE(shown.sixteenBits);
  // The summary line names the device, the rate, the sample size and the channels, along with the
  // keys that close the screen.
  EXPECT_EQ(setupScreenSummary(setupScreenCreate({}, current)),
            "Sound set-up: Default output device, 22050 Hz, 8-bit mono (Enter accepts, Esc quits)\n")
      << "a device no longer there falls back to the default";
}

// Runs soundConfigure with `typed` piped in and standard output sent to a
// file, which is returned.
std::string configureWithInput(const std::string& typed, bool& accepted) {
  int input[2];
  EXPECT_EQ(pipe(input), 0);
  // All typed bytes go into the pipe before the read end is attached. Closing the write end makes
  // the keyboard see end of input right after them.
  EXPECT_EQ(write(input[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(input[1]);  // then the input ends
  keyboardUseInput(input[0]);

  const std::string outputPath = testsongs::songPath("setup.txt");
  // Flushing before the redirect keeps earlier buffered output out of the file.
  std::fflush(stdout);
  const int savedOutput = dup(STDOUT_FILENO);
  const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(output, STDOUT_FILENO);
  accepted = soundConfigure();
  // This flush happens before standard output is restored, so everything the screen wrote lands in
  // the file and not on the console.
  std::fflush(stdout);
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);
  close(output);
  // The keyboard is detached before the pipe's read end is closed.
  keyboardUseInput(-1);
  close(input[0]);
  std::ostringstream text;
  text << std::ifstream(outputPath).rdbuf();
  return text.str();
}

TEST(SoundKitSetup, ConfigureTakesPipedKeysAndDrawsPlainly) {
  // SDL's dummy audio driver is used.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  struct Case {
    const char* what;
    std::string typed;
    bool accepted;
    int32_t mixingRate;  // of the setup in force afterwards
  };
  // "\x1b[B\x1b[C\n" is down, right, Enter, which accepts 48000. A final lone Esc, input that
  // ends, or no input at all each leave the setup unaccepted at 44100.
  const Case cases[] = {
      {"Enter alone accepts the defaults", "\n", true, 44100},
      {"down, right, Enter", "\x1b[B\x1b[C\n", true, 48000},
      {"changes, then Esc", "\x1b[B\x1b[C\x1b", false, 44100},
      {"changes, then the input ends", "\x1b[B\x1b[C", false, 44100},
      {"no input at all", "", false, 44100},
  };
  for (const Case& c : cases) {
    // soundStartup runs before each case, so every case starts from the default setup of 44100 Hz.
    soundStartup();
    bool accepted = false;
    const std::string shown = configureWithInput(c.typed, accepted);
    EXPECT_EQ(accepted, c.accepted) << c.what;
    EXPECT_EQ(soundLastError(), 0) << c.what;
    EXPECT_EQ(soundCurrentSetup().mixingRate, c.mixingRate) << c.what;
    // When the output is a file, only the opening line is written. It stays the default summary
    // even when later keys change the choice.
    EXPECT_EQ(shown, "Sound set-up: Default output device, 44100 Hz, 16-bit stereo (Enter accepts, Esc quits)\n")
        << c.what << ": one plain line when the output is no terminal";
  }
}

}  // namespace

// The set-up screen's keys: what each sequence leaves chosen, and how the
// screen is left.
#include <gtest/gtest.h>

#include <vector>

#include "platform/soundkit_setup.h"

namespace {

constexpr int up[] = {setupKeyExtended, setupScanUp};
constexpr int down[] = {setupKeyExtended, setupScanDown};
constexpr int left[] = {setupKeyExtended, setupScanLeft};
constexpr int right[] = {setupKeyExtended, setupScanRight};

struct Case {
  const char* what;
  std::vector<int> keys;  // the outcome is that of the last key
  SetupOutcome outcome;
  SoundSetup chosen;
};

std::vector<int> keys(std::initializer_list<const int*> cursorKeys, int last) {
  std::vector<int> codes;
  for (const int* key : cursorKeys) codes.insert(codes.end(), key, key + 2);
  codes.push_back(last);
  return codes;
}

TEST(SoundKitSetup, KeysMoveChangeAcceptAndLeave) {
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
      {"letters and scan codes without their 0 do nothing", {'x', setupScanRight, 'H', setupKeyEnter},
       SetupOutcome::accepted, {false, "", 44100, true, true}},
  };
  for (const Case& c : cases) {
    SetupScreen screen = setupScreenCreate({"card A", "card B"}, soundDefaultSetup());
    SetupOutcome outcome = SetupOutcome::open;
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
  EXPECT_EQ(setupScreenSummary(setupScreenCreate({}, current)),
            "Sound set-up: Default output device, 22050 Hz, 8-bit mono (Enter accepts, Esc quits)\n")
      << "a device no longer there falls back to the default";
}

}  // namespace

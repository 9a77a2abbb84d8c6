// The sound kit's set-up screen as a record and the keys that work on it:
// three lines (output device, mixing rate, output mode), up and down move
// between them, left and right change the choice, Enter accepts, Esc leaves.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/soundkit.h"

// DOS key codes as the keyboard delivers them; cursor keys come as 0 and
// then their scan code (scanUp, scanDown, scanLeft, scanRight).
constexpr int setupKeyEnter = 13;
constexpr int setupKeyEsc = 27;
constexpr int setupKeyExtended = 0;

enum class SetupOutcome { open, accepted, left };

struct SetupScreen {
  // "Default output device", the device names, "No sound" (always last).
  std::vector<std::string> devices;
  int line = 0;                   // 0 device, 1 mixing rate, 2 output mode
  std::array<int, 3> choice{};    // index of the choice on each line
  bool scanCodeNext = false;      // a 0 came: the next code is a scan code
};

// The screen over `deviceNames` (the system's output devices) with `current`
// chosen where it is on offer.
SetupScreen setupScreenCreate(const std::vector<std::string>& deviceNames, const SoundSetup& current);

// One key code; any key the screen does not use is ignored.
SetupOutcome setupScreenKey(SetupScreen& screen, int key);

// The setup the screen shows.
SoundSetup setupScreenChoice(const SetupScreen& screen);

// The whole screen as terminal text: clears it, draws the box and the three
// lines with the current one highlighted.
std::string setupScreenDraw(const SetupScreen& screen);

// One plain line naming the choices, for output that is not a terminal.
std::string setupScreenSummary(const SetupScreen& screen);

// Shows the screen and takes keys from the keyboard until it is accepted or
// left.
SetupOutcome setupScreenRun(SetupScreen& screen);

// The set-up screen's keys and drawing, and soundConfigure, which runs it on
// the terminal.
#include "platform/soundkit_setup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/console.h"
#include "platform/soundkit_output.h"

namespace {

// choice[1] indexes this list; setupScreenCreate falls back to index 3 (44,100 Hz) when the
// current rate is not one of these.
constexpr std::array<int32_t, 5> mixingRates{11025, 22050, 32000, 44100, 48000};

struct OutputMode {
  const char* name;
  bool sixteenBits;
  bool stereo;
};
// A mode is matched to the current setup on both flags at once, falling back to index 0 (16-bit
// stereo) when none matches.
constexpr std::array<OutputMode, 4> outputModes{{
    {"16-bit stereo", true, true},
    {"16-bit mono", true, false},
    {"8-bit stereo", false, true},
    {"8-bit mono", false, false},
}};

constexpr const char* defaultDeviceName = "Default output device";
constexpr const char* noSoundName = "No sound";

int choiceCount(const SetupScreen& screen, int line) {
  const int counts[] = {static_cast<int>(screen.devices.size()), static_cast<int>(mixingRates.size()),
                        static_cast<int>(outputModes.size())};
  return counts[line];
}

// Returns the position of the first element the predicate accepts, or `fallback` when none does.
int indexOf(auto& list, auto predicate, int fallback) {
  const auto found = std::find_if(list.begin(), list.end(), predicate);
  return found == list.end() ? fallback : static_cast<int>(found - list.begin());
}

SetupOutcome scanKey(SetupScreen& screen, int scanCode) {
  const int count = choiceCount(screen, screen.line);
  int& choice = screen.choice[static_cast<size_t>(screen.line)];
  switch (scanCode) {
    case scanUp: screen.line = (screen.line + 2) % 3; break;
    case scanDown: screen.line = (screen.line + 1) % 3; break;
    case scanLeft: choice = (choice + count - 1) % count; break;
    case scanRight: choice = (choice + 1) % count; break;
    default: break;
  }
  return SetupOutcome::open;
}

std::string choiceText(const SetupScreen& screen, int line) {
  const size_t choice = static_cast<size_t>(screen.choice[static_cast<size_t>(line)]);
  if (line == 0) return screen.devices[choice];
  if (line == 1) return std::to_string(mixingRates[choice]) + " Hz";
  return outputModes[choice].name;
}

// ANSI: white on blue for the screen, black on cyan for the chosen line.
constexpr const char* screenColours = "\x1b[0;37;44m";
constexpr const char* chosenColours = "\x1b[0;30;46m";
constexpr int boxWidth = 62;
constexpr int boxLeft = 10;
constexpr int boxTop = 6;

// The ANSI cursor-position sequence, with a 1-based row and column.
std::string at(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// resize pads with spaces or cuts to `width`, so every drawn line covers the whole box and
// overwrites what was under it.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

SetupScreen setupScreenCreate(const std::vector<std::string>& deviceNames, const SoundSetup& current) {
  SetupScreen screen;
  screen.devices.push_back(defaultDeviceName);
  screen.devices.insert(screen.devices.end(), deviceNames.begin(), deviceNames.end());
  screen.devices.push_back(noSoundName);
  const int noSound = static_cast<int>(screen.devices.size()) - 1;
  // The device list is offset by one for the default entry. With names {"A", "B"} and "B" in
  // force, "B" is at index 1 in the names and at index 2 on the screen. An unknown name gives -1 +
  // 1 = 0, the default device.
  screen.choice[0] = current.silent ? noSound
                                    : indexOf(deviceNames, [&](const std::string& name) { return name == current.deviceName; }, -1) + 1;
  screen.choice[1] = indexOf(mixingRates, [&](int32_t rate) { return rate == current.mixingRate; }, 3);
  screen.choice[2] = indexOf(
      outputModes,
      [&](const OutputMode& mode) { return mode.sixteenBits == current.sixteenBits && mode.stereo == current.stereo; },
      0);
  return screen;
}

SetupOutcome setupScreenKey(SetupScreen& screen, int key) {
  // An extended key comes as two calls: the prefix, then a scan code. The code is taken only as an
  // arrow, never as Enter or Esc.
  if (screen.scanCodeNext) {
    screen.scanCodeNext = false;
    return scanKey(screen, key);
  }
  if (key == setupKeyExtended) screen.scanCodeNext = true;
  if (key == setupKeyEnter) return SetupOutcome::accepted;
  if (key == setupKeyEsc) return SetupOutcome::left;
  return SetupOutcome::open;
}

SoundSetup setupScreenChoice(const SetupScreen& screen) {
  const int device = screen.choice[0];
  // The last entry is "No sound". Entry 0 and "No sound" both leave deviceName empty.
  const bool silent = device == static_cast<int>(screen.devices.size()) - 1;
  const OutputMode& mode = outputModes[static_cast<size_t>(screen.choice[2])];
  return SoundSetup{silent, silent || device == 0 ? "" : screen.devices[static_cast<size_t>(device)],
                    mixingRates[static_cast<size_t>(screen.choice[1])], mode.stereo, mode.sixteenBits};
}

std::string setupScreenDraw(const SetupScreen& screen) {
  static const char* const labels[] = {"Output device", "Mixing rate", "Output mode"};
  // Clears the screen and hides the cursor before the box is drawn.
  std::string text = std::string(screenColours) + "\x1b[2J\x1b[?25l";
  const std::string rule(boxWidth, '=');
  text += at(boxTop, boxLeft) + rule;
  text += at(boxTop + 1, boxLeft) + padded("  Sound set-up", boxWidth);
  text += at(boxTop + 2, boxLeft) + rule;
  for (int line = 0; line < 3; ++line) {
    const std::string entry = padded("  " + padded(labels[line], 16) + "< " + choiceText(screen, line) + " >", boxWidth);
    // The chosen line gets its own colours, and the screen's colours are set again after it so the
    // next text is not drawn in them.
    text += at(boxTop + 4 + 2 * line, boxLeft) + (line == screen.line ? chosenColours : screenColours) + entry +
            screenColours;
  }
  text += at(boxTop + 11, boxLeft) + rule;
  text += at(boxTop + 12, boxLeft) + padded("  Up/Down line   Left/Right change   Enter accept   Esc quit", boxWidth);
  text += at(boxTop + 13, boxLeft) + rule;
  return text;
}

std::string setupScreenSummary(const SetupScreen& screen) {
  return "Sound set-up: " + choiceText(screen, 0) + ", " + choiceText(screen, 1) + ", " + choiceText(screen, 2) +
         " (Enter accepts, Esc quits)\n";
}

// On a terminal the full screen, redrawn after each key; elsewhere one plain
// line. End of input or a quit request leaves the screen as Esc does.
SetupOutcome setupScreenRun(SetupScreen& screen) {
  // Checks standard output, not input, to decide between the full screen and the one-line summary.
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  if (terminal) {
    consoleStyledScreen();
  } else {
    consolePrintf("%s", setupScreenSummary(screen).c_str());
  }
  SetupOutcome outcome = SetupOutcome::open;
  while (outcome == SetupOutcome::open) {
    if (terminal) consolePrintf("%s", setupScreenDraw(screen).c_str());
    const int key = keyboardReadKey();
    outcome = key == keyEndOfInput ? SetupOutcome::left : setupScreenKey(screen, key);
  }
  // Runs on every exit from the loop, so the terminal is restored after Enter, Esc or end of
  // input.
  if (terminal) consolePlainScreen();
  return outcome;
}

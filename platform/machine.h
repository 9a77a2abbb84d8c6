// The machine the demo runs on, as a whole: its configuration (chosen before
// the program starts: a desktop, an offline renderer, a test bench), the
// threads it runs the program on, its idle service and its one orderly way
// out. Every exit that ends the program early (a fatal error, the sound
// kit's) ends here, so each part that holds something open can close it
// without the others knowing of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/soundkit.h"
#include "platform/videobios.h"

enum class MachineClock {
  realTime,     // the sound kit's timer thread ticks; the idle service sleeps until the next tick
  virtualTime,  // nothing moves by itself: each idle call moves the clock one tick on
};

// What a virtual clock tells whoever runs the machine offline. Any may be null.
struct MachineOfflineHooks {
  void* user = nullptr;
  // The clock is about to leave `tick` (the ticks come in order, each once,
  // and the tick the song stops in last): `screen` holds what the screen
  // showed during it, `heard` is the song's place then. False stops the
  // recording: no later tick is reported and the program is asked to quit.
  bool (*tickEnds)(void* user, uint32_t tick, const DisplayMode& screen, const SoundPlayStatus& heard) = nullptr;
  // The song's samples as they are rendered, from its start on, in order:
  // 16-bit stereo at machineOfflineAudioRate. pastLastTick: the tail past
  // the end of the last tick reported (audioTailTicks).
  void (*audio)(void* user, const int16_t* samples, size_t frames, bool pastLastTick) = nullptr;
  // Set: the song's place at `tick` comes from this script, asked at every
  // poll, and nothing is rendered (tests, benchmarks).
  SoundPlayStatus (*scriptedStatus)(void* user, uint32_t tick) = nullptr;
};

inline constexpr int32_t machineOfflineAudioRate = 48000;

// Zero values are the desktop: a window scanned out by the host thread, the
// terminal on standard input, the sound device, the real-time clock.
struct MachineConfig {
  DisplayBackend display = DisplayBackend::window;
  MachineClock clock = MachineClock::realTime;
  VideoBoard board = defaultVideoBoard();
  int keyboardInput = 0;      // descriptor of the terminal's bytes; -1: none
  std::string typedKeys;      // in the BIOS's key buffer as the program starts (DOS codes, one byte each)
  bool soundAnswered = false; // the set-up screen is not shown: `sound` is taken as accepted
  SoundSetup sound = soundDefaultSetup();
  ConsoleOutput console = ConsoleOutput::standardOutput;
  // Set: the module file the sound kit loads whatever module the program
  // asks for (the user's own song).
  std::string song;
  // Offline only.
  uint32_t lastTick = UINT32_MAX;  // past it nothing is recorded and the program is asked to quit
  uint32_t audioTailTicks = 0;     // ticks of song rendered past the last tick recorded, as it stops
  bool draftMixing = false;        // the song mixed without interpolation: nobody hears it
  MachineOfflineHooks hooks;
};

// The configuration in force: the default until machineRun, then its own.
const MachineConfig& machineConfig();

// Resets the machine to `config` (memory, video board, keyboard, console,
// sound kit, display) and runs program on it, which returns the exit status.
// With a window, the program runs on a thread of its own, the machine's
// processor, while the calling thread is the host that opens the window,
// pumps its events and scans the screen out; otherwise on the calling
// thread. A machineExit inside the program ends it with that status. Either
// way, everything the machine holds is released before this returns.
int machineRun(const MachineConfig& config, const std::function<int()>& program);

// The video card leaves the mode it showed: on the virtual clock, the tick
// it stands in is the last one recorded.
void machineScreenLeaves();

// The DPMI host's "release time-slice" (interrupt 2Fh, AX 1680h): in real
// time, sleeps until the next tick of the sound kit's timer (at most 100 ms);
// on the virtual clock, moves it one tick on.
void machineIdle();

using ExitHook = void (*)();

// Runs hook on machineExit, the last added first. Adding a hook that is
// already there changes nothing.
void machineAddExitHook(ExitHook hook);

// Takes hook off the list (for a part that has closed by itself).
void machineRemoveExitHook(ExitHook hook);

// Runs the hooks, then ends the program with status: inside machineRun, the
// program's run ends there; elsewhere through exit(), whose handlers restore
// the terminal. Does not return.
[[noreturn]] void machineExit(int status);

// Runs hook on machineFatalExit, before its message, the last added first:
// for a part whose shut-down the user reads before the error (the video
// output's way back to text). Adding a hook that is already there changes
// nothing.
void machineAddFatalHook(ExitHook hook);

// The fatal exit: runs the fatal hooks, prints "Error: " and the message on
// the console, then machineExit(255). Does not return.
[[noreturn]] void machineFatalExit(const char* message);

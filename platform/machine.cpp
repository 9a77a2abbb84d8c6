// The machine's configurations, its processor and host threads, the idle
// service, the exit hooks and the machine's exit.
#include "platform/machine.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/dpmi.h"
#include "platform/keyboard.h"
#include "platform/soundkit_offline.h"
#include "platform/soundkit_timer.h"
#include "platform/threadname.h"

namespace {

constexpr int64_t longestIdleNanoseconds = 100'000'000;

// How machineExit ends a run of the program: unwinding it to machineRun.
struct MachineHalt {
  int status;
};

struct Machine {
  MachineConfig config;
  std::vector<ExitHook> exitHooks;
  std::vector<ExitHook> fatalHooks;
};
Machine machine;

// Set on the thread that runs the program inside machineRun.
thread_local bool runningProgram = false;

int runGuarded(const std::function<int()>& program) {
  runningProgram = true;
  int status = 0;
  try {
    status = program();
  } catch (const MachineHalt& halt) {
    status = halt.status;
  }
  runningProgram = false;
  return status;
}

void addHook(std::vector<ExitHook>& hooks, ExitHook hook) {
  if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

// A hook may end the program itself or add hooks; each runs once.
void runHooks(std::vector<ExitHook>& hooks) {
  while (!hooks.empty()) {
    const ExitHook hook = hooks.back();
    hooks.pop_back();
    hook();
  }
}

void typeKeys(const std::string& keys) {
  for (const char key : keys) keyboardStoreKey(static_cast<uint8_t>(key), 0);
}

void reset(const MachineConfig& config) {
  machine.config = config;
  machine.exitHooks.clear();
  machine.fatalHooks.clear();
  dpmiReset();
  videoBiosInstall(config.board);
  displaySelectBackend(config.display, config.window);
  consoleUseOutput(config.console);
  keyboardUseInput(config.keyboardInput);
  typeKeys(config.typedKeys);
  offlineReset();
}

// Whatever the program left open (the song, the timer, the window, the
// memory blocks and mappings), and the default configuration back for
// whatever runs on this machine outside machineRun.
void release() {
  soundClose();
  displayClose();
  dpmiReset();
  machine.exitHooks.clear();
  machine.fatalHooks.clear();
  machine.config = MachineConfig{};
  consoleUseOutput(machine.config.console);
}

}  // namespace

const MachineConfig& machineConfig() { return machine.config; }

int machineRun(const MachineConfig& config, const std::function<int()>& program) {
  reset(config);
  int status = 0;
  if (config.display == DisplayBackend::window) {
    displayHostBegin();
    std::thread processor([&] {
      nameThisThread("processor");
      status = runGuarded(program);
      displayHostEnd();
    });
    displayHostRun();
    processor.join();
  } else {
    status = runGuarded(program);
  }
  release();
  return status;
}

void machineIdle() {
  if (machine.config.clock == MachineClock::virtualTime) {
    offlineStepClock();
  } else {
    timerAwaitTick(longestIdleNanoseconds);
  }
}

void machineScreenLeaves() {
  if (machine.config.clock == MachineClock::virtualTime) offlineScreenLeaves();
}

void machineAddExitHook(ExitHook hook) { addHook(machine.exitHooks, hook); }

void machineRemoveExitHook(ExitHook hook) { std::erase(machine.exitHooks, hook); }

void machineExit(int status) {
  runHooks(machine.exitHooks);
  if (runningProgram) throw MachineHalt{status};
  std::exit(status);
}

void machineAddFatalHook(ExitHook hook) { addHook(machine.fatalHooks, hook); }

void machineFatalExit(const char* message) {
  runHooks(machine.fatalHooks);
  consolePrintf("Error: %s\n", message);
  machineExit(255);
}

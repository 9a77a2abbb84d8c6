// The exit hooks and the machine's exit.
#include "platform/machine.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct Machine {
  std::vector<ExitHook> exitHooks;
};
Machine machine;

}  // namespace

void machineAddExitHook(ExitHook hook) {
  if (std::find(machine.exitHooks.begin(), machine.exitHooks.end(), hook) == machine.exitHooks.end()) {
    machine.exitHooks.push_back(hook);
  }
}

void machineRemoveExitHook(ExitHook hook) { std::erase(machine.exitHooks, hook); }

void machineExit(int status) {
  // A hook may end the program itself or add hooks; each runs once.
  while (!machine.exitHooks.empty()) {
    const ExitHook hook = machine.exitHooks.back();
    machine.exitHooks.pop_back();
    hook();
  }
  std::exit(status);
}

// The ways out of the program: the exit hooks, and the terminal's mode put
// back however the program ends.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "tests/support/child.h"

namespace {

void hookA() { consolePrintf("A "); }
void hookB() { consolePrintf("B "); }
void hookC() { consolePrintf("C "); }

TEST(MachineExit, RunsEachHookOnceLastAddedFirstThenExits) {
  const ChildRun run = runInChild("", [] {
    machineAddExitHook(hookA);
    machineAddExitHook(hookB);
    machineAddExitHook(hookC);
    machineAddExitHook(hookA);
    machineRemoveExitHook(hookB);
    machineExit(7);
  });
  EXPECT_EQ(run.output, "C A ");
  EXPECT_EQ(run.status, 7);
}

void fatalHookX() { consolePrintf("X "); }
void fatalHookY() { consolePrintf("Y "); }

// The fatal hooks come before the message, the exit hooks after it.
TEST(MachineExit, FatalExitRunsItsHooksThenTheMessageThenTheExitHooks) {
  const ChildRun run = runInChild("", [] {
    machineAddExitHook(hookA);
    machineAddFatalHook(fatalHookX);
    machineAddFatalHook(fatalHookY);
    machineAddFatalHook(fatalHookX);
    machineFatalExit("out of memory");
  });
  EXPECT_EQ(run.output, "Y X Error: out of memory\nA ");
  EXPECT_EQ(run.status, 255);
}

struct WayOut {
  const char* name;
  std::function<void()> end;
  int status;
};

TEST(TerminalMode, RawWhileRunningAndRestoredOnEveryWayOut) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  const WayOut ways[] = {
      {"return from main", [] { std::exit(0); }, 0},
      {"fatal exit", [] { machineExit(255); }, 255},
      {"abort", [] { std::abort(); }, 128 + SIGABRT},
      {"second Ctrl+C", [] { raise(SIGINT); raise(SIGINT); }, 128 + SIGINT},
      {"second SIGTERM", [] { raise(SIGTERM); raise(SIGTERM); }, 128 + SIGTERM},
  };
  for (const WayOut& way : ways) {
    const ChildRun run = runInChild("", [&] {
      keyboardUseInput(slave);
      termios raw{};
      tcgetattr(slave, &raw);
      const bool isRaw = !(raw.c_lflag & (ICANON | ECHO)) && (raw.c_lflag & ISIG) && (raw.c_oflag & OPOST);
      consolePrintf("%s\n", isRaw ? "raw" : "cooked");
      way.end();
    });
    EXPECT_EQ(run.output, "raw\n") << way.name;
    EXPECT_EQ(run.status, way.status) << way.name;
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << way.name;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << way.name;
    EXPECT_EQ(after.c_oflag, before.c_oflag) << way.name;
  }
  close(master);
  close(slave);
}

}  // namespace

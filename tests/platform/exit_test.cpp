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

// Hook list after the calls is A, B, C (the second A adds nothing), then B is removed, so running
// last-added-first prints "C A " and the process ends with machineExit's 7.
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
  // Fatal hooks X, Y, X collapse to X, Y and run as Y X, before the "Error:" line; hook A, an exit
  // hook, runs after it, and the status is 255.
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

// One way for the child to end and the exit status it is expected to report.
struct WayOut {
  const char* name;
  std::function<void()> end;
  int status;
};

// Every way out puts back the terminal's mode, and after a page in colours
// with the cursor hidden (the sound set-up screen), plain colours, a clear
// screen and the cursor.
TEST(TerminalMode, RawWhileRunningAndRestoredOnEveryWayOut) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Taken before any child runs: each child's exit must leave the pty's flags back at these.
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  const WayOut ways[] = {
      {"return from main", [] { std::exit(0); }, 0},
      {"fatal exit", [] { machineExit(255); }, 255},
      {"abort", [] { std::abort(); }, 128 + SIGABRT},
      {"second Ctrl+C", [] { raise(SIGINT); raise(SIGINT); }, 128 + SIGINT},
      {"second SIGTERM", [] { raise(SIGTERM); raise(SIGTERM); }, 128 + SIGTERM},
      {"SIGPIPE", [] { raise(SIGPIPE); }, 128 + SIGPIPE},
      {"SIGQUIT", [] { raise(SIGQUIT); }, 128 + SIGQUIT},
      {"SIGUSR1", [] { raise(SIGUSR1); }, 128 + SIGUSR1},
      {"SIGALRM", [] { raise(SIGALRM); }, 128 + SIGALRM},
      {"SIGXCPU", [] { raise(SIGXCPU); }, 128 + SIGXCPU},
      {"a real-time signal", [] { raise(SIGRTMIN + 3); }, 128 + SIGRTMIN + 3},
  };
  for (const WayOut& way : ways) {
    // Each way is run twice, once plain and once after the styled screen, whose clean-up escapes
    // must appear only in the second run.
    for (const bool styled : {false, true}) {
      const ChildRun run = runInChild("", [&] {
        keyboardUseInput(slave);
        termios raw{};
        tcgetattr(slave, &raw);
        // Counts as raw only with line editing and echo off while Ctrl+C still raises signals and
        // output processing stays on.
        const bool isRaw = !(raw.c_lflag & (ICANON | ECHO)) && (raw.c_lflag & ISIG) && (raw.c_oflag & OPOST);
        consolePrintf("%s\n", isRaw ? "raw" : "cooked");
        if (styled) consoleStyledScreen();
        way.end();
      });
      EXPECT_EQ(run.output, styled ? "raw\n\x1b[0m\x1b[2J\x1b[H\x1b[?25h" : "raw\n") << way.name;
      EXPECT_EQ(run.status, way.status) << way.name;
      termios after{};
      ASSERT_EQ(tcgetattr(slave, &after), 0);
      // Only the local, input and output flag words are compared.
      EXPECT_EQ(after.c_lflag, before.c_lflag) << way.name;
      EXPECT_EQ(after.c_iflag, before.c_iflag) << way.name;
      EXPECT_EQ(after.c_oflag, before.c_oflag) << way.name;
    }
  }
  // Closed only after every child has run, since each one uses this same slave.
  close(master);
  close(slave);
}

// A signal the program ignores or someone else handles stays theirs.
TEST(TerminalMode, SignalsIgnoredOrHandledElsewhereAreLeftAlone) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const ChildRun run = runInChild("", [&] {
    // SIGUSR1 stays ignored and SIGUSR2 keeps this handler, so neither raise ends the child; "raw"
    // afterwards shows the mode was not put back either.
    std::signal(SIGUSR1, SIG_IGN);
    std::signal(SIGUSR2, [](int) { consolePrintf("theirs "); });
    keyboardUseInput(slave);
    raise(SIGUSR1);
    raise(SIGUSR2);
    termios mode{};
    tcgetattr(slave, &mode);
    consolePrintf("%s", mode.c_lflag & ICANON ? "cooked" : "raw");
  });
  EXPECT_EQ(run.output, "theirs raw");
  EXPECT_EQ(run.status, 0);
  close(master);
  close(slave);
}

}  // namespace

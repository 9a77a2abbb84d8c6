// The console: output, and the terminal's raw mode with its restoration on
// every way out of the program.
#include "platform/console.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <termios.h>
#include <unistd.h>

namespace {

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct Terminal {
  int fd = -1;                      // the terminal in raw mode, -1 before
  termios saved{};                  // its mode before raw mode
  termios raw{};                    // the raw mode, applied again on continue
  volatile sig_atomic_t active = 0; // raw mode is on now
  volatile sig_atomic_t resume = 0; // raw mode was on when a stop came
  struct sigaction previousCrash[std::size(crashSignals)]{};
};
Terminal terminal;

ConsoleOutput output = ConsoleOutput::standardOutput;

void applyRawMode() {
  tcsetattr(terminal.fd, TCSANOW, &terminal.raw);
  terminal.active = 1;
}

// Restores the terminal, then lets whoever handled the signal before us (a
// sanitizer, or the default: end with a core) handle it. A fault repeats when
// the handler returns; a sent signal is sent again.
void onCrash(int signal, siginfo_t* info, void*) {
  consoleRestoreMode();
  for (size_t i = 0; i < std::size(crashSignals); ++i) {
    if (crashSignals[i] == signal) sigaction(signal, &terminal.previousCrash[i], nullptr);
  }
  if (info->si_code <= 0) raise(signal);
}

// Ctrl+Z: leave the shell a sane terminal, then stop as usual.
void onStop(int) {
  terminal.resume = terminal.active;
  consoleRestoreMode();
  std::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
}

void onContinue(int) {
  std::signal(SIGTSTP, onStop);
  if (terminal.resume) applyRawMode();
  terminal.resume = 0;
}

void installHandlers() {
  for (size_t i = 0; i < std::size(crashSignals); ++i) {
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO;
    sigaction(crashSignals[i], &action, &terminal.previousCrash[i]);
  }
  std::signal(SIGTSTP, onStop);
  std::signal(SIGCONT, onContinue);
  std::atexit(consoleRestoreMode);
}

}  // namespace

void consolePrintf(const char* format, ...) {
  if (output == ConsoleOutput::none) return;
  FILE* const stream = output == ConsoleOutput::standardError ? stderr : stdout;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
  std::fflush(stream);
}

void consoleUseOutput(ConsoleOutput where) { output = where; }

void consoleRawMode(int fd) {
  if (terminal.fd >= 0 || !isatty(fd) || tcgetattr(fd, &terminal.saved) != 0) return;
  terminal.fd = fd;
  terminal.raw = terminal.saved;
  terminal.raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  terminal.raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON);
  terminal.raw.c_cc[VMIN] = 1;
  terminal.raw.c_cc[VTIME] = 0;
  installHandlers();
  applyRawMode();
}

void consoleRestoreMode() {
  if (!terminal.active) return;
  tcsetattr(terminal.fd, TCSANOW, &terminal.saved);
  terminal.active = 0;
}

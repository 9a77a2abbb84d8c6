// The console: output, and the terminal's raw mode with its restoration on
// every way out of the program.
#include "platform/console.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <termios.h>
#include <unistd.h>

namespace {

// A crash: the handler before ours (a sanitizer's, or the default) is
// chained to.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The other signals whose default action ends the program, but for the
// keyboard's quit signals (SIGINT, SIGTERM, SIGHUP); real-time ones too.
constexpr int endingSignals[] = {SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
                                 SIGXCPU, SIGXFSZ, SIGSYS,  SIGPOLL, SIGPWR,  SIGSTKFLT};

// Plain colours, the screen cleared, the cursor home and shown.
constexpr char plainScreen[] = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h";

struct Terminal {
  int fd = -1;                      // the terminal in raw mode, -1 before
  termios saved{};                  // its mode before raw mode
  termios raw{};                    // the raw mode, applied again on continue
  volatile sig_atomic_t active = 0; // raw mode is on now
  volatile sig_atomic_t resume = 0; // raw mode was on when a stop came
  volatile sig_atomic_t styled = 0; // a styled page is on standard output
  bool handlersInstalled = false;
  struct sigaction previous[NSIG]{};  // what each signal we took over did before
};
Terminal terminal;

ConsoleOutput output = ConsoleOutput::standardOutput;

void applyRawMode() {
  tcsetattr(terminal.fd, TCSANOW, &terminal.raw);
  terminal.active = 1;
}

// Returning from the handler of a fault repeats it, now with the previous
// handler in place.
bool isFault(int signal) { return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL; }

// Restores the terminal, then lets whoever handled the signal before us (a
// sanitizer, or the default: end, with a core for some) handle it. A fault
// repeats when the handler returns; any other signal is sent again.
void onEndingSignal(int signal, siginfo_t* info, void*) {
  consoleRestoreMode();
  sigaction(signal, &terminal.previous[signal], nullptr);
  if (info->si_code <= 0 || !isFault(signal)) raise(signal);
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

// An ignored signal stays ignored. A crash's handler is chained to; other
// signals are taken over only where nobody handles them, so that a
// profiler's SIGPROF, say, still reaches the profiler.
void takeOver(int signal, bool overHandlers) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  const bool isDefault = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
  const bool isIgnored = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
  if (isIgnored || (!isDefault && !overHandlers)) return;
  struct sigaction action {};
  action.sa_sigaction = onEndingSignal;
  action.sa_flags = SA_SIGINFO;
  sigaction(signal, &action, &terminal.previous[signal]);
}

void installHandlers() {
  if (terminal.handlersInstalled) return;
  terminal.handlersInstalled = true;
  for (int signal : crashSignals) takeOver(signal, true);
  for (int signal : endingSignals) takeOver(signal, false);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) takeOver(signal, false);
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

void consoleStyledScreen() {
  installHandlers();
  terminal.styled = 1;
}

void consolePlainScreen() {
  terminal.styled = 0;
  consolePrintf("%s", plainScreen);
}

void consoleRestoreMode() {
  if (terminal.styled) {
    [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, plainScreen, sizeof plainScreen - 1);
    terminal.styled = 0;
  }
  if (!terminal.active) return;
  tcsetattr(terminal.fd, TCSANOW, &terminal.saved);
  terminal.active = 0;
}

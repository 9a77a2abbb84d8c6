// The text console: formatted output to standard output and the mode of the
// terminal that keys are read from.
#pragma once

// printf to standard output, flushed at once so that prompts and progress
// lines appear before the program waits or works.
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

enum class ConsoleOutput {
  standardOutput,
  standardError,  // an offline run, whose standard output carries its own results
  none,           // a benchmark's
};

// Where the console's text goes from now on; standard output by default.
void consoleUseOutput(ConsoleOutput where);

// Puts the terminal on fd into raw mode: keys arrive one by one, without
// echo; Ctrl+C and Ctrl+Z still raise their signals and output processing
// stays on, so "\n" still returns the carriage. Does nothing when fd is not a
// terminal. The mode found on the first call comes back on every way out:
// normal end, exit(), Ctrl+C, SIGTERM, a crash, any other signal whose
// default ends the program (SIGPIPE, SIGQUIT, SIGUSR1...; not SIGKILL, which
// cannot be caught); a stop (Ctrl+Z) restores it and raw mode returns on
// continue.
void consoleRawMode(int fd);

// A full-screen page in colours, with the cursor hidden, is being drawn on
// standard output: until consolePlainScreen, every way out that restores the
// mode puts the screen right as consolePlainScreen does.
void consoleStyledScreen();

// Plain colours, a cleared screen and the cursor shown again, on standard
// output; ends what consoleStyledScreen began.
void consolePlainScreen();

// Puts back the terminal mode that consoleRawMode found, and plain colours
// and the cursor after consoleStyledScreen; safe to call from a signal
// handler and when neither was entered.
void consoleRestoreMode();

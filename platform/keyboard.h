// The keyboard: one BIOS-style key buffer fed by the terminal and by the
// window, read as DOS reads it, and the quit request.
//
// Codes are DOS's: ASCII for printable keys, 13 Enter, 27 Esc, 8 Backspace,
// 9 Tab, 1..26 Ctrl+letter; a function or cursor key gives two codes, 0 and
// then its scan code (below). Keys stay in the buffer until read. The program
// reads on the machine's processor thread; the host thread stores the
// window's keys and quit requests. The first call puts the terminal into raw
// mode (console.h) and installs the quit signals' handlers.
#pragma once

#include <cstdint>

inline constexpr int keyEndOfInput = -1;

// Scan codes, the second code of an extended key.
inline constexpr int scanF1 = 59;  // F1..F10 are 59..68
inline constexpr int scanF10 = 68;
inline constexpr int scanF11 = 133;
inline constexpr int scanF12 = 134;
inline constexpr int scanHome = 71;
inline constexpr int scanUp = 72;
inline constexpr int scanPageUp = 73;
inline constexpr int scanLeft = 75;
inline constexpr int scanRight = 77;
inline constexpr int scanEnd = 79;
inline constexpr int scanDown = 80;
inline constexpr int scanPageDown = 81;
inline constexpr int scanInsert = 82;
inline constexpr int scanDelete = 83;

// Whether a code is waiting. Pumps the terminal's bytes and the window's
// events first; never blocks. A lone Esc on the terminal becomes a key once
// no escape sequence has followed it for a few milliseconds.
bool keyboardKeyWaiting();

// The next code, waiting for one without spinning (pumping window events
// meanwhile). keyEndOfInput when nothing waits and nothing more can come: the
// terminal's input has ended (end of file, hang-up, no input at all) while no
// window is open, or a quit has been requested.
int keyboardReadKey();

// Whether the window was closed, or Ctrl+C, SIGTERM or a hang-up was seen.
// A second Ctrl+C or SIGTERM ends the program at once (terminal restored),
// unless keyboardOnSecondQuit takes it.
bool keyboardQuitRequested();

// Whether the quit request came from Ctrl+C, SIGTERM or a hang-up (the
// program was interrupted) rather than from the window.
bool keyboardInterrupted();

// Hands the second Ctrl+C or SIGTERM to `hook` instead of ending the program
// at once; a third then ends it. The hook runs in the signal handler: it may
// only do what is safe there. null: none.
void keyboardOnSecondQuit(void (*hook)());

// Records a quit request (the window's close button) and wakes whatever
// waits for a key or a tick.
void keyboardRequestQuit();

// Stores one key at the end of the buffer, as the keyboard interrupt does:
// ascii 0 makes it an extended key that reads as 0 and then scan. False when
// the buffer is full (15 keys), and the key is lost.
bool keyboardStoreKey(uint8_t ascii, uint8_t scan);

// The input of a page: no terminal, the page stores its keys itself
// (keyboardStoreKey), and its input never ends.
inline constexpr int keyboardPageInput = -2;

// Takes the terminal's bytes from fd from now on (standard input by default;
// -1 for none; keyboardPageInput) and empties the buffer, the end-of-input state and the quit
// request (and whether it was an interruption).
void keyboardUseInput(int fd);

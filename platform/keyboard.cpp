// The keyboard: the BIOS-style buffer, the terminal's bytes decoded into DOS
// key codes, waiting without spinning, and the quit signals.
#include "platform/keyboard.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/soundkit_timer.h"

namespace {

constexpr int bufferKeys = 15;         // as the BIOS's ring of 16 words
constexpr int escapeWaitMs = 25;       // a terminal sends a sequence in one go
constexpr int longestSequence = 8;     // longer escape sequences are dropped

// A key as the BIOS keeps it: ASCII in the low byte, scan code in the high.
struct Keyboard {
  bool started = false;
  int inputFd = 0;
  bool inputEnded = false;
  // The ring is shared with the host thread, which stores the window's keys.
  std::mutex ringLock;
  uint16_t ring[bufferKeys]{};
  int head = 0;
  int count = 0;
  int pendingScan = -1;  // second code of an extended key half read, or -1
  uint8_t sequence[longestSequence]{};  // an escape sequence being received
  int sequenceLength = 0;
  std::chrono::steady_clock::time_point sequenceStart;
  int wakeRead = -1, wakeWrite = -1;  // a signal wakes a waiting read here
};
Keyboard keyboard;

std::atomic<int> quitSignals{0};
std::atomic<bool> quitRequested{false};
std::atomic<bool> interrupted{false};
std::atomic<void (*)()> secondQuitHook{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<void (*)()>::is_always_lock_free);

#ifdef __EMSCRIPTEN__
// A page has no signals and no terminal to poll: a stored key wakes a
// waiting read through a condition variable. The wait is bounded, so a key
// stored just before it begins is late by that much at worst.
struct PageWake {
  std::mutex lock;
  std::condition_variable woken;
  uint64_t count = 0;
};
PageWake pageWake;
constexpr auto longestPageWait = std::chrono::milliseconds(20);

void wakeReader() {
  {
    std::lock_guard guard(pageWake.lock);
    ++pageWake.count;
  }
  pageWake.woken.notify_all();
}
#else
// Ends a waitForInput now; safe in a signal handler.
void wakeReader() {
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(keyboard.wakeWrite, &byte, 1);
}
#endif

// The first Ctrl+C, SIGTERM or hang-up asks the program to end; a second
// Ctrl+C or SIGTERM ends it at once, with the terminal restored, or goes to
// the hook that takes it, and then a third does.
void onQuitSignal(int signal) {
  quitRequested = true;
  interrupted = true;
  const int seen = signal == SIGHUP ? 1 : quitSignals.fetch_add(1) + 1;
  void (*const hook)() = secondQuitHook;
  if (seen == 2 && hook != nullptr) {
    hook();
  } else if (seen >= 2) {
    consoleRestoreMode();
    std::signal(signal, SIG_DFL);
    raise(signal);
  }
  wakeReader();
}

void start() {
  if (keyboard.started) return;
  keyboard.started = true;
  // A closed descriptor (a program started without standard input) is input
  // that has ended; checked before the wake pipe could take its number.
  const bool noTerminal = keyboard.inputFd < 0 || fcntl(keyboard.inputFd, F_GETFD) < 0;
  if (noTerminal && keyboard.inputFd != keyboardPageInput) keyboard.inputEnded = true;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) == 0) {
    keyboard.wakeRead = pipeEnds[0];
    keyboard.wakeWrite = pipeEnds[1];
  }
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigaction(signal, &action, nullptr);
  }
  consoleRawMode(keyboard.inputFd);
}

int freeKeys() {
  std::lock_guard guard(keyboard.ringLock);
  return bufferKeys - keyboard.count;
}

void storeExtended(int scan) { keyboardStoreKey(0, static_cast<uint8_t>(scan)); }

// A plain byte from the terminal: Enter arrives as CR in raw mode and as LF
// from a pipe; most terminals send DEL for Backspace. Bytes above 127 have no
// DOS code here and are dropped.
void storeTerminalByte(uint8_t byte) {
  if (byte == '\n' || byte == '\r') {
    keyboardStoreKey(13, 0);
  } else if (byte == 127) {
    keyboardStoreKey(8, 0);
  } else if (byte > 0 && byte < 128) {
    keyboardStoreKey(byte, 0);
  }
}

// Scan code of "ESC [ n ~" (VT220 editing and function keys), 0 if unknown.
int scanOfTildeKey(int n) {
  switch (n) {
    case 1: case 7: return scanHome;
    case 2: return scanInsert;
    case 3: return scanDelete;
    case 4: case 8: return scanEnd;
    case 5: return scanPageUp;
    case 6: return scanPageDown;
    case 11: case 12: case 13: case 14: case 15: return scanF1 + n - 11;
    case 17: case 18: case 19: case 20: case 21: return scanF1 + 5 + n - 17;
    case 23: return scanF11;
    case 24: return scanF12;
    default: return 0;
  }
}

// Scan code of a sequence's final letter (CSI or SS3: cursor keys, Home,
// End, F1..F4), 0 if unknown.
int scanOfFinalLetter(uint8_t letter) {
  switch (letter) {
    case 'A': return scanUp;
    case 'B': return scanDown;
    case 'C': return scanRight;
    case 'D': return scanLeft;
    case 'H': return scanHome;
    case 'F': return scanEnd;
    case 'P': case 'Q': case 'R': case 'S': return scanF1 + letter - 'P';
    default: return 0;
  }
}

// Stores the key of a complete sequence; modifiers (";5") are ignored, and a
// sequence we do not know gives no key.
void storeSequence() {
  const uint8_t* s = keyboard.sequence;
  const int length = keyboard.sequenceLength;
  const uint8_t final = s[length - 1];
  keyboard.sequenceLength = 0;
  int scan = 0;
  if (s[1] == 'O' && final == 'M') {
    keyboardStoreKey(13, 0);  // keypad Enter
    return;
  }
  if (s[1] == 'O') {
    scan = scanOfFinalLetter(final);
  } else if (length == 4 && s[2] == '[') {
    scan = final >= 'A' && final <= 'E' ? scanF1 + final - 'A' : 0;  // Linux console
  } else if (final == '~') {
    int n = 0;
    for (int i = 2; i < length && s[i] >= '0' && s[i] <= '9'; ++i) n = n * 10 + (s[i] - '0');
    scan = scanOfTildeKey(n);
  } else {
    scan = scanOfFinalLetter(final);
  }
  if (scan > 0) storeExtended(scan);
}

// Whether the sequence is complete: SS3 takes one byte; CSI ends with a byte
// from @ to ~, but "ESC [ [" (Linux console F1..F5) takes one more.
bool sequenceComplete() {
  const uint8_t* s = keyboard.sequence;
  const int length = keyboard.sequenceLength;
  if (length < 3) return false;
  if (s[1] == 'O') return true;
  if (length == 3 && s[2] == '[') return false;
  return s[length - 1] >= 0x40 && s[length - 1] <= 0x7E;
}

void decodeByte(uint8_t byte);

// What was received was no sequence: a lone Esc (or Alt+key), then its other
// bytes as typed.
void flushSequenceAsKeys() {
  uint8_t rest[longestSequence];
  const int restLength = keyboard.sequenceLength - 1;
  std::memcpy(rest, keyboard.sequence + 1, restLength);
  keyboard.sequenceLength = 0;
  keyboardStoreKey(27, 1);
  for (int i = 0; i < restLength; ++i) decodeByte(rest[i]);
}

void decodeByte(uint8_t byte) {
  if (keyboard.sequenceLength == 0) {
    if (byte != 27) {
      storeTerminalByte(byte);
      return;
    }
    keyboard.sequence[0] = byte;
    keyboard.sequenceLength = 1;
    keyboard.sequenceStart = std::chrono::steady_clock::now();
    return;
  }
  const bool opens = keyboard.sequenceLength > 1 || byte == '[' || byte == 'O';
  if (byte == 27 || !opens) {
    flushSequenceAsKeys();
    decodeByte(byte);
    return;
  }
  keyboard.sequence[keyboard.sequenceLength++] = byte;
  if (sequenceComplete()) {
    storeSequence();
  } else if (keyboard.sequenceLength == longestSequence) {
    keyboard.sequenceLength = 0;
  }
}

int sequenceWaitLeftMs() {
  const auto waited = std::chrono::steady_clock::now() - keyboard.sequenceStart;
  const auto left = std::chrono::milliseconds(escapeWaitMs) -
                    std::chrono::duration_cast<std::chrono::milliseconds>(waited);
  return static_cast<int>(left.count());
}

// Reads what the terminal has, never more bytes than the buffer has room for
// keys (a byte gives at most one key), so the rest waits in the terminal.
void pumpTerminal() {
  while (!keyboard.inputEnded && keyboard.inputFd >= 0) {
    const int room = freeKeys() - keyboard.sequenceLength;
    if (room <= 0) break;
    pollfd input{keyboard.inputFd, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) break;
    uint8_t bytes[64];
    const ssize_t got = read(keyboard.inputFd, bytes, room < 64 ? room : 64);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (got <= 0) {
      keyboard.inputEnded = true;
      break;
    }
    for (ssize_t i = 0; i < got; ++i) decodeByte(bytes[i]);
  }
  if (keyboard.sequenceLength > 0 && (keyboard.inputEnded || sequenceWaitLeftMs() <= 0)) {
    flushSequenceAsKeys();
  }
}

void pump() {
  start();
  pumpTerminal();
  if (displayNeedsPumping()) displayPumpEvents();
}

// Blocks until the terminal has bytes, a signal came, the host stored a key,
// the window needs a look or a half-received sequence times out.
#ifdef __EMSCRIPTEN__
void waitForInput() {
  std::unique_lock guard(pageWake.lock);
  const uint64_t seen = pageWake.count;
  pageWake.woken.wait_for(guard, longestPageWait, [&] { return pageWake.count != seen; });
}
#else
void waitForInput() {
  constexpr int windowPumpMs = 10;  // how often a wait looks at the window
  pollfd watched[2] = {{keyboard.wakeRead, POLLIN, 0}, {-1, POLLIN, 0}};
  if (!keyboard.inputEnded) watched[1].fd = keyboard.inputFd;
  int timeoutMs = -1;
  if (displayNeedsPumping()) timeoutMs = windowPumpMs;
  if (keyboard.sequenceLength > 0) {
    const int left = sequenceWaitLeftMs();
    timeoutMs = left < 1 ? 1 : left;
  }
  poll(watched, 2, timeoutMs);
  char drained[16];
  while (read(keyboard.wakeRead, drained, sizeof drained) > 0) {
  }
}
#endif

bool nothingMoreCanCome() {
  return quitRequested || (keyboard.inputEnded && !displayIsOpen());
}

}  // namespace

bool keyboardStoreKey(uint8_t ascii, uint8_t scan) {
  {
    std::lock_guard guard(keyboard.ringLock);
    if (keyboard.count == bufferKeys) return false;
    keyboard.ring[(keyboard.head + keyboard.count) % bufferKeys] = static_cast<uint16_t>(ascii | scan << 8);
    ++keyboard.count;
  }
  wakeReader();
  return true;
}

bool keyboardKeyWaiting() {
  pump();
  std::lock_guard guard(keyboard.ringLock);
  return keyboard.pendingScan >= 0 || keyboard.count > 0;
}

int keyboardReadKey() {
  while (!keyboardKeyWaiting()) {
    if (nothingMoreCanCome()) return keyEndOfInput;
    waitForInput();
  }
  if (keyboard.pendingScan >= 0) {
    const int scan = keyboard.pendingScan;
    keyboard.pendingScan = -1;
    return scan;
  }
  std::lock_guard guard(keyboard.ringLock);
  const uint16_t key = keyboard.ring[keyboard.head];
  keyboard.head = (keyboard.head + 1) % bufferKeys;
  --keyboard.count;
  if ((key & 0xFF) == 0) keyboard.pendingScan = key >> 8;
  return key & 0xFF;
}

bool keyboardQuitRequested() {
  pump();
  return quitRequested;
}

bool keyboardInterrupted() { return interrupted; }

void keyboardOnSecondQuit(void (*hook)()) { secondQuitHook = hook; }

void keyboardRequestQuit() {
  quitRequested = true;
  wakeReader();
  timerWake();
}

void keyboardUseInput(int fd) {
  keyboard.inputFd = fd;
  keyboard.inputEnded = fd < 0 && fd != keyboardPageInput;
  start();
  {
    std::lock_guard guard(keyboard.ringLock);
    keyboard.head = keyboard.count = 0;
  }
  keyboard.sequenceLength = 0;
  keyboard.pendingScan = -1;
  quitRequested = false;
  interrupted = false;
  quitSignals = 0;
  if (fd >= 0) consoleRawMode(fd);
}

// The keyboard: terminal bytes into DOS codes, the lone Esc, the buffer, end
// of input and the quit request.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/keyboard.h"

namespace {

// A pipe standing in for the terminal.
struct Terminal {
  // ends[0] is the read end that the keyboard reads; ends[1] is the write end that type() fills.
  // An end set to -1 is already closed, so the destructor skips it.
  int ends[2] = {-1, -1};
  Terminal() {
    EXPECT_EQ(pipe(ends), 0);
    // From here on, keyboardReadKey and keyboardKeyWaiting read whatever type() writes into the
    // pipe.
    keyboardUseInput(ends[0]);
  }
  ~Terminal() {
    // The keyboard is pointed away from the pipe before its read end is closed, so it is never
    // left holding a closed descriptor.
    keyboardUseInput(-1);
    close(ends[0]);
    if (ends[1] >= 0) close(ends[1]);
  }
  // Each string must go into the pipe in one write. Every test string, up to 200 bytes, is small
  // enough to do so.
  void type(const std::string& bytes) { EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void hangUp() {
    // With the write end closed, reads reach end of file once the typed bytes are used up. The
    // keyboard reports that as keyEndOfInput.
    close(ends[1]);
    ends[1] = -1;
  }
};

// This only returns once the input ends. It needs a hang-up, no input at all, or a quit request;
// otherwise it blocks.
std::vector<int> readUntilEnd() {
  std::vector<int> codes;
  for (int code; (code = keyboardReadKey()) != keyEndOfInput;) codes.push_back(code);
  return codes;
}

struct Decoding {
  const char* bytes;
  std::vector<int> codes;
};

TEST(Keyboard, TerminalBytesBecomeDosCodes) {
  // Extended keys come out as a 0 followed by a scan code: "\x1b[A" gives 0, 72. Unknown sequences
  // and non-ASCII bytes give nothing, so "\xc3\xa9!" yields only '!'.
  const Decoding cases[] = {
      {"aZ1 ~", {'a', 'Z', '1', ' ', '~'}},
      {"\r\n\t", {13, 13, 9}},
      {"\x7f\b", {8, 8}},
      {"\x03\x1a", {3, 26}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"\x1bOA\x1bOH\x1bOF", {0, 72, 0, 71, 0, 79}},
      {"\x1b[1;5A\x1b[H\x1b[F", {0, 72, 0, 71, 0, 79}},
      {"\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[23~\x1b[24~", {0, 59, 0, 62, 0, 63, 0, 68, 0, 133, 0, 134}},
      {"\x1b[[A\x1b[[E", {0, 59, 0, 63}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~", {0, 82, 0, 83, 0, 73, 0, 81, 0, 71, 0, 79}},
      {"\x1bOM", {13}},
      {"\x1b", {27}},
      {"\x1b\x1b[A", {27, 0, 72}},
      {"\x1bx", {27, 'x'}},
      {"\x1b[99~\x1b[Z", {}},
      {"\xc3\xa9!", {'!'}},
  };
  // Each case gets a fresh pipe and hangs up after typing, so a trailing lone Esc is ended by end
  // of input and read as 27.
  for (const Decoding& c : cases) {
    Terminal terminal;
    terminal.type(c.bytes);
    terminal.hangUp();
    EXPECT_EQ(readUntilEnd(), c.codes) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(Keyboard, EscWithNothingAfterItIsAKeyOfItsOwn) {
  Terminal terminal;
  terminal.type("\x1b");
  EXPECT_EQ(keyboardReadKey(), 27);  // once the sequence's time is up
  // Since the Esc was already delivered alone, these bytes are read as the plain characters '['
  // and 'A', not as an arrow key.
  terminal.type("[A");
  terminal.hangUp();
  EXPECT_EQ(readUntilEnd(), (std::vector<int>{'[', 'A'}));
}

TEST(Keyboard, WaitingNeverBlocksAndKeysStayUntilRead) {
  Terminal terminal;
  EXPECT_FALSE(keyboardKeyWaiting());
  terminal.type("q");
  // Checking twice shows that keyboardKeyWaiting does not consume the key; the read afterwards
  // still gets 'q'.
  EXPECT_TRUE(keyboardKeyWaiting());
  EXPECT_TRUE(keyboardKeyWaiting());
  EXPECT_EQ(keyboardReadKey(), 'q');
  EXPECT_FALSE(keyboardKeyWaiting());
}

TEST(Keyboard, EndOfInputIsReportedAtOnce) {
  {
    Terminal terminal;
    terminal.hangUp();
    EXPECT_EQ(keyboardReadKey(), keyEndOfInput);
    // End of input persists: every later read returns keyEndOfInput again, without blocking.
    EXPECT_EQ(keyboardReadKey(), keyEndOfInput);
  }
  // With no input at all, a read ends at once, and nothing is ever waiting.
  keyboardUseInput(-1);
  EXPECT_EQ(keyboardReadKey(), keyEndOfInput);
  EXPECT_FALSE(keyboardKeyWaiting());
}

TEST(Keyboard, MoreBytesThanTheBufferHoldsWaitInTheTerminal) {
  Terminal terminal;
  const std::string typed(200, 'k');
  terminal.type(typed);
  terminal.hangUp();
  EXPECT_EQ(readUntilEnd(), std::vector<int>(typed.begin(), typed.end()));
}

TEST(Keyboard, StoredKeysReadInOrderUntilTheBufferIsFull) {
  // There is no terminal, so only stored keys are read. A stored ascii of 0 reads back as the pair
  // 0, scan; any other ascii reads back alone. For example, i = 3 stores (0, 62) and reads back as
  // 0, 62, while i = 1 stores ('b', 60) and reads back as 'b'.
  keyboardUseInput(-1);
  std::vector<int> expected;
  for (int i = 0; i < 15; ++i) {
    const bool extended = i % 3 == 0;
    ASSERT_TRUE(keyboardStoreKey(extended ? 0 : static_cast<uint8_t>('a' + i), static_cast<uint8_t>(59 + i)));
    if (extended) expected.push_back(0);
    expected.push_back(extended ? 59 + i : 'a' + i);
  }
  // The sixteenth store is refused because the buffer is full after fifteen keys.
  EXPECT_FALSE(keyboardStoreKey('z', 0));
  EXPECT_EQ(readUntilEnd(), expected);
}

TEST(Keyboard, QuitRequestEndsWaitingAfterTheWaitingKeys) {
  Terminal terminal;
  terminal.type("a");
  ASSERT_TRUE(keyboardKeyWaiting());
  EXPECT_FALSE(keyboardQuitRequested());
  // raise runs the handler before it returns. The quit flag is set at once, but the key already
  // waiting is still handed out first.
  raise(SIGTERM);
  EXPECT_TRUE(keyboardQuitRequested());
  EXPECT_EQ(keyboardReadKey(), 'a');
  EXPECT_EQ(keyboardReadKey(), keyEndOfInput);  // the terminal is still open
}

TEST(Keyboard, QuitSignalWakesABlockedRead) {
  Terminal terminal;
  const pid_t parent = getpid();
  // The child sleeps for 50 ms while the parent blocks in keyboardReadKey on an open, empty pipe.
  // Its SIGINT must end that wait. _exit keeps the child out of gtest's teardown.
  const pid_t sender = fork();
  if (sender == 0) {
    usleep(50 * 1000);
    kill(parent, SIGINT);
    _exit(0);
  }
  EXPECT_EQ(keyboardReadKey(), keyEndOfInput);
  EXPECT_TRUE(keyboardQuitRequested());
  waitpid(sender, nullptr, 0);
}

// A page's input never ends: a read waits for the key the page stores from
// its own thread, where no input at all would end at once.
TEST(Keyboard, PageInputWaitsForTheKeyThePageStores) {
  // Page input never ends by itself. A read blocks until the page thread stores (0, scanF1), which
  // comes back as two reads.
  keyboardUseInput(keyboardPageInput);
  EXPECT_FALSE(keyboardKeyWaiting());
  std::thread page([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    keyboardStoreKey(0, scanF1);
  });
  EXPECT_EQ(keyboardReadKey(), 0);
  EXPECT_EQ(keyboardReadKey(), scanF1);
  page.join();
  // Only a quit request ends a wait on page input.
  keyboardRequestQuit();
  EXPECT_EQ(keyboardReadKey(), keyEndOfInput);
  keyboardUseInput(-1);
}

}  // namespace

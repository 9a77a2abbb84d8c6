// The mode set-up against boards of our own making: the mode search, the
// frame buffer test and mapping, the dialog's transcript, and the ways out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/dpmi.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/videobios.h"
#include "tests/support/child.h"
#include "video/present.h"
#include "video/vbe.h"
#include "video/videomode.h"

namespace {

// The prompt every set-up prints before the choice is made; each transcript below starts with it.
const std::string dialog =
    "[Zizurove Dudida] is setting up: \n"
    "[Videomode]:\n"
    " (0) - 320x240 32bpp\n"
    " (1) - 320x240 24bpp\n"
    " (2) - 320x240 16bpp\n"
    "[Select]\n";

// The version defaults to 0x0200, VBE 2.0.
VideoBoard boardWith(std::vector<VideoBoardMode> modes, uint16_t version = 0x0200) {
  VideoBoard board;
  board.vbeVersion = version;
  board.modes = std::move(modes);
  return board;
}

// Built as a 16-bit 5:6:5 mode, with only BitsPerPixel changed to 15.
VideoBoardMode mode565WithBitsPerPixel15() {
  VideoBoardMode mode = videoBoardMode(0x140, 320, 240, 16);
  mode.bitsPerPixel = 15;
  return mode;
}

// A fresh machine with `board` in it and a display that shows nothing.
void installMachine(const VideoBoard& board) {
  // Resets the DPMI host, installs the board's BIOS, selects the memory display and resets the
  // video state, so each test and case starts from the same machine whatever the previous one
  // left.
  dpmiReset();
  videoBiosInstall(board);
  displaySelectBackend(DisplayBackend::memory);
  videoReset();
}

struct SearchCase {
  const char* name;
  VideoBoard board;
  int depth;
  int expected;  // mode number, or -1
};

TEST(VideoModeSearch, FindsTheFirstModeOfTheSizeAndDepth) {
  const SearchCase cases[] = {
      {"default board 32", defaultVideoBoard(), 32, 0x124},
      {"default board 24", defaultVideoBoard(), 24, 0x123},
      {"default board 16 skips the 5:5:5 mode before it", defaultVideoBoard(), 16, 0x122},
      {"empty list 32", boardWith({}), 32, -1},
      {"empty list 24", boardWith({}), 24, -1},
      {"empty list 16", boardWith({}), 16, -1},
      {"two matches: the first", boardWith({videoBoardMode(0x131, 320, 240, 32), videoBoardMode(0x130, 320, 240, 32)}), 32, 0x131},
      {"24 never takes a 32-bit mode", boardWith({videoBoardMode(0x130, 320, 240, 32)}), 24, -1},
      {"32 never takes a 24-bit mode", boardWith({videoBoardMode(0x130, 320, 240, 24)}), 32, -1},
      {"5:5:5 only", boardWith({videoBoardMode(0x130, 320, 240, 15)}), 16, -1},
      {"5:6:5 whatever BitsPerPixel says", boardWith({mode565WithBitsPerPixel15()}), 16, 0x140},
      {"other sizes do not match", boardWith({videoBoardMode(0x130, 320, 200, 32), videoBoardMode(0x131, 640, 240, 32)}), 32, -1},
  };
  // Each case queries the controller before the search and releases both blocks afterwards.
  for (const SearchCase& c : cases) {
    installMachine(c.board);
    vbeGetControllerInfo();
    EXPECT_EQ(findVideoMode(320, 240, c.depth), c.expected) << c.name;
    // On a match, the mode block is left holding the found mode's information.
    if (c.expected != -1) {
      EXPECT_EQ(blockWord(modeBlock, xResolutionField), 320) << c.name;
      EXPECT_EQ(blockWord(modeBlock, yResolutionField), 240) << c.name;
    }
    vbeRelease();
  }
}

TEST(VideoModeSearch, ModePointerBecomesTheLinearAddressOfTheList) {
  installMachine(defaultVideoBoard());
  vbeGetControllerInfo();
  const uint32_t list = blockLong(controllerBlock, videoModePtrField);
  EXPECT_EQ(list, 0xC0022u);  // the BIOS answered C000:0022
  EXPECT_EQ(blockWord(controllerBlock, vbeVersionField), 0x0200);
  EXPECT_EQ(blockWord(controllerBlock, totalMemoryField), 64);
  const uint8_t* entries = linearPointer(list);
  const std::vector<VideoBoardMode> modes = defaultVideoBoard().modes;
  // Runs one entry past the board's modes to check the terminating 0xFFFF.
  for (size_t i = 0; i <= modes.size(); ++i) {
    const int number = entries[2 * i] | entries[2 * i + 1] << 8;
    EXPECT_EQ(number, i < modes.size() ? modes[i].number : 0xFFFF) << i;
  }
  vbeRelease();
}

TEST(VideoModeSearch, SecondModeQueryReplacesTheFirst) {
  installMachine(defaultVideoBoard());
  vbeGetControllerInfo();
  vbeGetModeInfo(0x129);  // 640 x 480 x 32
  // The second query overwrites the mode block, so every field read below belongs to 0x122.
  vbeGetModeInfo(0x122);  // 320 x 240 5:6:5
  EXPECT_EQ(blockWord(modeBlock, xResolutionField), 320);
  EXPECT_EQ(blockWord(modeBlock, yResolutionField), 240);
  EXPECT_EQ(blockByte(modeBlock, bitsPerPixelField), 16);
  EXPECT_EQ(blockByte(modeBlock, redMaskSizeField), 5);
  EXPECT_EQ(blockByte(modeBlock, greenMaskSizeField), 6);
  vbeRelease();
}

// A block that vbeRelease freed cannot be freed again.
bool selectorIsFree(uint16_t selector) {
  // DPMI function 0x0101 frees the DOS memory block whose selector is in DX and sets carry on
  // failure; carry here therefore means the selector was already free.
  CpuRegisters registers;
  registers.eax = 0x0101;
  registers.edx = selector;
  dpmiInterrupt(registers);
  return registers.carry;
}

TEST(VideoModeMapping, ReleaseWithNothingMappedFreesBothBlocksAndUnmapsNothing) {
  installMachine(defaultVideoBoard());
  // An unrelated mapping made beforehand; the release must leave it in place.
  const uint32_t otherMapping = mapPhysical(0xE0000000, 65536);
  ASSERT_NE(otherMapping, 0u);
  vbeGetControllerInfo();
  vbeRelease();
  EXPECT_TRUE(selectorIsFree(controllerBlock.selector));
  EXPECT_TRUE(selectorIsFree(modeBlock.selector));
  EXPECT_NE(linearPointer(otherMapping), nullptr);
}

TEST(VideoModeMapping, MapsTheWholeVideoMemoryUntilReleased) {
  installMachine(defaultVideoBoard());
  vbeGetControllerInfo();
  ASSERT_EQ(findVideoMode(320, 240, 32), 0x124);
  const int64_t linear = mapVideoMemory();
  ASSERT_NE(linear, -1);
  // The video memory is mapped above conventional memory.
  ASSERT_GE(linear, int64_t{conventionalBytes});
  // The default board reports 64 blocks of 64 KiB, so the last byte is 4 MiB - 1 past the start.
  const uint32_t last = static_cast<uint32_t>(linear) + 64 * 65536 - 1;
  // The whole range must resolve as one contiguous host block.
  EXPECT_EQ(linearPointer(last), linearPointer(static_cast<uint32_t>(linear)) + 64 * 65536 - 1);
  vbeRelease();
  // After the release, the address no longer resolves and frameBufferLinear is back to 0.
  EXPECT_EQ(linearPointer(static_cast<uint32_t>(linear)), nullptr);
  EXPECT_EQ(frameBufferLinear, 0u);
}

// Every name of the video output's state back to its start value, the frame
// freed (the leak checker, on in the test build, would see it).
TEST(VideoReset, PutsTheWholeStateBackAsAtProgramStart) {
  // Gives every piece of the video state a value other than its start value.
  videoDepth = 16;
  videoMode = 0x122;
  uint8_t screen[4];
  videoMemory = screen;
  // Allocated here so that videoReset has a buffer to free.
  videoBuffer = new FrameBuffer;
  controllerBlock = DosBlock{0x100, 0x1000, 0x10000};
  modeBlock = DosBlock{0x108, 0x1020, 0x10200};
  realModeRegs.eax = 0x4F02;
  realModeRegs.ss = 7;
  frameBufferLinear = 0x100000;
  videoReset();
  EXPECT_EQ(videoDepth, 32);
  EXPECT_EQ(videoMode, 0);
  EXPECT_EQ(videoMemory, nullptr);
  EXPECT_EQ(videoBuffer, nullptr);
  for (const DosBlock* block : {&controllerBlock, &modeBlock}) {
    EXPECT_EQ(block->selector, 0);
    EXPECT_EQ(block->segment, 0);
    EXPECT_EQ(block->linear, 0u);
  }
  const RealModeCallStructure cleared{};
  // Compared byte for byte with a value-initialized structure.
  EXPECT_EQ(std::memcmp(&realModeRegs, &cleared, sizeof cleared), 0);
  EXPECT_EQ(frameBufferLinear, 0u);
}

// videoSetup in a child process, then a line with the state it left.
ChildRun runSetup(const VideoBoard& board, const std::string& keys) {
  // Runs in a child process because the set-up may end the process. `keys` become the child's
  // input, and the child's console output and exit status come back in the ChildRun.
  return runInChild(keys, [&] {
    installMachine(board);
    videoSetup();
    consolePrintf("state %d %X %s\n", videoDepth, videoMode, videoMemory ? "mapped" : "unmapped");
  });
}

struct SetupCase {
  const char* name;
  VideoBoard board;
  std::string keys;
  std::string afterDialog;
  int status;
};

TEST(VideoSetup, DialogTranscriptsAndFatalEnds) {
  const std::string closing = "[Zizurove Dudida] closing down.\n";
  // Digits other than 0, 1 and 2, letters and escape sequences are skipped, and the first valid
  // digit decides. A fatal end prints the closing line, then the error, and exits with status 255.
  const SetupCase cases[] = {
      {"junk keys, then 2", defaultVideoBoard(), "a9\x1b\r\x1b[A 2", "[Videomode 320x240 16bpp]\nstate 16 122 mapped\n", 0},
      {"the first of 0, 1, 2 decides", defaultVideoBoard(), "102", "[Videomode 320x240 24bpp]\nstate 24 123 mapped\n", 0},
      {"0", defaultVideoBoard(), "0", "[Videomode 320x240 32bpp]\nstate 32 124 mapped\n", 0},
      {"empty list", boardWith({}), "0",
       "[Videomode 320x240 32bpp]\n" + closing + "Error: Vesa mode not found!\n", 255},
      {"5:5:5 only", boardWith({videoBoardMode(0x130, 320, 240, 15)}), "2",
       "[Videomode 320x240 16bpp]\n" + closing + "Error: Vesa mode not found!\n", 255},
      {"VBE 1.2 with a matching mode", boardWith({videoBoardMode(0x130, 320, 240, 24)}, 0x0102), "1",
       "[Videomode 320x240 24bpp]\n" + closing + "Error: Vesa mode does not have a LFB!\n", 255},
      {"no video memory to map", [] { VideoBoard b = defaultVideoBoard(); b.totalMemory = 0; return b; }(), "0",
       "[Videomode 320x240 32bpp]\n" + closing + "Error: Vesa mode does not have a LFB!\n", 255},
      {"input ends before a choice", defaultVideoBoard(), "abc\x1b[B",
       closing + "Error: the input ended before a video mode was chosen\n", 255},
  };
  for (const SetupCase& c : cases) {
    const ChildRun run = runSetup(c.board, c.keys);
    EXPECT_EQ(run.output, dialog + c.afterDialog) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
  }
}

// A quit request made before the prompt ends the set-up without reading any key.
TEST(VideoSetup, QuitRequestAtThePromptEndsTheProgram) {
  const ChildRun run = runInChild("", [] {
    installMachine(defaultVideoBoard());
    keyboardRequestQuit();
    videoSetup();
  });
  EXPECT_EQ(run.output, dialog + "[Zizurove Dudida] closing down.\nError: interrupted before a video mode was chosen\n");
  EXPECT_EQ(run.status, 255);
}

// Once the set-up has begun, the machine's fatal exit (the engine's out of
// memory) closes the video before its message, as fatalError does; the
// plain exit (the sound kit's failure, Esc at the refresh prompt) leaves the
// video as it is.
TEST(VideoSetup, FatalExitAfterItClosesTheVideoFirst) {
  const struct {
    const char* name;
    std::function<void()> end;
    std::string after;
  } cases[] = {
      {"fatal exit", [] { machineFatalExit("out of memory"); },
       "[Zizurove Dudida] closing down.\nError: out of memory\n"},
      {"plain exit", [] { machineExit(255); }, ""},
  };
  for (const auto& c : cases) {
    // Chooses mode 0 and completes the set-up before ending in each of the two ways.
    const ChildRun run = runInChild("0", [&] {
      installMachine(defaultVideoBoard());
      videoSetup();
      c.end();
    });
    EXPECT_EQ(run.output, dialog + "[Videomode 320x240 32bpp]\n" + c.after) << c.name;
    EXPECT_EQ(run.status, 255) << c.name;
  }
}

TEST(VideoStart, EntersTheModeAndBackToTextWithNoKeyLeft) {
  // "2" picks 16 bits; the keys after it must be gone by the end, as the final "waiting 0" shows.
  const ChildRun run = runInChild("2zz\x1b[A", [] {
    installMachine(defaultVideoBoard());
    videoSetup();
    videoStart();
    consolePrintf("open %d buffer %d\n", displayIsOpen(), videoBuffer != nullptr);
    // White fills every pixel, and at 16 bits pixel 0 becomes 0xFFFF, printed high byte first.
    videoBuffer->fill(0x00FFFFFF);
    presentFrame(*videoBuffer);
    consolePrintf("frames %d first word %02X%02X\n", static_cast<int>(displayFrameCount()), videoMemory[1], videoMemory[0]);
    videoRestoreText();
    consolePrintf("open %d\n", displayIsOpen());
    // Shutdown prints the closing line, frees the buffer and leaves no key waiting.
    videoShutdown();
    consolePrintf("waiting %d buffer %d\n", keyboardKeyWaiting(), videoBuffer != nullptr);
  });
  EXPECT_EQ(run.output, dialog +
                            "[Videomode 320x240 16bpp]\n"
                            "open 1 buffer 1\n"
                            "frames 1 first word FFFF\n"
                            "open 0\n"
                            "[Zizurove Dudida] closing down.\n"
                            "waiting 0 buffer 0\n");
  EXPECT_EQ(run.status, 0);
}

TEST(VideoStart, WindowThatCannotOpenEndsWithTheReason) {
  const ChildRun run = runInChild("0", [] {
    installMachine(defaultVideoBoard());
    // Names an SDL driver that does not exist, so that opening the window fails.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    displaySelectBackend(DisplayBackend::window);
    videoSetup();
    videoStart();
  });
  const std::string expectedStart =
      dialog + "[Videomode 320x240 32bpp]\n[Zizurove Dudida] closing down.\nError: cannot enter the video mode: no display can be opened (";
  // Only the start is compared, because the rest of the reason comes from SDL; the driver's name
  // must still appear in it.
  EXPECT_EQ(run.output.substr(0, expectedStart.size()), expectedStart);
  EXPECT_NE(run.output.find("no-such-driver"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 255);
}

}  // namespace

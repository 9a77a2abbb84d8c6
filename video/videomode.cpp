// The "[Zizurove Dudida]": the depth dialog, the 320 x 240 mode search over
// the BIOS's mode list, the frame buffer mapping, and the way back to text.
#include "video/videomode.h"

#include <string>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/dpmi.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "video/present.h"
#include "video/vbe.h"

VideoOutput videoOutput;

namespace {

constexpr int64_t noAddress = -1;
constexpr uint16_t linearFrameBufferFlag = 0x4000;
constexpr uint16_t modeListEnd = 0xFFFF;
constexpr uint16_t vbeSuccess = 0x004F;

void printDialog() {
  consolePrintf("[Zizurove Dudida] is setting up: \n");
  consolePrintf("[Videomode]:\n");
  consolePrintf(" (0) - %ix%i 32bpp\n", frameWidth, frameHeight);
  consolePrintf(" (1) - %ix%i 24bpp\n", frameWidth, frameHeight);
  consolePrintf(" (2) - %ix%i 16bpp\n", frameWidth, frameHeight);
  consolePrintf("[Select]\n");
}

// Keys until one is 0, 1 or 2; the rest are ignored without a word.
uint8_t askDepth() {
  for (;;) {
    const int key = keyboardReadKey();
    if (key == keyEndOfInput) {
      fatalError(keyboardQuitRequested() ? "interrupted before a video mode was chosen"
                                         : "the input ended before a video mode was chosen");
    }
    switch (key) {
      case '0': return 32;
      case '1': return 24;
      case '2': return 16;
      default: break;
    }
  }
}

bool modeMatches(int width, int height, int depth) {
  if (blockWord(modeBlock, xResolutionField) != width || blockWord(modeBlock, yResolutionField) != height) {
    return false;
  }
  if (depth == 16) {
    return blockByte(modeBlock, redMaskSizeField) + blockByte(modeBlock, greenMaskSizeField) +
               blockByte(modeBlock, blueMaskSizeField) == 16;
  }
  return blockByte(modeBlock, bitsPerPixelField) == depth;
}

// Before a fatal exit's message: the way back to text and the closing line.
void closeDownBeforeFatalExit() {
  videoRestoreText();
  videoShutdown();
}

// The controller information, the mode search for videoDepth and the
// mapping of the mode's memory.
void selectMode() {
  vbeGetControllerInfo();
  videoMode = findVideoMode(frameWidth, frameHeight, videoDepth);
  if (videoMode == -1) fatalError("Vesa mode not found!");
  const int64_t address = mapVideoMemory();
  if (address == noAddress) fatalError("Vesa mode does not have a LFB!");
  videoMemory = linearPointer(static_cast<uint32_t>(address));
}

}  // namespace

void videoSetup() {
  videoReset();
  machineAddFatalHook(closeDownBeforeFatalExit);
  printDialog();
  videoDepth = askDepth();
  consolePrintf("[Videomode %ix%i %ibpp]\n", frameWidth, frameHeight, videoDepth);
  selectMode();
}

char videoDialogKey(int depth) { return depth == 32 ? '0' : depth == 24 ? '1' : '2'; }

int findVideoMode(int width, int height, int depth) {
  const uint32_t list = blockLong(controllerBlock, videoModePtrField);
  for (uint32_t entry = list;; entry += 2) {
    const uint8_t* const number = linearPointer(entry);
    const int mode = number[0] | number[1] << 8;
    if (mode == modeListEnd) return -1;
    vbeGetModeInfo(mode);
    if (modeMatches(width, height, depth)) return mode;
  }
}

int64_t mapVideoMemory() {
  if (blockWord(controllerBlock, vbeVersionField) < 0x0200) return noAddress;
  const uint32_t bytes = uint32_t{blockWord(controllerBlock, totalMemoryField)} * 65536;
  frameBufferLinear = mapPhysical(blockLong(modeBlock, physBasePtrField), bytes);
  return frameBufferLinear != 0 ? frameBufferLinear : noAddress;
}

void videoStart() {
  videoBuffer = new FrameBuffer;
  if (vbeSetMode(videoMode | linearFrameBufferFlag) != vbeSuccess) {
    const std::string why = *displayError() ? displayError() : "the video BIOS refused it";
    fatalError(("cannot enter the video mode: " + why).c_str());
  }
}

void videoRestoreText() {
  vbeRelease();
  setTextMode();
}

void videoShutdown() {
  delete videoBuffer;
  videoBuffer = nullptr;
  consolePrintf("[Zizurove Dudida] closing down.\n");
  while (keyboardKeyWaiting()) keyboardReadKey();
}

void videoReset() {
  delete videoBuffer;
  videoOutput = VideoOutput{};
}

// The hook is there already once the set-up has begun; adding it again
// changes nothing, so the video closes down once either way.
void fatalError(const char* message) {
  machineAddFatalHook(closeDownBeforeFatalExit);
  machineFatalExit(message);
}

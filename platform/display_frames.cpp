// The frame ring, the screen's place in an output and its widening to RGB:
// the same for every display backend.
#include "platform/display_frames.h"

#include <algorithm>

#include "platform/soundkit_timer.h"
#include "platform/widen.h"

namespace {

// The largest 4:3 rectangle that fits.
void largest43(int outputWidth, int outputHeight, int& width, int& height) {
  // Compares the output with 4:3 by cross-multiplying. For example, 800x800 gives 2400 <= 3200, so
  // it is width-bound at 800x600. 1920x1080 gives 5760 > 4320, so it is height-bound at 1440x1080.
  if (outputWidth * 3 <= outputHeight * 4) {
    width = outputWidth;
    height = outputWidth * 3 / 4;
  } else {
    height = outputHeight;
    width = outputHeight * 4 / 3;
  }
}

}  // namespace

// Fills every frame with the current screen, so the host shows the mode-set screen whichever frame
// it holds. The indices are reset to 0, 1, 2 with no fresh bit, so ringTakeNewest returns false
// until the first hand-over. ringHandOver copies as many bytes as sized here.
void ringSize(FrameRing& ring, const DisplayMode& mode) {
  const size_t bytes = static_cast<size_t>(mode.bytesPerLine) * mode.height;
  for (std::vector<uint8_t>& frame : ring.frames) frame.assign(mode.pixels, mode.pixels + bytes);
  ring.ticks.fill(timerTickCount());
  ring.back = 0;
  ring.middle = 1;
  ring.front = 2;
}

void ringHandOver(FrameRing& ring, const DisplayMode& mode) {
  std::vector<uint8_t>& frame = ring.frames[static_cast<size_t>(ring.back)];
  // frame.size() was fixed by ringSize, so the mode must not have grown since then; nothing is
  // allocated here.
  std::copy_n(mode.pixels, frame.size(), frame.begin());
  ring.ticks[static_cast<size_t>(ring.back)] = timerTickCount();
  // Release publishes the copied pixels and tick. The old middle becomes the new back with its bit
  // masked off, even if the host never took it (that frame is dropped). For example, back 0,
  // middle 1 gives middle 4 (0 | freshBit) and back 1.
  ring.back = ring.middle.exchange(ring.back | FrameRing::freshBit, std::memory_order_acq_rel) & ~FrameRing::freshBit;
}

bool ringTakeNewest(FrameRing& ring) {
  // Without the fresh bit, middle is no newer than front, and front stays as it is.
  if ((ring.middle.load(std::memory_order_acquire) & FrameRing::freshBit) == 0) return false;
  // Front goes back into middle without the bit, so the next call returns false until another
  // hand-over. For example, middle 4, front 2 gives front 0, middle 2.
  ring.front = ring.middle.exchange(ring.front, std::memory_order_acq_rel) & ~FrameRing::freshBit;
  return true;
}

DisplayMode ringFront(const FrameRing& ring, const DisplayMode& mode, uint64_t& tick) {
  const auto front = static_cast<size_t>(ring.front);
  DisplayMode frame = mode;
  frame.pixels = ring.frames[front].data();
  tick = ring.ticks[front];
  return frame;
}

bool displayCanShow(const DisplayMode& mode) {
  // A channel of 4 to 8 bits that ends within the 16-bit word. For 5:6:5, red 5 at 11 gives 16 <=
  // 16.
  const auto fits = [&](int size, int position) { return size >= 4 && size <= 8 && position + size <= 16; };
  switch (mode.bitsPerPixel) {
    case 32: case 24: return true;
    case 16: case 15:
      return fits(mode.redSize, mode.redPosition) && fits(mode.greenSize, mode.greenPosition) &&
             fits(mode.blueSize, mode.bluePosition);
    default: return false;
  }
}

DisplayArea displayScreenArea(int outputWidth, int outputHeight, int screenWidth, int screenHeight,
                              DisplayScaling scaling) {
  DisplayArea area;
  // The whole multiple that fits both ways; 0 when the screen is larger than the output.
  const int factor = std::min(outputWidth / screenWidth, outputHeight / screenHeight);
  // Only a screen that is itself 4:3 is scaled by whole multiples. 320x200, for example, goes to
  // the 4:3 rectangle. For 640x480 in 1920x1080 the factor is min(3, 2) = 2, giving 1280x960.
  if (scaling == DisplayScaling::integer && factor >= 1 && screenWidth * 3 == screenHeight * 4) {
    area.width = screenWidth * factor;
    area.height = screenHeight * factor;
  } else {
    largest43(outputWidth, outputHeight, area.width, area.height);
  }
  // For 640x480 in 1920x1080 the rectangle is 1440x1080, not 1280x960. across = ceil(1440/640) = 3
  // and down = ceil(1080/480) = 3, so stretch is 3: 1920x1440, then linear down.
  if (scaling == DisplayScaling::fill && (area.width != screenWidth * factor || area.height != screenHeight * factor)) {
    const int across = (area.width + screenWidth - 1) / screenWidth;
    const int down = (area.height + screenHeight - 1) / screenHeight;
    area.stretch = std::max({across, down, 1});
  }
  // Integer halving puts an odd leftover pixel right or below. For example, (1920 - 1440) / 2 =
  // 240.
  area.x = (outputWidth - area.width) / 2;
  area.y = (outputHeight - area.height) / 2;
  return area;
}

void displayScreenToRgb(const DisplayMode& mode, uint8_t* rgb) {
  // One buffer per thread, reused, so later calls at the same width allocate nothing.
  thread_local std::vector<uint32_t> line;
  line.resize(static_cast<size_t>(mode.width));
  for (int y = 0; y < mode.height; ++y) {
    // The loop below takes red from bits 16..23, green from 8..15 and blue from 0..7 of each
    // widened texel.
    widenLine(mode.pixels + static_cast<size_t>(y) * mode.bytesPerLine, line.data(), mode, TexelLayout{});
    for (uint32_t texel : line) {
      *rgb++ = static_cast<uint8_t>(texel >> 16);
      *rgb++ = static_cast<uint8_t>(texel >> 8);
      *rgb++ = static_cast<uint8_t>(texel);
    }
  }
}

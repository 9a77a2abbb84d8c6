// What every display backend shares: the ring that hands finished frames from
// the processor to the host, and which layouts the widening can show.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/display.h"

// A triple buffer. The processor fills `back` and swaps it with `middle`; the
// host swaps `front` with `middle` when the fresh bit says it holds a newer
// frame. Presents only copy: the frames are sized when the mode is set.
struct FrameRing {
  static constexpr int frameCount = 3;
  static constexpr int freshBit = 4;  // in `middle`: the frame there is newer than the host's
  std::array<std::vector<uint8_t>, frameCount> frames;
  std::array<uint64_t, frameCount> ticks{};  // the timer's tick count as each was presented
  int back = 0;                // the processor's
  std::atomic<int> middle{1};  // the frame last handed over, with freshBit
  int front = 2;               // the host's
};

// Sizes the frames for mode, each holding the screen as the mode set left it.
void ringSize(FrameRing& ring, const DisplayMode& mode);

// Copies the screen memory mode describes into the back frame and hands it
// over; never waits, never allocates.
void ringHandOver(FrameRing& ring, const DisplayMode& mode);

// Takes the newest finished frame to the front, when it is newer than the
// front one.
bool ringTakeNewest(FrameRing& ring);

// The front frame in mode's layout, and the tick it was presented in.
DisplayMode ringFront(const FrameRing& ring, const DisplayMode& mode, uint64_t& tick);

// Direct colour in the layouts the widening knows: 32 and 24 bits with 8-bit
// channels, 15 and 16 bits with channels of 4 to 8 bits.
bool displayCanShow(const DisplayMode& mode);

// What the page's audio worklet and the program share in the program's
// memory: the worklet renders the audio context's frames from a ring of mixed
// frames and counts them, which is the sound clock; the program's mixer
// keeps the ring filled ahead of it. Offsets are fixed: the worklet reads
// them as typed arrays (page/audio-worklet.js).
#pragma once

#include <atomic>
#include <cstdint>

struct PageAudio {
  std::atomic<int64_t> played{0};         //  0: context frames the worklet has rendered (worklet)
  std::atomic<int32_t> beat{0};           //  8: bumped and woken at each render quantum (worklet)
  std::atomic<int32_t> contextRate{0};    // 12: the context's frames a second; 0: the page plays no sound (page)
  std::atomic<int32_t> latencyFrames{0};  // 16: rendered to heard, in context frames (page)
  std::atomic<int32_t> mixRate{0};        // 20: mixed frames a second; 0: the ring is not played
  std::atomic<int32_t> channels{2};       // 24
  std::atomic<int32_t> sixteenBits{1};    // 28: else unsigned bytes
  std::atomic<int64_t> origin{0};         // 32: the context frame where mixed frame 0 plays
  std::atomic<int64_t> written{0};        // 40: mixed frames in the ring so far
  std::atomic<int32_t> ringAddress{0};    // 48: where the ring's bytes are
  std::atomic<int32_t> ringFrames{0};     // 52: a power of two
};
static_assert(sizeof(PageAudio) == 56);
static_assert(std::atomic<int64_t>::is_always_lock_free);

// The one block, which the page finds through webAudioBlock().
PageAudio& pageAudio();

// Whether the sound clock is the page's audio: the page made an audio
// context before the program started.
bool pageAudioIsClock();

// The audio clock in ns: the context frames rendered, at the context's rate.
int64_t pageAudioClockNow();

// Waits until the worklet renders its next quantum, or longestMilliseconds.
void pageAudioAwaitBeat(double longestMilliseconds);

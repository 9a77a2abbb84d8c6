// The heard-position timeline between the output's mixing and the play
// status.
#include "platform/soundkit_timeline.h"

#include <algorithm>

namespace {

int64_t heardFrameLocked(SoundTimeline& timeline, int64_t now) {
  if (!timeline.anchored) return -1;
  // Past a minute the answer is capped by what was mixed anyway; the clamp
  // keeps elapsed * rate inside 64 bits.
  const int64_t elapsed = std::clamp<int64_t>(now - timeline.anchorTime, 0, 60'000'000'000);
  int64_t heard = static_cast<int64_t>(timeline.anchorFrame) + elapsed * timeline.rate / 1'000'000'000 -
                  timeline.latencyFrames;
  const size_t last = (timeline.first + timeline.count - 1) % timeline.marks.size();
  heard = std::min<int64_t>(heard, static_cast<int64_t>(timeline.marks[last].endFrame) - 1);
  heard = std::max(heard, timeline.heardFloor);
  timeline.heardFloor = heard;
  return heard;
}

}  // namespace

void timelineReset(SoundTimeline& timeline, int32_t rate, int64_t latencyFrames, SongPlace start) {
  std::lock_guard guard(timeline.lock);
  timeline.first = 0;
  timeline.count = 0;
  timeline.start = start;
  timeline.anchorFrame = 0;
  timeline.anchorTime = 0;
  timeline.anchored = false;
  timeline.rate = rate;
  timeline.latencyFrames = latencyFrames;
  timeline.heardFloor = -1;
}

void timelinePublish(SoundTimeline& timeline, uint64_t chunkFrame, int64_t chunkTime, const SongMark* marks,
                     size_t markCount) {
  if (markCount == 0) return;
  std::lock_guard guard(timeline.lock);
  const size_t capacity = timeline.marks.size();
  for (size_t i = 0; i < markCount; ++i) {
    if (timeline.count == capacity) {
      timeline.first = (timeline.first + 1) % capacity;
      --timeline.count;
    }
    timeline.marks[(timeline.first + timeline.count) % capacity] = marks[i];
    ++timeline.count;
  }
  timeline.anchorFrame = chunkFrame;
  timeline.anchorTime = chunkTime;
  timeline.anchored = true;
}

int64_t timelineHeardFrame(SoundTimeline& timeline, int64_t now) {
  std::lock_guard guard(timeline.lock);
  return heardFrameLocked(timeline, now);
}

SongPlace timelineHeardPlace(SoundTimeline& timeline, int64_t now) {
  std::lock_guard guard(timeline.lock);
  const int64_t heard = heardFrameLocked(timeline, now);
  if (heard < 0) return timeline.start;
  // Oldest first: a heard frame older than every mark kept gets the oldest.
  for (size_t i = 0; i < timeline.count; ++i) {
    const SongMark& mark = timeline.marks[(timeline.first + i) % timeline.marks.size()];
    if (static_cast<int64_t>(mark.endFrame) > heard) return mark.place;
  }
  return timeline.start;  // not reached: heard stays below the last mark's end
}

bool soundSleepWhile(const std::atomic<bool>& running, int64_t deadline) {
  // The longest single sleep, so that a stop is seen soon even at low rates.
  constexpr int64_t longestSleep = 100'000'000;
  while (running.load(std::memory_order_acquire)) {
    const int64_t now = soundClockNow();
    if (now >= deadline) return true;
    soundSleepUntil(std::min(deadline, now + longestSleep));
  }
  return false;
}

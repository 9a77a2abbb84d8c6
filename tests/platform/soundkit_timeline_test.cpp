// The heard-position timeline: hand-over times and the latency turn mixed
// chunks into the frame and row sounding now.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/soundkit_timeline.h"

namespace {

constexpr int32_t rate = 1000;         // a frame a millisecond keeps the cases readable
constexpr int64_t ms = 1'000'000;      // ns
constexpr int64_t latency = 100;       // frames

// A chunk of `frames` frames from `first`, a mark every 10 frames whose row
// is the mark's index in the song (frame / 10).
void publishChunk(SoundTimeline& timeline, uint64_t first, uint64_t frames, int64_t time) {
  std::vector<SongMark> marks;
  for (uint64_t end = first + 10; end <= first + frames; end += 10)
    marks.push_back({end, {0, 0, static_cast<uint32_t>((end - 1) / 10), 0}});
  timelinePublish(timeline, first, time, marks.data(), marks.size());
}

TEST(SoundKitTimeline, HeardFrameFollowsTheClockLessTheLatencyWithinWhatWasMixed) {
  SoundTimeline timeline;
  timelineReset(timeline, rate, latency, SongPlace{0, 7, 0, 0});
  EXPECT_EQ(timelineHeardFrame(timeline, 5 * ms), -1) << "nothing mixed yet";
  EXPECT_EQ(timelineHeardPlace(timeline, 5 * ms).pattern, 7u) << "the song's start until it sounds";

  publishChunk(timeline, 0, 200, 1000 * ms);
  publishChunk(timeline, 200, 200, 1200 * ms);
  struct Case {
    int64_t time;  // ms
    int64_t frame;
    const char* why;
  };
  const Case cases[] = {
      {1200, 100, "the chunk handed over now starts after the latency"},
      {1250, 150, "then one frame a millisecond"},
      {1230, 150, "never back in time"},
      {9000, 399, "never past what was mixed"},
  };
  for (const Case& c : cases) EXPECT_EQ(timelineHeardFrame(timeline, c.time * ms), c.frame) << c.why;
  EXPECT_EQ(timelineHeardPlace(timeline, 9000 * ms).row, 39u);
}

TEST(SoundKitTimeline, PlaceIsTheMarkCoveringTheHeardFrame) {
  SoundTimeline timeline;
  timelineReset(timeline, rate, latency, SongPlace{0, 9, 0, 0});
  publishChunk(timeline, 0, 400, 1000 * ms);
  EXPECT_EQ(timelineHeardPlace(timeline, 1099 * ms).pattern, 9u) << "the start before the first frame sounds";
  EXPECT_EQ(timelineHeardPlace(timeline, 1100 * ms).row, 0u);
  EXPECT_EQ(timelineHeardPlace(timeline, 1109 * ms).row, 0u);
  EXPECT_EQ(timelineHeardPlace(timeline, 1110 * ms).row, 1u);
  EXPECT_EQ(timelineHeardPlace(timeline, 1345 * ms).row, 24u);
}

TEST(SoundKitTimeline, LongRunsKeepTheNewestMarks) {
  SoundTimeline timeline;
  timelineReset(timeline, rate, 0, SongPlace{});
  const uint64_t frames = 10 * timeline.marks.size() * 3;  // three times what the ring holds
  publishChunk(timeline, 0, frames, 0);
  EXPECT_EQ(timelineHeardPlace(timeline, static_cast<int64_t>(frames - 5) * ms).row, (frames - 5) / 10);
}

}  // namespace

// A sleep on the sound clock ends at its deadline, or as soon as it is told
// to stop; a deadline already past does not sleep at all.
TEST(SoundKitTimeline, SleepEndsAtTheDeadlineOrWhenStopped) {
  std::atomic<bool> running{true};
  EXPECT_TRUE(soundSleepWhile(running, soundClockNow() - 1));
  const int64_t deadline = soundClockNow() + 20'000'000;
  EXPECT_TRUE(soundSleepWhile(running, deadline));
  EXPECT_GE(soundClockNow(), deadline);
  running = false;
  EXPECT_FALSE(soundSleepWhile(running, soundClockNow() + 60'000'000'000));
}

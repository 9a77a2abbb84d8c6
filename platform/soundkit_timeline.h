// What the listener hears now: the output publishes each chunk it mixes (the
// song's place every few frames, and when the chunk was handed over) and the
// play status reads the place of the frame that is sounding, the output's
// buffered latency taken off.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/soundkit_song.h"

// The song's place for the frames before `endFrame` (song frames since the
// song started) back to the previous mark.
struct SongMark {
  uint64_t endFrame;
  SongPlace place;
};

struct SoundTimeline {
  std::mutex lock;                    // publisher: the output's thread; reader: the kit's caller
  std::array<SongMark, 1024> marks;   // ring, oldest at `first`; covers well over a second of marks
  size_t first = 0;
  size_t count = 0;
  SongPlace start{};                  // the song's place before its first frame sounds
  uint64_t anchorFrame = 0;           // first frame of the last chunk published
  int64_t anchorTime = 0;             // when that chunk was handed to the output, in ns
  bool anchored = false;
  int32_t rate = 44100;               // frames per second
  int64_t latencyFrames = 0;          // frames queued in the output ahead of the chunk being mixed
  int64_t heardFloor = 0;             // the heard frame never goes back
};

// Empties the timeline for a song starting at `start`.
void timelineReset(SoundTimeline& timeline, int32_t rate, int64_t latencyFrames, SongPlace start);

// A mixed chunk that begins at song frame `chunkFrame` and was handed to the
// output at `chunkTime` (ns, monotonic clock), with its marks in frame order.
void timelinePublish(SoundTimeline& timeline, uint64_t chunkFrame, int64_t chunkTime, const SongMark* marks,
                     size_t markCount);

// The song frame sounding at `now` (ns): what the last chunk's hand-over
// time and the rate say, less the latency, never past what has been mixed
// and never back from an earlier answer. Negative before the song sounds.
int64_t timelineHeardFrame(SoundTimeline& timeline, int64_t now);

// The place of the frame sounding at `now`.
SongPlace timelineHeardPlace(SoundTimeline& timeline, int64_t now);

// The sound clock in ns, the time base of the timeline and of the timer:
// the monotonic clock on the desktop; in a page that plays sound, the audio
// output's own sample clock, so that the ticks keep time with the music.
int64_t soundClockNow();

// Sleeps until the sound clock reads `deadline` (ns), an absolute deadline,
// so that a loop of them does not drift; in a page, it may return earlier
// when the audio clock stands still, and the caller reads the clock again.
void soundSleepUntil(int64_t deadline);

// Sleeps until the sound clock reads `deadline`, looking at `running` at
// least every 100 ms: true when the deadline came, false when running was
// cleared first.
bool soundSleepWhile(const std::atomic<bool>& running, int64_t deadline);

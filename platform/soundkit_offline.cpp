// The virtual clock and the song rendered on it, tick by tick, as an
// offline recording needs them: each tick placed once, in order, the samples
// handed on as they are mixed.
#include "platform/soundkit_offline.h"

#include <algorithm>
#include <array>

#include "platform/machine.h"
#include "platform/soundkit_timer.h"

namespace {

constexpr size_t chunkFrames = 1024;
constexpr int channels = 2;

struct Offline {
  Song* song = nullptr;
  uint32_t tick = 0;         // the virtual clock
  uint32_t playTick = 0;     // the tick the song started in
  uint64_t audioFrames = 0;  // song frames rendered from its start
  bool placed = false;       // a tick's place has been taken
  uint32_t placeTick = 0;    // the last tick placed
  SongPlace place{};
  bool reported = false;     // a tick has been reported to the hooks
  uint32_t reportedTick = 0; // the last one
  bool stopped = false;      // the screen left its mode, or the hooks said stop
  std::array<int16_t, chunkFrames * channels> samples{};
};
Offline offline;

const MachineOfflineHooks& hooks() { return machineConfig().hooks; }

// The song frame sounding at audio time tick / rate, the timer's rate,
// counted from the tick the song started in: tick * 48000 / rate rounded
// down.
uint64_t audioFrameAt(uint64_t tick) {
  return (tick - offline.playTick) * machineOfflineAudioRate * 1000 / static_cast<uint64_t>(timerRateMilliHertz());
}

void renderTo(uint64_t frames, bool pastLastTick) {
  while (offline.audioFrames < frames) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(chunkFrames, frames - offline.audioFrames));
    songRender(*offline.song, machineOfflineAudioRate, channels, offline.samples.data(), count);
    if (hooks().audio != nullptr) hooks().audio(hooks().user, offline.samples.data(), count, pastLastTick);
    offline.audioFrames += count;
  }
}

bool scripted() { return hooks().scriptedStatus != nullptr; }

// The place of `tick`, taken once: the song rendered through its frame. A
// script is asked at every poll instead.
const SongPlace& placeAt(uint32_t tick) {
  if (offline.placed && offline.placeTick == tick && !scripted()) return offline.place;
  if (scripted()) {
    const SoundPlayStatus status = hooks().scriptedStatus(hooks().user, tick);
    offline.place = SongPlace{status.position, status.pattern, status.row, status.loopCount};
  } else if (offline.song != nullptr) {
    renderTo(audioFrameAt(tick) + 1, false);
    offline.place = songPlace(*offline.song);
  }
  offline.placed = true;
  offline.placeTick = tick;
  return offline.place;
}

bool recording() { return !offline.stopped && offline.tick <= machineConfig().lastTick; }

// Each tick once: the clock's tick, unless the song's stop reported it.
void reportTick() {
  if (offline.reported && offline.reportedTick == offline.tick) return;
  offline.reported = true;
  offline.reportedTick = offline.tick;
  const SongPlace& place = scripted() ? offline.place : placeAt(offline.tick);
  const SoundPlayStatus heard{place.position, place.pattern, place.row, -1, place.loopCount};
  if (hooks().tickEnds != nullptr && !hooks().tickEnds(hooks().user, offline.tick, displayCurrentMode(), heard)) {
    offline.stopped = true;
  }
}

}  // namespace

void offlineReset() { offline = Offline{}; }

void offlinePlay(Song* song, bool loop) {
  songRestart(*song, loop);
  songSetDraftMixing(*song, machineConfig().draftMixing);
  offline.song = song;
  offline.playTick = offline.tick;
  offline.audioFrames = 0;
  offline.placed = false;
}

SongPlace offlineHeardPlace() {
  if (recording()) return placeAt(offline.tick);
  SongPlace wrapped = offline.place;
  wrapped.loopCount = std::max<uint32_t>(wrapped.loopCount, 1);
  return wrapped;
}

void offlineStepClock() {
  if (recording()) reportTick();
  ++offline.tick;
  timerFire();
}

void offlineScreenLeaves() {
  if (recording()) reportTick();
  offline.stopped = true;
}

void offlineStop() {
  if (recording()) reportTick();
  if (offline.song != nullptr && offline.placed && !scripted()) {
    const uint64_t end = uint64_t{offline.placeTick} + 1;
    renderTo(audioFrameAt(end), false);
    renderTo(audioFrameAt(end + machineConfig().audioTailTicks), true);
  }
  offline.song = nullptr;
}

// Real time against capture: runs the show offline to learn each tick's
// frame, then in real time on the desktop machine (whatever SDL drivers the
// environment picks) while watching every frame the host scans out, and
// reports how the two agree, and how often each scene was scanned out.
// Needs a quiet machine; run from the asset pack's directory:
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ../bench/demo_scanout 60
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "control/capture.h"
#include "control/lifecycle.h"
#include "control/songclock.h"
#include "control/timeline.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "video/videomode.h"

namespace {

using Clock = std::chrono::steady_clock;
// Ticks a second in both runs; report also takes it as one second's worth of ticks when judging
// whether a mismatched frame is displaced.
constexpr int32_t tickRate = 70;

// Filled by recordOffline and indexed by tick; a tick the hook never reached stays 0 in both
// vectors.
struct Offline {
  std::vector<uint64_t> frameHashes;  // by tick
  std::vector<uint32_t> positions;    // the song's order position by tick
};

struct ScannedFrame {
  uint64_t tick;  // the tick count when it was presented
  uint64_t hash;
  Clock::time_point shownAt;
};

// Filled during runRealTime: recordScanOut appends each presented frame under the lock, and the
// timeline's start records how many ticks came first.
struct RealTime {
  std::mutex lock;
  std::vector<ScannedFrame> frames;
  uint32_t ticksBeforeSong = 0;  // counted while the start-up loaded the pictures
};

// 64-bit FNV-1a over the screen converted to RGB bytes. The thread_local buffer keeps its storage
// from call to call, so frames of one size are hashed without a fresh allocation each time.
uint64_t hashOf(const DisplayMode& screen) {
  thread_local std::vector<uint8_t> rgb;
  rgb.resize(static_cast<size_t>(screen.width) * screen.height * 3);
  displayScreenToRgb(screen, rgb.data());
  uint64_t hash = 14695981039346656037u;
  for (const uint8_t byte : rgb) hash = (hash ^ byte) * 1099511628211u;
  return hash;
}

// Sizes both vectors to tick + 1, then stores the frame's hash and the song position heard at that
// tick.
bool recordOffline(void* user, uint32_t tick, const DisplayMode& screen, const SoundPlayStatus& heard) {
  Offline& offline = *static_cast<Offline*>(user);
  offline.frameHashes.resize(tick + 1);
  offline.positions.resize(tick + 1);
  offline.frameHashes[tick] = hashOf(screen);
  offline.positions[tick] = heard.position;
  return true;
}

// The hash is taken before the lock, so the lock covers only the append.
void recordScanOut(void* user, uint64_t tick, const DisplayMode& frame) {
  RealTime& realTime = *static_cast<RealTime*>(user);
  const ScannedFrame scanned{tick, hashOf(frame), Clock::now()};
  std::lock_guard guard(realTime.lock);
  realTime.frames.push_back(scanned);
}

// Runs the show offline at tickRate with draft mixing up to lastTick, and the hook records every
// tick's frame.
Offline runOffline(int depth, uint32_t lastTick) {
  Offline offline;
  MachineConfig config = offlineMachineConfig(depth, tickRate);
  config.console = ConsoleOutput::none;
  config.lastTick = lastTick;
  config.draftMixing = true;
  config.hooks.user = &offline;
  config.hooks.tickEnds = recordOffline;
  machineRun(config, [] { return runShow(); });
  return offline;
}

// The typed key answers the video dialog with the chosen depth. A second thread asks the keyboard
// to quit two seconds after the requested length. The scan-out watcher is removed only after
// machineRun returns and the stopper has joined.
void runRealTime(int depth, int seconds, RealTime& realTime) {
  MachineConfig config;
  config.keyboardInput = -1;
  config.typedKeys.assign(1, videoDialogKey(depth));
  config.soundAnswered = true;
  config.console = ConsoleOutput::none;
  displayWatchScanOut(recordScanOut, &realTime);
  std::thread stopper([seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds + 2));
    keyboardRequestQuit();
  });
  machineRun(config, [&] {
    return runShow([&](Show& show) {
      // frameTicks at the timeline's start: the ticks spent before the song, which report
      // subtracts from every scanned tick.
      realTime.ticksBeforeSong = frameTicks;
      return runTimeline(show);
    });
  });
  stopper.join();
  displayWatchScanOut(nullptr, nullptr);
}

// Returns the first scene whose last order position is at least position; a position past every
// scene counts as the last. Example: with lastPositions 3 and 7, position 5 gives scene 1.
int sceneOf(uint32_t position) {
  for (int scene = 0; scene < timelineSceneCount; ++scene) {
    if (position <= timelineScenes[scene].lastPosition) return scene;
  }
  return timelineSceneCount - 1;
}

// The most frames scanned out within any one second.
size_t busiestSecond(const std::vector<Clock::time_point>& times) {
  size_t most = 0;
  // A sliding window: first advances until the window spans less than a second. Example: 0, 0.4,
  // 0.9 and 1.2 s give 3 at 0.9, and again 3 at 1.2 once first has moved past 0.
  for (size_t first = 0, last = 0; last < times.size(); ++last) {
    while (times[last] - times[first] >= std::chrono::seconds(1)) ++first;
    most = std::max(most, last - first + 1);
  }
  return most;
}

void report(const Offline& offline, const RealTime& realTime) {
  const std::vector<ScannedFrame>& frames = realTime.frames;
  const int64_t offset = realTime.ticksBeforeSong;
  size_t same = 0, neighbour = 0, displaced = 0, differs = 0, beyond = 0;
  std::map<int, size_t> byOffset;
  std::multimap<uint64_t, int64_t> ticksOfHash;
  // Every offline tick by its hash, so a frame that matches no nearby tick can still be found
  // anywhere in the capture.
  for (size_t tick = 0; tick < offline.frameHashes.size(); ++tick) {
    ticksOfHash.emplace(offline.frameHashes[tick], static_cast<int64_t>(tick));
  }
  int64_t firstMismatch = -1;
  std::vector<bool> scannedTick(offline.frameHashes.size(), false);
  std::map<int, std::vector<Clock::time_point>> timesByScene;
  for (const ScannedFrame& frame : frames) {
    // Scanned ticks count from the machine's start; subtracting offset lines them up with the
    // capture's ticks.
    const int64_t tick = static_cast<int64_t>(frame.tick) - offset;
    if (tick < 0 || tick >= static_cast<int64_t>(offline.frameHashes.size())) {
      ++beyond;
      continue;
    }
    scannedTick[static_cast<size_t>(tick)] = true;
    timesByScene[sceneOf(offline.positions[static_cast<size_t>(tick)])].push_back(frame.shownAt);
    if (offline.frameHashes[static_cast<size_t>(tick)] == frame.hash) {
      ++same;
      continue;
    }
    bool found = false;
    // Looks 1, 2, then 3 ticks away, the earlier tick before the later at each distance; the first
    // match is tallied in byOffset by its signed distance.
    for (int d = 1; d <= 3 && !found; ++d) {
      for (const int sign : {-1, 1}) {
        const int64_t other = tick + sign * d;
        if (other < 0 || other >= static_cast<int64_t>(offline.frameHashes.size())) continue;
        if (offline.frameHashes[static_cast<size_t>(other)] == frame.hash) {
          ++byOffset[sign * d];
          found = true;
          break;
        }
      }
    }
    if (found) {
      ++neighbour;
      continue;
    }
    if (firstMismatch < 0) firstMismatch = tick;
    // Every capture tick with this hash; a match within tickRate ticks counts as displaced,
    // otherwise the frame differs.
    const auto [from, to] = ticksOfHash.equal_range(frame.hash);
    const bool withinASecond = std::any_of(from, to, [&](const auto& entry) {
      return std::abs(entry.second - tick) <= tickRate;
    });
    (withinASecond ? displaced : differs) += 1;
  }
  const uint64_t lastTick = frames.empty() ? 0 : frames.back().tick - offset;
  size_t unscanned = 0;
  // Ticks up to the last scanned one on which no scanned frame landed.
  for (uint64_t tick = 0; tick <= lastTick && tick < scannedTick.size(); ++tick) unscanned += !scannedTick[tick];
  const double seconds =
      frames.size() < 2 ? 0 : std::chrono::duration<double>(frames.back().shownAt - frames.front().shownAt).count();
  std::printf("ticks counted before the song started: %lld (taken off every real-time tick)\n",
              static_cast<long long>(offset));
  std::printf("scanned-out frames: %zu in %.1f s (%.1f a second), ticks 0..%llu\n", frames.size(), seconds,
              seconds > 0 ? static_cast<double>(frames.size()) / seconds : 0.0,
              static_cast<unsigned long long>(lastTick));
  // Frames inside the capture, at least 1 so the percentages never divide by zero.
  const double total = std::max<size_t>(frames.size() - beyond, 1);
  std::printf("  the capture's frame of the same tick: %zu (%.1f%%)\n", same, 100.0 * same / total);
  std::printf("  the capture's frame of a tick nearby: %zu (%.1f%%)", neighbour, 100.0 * neighbour / total);
  for (const auto& [d, count] : byOffset) std::printf(" [%+d: %zu]", d, count);
  std::printf("\n  the capture's frame of a tick 4 to %d ticks away: %zu (%.1f%%)\n", tickRate, displaced,
              100.0 * displaced / total);
  std::printf("  no frame of the capture within a second: %zu (%.1f%%); the first at tick %lld\n", differs,
              100.0 * differs / total, static_cast<long long>(firstMismatch));
  std::printf("  outside the capture's ticks: %zu\n", beyond);
  std::printf("ticks whose frame was never scanned out: %zu of %llu\n", unscanned,
              static_cast<unsigned long long>(lastTick + 1));
  std::printf("busiest second of scan-out per scene:\n");
  for (const auto& [scene, times] : timesByScene) {
    std::printf("  scene %2d: %zu frames in its busiest second\n", scene + 1, busiestSecond(times));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const int depth = argc > 2 ? std::atoi(argv[2]) : 32;
  if (seconds < 1 || (depth != 32 && depth != 24 && depth != 16)) {
    std::fprintf(stderr, "usage: demo_scanout [SECONDS [DEPTH]]\n");
    return 2;
  }
  // The capture runs 30 seconds past the requested length; scanned frames whose aligned tick falls
  // outside it count as beyond.
  const Offline offline = runOffline(depth, static_cast<uint32_t>((seconds + 30) * tickRate));
  RealTime realTime;
  runRealTime(depth, seconds, realTime);
  report(offline, realTime);
  return 0;
}

// The refresh-tick thread. Deadlines are start + k * period, kept exactly in
// whole nanoseconds plus a remainder in 1/rate parts, so ticks never drift.
#include "platform/soundkit_timer.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "platform/soundkit_timeline.h"

namespace {

// 1000 / rate seconds in ns is 10^12 / rate with rate in milli-hertz.
constexpr int64_t periodNumerator = 1'000'000'000'000;
// A thread held up longer than this (a stopped process) starts afresh
// instead of calling every missed tick in a burst.
constexpr int64_t catchUpLimit = 500'000'000;
// The longest single sleep, so that a stop is seen soon even at low rates.
constexpr int64_t longestSleep = 100'000'000;

struct Timer {
  std::thread thread;
  std::atomic<bool> running{false};
};

Timer timer;

struct Deadline {
  int64_t time;       // ns
  int64_t remainder;  // in 1/rate parts of a ns, below rate
};

void advance(Deadline& deadline, int64_t rate) {
  deadline.time += periodNumerator / rate;
  deadline.remainder += periodNumerator % rate;
  if (deadline.remainder >= rate) {
    ++deadline.time;
    deadline.remainder -= rate;
  }
}

// Sleeps to the deadline; false when the timer was stopped meanwhile.
bool awaitDeadline(int64_t deadline) {
  while (timer.running.load(std::memory_order_acquire)) {
    const int64_t wake = std::min(deadline, soundClockNow() + longestSleep);
    soundSleepUntil(wake);
    if (wake == deadline) return timer.running.load(std::memory_order_acquire);
  }
  return false;
}

void tickLoop(int64_t rate, TimerCallback first, TimerCallback second, TimerCallback third) {
  Deadline deadline{soundClockNow(), 0};
  advance(deadline, rate);
  while (awaitDeadline(deadline.time)) {
    for (TimerCallback callback : {first, second, third})
      if (callback != nullptr) callback();
    advance(deadline, rate);
    const int64_t now = soundClockNow();
    if (now - deadline.time > catchUpLimit) deadline = Deadline{now, 0};
  }
}

}  // namespace

bool timerStart(int32_t rateMilliHertz, TimerCallback first, TimerCallback second, TimerCallback third,
                SoundError& error) {
  if (rateMilliHertz <= 0) {
    error = soundErrorBadRate;
    return false;
  }
  if (timerRunning()) {
    error = soundErrorTimerInstalled;
    return false;
  }
  timer.running = true;
  try {
    timer.thread = std::thread(tickLoop, int64_t{rateMilliHertz}, first, second, third);
  } catch (const std::system_error&) {
    timer.running = false;
    error = soundErrorNoThread;
    return false;
  }
  return true;
}

void timerStop() {
  if (!timerRunning()) return;
  timer.running.store(false, std::memory_order_release);
  timer.thread.join();
}

bool timerRunning() { return timer.thread.joinable(); }

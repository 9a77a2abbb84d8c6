// The refresh-tick thread. Deadlines are start + k * period, kept exactly in
// whole nanoseconds plus a remainder in 1/rate parts, so ticks never drift.
#include "platform/soundkit_timer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/machine.h"
#include "platform/soundkit_timeline.h"
#include "platform/threadname.h"

namespace {

// 1000 / rate seconds in ns is 10^12 / rate with rate in milli-hertz.
constexpr int64_t periodNumerator = 1'000'000'000'000;
// A thread held up longer than this (a stopped process) starts afresh
// instead of calling every missed tick in a burst.
constexpr int64_t catchUpLimit = 500'000'000;

struct Timer {
  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<bool> installed{false};  // callbacks in place, with or without a thread
  std::array<TimerCallback, 3> callbacks{};
  int32_t rate = 70000;  // milli-hertz
  // Ticks so far and wake-ups, for the idle service's sleep.
  std::mutex tickLock;
  std::condition_variable ticked;
  std::atomic<uint64_t> tickCount{0};  // since timerStart; changed under tickLock
  uint64_t wakeCount = 0;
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
void tickLoop(int64_t rate) {
  nameThisThread("tick");
  Deadline deadline{soundClockNow(), 0};
  advance(deadline, rate);
  while (soundSleepWhile(timer.running, deadline.time)) {
    timerFire();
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
  timer.callbacks = {first, second, third};
  timer.rate = rateMilliHertz;
  {
    std::lock_guard guard(timer.tickLock);
    timer.tickCount = 0;
  }
  timer.installed = true;
  if (machineConfig().clock == MachineClock::virtualTime) return true;
  timer.running = true;
  try {
    timer.thread = std::thread(tickLoop, int64_t{rateMilliHertz});
  } catch (const std::system_error&) {
    timer.running = false;
    timer.installed = false;
    error = soundErrorNoThread;
    return false;
  }
  return true;
}

void timerStop() {
  timer.installed = false;
  if (!timer.thread.joinable()) return;
  timer.running.store(false, std::memory_order_release);
  timer.thread.join();
}

bool timerRunning() { return timer.installed.load(); }

int32_t timerRateMilliHertz() { return timer.rate; }

void timerFire() {
  if (!timer.installed.load(std::memory_order_acquire)) return;
  for (TimerCallback callback : timer.callbacks)
    if (callback != nullptr) callback();
  {
    std::lock_guard guard(timer.tickLock);
    ++timer.tickCount;
  }
  timer.ticked.notify_all();
}

uint64_t timerTickCount() { return timer.tickCount.load(std::memory_order_relaxed); }

void timerAwaitTick(int64_t longestNanoseconds) {
  std::unique_lock guard(timer.tickLock);
  const uint64_t ticks = timer.tickCount.load(), wakes = timer.wakeCount;
  timer.ticked.wait_for(guard, std::chrono::nanoseconds(longestNanoseconds),
                        [&] { return timer.tickCount != ticks || timer.wakeCount != wakes; });
}

void timerWake() {
  {
    std::lock_guard guard(timer.tickLock);
    ++timer.wakeCount;
  }
  timer.ticked.notify_all();
}

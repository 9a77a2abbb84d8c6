// The progress bar: ticks done of the expected, a bar when the total is
// known, frames a second and the time left.
#include "control/capture_progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int barWidth = 24;
constexpr auto redrawEvery = std::chrono::milliseconds(100);

struct Progress {
  bool shown = false;
  uint64_t expectedTicks = 0;
  bool estimated = false;
  std::chrono::steady_clock::time_point start, lastDrawn;
};
Progress progress;

void draw(uint64_t ticksDone, double seconds) {
  // At the first draw no time has passed, so the speed is 0.
  const double perSecond = seconds > 0 ? static_cast<double>(ticksDone) / seconds : 0;
  char text[160];
  int length = 0;
  if (progress.expectedTicks > 0) {
    // An estimate can fall short of the truth: the bar then stays full.
    const uint64_t expected = std::max(progress.expectedTicks, ticksDone);
    // Because expected is at least ticksDone, filled stays between 0 and 24. For example, 500
    // ticks done of 1000 gives 500 * 24 / 1000 = 12 '#' marks.
    const int filled = static_cast<int>(ticksDone * barWidth / expected);
    char bar[barWidth + 1];
    std::fill(bar, bar + barWidth, '-');
    std::fill(bar, bar + filled, '#');
    bar[barWidth] = 0;
    // The time left comes from the speed so far. For example, 700 ticks left at 70 frames a second
    // gives 10 s, shown as "0:10".
    const double left = perSecond > 0 ? static_cast<double>(expected - ticksDone) / perSecond : 0;
    length = std::snprintf(text, sizeof text, "\r[%s] %llu/%s%llu ticks, %.0f frames/s, %d:%02d left", bar,
                           static_cast<unsigned long long>(ticksDone), progress.estimated ? "~" : "",
                           static_cast<unsigned long long>(expected), perSecond, static_cast<int>(left) / 60,
                           static_cast<int>(left) % 60);
  } else {
    length = std::snprintf(text, sizeof text, "\r%llu ticks, %.0f frames/s", static_cast<unsigned long long>(ticksDone),
                           perSecond);
  }
  // snprintf returns the length it would have written, which can be more than the buffer holds, so
  // the length is clamped to the text actually in the buffer. The escape then clears whatever a
  // longer earlier line left.
  std::fprintf(stderr, "%.*s\x1b[K", std::min(length, static_cast<int>(sizeof text) - 1), text);
  std::fflush(stderr);
}

}  // namespace

void progressStart(uint64_t expectedTicks, bool estimated) {
  // The bar is shown only on a terminal. lastDrawn starts at the clock's zero, so the first tick
  // normally draws at once.
  progress = Progress{isatty(STDERR_FILENO) == 1, expectedTicks, estimated, std::chrono::steady_clock::now(), {}};
}

void progressTick(uint64_t ticksDone) {
  if (!progress.shown) return;
  const auto now = std::chrono::steady_clock::now();
  // Calls that come within 100 ms of the last draw are skipped, which caps redraws at ten a
  // second.
  if (now - progress.lastDrawn < redrawEvery) return;
  progress.lastDrawn = now;
  draw(ticksDone, std::chrono::duration<double>(now - progress.start).count());
}

void progressEnd() {
  if (!progress.shown) return;
  // Returning to the line's start and clearing it leaves the terminal clean for whatever is
  // printed next.
  std::fprintf(stderr, "\r\x1b[K");
  std::fflush(stderr);
}

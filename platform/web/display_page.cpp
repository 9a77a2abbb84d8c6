// The display in a web page: the page's main thread is the host. It asks
// for the newest finished frame at each of the browser's animation frames
// (webScanOut) and draws it on its canvas; the processor's present only
// copies into the ring. "Opening the window" shows the canvas in place of the
// text panel.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "platform/display.h"
#include "platform/display_frames.h"
#include "platform/widen.h"

namespace {

// Bytes red, green, blue, alpha in memory, as a canvas's image data holds them.
constexpr TexelLayout canvasLayout{0, 8, 16, 0xFF000000u};

struct Display {
  DisplayBackend backend = DisplayBackend::window;
  bool open = false;
  DisplayMode mode;
  uint64_t frames = 0;
  std::string error;
};
Display display;

FrameRing ring;

// The host's side: the page's main thread, which never waits long; the
// lock guards the screen it reads against a change of mode.
struct Host {
  std::mutex lock;
  std::condition_variable changed;
  bool serving = false;
  bool ended = false;
  bool screenShown = false;        // the canvas, not the text panel
  std::vector<uint32_t> canvas;    // the newest frame, widened for the canvas
  uint64_t shown = 0;
  ScanOutWatcher watcher = nullptr;
  void* watcherUser = nullptr;
};
Host host;

void widenFrame(const DisplayMode& frame) {
  for (int y = 0; y < frame.height; ++y) {
    widenLine(frame.pixels + static_cast<size_t>(y) * frame.bytesPerLine,
              host.canvas.data() + static_cast<size_t>(y) * frame.width, frame, canvasLayout);
  }
}

}  // namespace

void displaySelectBackend(DisplayBackend backend, const DisplayOptions&) { display.backend = backend; }

int displayRefreshRateMilliHertz() { return 0; }  // the browser paces the page's frames itself

bool displayCanOpen(std::string&) { return true; }

bool displayOpen(const DisplayMode& mode) {
  displayClose();
  display.mode = mode;
  display.frames = 0;
  display.error.clear();
  if (!displayCanShow(mode)) {
    display.error = "the display cannot show " + std::to_string(mode.bitsPerPixel) + " bits per pixel in this layout";
    return false;
  }
  if (display.backend == DisplayBackend::window) {
    std::lock_guard guard(host.lock);
    ringSize(ring, mode);
    host.canvas.assign(static_cast<size_t>(mode.width) * mode.height, 0);
    uint64_t tick = 0;
    widenFrame(ringFront(ring, mode, tick));
    host.screenShown = true;
    host.shown = 0;
  }
  display.open = true;
  return true;
}

void displayClose() {
  std::lock_guard guard(host.lock);
  host.screenShown = false;
  display.open = false;
}

bool displayIsOpen() { return display.open; }

const char* displayError() { return display.error.c_str(); }

DisplayMode displayCurrentMode() { return display.mode; }

void displayPresent() {
  if (!display.open) return;
  ++display.frames;
  if (display.backend == DisplayBackend::window) ringHandOver(ring, display.mode);
}

void displayPumpEvents() {}

bool displayNeedsPumping() { return false; }

uint64_t displayFrameCount() { return display.frames; }

uint64_t displayShownCount() {
  std::lock_guard guard(host.lock);
  return host.shown;
}

// The machine's host thread has nothing to do in a page but wait for the
// program's end: the browser's main thread scans out.
void displayHostBegin() {
  std::lock_guard guard(host.lock);
  host.serving = true;
  host.ended = false;
}

void displayHostRun() {
  std::unique_lock guard(host.lock);
  host.changed.wait(guard, [] { return host.ended; });
  host.serving = false;
  host.screenShown = false;
}

void displayHostEnd() {
  std::lock_guard guard(host.lock);
  host.ended = true;
  host.changed.notify_all();
}

void displayWatchScanOut(ScanOutWatcher watcher, void* user) {
  host.watcher = watcher;
  host.watcherUser = user;
}

void displaySetWindowSize(int, int) {}

bool displayReadPixels(std::vector<uint32_t>&, int&, int&) { return false; }

// The page's side, on its main thread.
extern "C" {

// Whether the canvas shows the screen (else the text panel shows the console).
EMSCRIPTEN_KEEPALIVE int webScreenShown() {
  std::lock_guard guard(host.lock);
  return host.screenShown ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int webScreenWidth() { return display.mode.width; }

EMSCRIPTEN_KEEPALIVE int webScreenHeight() { return display.mode.height; }

// The newest finished frame as width x height RGBA pixels when one came
// since the last call, else null: the page draws it at once.
EMSCRIPTEN_KEEPALIVE const uint32_t* webScanOut() {
  std::lock_guard guard(host.lock);
  if (!host.screenShown || !ringTakeNewest(ring)) return nullptr;
  uint64_t tick = 0;
  const DisplayMode frame = ringFront(ring, display.mode, tick);
  widenFrame(frame);
  ++host.shown;
  if (host.watcher != nullptr) host.watcher(host.watcherUser, tick, frame);
  return host.canvas.data();
}

}  // extern "C"

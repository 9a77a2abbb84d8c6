// The encoder thread of captured frames and its bounded queue. The queue's
// slots are allocated once, so the render thread only copies and signals.
#include "control/capture_frames.h"

#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/png.h"
#include "video/framebuffer.h"

namespace {

// Enough to ride out a slow file write without holding much memory.
constexpr size_t queueSlots = 8;

struct Slot {
  uint32_t tick = 0;
  DisplayMode layout;  // its pixels are `screen`
  std::vector<uint8_t> screen;
};

struct FrameSink {
  FrameSinkSetup setup;
  std::mutex lock;
  std::condition_variable changed;
  std::array<Slot, queueSlots> slots;
  size_t head = 0;   // the oldest queued slot, the one the encoder works on
  size_t count = 0;  // queued slots, the one in work included
  bool closing = false;
  bool failed = false;
  std::string error;
  std::thread encoder;
};
FrameSink sink;

bool writeFrame(const Slot& slot, std::vector<uint8_t>& rgb, PngEncoder& png, std::string& error) {
  displayScreenToRgb(slot.layout, rgb.data());
  if (sink.setup.video != nullptr) {
    if (ffmpegWrite(*sink.setup.video, rgb.data(), rgb.size())) return true;
    error = "ffmpeg stopped taking frames";
    return false;
  }
  char name[32];
  std::snprintf(name, sizeof name, "/%06u.png", slot.tick);
  return pngWriteRgb(png, (sink.setup.framesDirectory + name).c_str(), rgb.data(), frameWidth, frameHeight,
                     PngTarget::anyFile, error);
}

void encode() {
  std::vector<uint8_t> rgb(static_cast<size_t>(framePixels) * 3);
  PngEncoder png;
  for (;;) {
    std::unique_lock<std::mutex> guard(sink.lock);
    sink.changed.wait(guard, [] { return sink.count > 0 || sink.closing; });
    if (sink.count == 0) return;
    const Slot& slot = sink.slots[sink.head];
    guard.unlock();
    std::string error;
    const bool written = writeFrame(slot, rgb, png, error);
    guard.lock();
    sink.head = (sink.head + 1) % queueSlots;
    --sink.count;
    if (!written) {
      sink.failed = true;
      sink.error = error;
      sink.count = 0;
    }
    sink.changed.notify_all();
    if (!written) return;
  }
}

}  // namespace

size_t screenBytes(int depth) { return static_cast<size_t>(framePixels) * static_cast<size_t>(depth / 8); }

void frameSinkStart(const FrameSinkSetup& setup) {
  sink.setup = setup;
  sink.head = sink.count = 0;
  sink.closing = sink.failed = false;
  sink.error.clear();
  for (Slot& slot : sink.slots) slot.screen.resize(screenBytes(setup.depth));
  sink.encoder = std::thread(encode);
}

bool frameSinkPush(uint32_t tick, const DisplayMode& screen) {
  std::unique_lock<std::mutex> guard(sink.lock);
  sink.changed.wait(guard, [] { return sink.count < queueSlots || sink.failed; });
  if (sink.failed) return false;
  // The free slot is ours until it is counted: copy without the lock.
  Slot& slot = sink.slots[(sink.head + sink.count) % queueSlots];
  guard.unlock();
  slot.tick = tick;
  slot.layout = screen;
  slot.layout.pixels = slot.screen.data();
  std::memcpy(slot.screen.data(), screen.pixels, slot.screen.size());
  guard.lock();
  ++sink.count;
  sink.changed.notify_all();
  return true;
}

bool frameSinkFailed() {
  std::lock_guard<std::mutex> guard(sink.lock);
  return sink.failed;
}

bool frameSinkFinish(std::string& error) {
  {
    std::lock_guard<std::mutex> guard(sink.lock);
    sink.closing = true;
  }
  sink.changed.notify_all();
  sink.encoder.join();
  error = sink.error;
  return !sink.failed;
}

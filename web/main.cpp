// The show in a web page. The page starts the program with its URL's query
// as the one argument: the show in real time, as on the desktop with the
// page's canvas, keys and sound; or, for tools, a capture or the timedemo
// on the virtual clock, whose results go back to the page's server.
#include <array>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <emscripten/emscripten.h>

#include "control/lifecycle.h"
#include "control/offline.h"
#include "control/timeline.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "video/videomode.h"

namespace {

constexpr const char* packDirectory = "/pack";
constexpr int wrongOptionStatus = 2;
constexpr int outputFailedStatus = 1;
constexpr int32_t highestRate = 1000;
constexpr size_t timelineBatchBytes = 64 * 1024;

enum class PageMode { show, capture, bench };

struct PageOptions {
  PageMode mode = PageMode::show;
  std::optional<int> depth;  // answers the depth prompt, and then the sound set-up too
  bool silent = false;       // sound=none
  int32_t rate = 70;
  uint32_t first = 0;
  uint32_t last = UINT32_MAX;
  uint32_t every = 1;
};

template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// One name=value of the query; the fault's text, empty when there is none.
// Names the page does not know are left to it (autostart).
std::string takeParameter(std::string_view name, std::string_view value, PageOptions& o) {
  const std::string shown = std::string(name) + "=" + std::string(value);
  if (name == "capture") {
    o.mode = PageMode::capture;
  } else if (name == "bench") {
    o.mode = PageMode::bench;
  } else if (name == "depth") {
    int depth = 0;
    if (!parseNumber(value, depth) || (depth != 32 && depth != 24 && depth != 16)) {
      return "depth must be 32, 24 or 16, not " + std::string(value);
    }
    o.depth = depth;
  } else if (name == "sound") {
    if (value != "none" && value != "default") return "sound must be default or none, not " + std::string(value);
    o.silent = value == "none";
  } else if (name == "rate") {
    if (!parseNumber(value, o.rate) || o.rate < 1 || o.rate > highestRate) {
      return "rate must be from 1 to " + std::to_string(highestRate) + " ticks a second, not " + std::string(value);
    }
  } else if (name == "first" || name == "last" || name == "every") {
    uint32_t& field = name == "first" ? o.first : name == "last" ? o.last : o.every;
    if (!parseNumber(value, field)) return shown + " is not a tick count";
  }
  return "";
}

std::string parseQuery(std::string_view query, PageOptions& o) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    const size_t end = std::min(query.find('&'), query.size());
    const std::string_view pair = query.substr(0, end);
    const size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? "" : pair.substr(equals + 1);
    if (const std::string fault = takeParameter(name, value, o); !fault.empty()) return fault;
    query.remove_prefix(std::min(end + 1, query.size()));
  }
  if (o.first > o.last) return "first " + std::to_string(o.first) + " comes after last " + std::to_string(o.last);
  if (o.every < 1) return "every must be 1 or more";
  return "";
}

// The page's own machine: its canvas, its keys, its sound; the depth in the
// URL answers the prompt and takes the sound set-up as it stands (or "No
// sound"), so that a link starts the show at once.
MachineConfig pageMachineConfig(const PageOptions& o) {
  MachineConfig config;
  config.keyboardInput = keyboardPageInput;
  config.board.refreshMilliHertz = o.rate * 1000;
  if (o.depth) {
    config.typedKeys.assign(1, videoDialogKey(*o.depth));
    config.soundAnswered = true;
    config.sound.silent = o.silent;
  }
  return config;
}

// A POST to the page's server from the program's thread, synchronous: the
// server has stored the bytes when it returns. False when it did not.
EM_JS(int, postToServer, (const char* path, const void* bytes, int length), {
  const request = new XMLHttpRequest();
  request.open('POST', UTF8ToString(path), false);
  try {
    request.send(HEAPU8.slice(bytes, bytes + length));
  } catch (e) {
    return 0;
  }
  return request.status >= 200 && request.status < 300;
});

// The timedemo's time per scene: from one tick's end to the next, the
// frame drawn between them, taken as the tick's scene's.
struct SceneTimes {
  std::array<double, timelineSceneCount> seconds{};
  std::array<uint64_t, timelineSceneCount> ticks{};
  std::chrono::steady_clock::time_point last;
};

size_t sceneAt(uint32_t position) {
  size_t scene = 0;
  while (scene + 1 < timelineSceneCount && position > timelineScenes[scene].lastPosition) ++scene;
  return scene;
}

void timeScene(SceneTimes& times, const SoundPlayStatus& heard) {
  const auto now = std::chrono::steady_clock::now();
  const size_t scene = sceneAt(heard.position);
  times.seconds[scene] += std::chrono::duration<double>(now - times.last).count();
  ++times.ticks[scene];
  times.last = now;
}

// The heaviest scene's mean frame time, on standard error.
void printHeaviestScene(const SceneTimes& times) {
  size_t heaviest = 0;
  const auto mean = [&](size_t scene) { return times.ticks[scene] ? times.seconds[scene] / times.ticks[scene] : 0.0; };
  for (size_t scene = 1; scene < timelineSceneCount; ++scene) {
    if (mean(scene) > mean(heaviest)) heaviest = scene;
  }
  std::fprintf(stderr, "heaviest scene: %zu, %.2f ms a frame over its %llu ticks\n", heaviest + 1,
               mean(heaviest) * 1000, static_cast<unsigned long long>(times.ticks[heaviest]));
}

struct PageCapture {
  PageOptions options;
  std::string timeline;       // lines not yet sent
  std::vector<uint8_t> rgb;   // the frame being sent
  bool failed = false;
  bool ticked = false;
  uint32_t lastTick = 0;
  SceneTimes sceneTimes;
};
PageCapture capture;

bool sendTimeline() {
  if (capture.timeline.empty()) return true;
  const bool sent = postToServer("/capture/timeline", capture.timeline.data(), static_cast<int>(capture.timeline.size()));
  capture.timeline.clear();
  return sent;
}

bool sendFrame(uint32_t tick, const DisplayMode& screen) {
  capture.rgb.resize(static_cast<size_t>(screen.width) * screen.height * 3);
  displayScreenToRgb(screen, capture.rgb.data());
  const std::string path = "/capture/frame?tick=" + std::to_string(tick) + "&width=" + std::to_string(screen.width) +
                           "&height=" + std::to_string(screen.height);
  return postToServer(path.c_str(), capture.rgb.data(), static_cast<int>(capture.rgb.size()));
}

bool isChosen(uint32_t tick) {
  const PageOptions& o = capture.options;
  return isCapturedTick(tick, o.first, o.last, o.every);
}

bool onCaptureTick(void*, uint32_t tick, const DisplayMode& screen, const SoundPlayStatus& heard) {
  capture.ticked = true;
  capture.lastTick = tick;
  if (capture.options.mode == PageMode::bench) {
    timeScene(capture.sceneTimes, heard);
    return true;
  }
  char line[48];
  capture.timeline.append(line, timelineLine(line, tick, heard));
  const bool sent = (capture.timeline.size() < timelineBatchBytes || sendTimeline()) &&
                    (!isChosen(tick) || sendFrame(tick, screen));
  capture.failed = !sent;
  return sent;
}

// Capture and the timedemo: the whole show on the virtual clock, as the
// desktop's capture renders it, with no audio kept.
int runOffline(const PageOptions& o) {
  capture = PageCapture{};
  capture.options = o;
  capture.timeline = timelineHeading;
  MachineConfig config = offlineMachineConfig(o.depth.value_or(32), o.rate);
  config.lastTick = o.last;
  config.draftMixing = o.mode == PageMode::bench;
  config.hooks = MachineOfflineHooks{nullptr, onCaptureTick, nullptr, nullptr};
  const auto start = std::chrono::steady_clock::now();
  capture.sceneTimes.last = start;
  const int status = machineRun(config, [] { return runShow(); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const uint64_t ticks = uint64_t{capture.lastTick} + capture.ticked;
  if (o.mode == PageMode::bench) {
    if (status == 0) {
      printBenchLine(ticks, seconds, o.rate);
      printHeaviestScene(capture.sceneTimes);
    }
    return status;
  }
  if (capture.failed || !sendTimeline()) {
    std::fprintf(stderr, "Error: the page's server did not take the capture\n");
    return outputFailedStatus;
  }
  if (status == 0) {
    std::printf("capture: ticks 0..%llu at %d Hz in the page; %.2f s, %.1f x real time\n",
                static_cast<unsigned long long>(ticks - 1), o.rate, seconds,
                static_cast<double>(ticks) / o.rate / seconds);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  PageOptions options;
  const std::string fault = parseQuery(argc > 1 ? argv[1] : "", options);
  if (!fault.empty()) {
    consolePrintf("Error: %s\n", fault.c_str());
    return wrongOptionStatus;
  }
  if (chdir(packDirectory) != 0) {
    consolePrintf("Error: cannot find the asset pack (looked in: %s)\n", packDirectory);
    return 255;
  }
  if (options.mode != PageMode::show) return runOffline(options);
  return machineRun(pageMachineConfig(options), [] { return runShow(); });
}

// The capture: the show's one start-up run on the offline machine (the
// memory display, the song rendered on the virtual clock), whose tick hooks
// write the timeline, the frames and the audio.
#include "control/capture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "control/capture_ffmpeg.h"
#include "control/capture_frames.h"
#include "control/capture_progress.h"
#include "control/capture_wav.h"
#include "control/lifecycle.h"
#include "control/timeline.h"
#include "pack/assetlist.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "video/videomode.h"
#include "video/framebuffer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t audioChunkFrames = 1024;
constexpr int32_t highestRate = 1000;
constexpr int highestScale = 16;

struct Capture {
  CaptureOptions options;
  bool writing = false;  // false: the timedemo
  bool ticked = false;   // a tick has been recorded
  uint32_t lastTick = 0; // the last tick recorded; its timeline line is written
  FILE* timeline = nullptr;
  WavFile wav;
  uint64_t audioFrames = 0;     // song frames rendered through the last tick's end
  std::vector<int16_t> tail;    // the song going on past it, for the video's last frames
  FfmpegRun video;
  std::string videoOnlyPath;  // the encoder's output before the audio joins it
  uint64_t framesQueued = 0;
};
Capture capture;

// The song frame sounding at audio time tick / rate: the frame whose span
// holds that instant, tick * 48000 / rate rounded down.
uint64_t audioFrameAt(uint64_t tick) { return tick * wavRate / static_cast<uint64_t>(capture.options.rate); }

bool isChosen(uint32_t tick) {
  const CaptureOptions& o = capture.options;
  return tick >= o.first && tick <= o.last && (tick - o.first) % o.every == 0;
}

// As the clock leaves `tick`: its timeline line and, when chosen, the frame
// the screen showed. False when the frames can no longer be written.
bool onTickEnds(void*, uint32_t tick, const DisplayMode& screen, const SoundPlayStatus& heard) {
  capture.ticked = true;
  capture.lastTick = tick;
  progressTick(uint64_t{tick} + 1);
  if (!capture.writing) return true;
  std::fprintf(capture.timeline, "%u\t%u\t%u\n", tick, heard.position, heard.row);
  if (!isChosen(tick)) return true;
  if (!frameSinkPush(tick, screen)) return false;
  ++capture.framesQueued;
  return true;
}

void onAudio(void*, const int16_t* samples, size_t frames, bool pastLastTick) {
  if (pastLastTick) {
    capture.tail.insert(capture.tail.end(), samples, samples + frames * wavChannels);
    return;
  }
  capture.audioFrames += frames;
  if (capture.writing) wavAppend(capture.wav, samples, frames);
}

// The capture's machine: the hooks that write the files, the last tick, the
// audio the video needs past it.
MachineConfig captureMachine() {
  const CaptureOptions& o = capture.options;
  MachineConfig config = offlineMachineConfig(o.depth, o.rate);
  config.song = o.song;
  config.lastTick = o.last;
  config.audioTailTicks = o.videoFile.empty() ? 0 : o.every - 1;
  config.draftMixing = !capture.writing;
  config.hooks = MachineOfflineHooks{nullptr, onTickEnds, onAudio, nullptr};
  return config;
}

bool failWith(const std::string& message) {
  std::fprintf(stderr, "Error: %s\n", message.c_str());
  return false;
}

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// The video is written at the very end: a file that cannot be is better
// told before the show is rendered. Opened to append, so that nothing is lost
// yet.
bool canWrite(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "ae");
  if (file == nullptr) return failWith(errnoText("cannot write '" + path + "'"));
  std::fclose(file);
  return true;
}

bool openFiles() {
  const fs::path directory(capture.options.directory);
  std::error_code error;
  fs::create_directories(directory, error);
  if (!error && capture.options.videoFile.empty()) fs::create_directories(directory / "frames", error);
  if (error) return failWith("cannot make '" + directory.string() + "': " + error.message());
  const std::string timelinePath = (directory / "timeline.tsv").string();
  capture.timeline = std::fopen(timelinePath.c_str(), "we");
  if (capture.timeline == nullptr) return failWith(errnoText("cannot write '" + timelinePath + "'"));
  std::fprintf(capture.timeline, "tick\torder\trow\n");
  std::string wavError;
  if (!wavOpen(capture.wav, (directory / "audio.wav").string().c_str(), wavError)) return failWith(wavError);
  return capture.options.videoFile.empty() || canWrite(capture.options.videoFile);
}

// The ticks the capture should take: to the last one asked for, or to the
// time the song reaches the show's end, as a second copy of the song reckons
// it (0: not known).
void startProgress() {
  const double seconds = soundSongSecondsTo(songFileName, timelineEndPosition);
  const uint64_t expected = seconds > 0 ? static_cast<uint64_t>(seconds * capture.options.rate) + 1 : 0;
  const bool bounded = capture.options.last != UINT32_MAX;
  const uint64_t bound = uint64_t{capture.options.last} + 1;
  if (bounded && (expected == 0 || bound <= expected)) {
    progressStart(bound, false);
  } else {
    progressStart(expected, true);
  }
}

bool startFrames() {
  FrameSinkSetup setup;
  setup.depth = capture.options.depth;
  setup.framesDirectory = (fs::path(capture.options.directory) / "frames").string();
  if (!capture.options.videoFile.empty()) {
    capture.videoOnlyPath = (fs::path(capture.options.directory) / ".video-only.mp4").string();
    std::string error;
    const auto arguments = ffmpegVideoArguments(frameWidth, frameHeight, capture.options.rate, capture.options.every,
                                                capture.options.scale, capture.videoOnlyPath);
    if (!ffmpegStart(capture.video, arguments, error)) return failWith(error);
    setup.video = &capture.video;
  }
  frameSinkStart(setup);
  return true;
}

// The audio of the video's span, ticks first to first + frames x every, from
// audio.wav and, past its end (the last frame's ticks reach beyond the last
// tick captured), from the song's tail rendered as it stopped.
bool feedVideoAudio(FfmpegRun& mux, uint64_t fromFrame, uint64_t toFrame) {
  const std::string wavPath = (fs::path(capture.options.directory) / "audio.wav").string();
  FILE* wav = std::fopen(wavPath.c_str(), "rbe");
  if (wav == nullptr) return failWith(errnoText("cannot read '" + wavPath + "'"));
  std::vector<int16_t> chunk(audioChunkFrames * wavChannels);
  bool fed = std::fseek(wav, static_cast<long>(wavHeaderBytes + fromFrame * wavFrameBytes), SEEK_SET) == 0;
  for (uint64_t at = fromFrame; fed && at < toFrame;) {
    const bool fromFile = at < capture.audioFrames;
    const uint64_t end = fromFile ? std::min(toFrame, capture.audioFrames) : toFrame;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(audioChunkFrames, end - at));
    const int16_t* samples = chunk.data();
    if (!fromFile) {
      samples = capture.tail.data() + (at - capture.audioFrames) * wavChannels;
    } else if (std::fread(chunk.data(), wavFrameBytes, count, wav) != count) {
      std::fclose(wav);
      return failWith("cannot read '" + wavPath + "'");
    }
    fed = ffmpegWrite(mux, samples, count * wavFrameBytes);
    at += count;
  }
  std::fclose(wav);
  if (!fed) return failWith("ffmpeg stopped taking the audio");
  return true;
}

bool joinVideoAndAudio() {
  if (capture.framesQueued == 0) return failWith("no frame was chosen for the video");
  const uint64_t firstTick = capture.options.first;
  const uint64_t endTick = firstTick + capture.framesQueued * capture.options.every;
  FfmpegRun mux;
  std::string error;
  if (!ffmpegStart(mux, ffmpegMuxArguments(capture.videoOnlyPath, wavRate, capture.options.videoFile), error)) {
    return failWith(error);
  }
  const bool fed = feedVideoAudio(mux, audioFrameAt(firstTick), audioFrameAt(endTick));
  const bool finished = ffmpegFinish(mux, error);
  if (fed && !finished) failWith(error);
  return fed && finished;
}

// Whatever happened on the way, what was captured is closed properly.
bool finishFiles() {
  std::string error;
  bool ok = frameSinkFinish(error) || failWith(error);
  if (!capture.options.videoFile.empty()) ok = (ffmpegFinish(capture.video, error) || failWith(error)) && ok;
  const bool timelineWritten = !std::ferror(capture.timeline);
  ok = ((std::fclose(capture.timeline) == 0 && timelineWritten) || failWith(errnoText("cannot write the timeline"))) &&
       ok;
  ok = (wavClose(capture.wav, error) || failWith(error)) && ok;
  if (!capture.options.videoFile.empty()) {
    ok = ok && joinVideoAndAudio();
    std::remove(capture.videoOnlyPath.c_str());
  }
  return ok;
}

void printSummary(uint64_t ticks, double seconds, bool interrupted) {
  const double showSeconds = static_cast<double>(ticks) / capture.options.rate;
  const double perSecond = static_cast<double>(ticks) / seconds;
  if (!capture.writing) {
    std::printf("bench: %llu frames in %.2f s, %.0f frames/s, %.1f x real time\n",
                  static_cast<unsigned long long>(ticks), seconds, perSecond, showSeconds / seconds);
    return;
  }
  const std::string where = capture.options.videoFile.empty()
                                ? (fs::path(capture.options.directory) / "frames").string()
                                : capture.options.videoFile;
  std::printf("%s: ticks 0..%llu at %d Hz (%.2f s), %llu frame%s to %s, audio.wav %.3f s; %.2f s, %.0f frames/s, "
                "%.1f x real time\n",
                interrupted ? "capture interrupted" : "capture", static_cast<unsigned long long>(ticks - 1),
                capture.options.rate, showSeconds, static_cast<unsigned long long>(capture.framesQueued),
                capture.framesQueued == 1 ? "" : "s", where.c_str(), static_cast<double>(capture.audioFrames) / wavRate,
                seconds, perSecond, showSeconds / seconds);
}

}  // namespace

MachineConfig offlineMachineConfig(int depth, int32_t rate) {
  MachineConfig config;
  config.display = DisplayBackend::memory;
  config.clock = MachineClock::virtualTime;
  config.board.refreshMilliHertz = rate * 1000;
  config.keyboardInput = -1;
  config.typedKeys.assign(1, videoDialogKey(depth));
  config.soundAnswered = true;
  config.console = ConsoleOutput::standardError;
  return config;
}

std::string captureOptionsFault(const CaptureOptions& options) {
  if (options.depth != 32 && options.depth != 24 && options.depth != 16) {
    return "--depth must be 32, 24 or 16, not " + std::to_string(options.depth);
  }
  if (options.rate < 1 || options.rate > highestRate) {
    return "--rate must be from 1 to " + std::to_string(highestRate) + " ticks a second, not " +
           std::to_string(options.rate);
  }
  if (options.first > options.last) {
    return "--first " + std::to_string(options.first) + " comes after --last " + std::to_string(options.last);
  }
  if (options.every < 1) return "--every must be 1 or more";
  if (options.scale < 1 || options.scale > highestScale) {
    return "--scale must be from 1 to " + std::to_string(highestScale) + ", not " + std::to_string(options.scale);
  }
  return "";
}

int runCapture(const CaptureOptions& options) {
  capture = Capture{};
  capture.options = options;
  capture.writing = !options.directory.empty();
  // A failing encoder must show as a failed write, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  if (capture.writing && !openFiles()) return 2;
  startProgress();
  if (capture.writing && !startFrames()) return 1;

  const auto start = std::chrono::steady_clock::now();
  const int status = machineRun(captureMachine(), [] { return runShow(); });
  const bool interrupted = keyboardQuitRequested();
  progressEnd();
  const bool written = !capture.writing || finishFiles();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!written) return 1;
  if (status != 0) return status;
  printSummary(uint64_t{capture.lastTick} + capture.ticked, seconds, interrupted);
  return interrupted ? 130 : 0;
}

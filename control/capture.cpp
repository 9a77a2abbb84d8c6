// The capture: the show's start-up without a user, the virtual clock that
// renders the song to each tick's audio time, and the files.
#include "control/capture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "control/capture_ffmpeg.h"
#include "control/capture_frames.h"
#include "control/capture_progress.h"
#include "control/capture_wav.h"
#include "control/show.h"
#include "control/songclock.h"
#include "control/timeline.h"
#include "engine/tables.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/soundkit_song.h"
#include "video/present.h"
#include "video/videomode.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* songFile = "vexortrk.xm";
constexpr size_t audioChunkFrames = 1024;
constexpr int32_t highestRate = 1000;
constexpr int highestScale = 16;

struct Capture {
  CaptureOptions options;
  bool writing = false;  // false: the timedemo
  Show show;
  Song* song = nullptr;
  uint64_t audioFrames = 0;  // song frames rendered from its start
  std::array<int16_t, audioChunkFrames * wavChannels> audio{};
  bool placed = false;       // a tick's place has been taken
  uint32_t placeTick = 0;    // the last tick placed; its timeline line is written
  SongPlace place{};
  FILE* timeline = nullptr;
  WavFile wav;
  FfmpegRun video;
  std::string videoOnlyPath;  // the encoder's output before the audio joins it
  uint64_t framesQueued = 0;
  bool stopping = false;  // past the last tick, or the encoder failed
};
Capture capture;

// The song frame sounding at audio time tick / rate: the frame whose span
// holds that instant, tick * 48000 / rate rounded down.
uint64_t audioFrameAt(uint64_t tick) { return tick * wavRate / static_cast<uint64_t>(capture.options.rate); }

void renderAudioTo(uint64_t frames) {
  while (capture.audioFrames < frames) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(audioChunkFrames, frames - capture.audioFrames));
    songRender(*capture.song, wavRate, wavChannels, capture.audio.data(), count);
    if (capture.writing) wavAppend(capture.wav, capture.audio.data(), count);
    capture.audioFrames += count;
  }
}

// The song's place at `tick`: the song rendered through the frame sounding
// then. Ticks come in order; each is placed once, and its timeline line
// written then.
const SongPlace& placeAt(uint32_t tick) {
  if (capture.placed && capture.placeTick == tick) return capture.place;
  renderAudioTo(audioFrameAt(tick) + 1);
  capture.place = songPlace(*capture.song);
  capture.placed = true;
  capture.placeTick = tick;
  if (capture.writing) std::fprintf(capture.timeline, "%u\t%u\t%u\n", tick, capture.place.position, capture.place.row);
  return capture.place;
}

bool isChosen(uint32_t tick) {
  const CaptureOptions& o = capture.options;
  return tick >= o.first && tick <= o.last && (tick - o.first) % o.every == 0;
}

void recordTick(uint32_t tick) {
  placeAt(tick);
  if (capture.writing && isChosen(tick)) {
    if (frameSinkPush(tick, videoMemory)) {
      ++capture.framesQueued;
    } else {
      capture.stopping = true;
    }
  }
  progressTick(uint64_t{tick} + 1);
}

void clockTickEnds(uint32_t tick) {
  if (tick > capture.options.last || capture.stopping) return;
  recordTick(tick);
}

// Past the last tick the clock reports a wrap, which ends the show after the
// frame in hand; nothing of it is recorded.
PlayStatus clockStatusAt(uint32_t tick) {
  if (tick > capture.options.last || capture.stopping) {
    capture.stopping = true;
    return PlayStatus{capture.place.position, capture.place.pattern, capture.place.row, -1, 1};
  }
  const SongPlace& place = placeAt(tick);
  return PlayStatus{place.position, place.pattern, place.row, -1, place.loopCount};
}

const VirtualClock captureClock{clockTickEnds, clockStatusAt};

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

bool loadSong() {
  SoundError error = soundOk;
  capture.song = songLoad(songFile, error);
  if (capture.song == nullptr) {
    return failWith(std::string("cannot load the song '") + songFile + "': " + soundErrorText(error));
  }
  songRestart(*capture.song, true);
  // The timedemo's audio is heard by nobody: mixed without interpolation,
  // the places the same.
  songSetDraftMixing(*capture.song, !capture.writing);
  return true;
}

// As the show's start-up builds it, the dialog's choice and the sound kit's
// screens left out.
void buildShow() {
  keyboardUseInput(-1);
  capture.show.workBuffer = std::make_unique<FrameBuffer>();
  capture.show.sceneTime = 0;
  videoSelectOffscreenMode(static_cast<uint8_t>(capture.options.depth));
  engineInit();
}

// The ticks the capture should take: to the last one asked for, or to the
// time the song reaches the show's end, as a second copy of the song reckons
// it (0: not known).
void startProgress() {
  uint64_t expected = 0;
  SoundError error = soundOk;
  if (Song* probe = songLoad(songFile, error)) {
    expected = static_cast<uint64_t>(songSecondsTo(*probe, timelineEndPosition) * capture.options.rate) + 1;
    songClose(probe);
  }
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
// tick captured), from the song going on.
bool feedVideoAudio(FfmpegRun& mux, uint64_t fromFrame, uint64_t toFrame) {
  const std::string wavPath = (fs::path(capture.options.directory) / "audio.wav").string();
  FILE* wav = std::fopen(wavPath.c_str(), "rbe");
  if (wav == nullptr) return failWith(errnoText("cannot read '" + wavPath + "'"));
  bool fed = std::fseek(wav, static_cast<long>(wavHeaderBytes + fromFrame * wavFrameBytes), SEEK_SET) == 0;
  for (uint64_t at = fromFrame; fed && at < toFrame;) {
    const bool fromFile = at < capture.audioFrames;
    const uint64_t end = fromFile ? std::min(toFrame, capture.audioFrames) : toFrame;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(audioChunkFrames, end - at));
    if (!fromFile) {
      songRender(*capture.song, wavRate, wavChannels, capture.audio.data(), count);
    } else if (std::fread(capture.audio.data(), wavFrameBytes, count, wav) != count) {
      std::fclose(wav);
      return failWith("cannot read '" + wavPath + "'");
    }
    fed = ffmpegWrite(mux, capture.audio.data(), count * wavFrameBytes);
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
    consolePrintf("bench: %llu frames in %.2f s, %.0f frames/s, %.1f x real time\n",
                  static_cast<unsigned long long>(ticks), seconds, perSecond, showSeconds / seconds);
    return;
  }
  const std::string where = capture.options.videoFile.empty()
                                ? (fs::path(capture.options.directory) / "frames").string()
                                : capture.options.videoFile;
  consolePrintf("%s: ticks 0..%llu at %d Hz (%.2f s), %llu frame%s to %s, audio.wav %.3f s; %.2f s, %.0f frames/s, "
                "%.1f x real time\n",
                interrupted ? "capture interrupted" : "capture", static_cast<unsigned long long>(ticks - 1),
                capture.options.rate, showSeconds, static_cast<unsigned long long>(capture.framesQueued),
                capture.framesQueued == 1 ? "" : "s", where.c_str(), static_cast<double>(capture.audioFrames) / wavRate,
                seconds, perSecond, showSeconds / seconds);
}

}  // namespace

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
  capture.options = options;
  capture.writing = !options.directory.empty();
  // A failing encoder must show as a failed write, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  if (capture.writing && !openFiles()) return 2;
  buildShow();
  if (!loadSong()) return 255;
  showBuild(capture.show);
  videoStart();
  startProgress();
  if (capture.writing && !startFrames()) return 1;

  const auto start = std::chrono::steady_clock::now();
  songClockUseVirtual(&captureClock);
  videoBuffer->fill(0);
  presentFrame(*videoBuffer);
  const bool interrupted = runTimeline(capture.show) == TimelineOutcome::escaped;
  // The screen as the show ends is the frame of the tick it ends in.
  const uint32_t endTick = frameTicks.load();
  if (!capture.stopping && endTick <= options.last) recordTick(endTick);
  songClockUseVirtual(nullptr);
  const uint64_t ticks = uint64_t{capture.placeTick} + 1;
  renderAudioTo(audioFrameAt(ticks));
  progressEnd();
  const bool written = !capture.writing || finishFiles();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!written) return 1;
  printSummary(ticks, seconds, interrupted);
  return interrupted ? 130 : 0;
}

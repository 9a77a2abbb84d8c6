// The capture: the show's one start-up run on the offline machine (the
// memory display, the song rendered on the virtual clock), whose tick hooks
// write the timeline, the frames and the audio.
#include "control/capture.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "control/capture_ffmpeg.h"
#include "control/capture_file.h"
#include "control/capture_frames.h"
#include "control/capture_progress.h"
#include "control/capture_wav.h"
#include "control/lifecycle.h"
#include "control/offline.h"
#include "control/timeline.h"
#include "pack/assetlist.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "video/framebuffer.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* timelineName = "timeline.tsv";
constexpr const char* audioName = "audio.wav";
constexpr const char* framesName = "frames";
constexpr const char* videoOnlyName = ".video-only.mp4";
constexpr size_t audioChunkFrames = 1024;
constexpr int32_t highestRate = 1000;
constexpr int highestScale = 16;
constexpr int outputFailedStatus = 1;
constexpr int interruptedStatus = 130;

struct Capture {
  CaptureOptions options;
  bool writing = false;  // false: the timedemo
  bool ticked = false;   // a tick has been recorded
  uint32_t lastTick = 0; // the last tick recorded; its timeline line is written
  CaptureFile timeline;
  WavFile wav;
  bool audioFailed = false;     // audio.wav could not take more: the recording stops
  uint64_t audioFrames = 0;     // song frames rendered through the last tick's end
  std::vector<int16_t> tail;    // the song going on past it, for the video's last frames
  FfmpegRun video;
  std::string videoOnlyPath;  // the encoder's output before the audio joins it
  bool videoExisted = false;  // the video file was there before this run
  bool muxStarted = false;    // ffmpeg has begun writing the video file
  uint64_t framesQueued = 0;
  std::vector<fs::path> madeDirectories;  // by this run, outermost first
  std::vector<fs::path> madeFiles;        // by this run
};
Capture capture;

// A second Ctrl+C or SIGTERM: the video is given up (ffmpeg killed, nothing
// more encoded); the timeline and the audio are finished as they are.
std::atomic<bool> abandoned{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onSecondQuit() {
  abandoned = true;
  ffmpegKillAll();
}

fs::path outputPath(const char* name) { return fs::path(capture.options.directory) / name; }

// The song frame sounding at audio time tick / rate: the frame whose span
// holds that instant, tick * 48000 / rate rounded down.
uint64_t audioFrameAt(uint64_t tick) { return tick * wavRate / static_cast<uint64_t>(capture.options.rate); }

bool isChosen(uint32_t tick) {
  const CaptureOptions& o = capture.options;
  return isCapturedTick(tick, o.first, o.last, o.every);
}

// As the clock leaves `tick`: its timeline line and, when chosen, the frame
// the screen showed. False when a file can no longer be written: the
// recording stops.
bool onTickEnds(void*, uint32_t tick, const DisplayMode& screen, const SoundPlayStatus& heard) {
  capture.ticked = true;
  capture.lastTick = tick;
  progressTick(uint64_t{tick} + 1);
  if (!capture.writing) return true;
  // One write a line, so the file always ends with a whole one.
  char line[48];
  const size_t length = timelineLine(line, tick, heard);
  if (!captureFileAppend(capture.timeline, line, length) || capture.audioFailed) return false;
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
  if (capture.writing && !capture.audioFailed) capture.audioFailed = !wavAppend(capture.wav, samples, frames);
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

// A failure of the video's making, which is none once the video is given up.
bool videoFailWith(const std::string& message) { return abandoned ? false : failWith(message); }

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// The path from the root, links followed as far as there are any.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path whole = fs::weakly_canonical(fs::absolute(path, error), error).lexically_normal();
  return whole.has_filename() ? whole : whole.parent_path();
}

// Whether `file` is one the capture into `directory` writes itself (or
// would, with PNG frames): a video there would overwrite it or be
// overwritten.
bool isOwnOutput(const std::string& directory, const std::string& file) {
  const fs::path own = resolved(directory);
  const fs::path path = resolved(file);
  for (const char* name : {timelineName, audioName, videoOnlyName}) {
    if (path == own / name) return true;
  }
  const fs::path frames = own / framesName;
  return std::mismatch(frames.begin(), frames.end(), path.begin(), path.end()).first == frames.end();
}

// The directories that `directory` needs and are not there, outermost first.
std::vector<fs::path> missingDirectories(const fs::path& directory) {
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path at = resolved(directory); at.has_relative_path() && !fs::exists(at, error); at = at.parent_path()) {
    missing.insert(missing.begin(), at);
  }
  return missing;
}

// The directory and, for PNG files, its frames folder.
bool makeDirectories() {
  std::vector<fs::path> wanted = {capture.options.directory};
  if (capture.options.videoFile.empty()) wanted.push_back(outputPath(framesName));
  for (const fs::path& directory : wanted) {
    const std::vector<fs::path> missing = missingDirectories(directory);
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) return failWith("cannot make '" + directory.string() + "': " + error.message());
    capture.madeDirectories.insert(capture.madeDirectories.end(), missing.begin(), missing.end());
  }
  return true;
}

bool isFrameName(const std::string& name) {
  return name.size() >= 10 && name.ends_with(".png") &&
         std::all_of(name.begin(), name.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

// A file, or a link, where the capture puts one of its own: never a folder.
bool isFileEntry(const fs::path& path) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(path, error).type();
  return type == fs::file_type::regular || type == fs::file_type::symlink;
}

// A capture into a directory that holds an earlier one removes its files,
// and nothing else, first: no frame of the earlier run can then pass for one
// of this run. Says so in one line.
void removeEarlierOutputs() {
  std::error_code error;
  uint64_t frames = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(outputPath(framesName), error)) {
    if (isFrameName(entry.path().filename().string()) && isFileEntry(entry.path()) && fs::remove(entry.path(), error)) {
      ++frames;
    }
  }
  std::string removed = frames == 0 ? "" : std::to_string(frames) + (frames == 1 ? " frame" : " frames");
  for (const char* name : {timelineName, audioName, videoOnlyName}) {
    if (!isFileEntry(outputPath(name)) || !fs::remove(outputPath(name), error)) continue;
    removed += (removed.empty() ? "" : ", ") + std::string(name);
  }
  if (!removed.empty()) {
    std::fprintf(stderr, "capture: removed the earlier capture in '%s': %s\n", capture.options.directory.c_str(),
                 removed.c_str());
  }
}

// The video is written at the very end: a file that cannot be is better
// told before the show is rendered. Opened to append, so that nothing is lost
// yet.
bool canWrite(const std::string& path) {
  std::error_code error;
  capture.videoExisted = fs::exists(path, error);
  FILE* file = std::fopen(path.c_str(), "ae");
  if (file == nullptr) return failWith(errnoText("cannot write '" + path + "'"));
  std::fclose(file);
  if (!capture.videoExisted) capture.madeFiles.push_back(path);
  return true;
}

bool createFile(CaptureFile& file, const char* name) {
  if (!captureFileCreate(file, outputPath(name).string())) return failWith(captureFileError(file));
  capture.madeFiles.push_back(file.path);
  return true;
}

bool openFiles() {
  if (!makeDirectories()) return false;
  removeEarlierOutputs();
  if (!createFile(capture.timeline, timelineName)) return false;
  if (!captureFileAppend(capture.timeline, timelineHeading.data(), timelineHeading.size())) {
    return failWith(captureFileError(capture.timeline));
  }
  std::string wavError;
  if (!wavOpen(capture.wav, outputPath(audioName).string(), wavError)) return failWith(wavError);
  capture.madeFiles.push_back(capture.wav.file.path);
  return capture.options.videoFile.empty() || canWrite(capture.options.videoFile);
}

// A run that fails before its first tick leaves none of the files and
// folders it made.
void discardOutputs() {
  std::string ignored;
  captureFileClose(capture.timeline);
  wavClose(capture.wav, ignored);
  std::error_code error;
  for (const fs::path& path : capture.madeFiles) fs::remove(path, error);
  for (auto at = capture.madeDirectories.rbegin(); at != capture.madeDirectories.rend(); ++at) fs::remove(*at, error);
}

// The ticks the capture should take: to the last one asked for, or to the
// time the song reaches the show's end, as a second copy of the song reckons
// it (0: not known).
void startProgress() {
  // Before the machine runs, the user's song is not yet the kit's: named here.
  const std::string& song = capture.options.song;
  const double seconds = soundSongSecondsTo(song.empty() ? songFileName : song.c_str(), timelineEndPosition);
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
  setup.framesDirectory = outputPath(framesName).string();
  if (!capture.options.videoFile.empty()) {
    capture.videoOnlyPath = outputPath(videoOnlyName).string();
    capture.madeFiles.push_back(capture.videoOnlyPath);
    std::string error;
    const auto arguments = ffmpegVideoArguments(frameWidth, frameHeight, capture.options.rate, capture.options.every,
                                                capture.options.scale, capture.videoOnlyPath);
    if (!ffmpegStart(capture.video, arguments, error)) return failWith(error);
    setup.video = &capture.video;
  }
  frameSinkStart(setup);
  return true;
}

// The frames' encoder ended, after the show failed: nothing is reported.
void stopFrames() {
  std::string ignored;
  frameSinkFinish(ignored);
  if (!capture.options.videoFile.empty()) ffmpegFinish(capture.video, ignored);
}

// The audio of the video's span, ticks first to first + frames x every, from
// audio.wav and, past its end (the last frame's ticks reach beyond the last
// tick captured), from the song's tail rendered as it stopped.
bool feedVideoAudio(FfmpegRun& mux, uint64_t fromFrame, uint64_t toFrame) {
  const std::string wavPath = outputPath(audioName).string();
  FILE* wav = std::fopen(wavPath.c_str(), "rbe");
  if (wav == nullptr) return failWith(errnoText("cannot read '" + wavPath + "'"));
  std::vector<int16_t> chunk(audioChunkFrames * wavChannels);
  bool fed = std::fseek(wav, static_cast<long>(wavHeaderBytes + fromFrame * wavFrameBytes), SEEK_SET) == 0;
  for (uint64_t at = fromFrame; fed && !abandoned && at < toFrame;) {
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
  if (!fed) return videoFailWith("ffmpeg stopped taking the audio");
  return true;
}

bool joinVideoAndAudio() {
  const uint64_t firstTick = capture.options.first;
  const uint64_t endTick = firstTick + capture.framesQueued * capture.options.every;
  FfmpegRun mux;
  std::string error;
  if (!ffmpegStart(mux, ffmpegMuxArguments(capture.videoOnlyPath, wavRate, capture.options.videoFile), error)) {
    return failWith(error);
  }
  capture.muxStarted = true;
  const bool fed = feedVideoAudio(mux, audioFrameAt(firstTick), audioFrameAt(endTick));
  const bool finished = ffmpegFinish(mux, error);
  if (fed && !finished) videoFailWith(error);
  return fed && finished && !abandoned;
}

// The frames, the timeline and the audio closed, whatever happened on the
// way; the video's encoder too, its output worth nothing once given up.
bool finishFiles() {
  const bool toVideo = !capture.options.videoFile.empty();
  std::string error;
  bool ok = frameSinkFinish(error) || (toVideo && abandoned) || failWith(error);
  if (toVideo) ok = (ffmpegFinish(capture.video, error) || abandoned || failWith(error)) && ok;
  ok = (captureFileClose(capture.timeline) || failWith(captureFileError(capture.timeline))) && ok;
  return (wavClose(capture.wav, error) || failWith(error)) && ok;
}

// The video made from the frames encoded and the audio, when all went well
// and it was not given up. The encoder's own file goes either way, and so
// does a video file left unfinished or made for nothing.
bool finishVideo(bool filesWritten) {
  const bool made = filesWritten && capture.framesQueued > 0 && !abandoned && joinVideoAndAudio();
  std::error_code error;
  fs::remove(capture.videoOnlyPath, error);
  if (!made && (capture.muxStarted || !capture.videoExisted)) fs::remove(capture.options.videoFile, error);
  return made;
}

// The summary goes to standard output: a run whose summary is lost there
// has failed.
bool flushSummary() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  return failWith(errnoText("cannot write the summary to standard output"));
}

bool printBench(uint64_t ticks, double seconds, bool interrupted) {
  if (interrupted) {
    std::fprintf(stderr, "bench interrupted after %llu frames in %.2f s: no figure for part of the show\n",
                 static_cast<unsigned long long>(ticks), seconds);
    return true;
  }
  printBenchLine(ticks, seconds, capture.options.rate);
  return flushSummary();
}

bool printSummary(uint64_t ticks, double seconds, bool interrupted) {
  const double showSeconds = static_cast<double>(ticks) / capture.options.rate;
  const double perSecond = static_cast<double>(ticks) / seconds;
  const std::string where =
      capture.options.videoFile.empty() ? outputPath(framesName).string() : capture.options.videoFile;
  std::printf("%s: ticks 0..%llu at %d Hz (%.2f s), %llu frame%s to %s, audio.wav %.3f s; %.2f s, %.0f frames/s, "
              "%.1f x real time\n",
              interrupted ? "capture interrupted" : "capture", static_cast<unsigned long long>(ticks - 1),
              capture.options.rate, showSeconds, static_cast<unsigned long long>(capture.framesQueued),
              capture.framesQueued == 1 ? "" : "s", where.c_str(), static_cast<double>(capture.audioFrames) / wavRate,
              seconds, perSecond, showSeconds / seconds);
  return flushSummary();
}

// After a second interrupt: what is left of the capture.
void sayWhatWasKept() {
  std::fprintf(stderr,
               "capture stopped before the video was made: '%s' is not written; '%s' and '%s' are kept, "
               "ticks 0..%u\n",
               capture.options.videoFile.c_str(), outputPath(timelineName).c_str(), outputPath(audioName).c_str(),
               capture.lastTick);
}

// The status of a run that rendered: its files first, then the show, the
// video, the frames asked for and the summary. `cutShort`: interrupted while
// it rendered; an interrupt after that (while the video is made) still ends
// it with 130.
int finishRun(int showStatus, bool cutShort, double seconds) {
  const bool toVideo = !capture.options.videoFile.empty();
  const bool written = !capture.writing || finishFiles();
  const bool noFrame = capture.writing && capture.framesQueued == 0;
  const bool noFrameFault = written && showStatus == 0 && noFrame && !cutShort;
  if (noFrameFault) {
    failWith("no frame was captured: --first " + std::to_string(capture.options.first) +
             " comes after the show's last tick, " + std::to_string(capture.lastTick));
  }
  const bool videoMade = !toVideo || finishVideo(written);
  if (!written) return outputFailedStatus;
  if (showStatus != 0) return showStatus;
  if (toVideo && !videoMade && abandoned) sayWhatWasKept();
  if (toVideo && !videoMade) return abandoned || (noFrame && cutShort) ? interruptedStatus : outputFailedStatus;
  if (noFrameFault) return outputFailedStatus;
  const uint64_t ticks = uint64_t{capture.lastTick} + capture.ticked;
  const bool printed = capture.writing ? printSummary(ticks, seconds, cutShort) : printBench(ticks, seconds, cutShort);
  if (!printed) return outputFailedStatus;
  return keyboardInterrupted() ? interruptedStatus : 0;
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
  if (!options.videoFile.empty() && isOwnOutput(options.directory, options.videoFile)) {
    return "--video '" + options.videoFile + "' is one of the capture's own files in '" + options.directory + "'";
  }
  return "";
}

int runCapture(const CaptureOptions& options) {
  capture = Capture{};
  capture.options = options;
  capture.writing = !options.directory.empty();
  abandoned = false;
  // A failing encoder, or a file grown past the size limit, must show as a
  // failed write naming it, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  if (capture.writing && !openFiles()) {
    discardOutputs();
    return outputFailedStatus;
  }
  startProgress();
  if (capture.writing && !startFrames()) {
    discardOutputs();
    return outputFailedStatus;
  }

  if (capture.writing) keyboardOnSecondQuit(onSecondQuit);
  const auto start = std::chrono::steady_clock::now();
  const int status = machineRun(captureMachine(), [] { return runShow(); });
  const bool cutShort = keyboardInterrupted();
  progressEnd();
  int result = status;
  if (capture.writing && status != 0 && !capture.ticked) {
    stopFrames();
    discardOutputs();
  } else {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result = finishRun(status, cutShort, seconds);
  }
  keyboardOnSecondQuit(nullptr);
  return result;
}

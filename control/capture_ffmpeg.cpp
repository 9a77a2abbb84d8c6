// Running ffmpeg for the capture's video: the child, its pipe, its arguments.
#include "control/capture_ffmpeg.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace {

// The children running, for ffmpegKillAll; 0 in a free slot. A child stays
// here until it has ended, and leaves before it is reaped, so that its
// number is never anyone else's while it is here.
constexpr size_t mostChildren = 2;
std::atomic<pid_t> children[mostChildren];
static_assert(std::atomic<pid_t>::is_always_lock_free);

void remember(pid_t pid) {
  for (std::atomic<pid_t>& slot : children) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, pid)) return;
  }
}

void forget(pid_t pid) {
  for (std::atomic<pid_t>& slot : children) {
    pid_t mine = pid;
    slot.compare_exchange_strong(mine, 0);
  }
}

// The user's paths go to ffmpeg behind its file protocol: a name starting
// with "-" or holding a ":" is then still a plain file name.
std::string fileUrl(const std::string& path) { return "file:" + path; }

const std::vector<std::string> quietStart = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace

bool ffmpegStart(FfmpegRun& run, const std::vector<std::string>& arguments, std::string& error) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  std::vector<std::string> words = joined({"ffmpeg"}, arguments);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // A group of its own, so that Ctrl+C reaches only us and we end its input
  // in good order; SIGPIPE as ffmpeg expects it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  // Ctrl+C and SIGTERM wait until the child is remembered, so that a second
  // one kills even an ffmpeg that has only just started; the child starts
  // with our mask as it was.
  sigset_t interrupts, mask;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &interrupts, &mask);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int failure = posix_spawnp(&run.pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
  if (failure == 0) remember(run.pid);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (failure != 0) {
    close(ends[1]);
    run = FfmpegRun{};
    error = std::string("cannot run ffmpeg: ") + std::strerror(failure);
    return false;
  }
  run.input = ends[1];
  return true;
}

bool ffmpegWrite(FfmpegRun& run, const void* bytes, size_t count) {
  const auto* at = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    const ssize_t wrote = write(run.input, at, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    at += wrote;
    count -= static_cast<size_t>(wrote);
  }
  return true;
}

bool ffmpegFinish(FfmpegRun& run, std::string& error) {
  close(run.input);
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(run.pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  forget(run.pid);
  int status = 0;
  while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
  }
  run = FfmpegRun{};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = WIFEXITED(status) ? "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status))
                            : "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}

void ffmpegKillAll() {
  for (std::atomic<pid_t>& slot : children) {
    const pid_t pid = slot;
    if (pid > 0) kill(pid, SIGKILL);
  }
}

// The scale filter widens each pixel into a scale x scale block and converts
// to 4:2:0 in the same step, so at even scales every 2 x 2 chroma block lies
// inside one source pixel and the colours stay exact up to the encoder's
// loss. At scale 4 every 4 x 4 luma transform block is one flat source
// pixel, so the pixel edges stay sharp whatever the settings; x264's cost
// grows with the picture, so the fastest preset, with CRF 18, where the
// gradients show no banding.
std::vector<std::string> ffmpegVideoArguments(int width, int height, int32_t framesPerSecond, uint32_t frameTicks,
                                              int scale, const std::string& path) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string rate = std::to_string(framesPerSecond) + "/" + std::to_string(frameTicks);
  const std::string scaled = std::to_string(width * scale) + ":" + std::to_string(height * scale);
  return joined(quietStart, {"-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size, "-framerate", rate,
                             "-i", "pipe:0", "-vf",
                             "scale=" + scaled + ":flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p",
                             "-c:v", "libx264", "-preset", "ultrafast", "-crf", "18", "-colorspace", "bt709",
                             "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv", "-f", "mp4",
                             fileUrl(path)});
}

std::vector<std::string> ffmpegMuxArguments(const std::string& videoPath, int32_t audioRate,
                                            const std::string& path) {
  return joined(quietStart, {"-i", fileUrl(videoPath), "-f", "s16le", "-ar", std::to_string(audioRate), "-ac", "2",
                             "-i", "pipe:0", "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a",
                             "192k", "-movflags", "+faststart", "-f", "mp4", fileUrl(path)});
}

// The video encoder: ffmpeg started as a child with an argument vector (never
// through a shell: the paths come from the user), fed through its standard
// input.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct FfmpegRun {
  pid_t pid = -1;
  int input = -1;  // our end of the pipe to its standard input
};

// Starts "ffmpeg" (found on PATH) with `arguments` (without the program's
// name), its standard input a pipe, its standard output and error ours. False
// with the reason in `error` when it cannot be started.
bool ffmpegStart(FfmpegRun& run, const std::vector<std::string>& arguments, std::string& error);

// Writes all of `bytes`; false when ffmpeg no longer reads (it failed or
// ended). SIGPIPE must be ignored by the caller's process.
bool ffmpegWrite(FfmpegRun& run, const void* bytes, size_t count);

// Closes its input and waits for it. False with how it ended in `error`
// unless it exited with status 0.
bool ffmpegFinish(FfmpegRun& run, std::string& error);

// Kills every ffmpeg started and not yet finished (their output is given
// up), so that whoever writes to or waits for one goes on at once. Safe in a
// signal handler.
void ffmpegKillAll();

// Raw RGB frames of width x height (3 bytes a pixel) from standard input at
// `framesPerSecond` / `frameTicks` frames a second, scaled by `scale` with
// nearest neighbour, encoded as H.264 (4:2:0, BT.709) into an MP4 at `path`,
// with no audio.
std::vector<std::string> ffmpegVideoArguments(int width, int height, int32_t framesPerSecond, uint32_t frameTicks,
                                              int scale, const std::string& path);

// The video of `videoPath` copied as it is, with 16-bit stereo samples at
// `audioRate` from standard input encoded as AAC, into an MP4 at `path`.
std::vector<std::string> ffmpegMuxArguments(const std::string& videoPath, int32_t audioRate,
                                            const std::string& path);

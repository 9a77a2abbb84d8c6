// Capture and the timedemo, run as a user runs them from a directory with the
// pictures and a short song: the timeline, frames and audio they write, the
// choice of frames, the depths, determinism, the video, and the option errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "control/capture_frames.h"
#include "control/picture.h"
#include "effects/layers.h"
#include "pack/assetlist.h"
#include "platform/soundkit_song.h"
#include "platform/videobios.h"
#include "tests/support/capturefiles.h"
#include "tests/support/child.h"
#include "tests/support/showdirectory.h"
#include "video/framebuffer.h"

namespace {

namespace fs = std::filesystem;
using showdirectory::ShowDirectory;
using showdirectory::shortSong;

// 40 orders of 2 rows at 20 ms a row: the show ends when order 39 is read,
// at 50 ticks a second at tick 78, one row per tick.
const std::vector<uint8_t> song40 = shortSong(40, 2, 0);
constexpr uint32_t rowFrames = 960;  // 20 ms at 48 kHz

std::string demoPath() { return std::string(DEMO_BINARY_DIR) + "/demo"; }

// The program started in the show's directory, its pack taken from there.
StartedProgram startDemo(const ShowDirectory& directory, ProgramSetup setup) {
  setup.directory = directory.path.string();
  setup.arguments.insert(setup.arguments.begin(), {"--assets", directory.path.string()});
  return startProgram(demoPath(), setup);
}

ChildRun runDemo(const ShowDirectory& directory, const std::vector<std::string>& arguments,
                 const std::vector<TimedKeys>& keys = {}, const std::vector<std::string>& environment = {}) {
  std::vector<std::string> withPack{"--assets", directory.path.string()};
  withPack.insert(withPack.end(), arguments.begin(), arguments.end());
  return runProgram(demoPath(), directory.path.string(), environment, keys, 300, withPack);
}

// The contents of a directory, each entry's path from it.
std::set<std::string> entriesIn(const fs::path& directory) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    entries.insert(fs::relative(entry.path(), directory).string());
  }
  return entries;
}

std::vector<uint8_t> rgbOf(const FrameBuffer& frame) {
  std::vector<uint8_t> rgb;
  for (uint32_t pixel : frame) rgb.insert(rgb.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
  return rgb;
}

uint32_t little(const std::vector<uint8_t>& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

// The song as an independent render from its start gives it.
std::vector<uint8_t> songFrames(const fs::path& songPath, uint64_t frames) {
  SoundError error = soundOk;
  std::string reason;
  Song* song = songLoad(songPath.c_str(), error, reason);
  EXPECT_NE(song, nullptr);
  if (song == nullptr) return {};
  songRestart(*song, true);
  std::vector<int16_t> samples(frames * 2);
  songRender(*song, 48000, 2, samples.data(), frames);
  songClose(song);
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

void expectWav(const fs::path& directory, uint64_t frames, const fs::path& songPath) {
  const std::vector<uint8_t> wav = fileBytes(directory / "audio.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(little(wav, 4, 4), wav.size() - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(little(wav, 16, 4), 16u);
  EXPECT_EQ(little(wav, 20, 2), 1u) << "PCM";
  EXPECT_EQ(little(wav, 22, 2), 2u) << "stereo";
  EXPECT_EQ(little(wav, 24, 4), 48000u);
  EXPECT_EQ(little(wav, 28, 4), 192000u);
  EXPECT_EQ(little(wav, 32, 2), 4u);
  EXPECT_EQ(little(wav, 34, 2), 16u);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(little(wav, 40, 4), frames * 4);
  ASSERT_EQ(wav.size(), 44 + frames * 4);
  EXPECT_TRUE(std::equal(wav.begin() + 44, wav.end(), songFrames(songPath, frames).begin()))
      << "the samples are the song's from its start";
}

// The timeline the song gives at `rate`: tick n reads the row sounding at
// the song frame n * 48000 / rate (rounded down).
std::string expectedTimeline(uint32_t lastTick, uint32_t rate) {
  std::string text = "tick\torder\trow\n";
  for (uint32_t tick = 0; tick <= lastTick; ++tick) {
    const uint64_t row = uint64_t{tick} * 48000 / rate / rowFrames;
    text += std::to_string(tick) + "\t" + std::to_string(row / 2) + "\t" + std::to_string(row % 2) + "\n";
  }
  return text;
}

struct ScreenCase {
  int depth;
  std::vector<uint8_t> pixel;  // one pixel's bytes of screen memory
  std::array<uint8_t, 3> rgb;
};

TEST(CaptureFrames, ScreenMemoryBecomesRgbWithNarrowChannelsWidenedByTheirTopBits) {
  const ScreenCase cases[] = {
      {32, {0x56, 0x34, 0x12, 0xAB}, {0x12, 0x34, 0x56}},  // the top byte carries no colour
      {24, {0x56, 0x34, 0x12}, {0x12, 0x34, 0x56}},
      {16, {0xFF, 0xFF}, {255, 255, 255}},
      {16, {0x00, 0x00}, {0, 0, 0}},
      {16, {0x00, 0xF8}, {255, 0, 0}},
      {16, {0xE0, 0x07}, {0, 255, 0}},
      {16, {0x1F, 0x00}, {0, 0, 255}},
      {16, {0x10, 0x84}, {132, 130, 132}},  // 16, 32, 16: 128 | 4, 128 | 2, 128 | 4
      {16, {0x41, 0x08}, {8, 8, 8}},        // 1, 2, 1: 8 | 0, 8 | 0, 8 | 0
      {16, {0xEF, 0x7B}, {123, 125, 123}},  // 15, 31, 15: 120 | 3, 124 | 1, 120 | 3
  };
  for (const ScreenCase& c : cases) {
    std::vector<uint8_t> screen;
    for (int i = 0; i < framePixels; ++i) screen.insert(screen.end(), c.pixel.begin(), c.pixel.end());
    ASSERT_EQ(screen.size(), screenBytes(c.depth));
    std::vector<uint8_t> rgb(framePixels * 3);
    displayScreenToRgb(videoBoardDisplayMode(videoBoardMode(0, frameWidth, frameHeight, c.depth), screen.data()),
                       rgb.data());
    for (size_t at : {size_t{0}, rgb.size() - 3}) {
      EXPECT_EQ((std::array<uint8_t, 3>{rgb[at], rgb[at + 1], rgb[at + 2]}), c.rgb)
          << c.depth << " bpp, " << int{c.pixel[0]} << " " << int{c.pixel[1]} << ", byte " << at;
    }
  }
}

// At 50 ticks a second tick n reads row n exactly (a tick lasts 960 frames,
// a row starts on a tick's first frame); at 70 and 33 the row sounding at
// the tick's frame, rounded down. The keys typed are never read.
TEST(Capture, WritesTheTimelineEveryFrameAndTheSongForEachTick) {
  const ShowDirectory show(song40);
  const struct {
    uint32_t rate;
    uint32_t lastTick;  // the first tick whose row is 78, order 39
  } cases[] = {{50, 78}, {70, 110}, {33, 52}};
  for (const auto& c : cases) {
    const fs::path out = show.path / ("capture" + std::to_string(c.rate));
    const std::vector<std::string> arguments = {"--capture", out.string(), "--rate", std::to_string(c.rate)};
    const ChildRun run = runDemo(show, arguments, {{0, "\x1b\x1b"}});
    ASSERT_EQ(run.status, 0) << c.rate << run.errors;
    EXPECT_NE(run.output.find("capture: ticks 0.." + std::to_string(c.lastTick) + " at " + std::to_string(c.rate) +
                              " Hz"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(fileText(out / "timeline.tsv"), expectedTimeline(c.lastTick, c.rate)) << c.rate;
    std::set<uint32_t> all;
    for (uint32_t tick = 0; tick <= c.lastTick; ++tick) all.insert(tick);
    EXPECT_EQ(frameTicksIn(out / "frames"), all) << c.rate;
    expectWav(out, uint64_t{c.lastTick + 1} * 48000 / c.rate, show.path / songFileName);
  }
}

// Each frame is the screen during its tick. At 50 ticks a second, order 3
// (scene 2: the strokes band) is read at ticks 6 and 7; the pass that reads
// it at tick 6 is scene 1's last, which shows nothing, so the band is the
// frame of ticks 7 and 8 (the pass at tick 8 reads order 4 after drawing).
TEST(Capture, EachFrameIsWhatTheScreenShowedDuringItsTick) {
  const ShowDirectory show(song40);
  const fs::path out = show.path / "capture";
  ASSERT_EQ(runDemo(show, {"--capture", out.string(), "--rate", "50", "--last", "9"}).status, 0);
  const fs::path previous = fs::current_path();
  fs::current_path(show.path);
  FrameBuffer band{};
  drawBand(band, loadPicture("streg.raw", 196608, 1));
  fs::current_path(previous);
  const std::vector<uint8_t> black(framePixels * 3, 0);
  for (uint32_t tick : {0, 5, 6}) EXPECT_EQ(frameRgb(out, tick), black) << tick;
  for (uint32_t tick : {7, 8}) EXPECT_EQ(frameRgb(out, tick), rgbOf(band)) << tick;
  EXPECT_NE(frameRgb(out, 9), rgbOf(band)) << "the blurred title";
}

// The screen's depth changes only the presentation: 24 bits give the 32-bit
// frames' bytes, 16 bits their channels cut to 5:6:5 and widened again.
TEST(Capture, TheDepthsShowTheSameFrames) {
  const ShowDirectory show(song40);
  const std::vector<std::string> choice = {"--rate", "50", "--first", "7", "--last", "40", "--every", "11"};
  std::vector<fs::path> outs;
  for (const char* depth : {"32", "24", "16"}) {
    outs.push_back(show.path / (std::string("capture") + depth));
    std::vector<std::string> arguments = {"--capture", outs.back().string(), "--depth", depth};
    arguments.insert(arguments.end(), choice.begin(), choice.end());
    ASSERT_EQ(runDemo(show, arguments).status, 0) << depth;
  }
  const auto widen5 = [](uint8_t v) { return uint8_t((v >> 3) << 3 | (v >> 3) >> 2); };
  const auto widen6 = [](uint8_t v) { return uint8_t((v >> 2) << 2 | (v >> 2) >> 4); };
  for (uint32_t tick : {7, 18, 29, 40}) {
    const std::vector<uint8_t> full = frameRgb(outs[0], tick);
    EXPECT_EQ(frameRgb(outs[1], tick), full) << tick;
    std::vector<uint8_t> narrowed = full;
    for (size_t i = 0; i < narrowed.size(); i += 3) {
      narrowed[i] = widen5(full[i]);
      narrowed[i + 1] = widen6(full[i + 1]);
      narrowed[i + 2] = widen5(full[i + 2]);
    }
    EXPECT_EQ(frameRgb(outs[2], tick), narrowed) << tick;
  }
}

struct ChoiceCase {
  std::vector<std::string> arguments;
  std::set<uint32_t> frames;
  uint32_t lastTick;  // the timeline's and the audio's end
};

TEST(Capture, FirstLastAndEveryChooseTheFramesAndLastEndsTheCapture) {
  const ShowDirectory show(song40);
  const ChoiceCase cases[] = {
      {{"--first", "3", "--last", "20", "--every", "4"}, {3, 7, 11, 15, 19}, 20},
      {{"--first", "70", "--every", "5"}, {70, 75}, 78},
      {{"--last", "1000", "--first", "77"}, {77, 78}, 78},
      {{"--first", "4", "--last", "4"}, {4}, 4},
  };
  int index = 0;
  for (const ChoiceCase& c : cases) {
    const fs::path out = show.path / ("capture" + std::to_string(index++));
    std::vector<std::string> arguments = {"--capture", out.string(), "--rate", "50"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ChildRun run = runDemo(show, arguments);
    ASSERT_EQ(run.status, 0) << index << run.errors;
    EXPECT_EQ(frameTicksIn(out / "frames"), c.frames) << index;
    EXPECT_EQ(fileText(out / "timeline.tsv"), expectedTimeline(c.lastTick, 50)) << index;
    EXPECT_EQ(fs::file_size(out / "audio.wav"), 44 + uint64_t{c.lastTick + 1} * 960 * 4) << index;
  }
}

// Run after run, and with the vector paths capped at each level (a level
// above the processor's runs as its own), the same bytes.
TEST(Capture, CapturesAreIdenticalRunAfterRunAndAtEveryCpuLevel) {
  const ShowDirectory show(song40);
  const std::vector<std::string> environments[] = {{},
                                                   {},
                                                   {"DEMO_CPU_LEVEL=plain"},
                                                   {"DEMO_CPU_LEVEL=sse2"},
                                                   {"DEMO_CPU_LEVEL=avx2"},
                                                   {"DEMO_CPU_LEVEL=avx512"}};
  std::vector<fs::path> outs;
  for (const auto& environment : environments) {
    outs.push_back(show.path / ("capture" + std::to_string(outs.size())));
    ASSERT_EQ(runDemo(show, {"--capture", outs.back().string()}, {}, environment).status, 0) << outs.size();
  }
  const std::set<uint32_t> ticks = frameTicksIn(outs[0] / "frames");
  EXPECT_EQ(ticks.size(), 111u);
  for (size_t run = 1; run < outs.size(); ++run) {
    const std::string label = environments[run].empty() ? "again" : environments[run][0];
    for (const char* file : {"timeline.tsv", "audio.wav"}) {
      EXPECT_EQ(fileBytes(outs[0] / file), fileBytes(outs[run] / file)) << label << ", " << file;
    }
    EXPECT_EQ(frameTicksIn(outs[run] / "frames"), ticks) << label;
    for (const auto& entry : fs::directory_iterator(outs[0] / "frames")) {
      EXPECT_EQ(fileBytes(entry.path()), fileBytes(outs[run] / "frames" / entry.path().filename()))
          << label << ", " << entry.path();
    }
  }
}

// A WAV file true to itself: its lengths count whole frames, and the frames
// the file holds; a header brought up to date as the samples go in may lag
// behind them by `lagBytes` at most.
void expectWholeWav(const fs::path& path, uint64_t lagBytes = 0) {
  const std::vector<uint8_t> wav = fileBytes(path);
  ASSERT_GE(wav.size(), 44u) << path;
  const uint64_t data = little(wav, 40, 4);
  EXPECT_EQ(little(wav, 4, 4), data + 36) << path;
  EXPECT_EQ(data % 4, 0u) << path;
  EXPECT_LE(data, wav.size() - 44) << path;
  EXPECT_LE(wav.size() - 44 - data, lagBytes) << path;
}

// A timeline that ends with a whole line, its lines counted.
size_t expectWholeLines(const fs::path& path) {
  const std::string text = fileText(path);
  EXPECT_TRUE(text.starts_with("tick\torder\trow\n")) << path;
  EXPECT_TRUE(text.ends_with("\n")) << path;
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Every PNG file in a frames folder is a whole picture.
void expectWholeFrames(const fs::path& frames) {
  for (const uint32_t tick : frameTicksIn(frames)) EXPECT_EQ(frameRgb(frames.parent_path(), tick).size(), 320u * 240 * 3);
}

// A program started with standard input, output or error closed would hand
// that number to the first file it opens: none of its text may end up in
// the timeline.
TEST(Capture, ClosedStandardDescriptorsCatchNoneOfItsText) {
  const ShowDirectory show(song40);
  for (const char* closed : {"<&-", ">&-", "2>&-", ">&- 2>&-"}) {
    const fs::path out = show.path / "capture";
    const ChildRun run = runProgram("/bin/sh", show.path.string(), {}, {}, 60,
                                    {"-c", "exec \"$0\" --assets . --capture capture --rate 50 --last 10 " + std::string(closed),
                                     demoPath()});
    EXPECT_EQ(run.status, 0) << closed;
    EXPECT_EQ(fileText(out / "timeline.tsv"), expectedTimeline(10, 50)) << closed;
    expectWav(out, 11 * rowFrames, show.path / "vexortrk.xm");
    fs::remove_all(out);
  }
}

struct FullDisk {
  uint64_t fileSizeLimit;
  std::vector<std::string> arguments;
  std::string failing;  // the start of the path the error names
};

// Files may grow no larger than a limit (as on a full disk, the writes
// fail): status 1, the file named, and every file left true to itself. At
// 1000 ticks a second the audio grows by 192 bytes a tick; the frames from
// tick 321 on (the title, large) pass 79 KB.
TEST(Capture, AFullDiskEndsWith1NamingTheFileAndLeavesEveryFileWhole) {
  const ShowDirectory show(song40);
  const fs::path out = show.path / "capture";
  const FullDisk cases[] = {
      {20000, {"--rate", "1000"}, (out / "audio.wav").string()},
      {70000, {"--rate", "1000", "--first", "300"}, (out / "frames" / "000").string()},
  };
  for (const FullDisk& c : cases) {
    ProgramSetup setup;
    setup.directory = show.path.string();
    setup.arguments = {"--capture", out.string()};
    setup.arguments.insert(setup.arguments.end(), c.arguments.begin(), c.arguments.end());
    setup.fileSizeLimit = c.fileSizeLimit;
    StartedProgram started = startDemo(show, setup);
    const ChildRun run = finishProgram(started, {}, 120);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << c.failing;
    const size_t named = run.errors.find("Error: cannot write '" + c.failing);
    ASSERT_NE(named, std::string::npos) << run.errors;
    const size_t nameEnd = run.errors.find("': File too large\n", named);
    ASSERT_NE(nameEnd, std::string::npos) << run.errors;
    const std::string failed = run.errors.substr(named + 21, nameEnd - named - 21);
    EXPECT_FALSE(failed.ends_with(".png") && fs::exists(failed)) << "a frame not written whole is removed: " << failed;
    EXPECT_EQ(run.output, "");
    expectWholeWav(out / "audio.wav");
    expectWholeLines(out / "timeline.tsv");
    expectWholeFrames(out / "frames");
    fs::remove_all(out);
  }
}

// Killed at once, with no chance to finish anything: the audio's header
// counts what went in but for the last piece at most, and the timeline ends
// with a whole line.
TEST(Capture, AKilledCaptureLeavesTheTimelineAndTheAudioWhole) {
  const ShowDirectory show(shortSong(40, 12, 0));
  const fs::path out = show.path / "capture";
  ProgramSetup setup;
  setup.directory = show.path.string();
  setup.arguments = {"--capture", out.string(), "--rate", "1000", "--every", "50"};
  StartedProgram started = startDemo(show, setup);
  for (int wait = 0; wait < 600 && (!fs::exists(out / "timeline.tsv") || fs::file_size(out / "timeline.tsv") < 4000);
       ++wait) {
    usleep(100'000);
  }
  kill(started.pid, SIGKILL);
  const ChildRun run = finishProgram(started, {}, 60);
  EXPECT_EQ(run.status, 128 + SIGKILL);
  expectWholeWav(out / "audio.wav", 1024 * 4);
  EXPECT_GT(expectWholeLines(out / "timeline.tsv"), 300u);
}

// A capture into a directory with an earlier capture in it removes that
// one's files, and only those, and says so.
TEST(Capture, IntoAUsedDirectoryRemovesOnlyTheEarlierCapturesFiles) {
  const ShowDirectory show(song40);
  const fs::path out = show.path / "capture";
  fs::create_directories(out / "frames" / "sub");
  for (const char* name : {"frames/000050.png", "frames/1234567.png", "frames/12.png", "frames/00001.png",
                           "frames/notes.txt", "frames/sub/000001.png", "timeline.tsv", "audio.wav",
                           ".video-only.mp4", "other.txt"}) {
    std::ofstream(out / name) << "earlier";
  }
  const ChildRun run = runDemo(show, {"--capture", out.string(), "--rate", "50", "--last", "3"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string said = "capture: removed the earlier capture in '" + out.string() +
                           "': 2 frames, timeline.tsv, audio.wav, .video-only.mp4\n";
  EXPECT_NE(run.errors.find(said), std::string::npos) << run.errors;
  EXPECT_EQ(entriesIn(out), (std::set<std::string>{"audio.wav", "frames", "frames/000000.png", "frames/000001.png",
                                                   "frames/000002.png", "frames/000003.png", "frames/00001.png",
                                                   "frames/12.png", "frames/notes.txt", "frames/sub",
                                                   "frames/sub/000001.png", "other.txt", "timeline.tsv"}));
  EXPECT_EQ(fileText(out / "timeline.tsv"), expectedTimeline(3, 50));
  EXPECT_EQ(fileText(out / "other.txt"), "earlier");
}

struct Interrupted {
  std::vector<std::string> arguments;
  std::string outputStart;  // "" for nothing on standard output
  std::string errorsHave;
};

// Ctrl+C while the show renders: 130, and the capture's summary says it was
// interrupted; the timedemo gives no figure for a part of the show.
TEST(Capture, InterruptedCaptureAndBenchEndWith130) {
  const ShowDirectory show(shortSong(40, 12, 0));
  const fs::path out = show.path / "capture";
  const Interrupted cases[] = {
      {{"--capture", out.string(), "--rate", "1000", "--every", "100"}, "capture interrupted: ticks 0..", ""},
      {{"--bench", "--rate", "1000"}, "", "bench interrupted after "},
  };
  for (const Interrupted& c : cases) {
    ProgramSetup setup;
    setup.directory = show.path.string();
    setup.arguments = c.arguments;
    StartedProgram started = startDemo(show, setup);
    std::string seen;
    EXPECT_TRUE(readUntilSeen(started.errors, "loading 'tolbek.raw' (192000 bytes)..done\n", 60, seen));
    usleep(200'000);
    kill(started.pid, SIGINT);
    const ChildRun run = finishProgram(started, {}, 60);
    EXPECT_EQ(run.status, 130) << c.errorsHave;
    EXPECT_TRUE(c.outputStart.empty() ? run.output.empty() : run.output.starts_with(c.outputStart)) << run.output;
    EXPECT_NE(run.errors.find(c.errorsHave), std::string::npos) << run.errors;
  }
  expectWholeWav(out / "audio.wav");
  expectWholeLines(out / "timeline.tsv");
}

// A stand-in for ffmpeg: the encoder keeps the frames as they come; the
// join of video and audio says it has begun and then takes nothing more.
const char* const stalledFfmpeg =
    "#!/bin/sh\n"
    "for last; do :; done\n"
    "case \"$*\" in\n"
    "  *rawvideo*) exec cat > \"${last#file:}\" ;;\n"
    "  *) echo joining >&2; exec sleep 600 ;;\n"
    "esac\n";

// A second Ctrl+C (or SIGTERM) while the video is joined to its audio gives
// the video up at once: no video, no encoder's file, the timeline and the
// audio kept whole, and what was kept said.
TEST(Capture, ASecondInterruptGivesTheVideoUpAndSaysWhatWasKept) {
  const ShowDirectory show(song40);
  const fs::path bin = show.path / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "ffmpeg") << stalledFfmpeg;
  fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  const fs::path out = show.path / "capture";
  ProgramSetup setup;
  setup.directory = show.path.string();
  setup.arguments = {"--capture", out.string(), "--rate", "50", "--video", "show.mp4"};
  const std::string path = "PATH=" + bin.string() + ":/usr/bin:/bin";
  setup.environment = {path};
  StartedProgram started = startDemo(show, setup);
  std::string seen;
  EXPECT_TRUE(readUntilSeen(started.errors, "joining\n", 60, seen));
  kill(started.pid, SIGINT);
  kill(started.pid, SIGTERM);
  const ChildRun run = finishProgram(started, {}, 60);
  EXPECT_EQ(run.status, 130);
  EXPECT_NE(run.errors.find("capture stopped before the video was made: '" + (show.path / "show.mp4").string() +
                            "' is not written; '" + (out / "timeline.tsv").string() + "' and '" + (out / "audio.wav").string() +
                            "' are kept, ticks 0..78\n"),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(fs::exists(show.path / "show.mp4"));
  EXPECT_EQ(entriesIn(out), (std::set<std::string>{"audio.wav", "timeline.tsv"}));
  EXPECT_EQ(fileText(out / "timeline.tsv"), expectedTimeline(78, 50));
  expectWav(out, 79 * rowFrames, show.path / "vexortrk.xm");
}

TEST(Capture, BenchRendersTheWholeShowWritingNothing) {
  const ShowDirectory show(song40);
  const auto before = std::distance(fs::directory_iterator(show.path), fs::directory_iterator());
  const ChildRun run = runDemo(show, {"--bench", "--rate", "50"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // The last line, its figures read back and written again in the same way.
  const size_t lineStart = run.output.rfind('\n', run.output.size() - 2) + 1;
  const std::string line = run.output.substr(lineStart);
  unsigned frames = 0;
  double seconds = 0, perSecond = 0, realTimes = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "bench: %u frames in %lf s, %lf frames/s, %lf x real time", &frames, &seconds,
                        &perSecond, &realTimes),
            4)
      << line;
  EXPECT_EQ(frames, 79u);
  char expected[160];
  std::snprintf(expected, sizeof expected, "bench: 79 frames in %.2f s, %.0f frames/s, %.1f x real time\n", seconds,
                perSecond, realTimes);
  EXPECT_EQ(line, expected);
  EXPECT_EQ(std::distance(fs::directory_iterator(show.path), fs::directory_iterator()), before);
}

std::string commandOutput(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, got);
  pclose(pipe);
  return text;
}

// A second and a half of show, scaled by 2 to stay quick. With --every 4
// each frame lasts four ticks, and the last one's reach past the show's end
// (ticks 76 to 79) still has its audio.
TEST(Capture, VideoHoldsTheFramesChosenScaledAndTheirAudio) {
  if (std::system("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ffmpeg is not installed (make installs it)";
  }
  const ShowDirectory show(song40);
  const struct {
    const char* every;
    const char* videoStream;
    const char* audioStream;
  } cases[] = {
      {"1", "codec_name=h264|width=640|height=480|r_frame_rate=50/1|duration=1.580000|nb_read_frames=79",
       "codec_name=aac|sample_rate=48000|channels=2|r_frame_rate=0/0|duration=1.580000|"},
      {"4", "codec_name=h264|width=640|height=480|r_frame_rate=25/2|duration=1.600000|nb_read_frames=20",
       "codec_name=aac|sample_rate=48000|channels=2|r_frame_rate=0/0|duration=1.600000|"},
  };
  for (const auto& c : cases) {
    const fs::path out = show.path / (std::string("capture") + c.every);
    const fs::path video = show.path / (std::string("show") + c.every + ".mp4");
    const ChildRun run = runDemo(show, {"--capture", out.string(), "--rate", "50", "--every", c.every, "--video",
                                        video.string(), "--scale", "2"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_FALSE(fs::exists(out / "frames"));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2) << "timeline.tsv, audio.wav";
    const std::string streams = commandOutput(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_name,width,height,nb_read_frames,sample_rate,channels,r_frame_rate,duration -of compact '" +
        video.string() + "'");
    EXPECT_NE(streams.find(c.videoStream), std::string::npos) << streams;
    EXPECT_NE(streams.find(c.audioStream), std::string::npos) << streams;
  }
}

struct UsageCase {
  std::vector<std::string> arguments;
  const char* message;  // part of what standard error says
  std::vector<std::string> environment = {};
};

TEST(Capture, OptionErrorsAreUsageErrors) {
  const ShowDirectory show(song40);
  std::ofstream(show.path / "plain file") << "not a directory";
  const std::string out = (show.path / "capture").string();
  const UsageCase cases[] = {
      {{"--capture", out, "--depth", "8"}, "--depth must be 32, 24 or 16"},
      {{"--capture", out, "--depth", "deep"}, "--depth"},
      {{"--capture", out, "--rate", "0"}, "--rate must be from 1 to 1000"},
      {{"--bench", "--rate", "-70"}, "--rate must be from 1 to 1000"},
      {{"--capture", out, "--first", "9", "--last", "8"}, "--first 9 comes after --last 8"},
      {{"--capture", out, "--every", "0"}, "--every must be 1 or more"},
      {{"--capture", out, "--video", "a.mp4", "--scale", "0"}, "--scale must be from 1 to 16"},
      {{"--first", "3"}, "--first requires --capture"},
      {{"--capture", out, "--scale", "2"}, "--scale requires --video"},
      {{"--capture", out, "--bench"}, "excludes"},
      {{"--capture", ""}, "--capture needs a directory"},
      // The video would overwrite the capture's own files, or they it.
      {{"--capture", out, "--video", out + "/timeline.tsv"}, "is one of the capture's own files"},
      {{"--capture", out, "--video", out + "/./frames/../audio.wav"}, "is one of the capture's own files"},
      {{"--capture", out + "/", "--video", out + "/frames/show.mp4"}, "is one of the capture's own files"},
      {{"--capture", out}, "DEMO_CPU_LEVEL: unknown level 'avx3' (plain, sse2, avx2 or avx512)\n",
       {"DEMO_CPU_LEVEL=avx3"}},
      {{"--bench"}, "DEMO_CPU_LEVEL: unknown level 'AVX2'", {"DEMO_CPU_LEVEL=AVX2"}},
      {{"--bench"}, "DEMO_CPU_LEVEL: unknown level ''", {"DEMO_CPU_LEVEL="}},
  };
  for (const UsageCase& c : cases) {
    const ChildRun run = runDemo(show, c.arguments, {}, c.environment);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(run.output, "") << c.message;
    EXPECT_FALSE(fs::exists(out)) << "nothing is written: " << c.message;
  }
}

struct OutputFailure {
  std::vector<std::string> arguments;
  const char* standardOutput;  // a file to write it to, or "" for a pipe
  const char* message;
  bool leavesNothing;          // it failed before it rendered
};

// What the capture or the timedemo writes cannot be written, or there is
// nothing to write: status 1, the reason on standard error. A capture that
// fails before it renders leaves nothing of its own behind.
TEST(Capture, OutputFailuresEndWith1) {
  const ShowDirectory show(song40);
  std::ofstream(show.path / "plain file") << "not a directory";
  const std::string fresh = (show.path / "new" / "capture").string();
  const OutputFailure cases[] = {
      {{"--capture", (show.path / "plain file" / "capture").string()}, "", "cannot make", true},
      {{"--capture", fresh, "--video", (show.path / "plain file" / "show.mp4").string()}, "", "cannot write", true},
      {{"--capture", fresh, "--rate", "50", "--first", "200"}, "",
       "no frame was captured: --first 200 comes after the show's last tick, 78", false},
      {{"--bench", "--rate", "50"}, "/dev/full", "cannot write the summary to standard output", true},
      {{"--capture", fresh, "--rate", "50", "--last", "3"}, "/dev/full", "cannot write the summary", false},
  };
  const std::set<std::string> before = entriesIn(show.path);
  for (const OutputFailure& c : cases) {
    ProgramSetup setup;
    setup.directory = show.path.string();
    setup.arguments = c.arguments;
    const int output = *c.standardOutput ? open(c.standardOutput, O_WRONLY | O_CLOEXEC) : -1;
    setup.output = output;
    StartedProgram started = startDemo(show, setup);
    const ChildRun run = finishProgram(started, {}, 300);
    if (output >= 0) close(output);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.errors.find("Error: " + std::string(c.message)), std::string::npos) << run.errors;
    EXPECT_EQ(run.output, "") << c.message;
    if (c.leavesNothing) {
      EXPECT_EQ(entriesIn(show.path), before) << c.message;
    }
    fs::remove_all(show.path / "new");
  }
}

struct EarlyFailure {
  const char* what;
  std::function<void(const fs::path&)> spoil;  // done to the show's directory
  std::vector<std::string> arguments;          // besides --capture
  std::vector<std::string> environment;
  int status;
  std::string errorsEnd;
};

// The song or a picture cannot be had, or ffmpeg cannot be run: the show's
// own failure (255) or the capture's (1), said on standard error, and no
// file or folder of the capture's left behind. A FIFO (with no writer) or a
// huge sparse file in the song's place ends it at once, and is not read.
TEST(Capture, FailuresBeforeRenderingLeaveNothingBehind) {
  const std::string pictureEnd = "\n[Zizurove Dudida] closing down.\nError: cannot open picture 'lens.raw': ";
  const auto replaced = [](const char* name, const std::function<void(const fs::path&)>& by) {
    return [=](const fs::path& directory) {
      fs::remove(directory / name);
      by(directory / name);
    };
  };
  const auto fifo = [](const fs::path& path) { mkfifo(path.c_str(), 0600); };
  const EarlyFailure cases[] = {
      {"missing song", replaced(songFileName, [](const fs::path&) {}), {}, {}, 255,
       "Loading music\nMIDAS error: Module file not found\n"},
      {"corrupt song", replaced(songFileName, [](const fs::path& path) { std::ofstream(path) << "no module"; }), {},
       {}, 255, "Loading music\nMIDAS error: File is not a module\n"},
      {"song as a FIFO", replaced(songFileName, fifo), {}, {}, 255,
       "Loading music\nMIDAS error: Unable to read module file (not a regular file)\n"},
      {"a terabyte of song",
       replaced(songFileName,
                [](const fs::path& path) {
                  std::ofstream{path};
                  fs::resize_file(path, uint64_t{1} << 40);
                }), {}, {}, 255,
       "Loading music\nMIDAS error: Unable to read module file (larger than 64 MiB)\n"},
      {"missing picture", replaced("lens.raw", [](const fs::path&) {}), {}, {}, 255,
       pictureEnd + "No such file or directory\n"},
      {"picture as a FIFO", replaced("lens.raw", fifo), {}, {}, 255, pictureEnd + "not a regular file\n"},
      {"no ffmpeg", [](const fs::path&) {}, {"--video", "show.mp4"}, {"PATH=/nonexistent"}, 1,
       "Error: cannot run ffmpeg: No such file or directory\n"},
  };
  for (const EarlyFailure& c : cases) {
    const ShowDirectory show(song40, c.what);
    const std::set<std::string> before = entriesIn(show.path);
    c.spoil(show.path);
    std::vector<std::string> arguments = {"--assets", show.path.string(), "--capture", "new/capture"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ChildRun run = runProgram(demoPath(), show.path.string(), c.environment, {}, 60, arguments);
    ASSERT_FALSE(run.timedOut) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_TRUE(run.errors.ends_with(c.errorsEnd)) << c.what << ": " << run.errors;
    EXPECT_EQ(run.output, "") << c.what;
    EXPECT_FALSE(fs::exists(show.path / "new")) << c.what;
    EXPECT_FALSE(fs::exists(show.path / "show.mp4")) << c.what;
  }
}

}  // namespace

namespace {

// --song plays the show to another module, wherever it lies: a 40-order
// song runs the whole show (to the tick the order-39 row is first read), a
// short one ends it as it wraps.
TEST(Capture, TheUsersOwnSongPacesTheShow) {
  const ShowDirectory show(shortSong(18, 2, 0), "own-song");
  const fs::path whole = show.path / "whole.xm";
  std::ofstream(whole, std::ios::binary).write(reinterpret_cast<const char*>(song40.data()),
                                                static_cast<std::streamsize>(song40.size()));
  const struct {
    std::vector<std::string> song;
    std::string summary;
  } cases[] = {
      {{"--song", whole.string()}, "capture: ticks 0..110 at 70 Hz"},
      {{}, "capture: ticks 0.."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--capture", (show.path / "capture").string()};
    arguments.insert(arguments.end(), c.song.begin(), c.song.end());
    const ChildRun run = runDemo(show, arguments);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.output.starts_with(c.summary)) << run.output;
  }
}

}  // namespace

// The whole show captured at each depth and checked against the golden run
// kept in tests/golden/: every chosen frame's pixels, the timeline and the
// audio, so that no change to the program alters what it shows or plays
// unnoticed. With DEMO_GOLDEN_UPDATE=1 in the environment (make golden) the
// run writes the golden files instead: the sums, and at 32 bits per pixel the
// middle frame of each scene, shown on a failure as the expected picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/capture_frames.h"
#include "control/capture_png.h"
#include "control/timeline.h"
#include "platform/display.h"
#include "platform/videobios.h"
#include "tests/support/capturefiles.h"
#include "tests/support/child.h"
#include "tests/support/sha256.h"
#include "video/framebuffer.h"

namespace {

namespace fs = std::filesystem;

const fs::path goldenDirectory = fs::path(DEMO_SOURCE_DIR) / "tests" / "golden";

// The golden run of each depth holds the frames of ticks 0, every, 2 x
// every...: every tick at 32 bits per pixel; every 7th at 24 and 16, whose
// frames differ from the 32-bit ones only in presentation.
constexpr uint32_t sparseEvery = 7;

// Well inside ctest's 600 s for one test, with room for the sums.
constexpr int captureSeconds = 450;

// One test's share of a depth's golden run, the frames of ticks first,
// first + every..., from a capture of the whole show. Under the sanitizers a
// capture of every frame takes over a minute and checking its frames as long
// again, so the 32-bit run is checked by two tests, which ctest runs side by
// side.
struct GoldenCase {
  int depth;             // bits per pixel
  uint32_t goldenEvery;  // the golden run's frames: ticks 0, goldenEvery, 2 x goldenEvery...
  uint32_t first;        // this test's: ticks first, first + every...
  uint32_t every;        // a multiple of goldenEvery
};

// How ctest lists each case.
void PrintTo(const GoldenCase& c, std::ostream* out) {
  *out << c.depth << " bpp, ticks " << c.first << ", " << c.first + c.every << "...";
}

constexpr GoldenCase goldenCases[] = {
    {32, 1, 0, 2}, {32, 1, 1, 2}, {24, sparseEvery, 0, sparseEvery}, {16, sparseEvery, 0, sparseEvery}};

bool inShare(const GoldenCase& c, uint32_t tick) { return tick >= c.first && (tick - c.first) % c.every == 0; }

struct ShowSums {
  std::string timeline;                    // sha256 of timeline.tsv
  std::string audio;                       // sha256 of audio.wav
  std::map<uint32_t, std::string> frames;  // tick: sha256 of the frame's RGB pixels, decoded
};

// A golden picture: the 32-bit frame of `tick`, in scene `scene` (from 1).
struct GoldenPicture {
  int scene = 0;
  uint32_t tick = 0;
  fs::path path;
};

bool updating() {
  const char* update = std::getenv("DEMO_GOLDEN_UPDATE");
  return update != nullptr && std::string(update) == "1";
}

fs::path sumsPath(int depth) { return goldenDirectory / ("show" + std::to_string(depth) + ".sums"); }

std::string picturePath(int scene, uint32_t tick) {
  char name[40];
  std::snprintf(name, sizeof name, "scene%02d-tick%06u.png", scene, tick);
  return (goldenDirectory / name).string();
}

std::vector<GoldenPicture> goldenPictures() {
  std::vector<GoldenPicture> pictures;
  for (const auto& entry : fs::directory_iterator(goldenDirectory)) {
    const std::string name = entry.path().filename().string();
    GoldenPicture picture{0, 0, entry.path()};
    int end = 0;
    if (std::sscanf(name.c_str(), "scene%d-tick%u.png%n", &picture.scene, &picture.tick, &end) == 2 &&
        end == static_cast<int>(name.size())) {
      pictures.push_back(picture);
    }
  }
  return pictures;
}

// Runs the test build's demo from its asset pack, as a user would.
fs::path captureShow(const GoldenCase& c) {
  const fs::path out = fs::path(::testing::TempDir()) / ("golden" + std::to_string(c.depth) + "_" +
                                                         std::to_string(c.first) + "_" + std::to_string(getpid()));
  fs::remove_all(out);
  const ChildRun run = runProgram(std::string(DEMO_BINARY_DIR) + "/demo", std::string(DEMO_BINARY_DIR) + "/assets", {},
                                  {}, captureSeconds,
                                  {"--capture", out.string(), "--depth", std::to_string(c.depth), "--first",
                                   std::to_string(c.first), "--every", std::to_string(c.every)});
  EXPECT_FALSE(run.timedOut) << "the capture ran past " << captureSeconds << " s";
  EXPECT_EQ(run.status, 0) << run.errors;
  return out;
}

// Decoding and hashing the frames takes longer than capturing them under the
// sanitizers: two threads share it, a tick each in turn.
ShowSums sumsOf(const fs::path& out) {
  ShowSums sums{sha256Hex(fileBytes(out / "timeline.tsv")), sha256Hex(fileBytes(out / "audio.wav")), {}};
  const std::set<uint32_t> captured = frameTicksIn(out / "frames");
  const std::vector<uint32_t> ticks(captured.begin(), captured.end());
  std::vector<std::string> frameSums(ticks.size());
  const auto hashFrom = [&](size_t start) {
    for (size_t i = start; i < ticks.size(); i += 2) frameSums[i] = sha256Hex(frameRgb(out, ticks[i]));
  };
  std::thread second(hashFrom, 1);
  hashFrom(0);
  second.join();
  for (size_t i = 0; i < ticks.size(); ++i) sums.frames[ticks[i]] = frameSums[i];
  return sums;
}

void writeSums(const ShowSums& sums, const GoldenCase& c) {
  std::ofstream file(sumsPath(c.depth));
  file << "# The show captured at " << c.depth << " bits per pixel, a frame every "
       << (c.goldenEvery == 1 ? std::string("tick") : std::to_string(c.goldenEvery) + " ticks") << ": sha256 of\n"
       << "# timeline.tsv, of audio.wav and, by tick, of each frame's RGB pixels as\n"
       << "# decoded from its PNG file. Written by make golden.\n"
       << "timeline.tsv " << sums.timeline << "\naudio.wav " << sums.audio << "\n";
  for (const auto& [tick, sum] : sums.frames) file << tick << " " << sum << "\n";
}

ShowSums readSums(int depth) {
  ShowSums sums;
  std::istringstream lines(fileText(sumsPath(depth)));
  for (std::string key, sum; lines >> key;) {
    if (key.starts_with("#")) {
      std::getline(lines, key);
      continue;
    }
    lines >> sum;
    if (key == "timeline.tsv") {
      sums.timeline = sum;
    } else if (key == "audio.wav") {
      sums.audio = sum;
    } else {
      sums.frames[static_cast<uint32_t>(std::stoul(key))] = sum;
    }
  }
  return sums;
}

// The middle tick of each scene, rounded down to a tick every depth's run
// captures. Scene i plays the order positions after scene i - 1's last one
// up to its own; the timeline gives each tick's position.
std::vector<uint32_t> sceneMiddleTicks(const fs::path& out) {
  std::vector<uint32_t> first(timelineSceneCount, UINT32_MAX), last(timelineSceneCount, 0);
  std::istringstream lines(fileText(out / "timeline.tsv"));
  std::string header;
  std::getline(lines, header);
  for (uint32_t tick, order, row; lines >> tick >> order >> row;) {
    int scene = 0;
    while (scene < timelineSceneCount && order > timelineScenes[scene].lastPosition) ++scene;
    if (scene == timelineSceneCount) continue;  // the show's last tick, past the last scene
    first[scene] = std::min(first[scene], tick);
    last[scene] = std::max(last[scene], tick);
  }
  std::vector<uint32_t> middles;
  for (int scene = 0; scene < timelineSceneCount; ++scene) {
    EXPECT_NE(first[scene], UINT32_MAX) << "no tick of scene " << scene + 1;
    middles.push_back((first[scene] + last[scene]) / 2 / sparseEvery * sparseEvery);
  }
  return middles;
}

void writeGolden(const GoldenCase& c, const fs::path& out, const ShowSums& sums) {
  writeSums(sums, c);
  if (c.depth != 32) return;
  for (const GoldenPicture& picture : goldenPictures()) fs::remove(picture.path);
  const std::vector<uint32_t> middles = sceneMiddleTicks(out);
  for (int scene = 0; scene < static_cast<int>(middles.size()); ++scene) {
    fs::copy_file(out / "frames" / frameFileName(middles[scene]), picturePath(scene + 1, middles[scene]));
  }
}

// The frame a golden picture stands for at `depth`: the screen at 24 bits
// holds the 32-bit frame's bytes; at 16 its channels cut to 5:6:5, which the
// capture widens again.
std::vector<uint8_t> expectedAtDepth(const std::vector<uint8_t>& rgb, int depth) {
  if (depth != 16 || rgb.size() != size_t{framePixels} * 3) return rgb;
  std::vector<uint8_t> screen(screenBytes(16));
  for (size_t i = 0; i < size_t{framePixels}; ++i) {
    const uint16_t word =
        static_cast<uint16_t>((rgb[3 * i] >> 3) << 11 | (rgb[3 * i + 1] >> 2) << 5 | rgb[3 * i + 2] >> 3);
    screen[2 * i] = static_cast<uint8_t>(word);
    screen[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  std::vector<uint8_t> widened(rgb.size());
  displayScreenToRgb(videoBoardDisplayMode(videoBoardMode(0, frameWidth, frameHeight, 16), screen.data()),
                     widened.data());
  return widened;
}

// The pixels that differ in bright red over the expected frame darkened to a
// quarter, which shows where they are.
std::vector<uint8_t> differencePicture(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                       int& differing) {
  std::vector<uint8_t> picture(expected.size());
  differing = 0;
  for (size_t i = 0; i < expected.size(); i += 3) {
    const bool same = std::equal(expected.begin() + i, expected.begin() + i + 3, actual.begin() + i);
    differing += same ? 0 : 1;
    for (size_t k = 0; k < 3; ++k) picture[i + k] = same ? expected[i + k] / 4 : (k == 0 ? 255 : 0);
  }
  return picture;
}

// Writes the expected frame of a golden picture's tick and the difference
// picture beside the actual frame; says where.
std::string showDifference(const fs::path& out, uint32_t tick, const std::vector<uint8_t>& expected) {
  const fs::path actualPath = out / "frames" / frameFileName(tick);
  const std::vector<uint8_t> actual = frameRgb(out, tick);
  if (actual.size() != expected.size()) return "  tick " + std::to_string(tick) + ": no frame to compare\n";
  int differing = 0;
  const std::vector<uint8_t> difference = differencePicture(actual, expected, differing);
  fs::path expectedPath = actualPath, differencePath = actualPath;
  expectedPath.replace_extension(".expected.png");
  differencePath.replace_extension(".difference.png");
  PngEncoder encoder;
  std::string error;
  EXPECT_TRUE(pngWriteRgb(encoder, expectedPath.c_str(), expected.data(), frameWidth, frameHeight, error)) << error;
  EXPECT_TRUE(pngWriteRgb(encoder, differencePath.c_str(), difference.data(), frameWidth, frameHeight, error)) << error;
  return "  tick " + std::to_string(tick) + ", " + std::to_string(differing) +
         " pixels differ: " + actualPath.string() + "\n    expected " + expectedPath.string() + "\n    difference " +
         differencePath.string() + "\n";
}

// The ticks whose frame is missing, added or other than the golden run's.
std::vector<uint32_t> differingTicks(const ShowSums& actual, const ShowSums& golden) {
  std::vector<uint32_t> ticks;
  std::map<uint32_t, std::string> all = golden.frames;
  all.insert(actual.frames.begin(), actual.frames.end());
  for (const auto& entry : all) {
    const auto inActual = actual.frames.find(entry.first), inGolden = golden.frames.find(entry.first);
    if (inActual == actual.frames.end() || inGolden == golden.frames.end() || inActual->second != inGolden->second) {
      ticks.push_back(entry.first);
    }
  }
  return ticks;
}

bool has(const std::vector<uint32_t>& ticks, uint32_t tick) {
  return std::find(ticks.begin(), ticks.end(), tick) != ticks.end();
}

// Keeps, of the frames, those a failure message names: the run's directory
// stays for a look, without the show's gigabyte of files.
void keepOnly(const fs::path& out, const std::vector<uint32_t>& ticks) {
  for (uint32_t tick : frameTicksIn(out / "frames")) {
    if (!has(ticks, tick)) fs::remove(out / "frames" / frameFileName(tick));
  }
}

// Compares the run with the golden one; true when they agree.
bool matchesGolden(const GoldenCase& c, const fs::path& out, const ShowSums& actual) {
  ShowSums golden = readSums(c.depth);
  std::erase_if(golden.frames, [&c](const auto& entry) { return !inShare(c, entry.first); });
  EXPECT_EQ(actual.timeline, golden.timeline) << "the timeline differs from the golden run's: " << out / "timeline.tsv";
  EXPECT_EQ(actual.audio, golden.audio) << "the audio differs from the golden run's: " << out / "audio.wav";
  const std::vector<uint32_t> ticks = differingTicks(actual, golden);
  const std::vector<GoldenPicture> pictures = goldenPictures();
  std::vector<uint32_t> named(ticks.begin(), ticks.begin() + (ticks.empty() ? 0 : 1));
  for (const GoldenPicture& picture : pictures) {
    if (has(ticks, picture.tick)) named.push_back(picture.tick);
  }
  const bool matches = ticks.empty() && actual.timeline == golden.timeline && actual.audio == golden.audio;
  if (!matches) keepOnly(out, named);
  std::string shown;
  for (const GoldenPicture& picture : pictures) {
    if (!inShare(c, picture.tick)) continue;
    const std::vector<uint8_t> expected = expectedAtDepth(readPng(picture.path).rgb, c.depth);
    const auto sum = golden.frames.find(picture.tick);
    EXPECT_TRUE(sum != golden.frames.end() && sha256Hex(expected) == sum->second)
        << picture.path << " is not the frame the golden sums give for its tick (make golden writes both)";
    if (has(ticks, picture.tick) && actual.frames.contains(picture.tick)) {
      shown += showDifference(out, picture.tick, expected);
    }
  }
  if (!ticks.empty()) {
    const uint32_t first = ticks.front();
    ADD_FAILURE() << ticks.size() << " of " << golden.frames.size() << " frames differ from the golden run's at "
                  << c.depth << " bits per pixel; the first at tick " << first << ": "
                  << (actual.frames.contains(first) ? (out / "frames" / frameFileName(first)).string()
                                                    : std::string("not captured"))
                  << (golden.frames.contains(first) ? "" : " (not in the golden run)") << "\n"
                  << (shown.empty() ? "No golden picture is of a tick that differs.\n"
                                    : "The golden pictures' ticks that differ:\n" + shown);
  }
  return matches;
}

class GoldenShow : public ::testing::TestWithParam<GoldenCase> {};

// In an update, the test from tick 0 writes its depth's whole golden run.
TEST_P(GoldenShow, FramesTimelineAndAudioAreTheGoldenRuns) {
  const GoldenCase& c = GetParam();
  if (updating()) {
    if (c.first != 0) GTEST_SKIP() << "the test from tick 0 writes the whole golden run";
    const GoldenCase whole{c.depth, c.goldenEvery, 0, c.goldenEvery};
    const fs::path out = captureShow(whole);
    ASSERT_FALSE(HasFailure());
    writeGolden(whole, out, sumsOf(out));
    fs::remove_all(out);
    return;
  }
  const fs::path out = captureShow(c);
  ASSERT_FALSE(HasFailure());
  if (matchesGolden(c, out, sumsOf(out))) fs::remove_all(out);  // else it stays for a look
}

INSTANTIATE_TEST_SUITE_P(Depth, GoldenShow, ::testing::ValuesIn(goldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           return "bpp" + std::to_string(info.param.depth) + "_from" +
                                  std::to_string(info.param.first) + "_every" + std::to_string(info.param.every);
                         });

}  // namespace

// The sound kit's song player: the order/row timeline that a second,
// independent player reads from the same file, wraps, the end without loop,
// and the loads that must fail.
#include <gtest/gtest.h>
#include <xmp.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>

#include "platform/soundkit.h"
#include "platform/soundkit_song.h"
#include "tests/platform/soundkit_songs.h"

namespace {

using testsongs::channels;
using testsongs::rate;

// Where a row starts: the first frame of the song at which it sounds.
struct RowStart {
  int64_t frame;
  int position, pattern, row, loopCount;
  bool operator==(const RowStart&) const = default;
};

void PrintTo(const RowStart& start, std::ostream* out) {
  *out << "frame " << start.frame << " order " << start.position << " pattern " << start.pattern << " row "
       << start.row << " loop " << start.loopCount;
}

// Speed and tempo changes and a pattern break on top of the steady song, so
// that both players must follow the effects, not only the header.
XmSong effectSong() {
  XmSong song = testsongs::steadySong();
  xmCell(song.patterns[0], channels, 1, 1) = {0, 0, 0, 0xF, 0x02};   // speed 2
  xmCell(song.patterns[1], channels, 2, 1) = {0, 0, 0, 0xF, 150};    // 150 BPM: 735-frame ticks
  xmCell(song.patterns[1], channels, 5, 0) = {0, 0, 0, 0xD, 0x01};   // break to the next pattern's row 1
  return song;
}

std::vector<RowStart> libxmpRowStarts(const std::vector<uint8_t>& file, int64_t frames) {
  std::vector<RowStart> starts;
  xmp_context context = xmp_create_context();
  EXPECT_EQ(xmp_load_module_from_memory(context, file.data(), static_cast<long>(file.size())), 0);
  EXPECT_EQ(xmp_start_player(context, rate, 0), 0);
  xmp_frame_info info{};
  for (int64_t frame = 0; frame < frames; frame += info.buffer_size / 4) {  // 16-bit stereo
    xmp_play_frame(context);
    xmp_get_frame_info(context, &info);
    const RowStart start{frame, info.pos, info.pattern, info.row, info.loop_count};
    if (starts.empty() || std::tie(start.position, start.row, start.loopCount) !=
                              std::tie(starts.back().position, starts.back().row, starts.back().loopCount))
      starts.push_back(start);
  }
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return starts;
}

// Frame by frame, so each start is exact: after rendering frame n the
// player's place is that of frame n.
std::vector<RowStart> kitRowStarts(Song& song, int64_t frames) {
  std::vector<RowStart> starts;
  int16_t frame[2];
  for (int64_t n = 0; n < frames; ++n) {
    songRender(song, rate, channels, frame, 1);
    const SongPlace place = songPlace(song);
    const RowStart start{n, static_cast<int>(place.position), static_cast<int>(place.pattern),
                         static_cast<int>(place.row), static_cast<int>(place.loopCount)};
    if (starts.empty() || std::tie(start.position, start.row, start.loopCount) !=
                              std::tie(starts.back().position, starts.back().row, starts.back().loopCount))
      starts.push_back(start);
  }
  return starts;
}

TEST(SoundKitSong, RowTimelineAgreesWithASecondPlayerThroughWraps) {
  const std::vector<uint8_t> file = xmWrite(effectSong());
  SoundError error = soundOk;
  Song* song = songOpen(file, error);
  ASSERT_NE(song, nullptr) << soundErrorText(error);
  songRestart(*song, true);
  const int64_t frames = 3 * rate;  // three passes and a bit
  const std::vector<RowStart> kit = kitRowStarts(*song, frames);
  const std::vector<RowStart> reference = libxmpRowStarts(file, frames);
  songClose(song);

  EXPECT_EQ(kit, reference);
  // The wraps go to the restart position and are counted.
  const auto wrap = std::find_if(kit.begin(), kit.end(), [](const RowStart& s) { return s.loopCount == 1; });
  ASSERT_NE(wrap, kit.end());
  EXPECT_EQ(wrap->position, 1);
  EXPECT_EQ(wrap->row, 0);
  EXPECT_GE(kit.back().loopCount, 2);
}

TEST(SoundKitSong, WithoutLoopTheSongFallsSilentAtItsLastRow) {
  SoundError error = soundOk;
  Song* song = songOpen(xmWrite(testsongs::steadySong()), error);
  ASSERT_NE(song, nullptr);
  songRestart(*song, false);
  const int64_t passFrames = 14 * testsongs::steadyRowFrames;
  std::vector<int16_t> samples((passFrames + rate) * channels);
  songRender(*song, rate, channels, samples.data(), passFrames + rate);
  const SongPlace place = songPlace(*song);
  songClose(song);

  EXPECT_EQ(place.position, 2u);
  EXPECT_EQ(place.row, 1u);
  EXPECT_EQ(place.loopCount, 0u);
  EXPECT_TRUE(std::any_of(samples.begin(), samples.begin() + passFrames * channels, [](int16_t s) { return s != 0; }));
  EXPECT_TRUE(std::all_of(samples.begin() + passFrames * channels, samples.end(), [](int16_t s) { return s == 0; }));
}

// The steady song's orders start after 0, 4 and 12 rows of 30 ms; it has no
// order 3, and one pass is 14 rows.
TEST(SoundKitSong, SecondsToAnOrderPositionAreTheRowsBeforeIt) {
  SoundError error = soundOk;
  Song* song = songOpen(xmWrite(testsongs::steadySong()), error);
  ASSERT_NE(song, nullptr);
  const std::pair<uint32_t, double> cases[] = {{0, 0.0}, {1, 0.12}, {2, 0.36}, {3, 0.42}, {200, 0.42}};
  for (const auto& [position, seconds] : cases) EXPECT_NEAR(songSecondsTo(*song, position), seconds, 1e-9) << position;
  songClose(song);
}

TEST(SoundKitSong, FailedLoadsGiveNoneAndSayWhy) {
  const std::vector<uint8_t> whole = xmWrite(testsongs::steadySong());
  const size_t patternsStart = 60 + 276;
  struct Case {
    const char* what;
    std::string path;
    const char* text;
    const char* reason = "";
  };
  // Neither is read: a FIFO with no writer would hold the load forever, and
  // a file larger than any module would be taken into memory whole.
  const std::string fifo = testsongs::songPath("fifo.xm");
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = testsongs::writeBytes({}, "huge.xm");
  std::filesystem::resize_file(huge, (uint64_t{64} << 20) + 1);
  const Case cases[] = {
      {"missing file", testsongs::songPath("absent.xm"), "Module file not found"},
      {"a directory", ::testing::TempDir(), "Unable to read module file", "not a regular file"},
      {"a FIFO", fifo, "Unable to read module file", "not a regular file"},
      {"over 64 MiB", huge, "Unable to read module file", "larger than 64 MiB"},
      {"text", testsongs::writeBytes({'h', 'e', 'l', 'l', 'o', '\n'}, "text.xm"), "File is not a module"},
      {"empty", testsongs::writeBytes({}, "empty.xm"), "File is not a module"},
      {"cut in the header", testsongs::writeBytes({whole.begin(), whole.begin() + 100}, "cut1.xm"),
       "Module file is truncated"},
      {"cut in a pattern",
       testsongs::writeBytes({whole.begin(), whole.begin() + patternsStart + 12}, "cut2.xm"),
       "Module file is truncated"},
      {"cut in the sample data", testsongs::writeBytes({whole.begin(), whole.end() - 1}, "cut3.xm"),
       "Module file is truncated"},
  };
  for (const Case& c : cases) {
    soundStartup();
    EXPECT_EQ(soundLoadModule(c.path.c_str()), nullptr) << c.what;
    EXPECT_STREQ(soundErrorText(soundLastError()), c.text) << c.what;
    EXPECT_EQ(soundLastErrorReason(), c.reason) << c.what;
  }
  std::filesystem::remove(fifo);
  std::filesystem::remove(huge);
  const std::string good = testsongs::writeBytes(whole, "whole.xm");
  SoundModule* module = soundLoadModule(good.c_str());
  EXPECT_NE(module, nullptr);
  EXPECT_TRUE(soundFreeModule(module));
  soundClose();
}

}  // namespace

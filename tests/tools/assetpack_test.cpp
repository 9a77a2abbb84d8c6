// The asset pack read back from its files: sizes, channel orders, the maps'
// disc and seams, the strip's wrap, the title's growth, the credits pictures
// together, and the song as two players hear it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <string>

#include "pack/assetlist.h"
#include "pack/credits.h"
#include "tools/assetpack.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing or unreadable file gives an empty vector, because both
// stream iterators then compare equal at once.
std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pack written once for the whole suite, in a directory of its own.
class PackTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. The directory name carries the process id, so two
  // runs of the suite at the same time write to different places. A failed write stops the suite
  // and reports the writer's reason from `failed`.
  static void SetUpTestSuite() {
    directory = new fs::path(fs::temp_directory_path() / ("assetpack-" + std::to_string(getpid())));
    fs::create_directories(*directory);
    std::string failed;
    ASSERT_TRUE(writeAssetPack(directory->string(), failed)) << failed;
  }
  // Removes the suite's pack and everything else under the directory, including the second pack
  // the determinism test writes into "again", and then frees the path.
  static void TearDownTestSuite() {
    fs::remove_all(*directory);
    delete directory;
  }
  // Reads one file of the suite's pack. It relies on SetUpTestSuite having set `directory`.
  static std::vector<uint8_t> file(const std::string& name) { return readFile(*directory / name); }
  // Allocated in SetUpTestSuite and deleted in TearDownTestSuite; null outside the suite.
  static fs::path* directory;
};

fs::path* PackTest::directory = nullptr;

// A picture decoded as the show loads it: 0xRRGGBB per pixel.
struct Picture {
  int width;
  int height;
  std::vector<uint32_t> pixels;

  // Row-major lookup with no range check. The row is widened to size_t before the multiply.
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Turns packed three-byte pixels into 0xRRGGBB. With blueFirst, the bytes 0x56 0x34 0x12 give
// 0x123456; without it, they give 0x563412. bytes must hold at least width * height * 3 bytes.
Picture decode(const std::vector<uint8_t>& bytes, int width, int height, bool blueFirst) {
  Picture picture{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    const uint32_t b0 = bytes[i * 3], b1 = bytes[i * 3 + 1], b2 = bytes[i * 3 + 2];
    picture.pixels.push_back(blueFirst ? (b2 << 16 | b1 << 8 | b0) : (b0 << 16 | b1 << 8 | b2));
  }
  return picture;
}

// Channel extraction from 0xRRGGBB: for 0x123456, red is 0x12, green 0x34 and blue 0x56.
int red(uint32_t p) { return static_cast<int>(p >> 16 & 255); }
int green(uint32_t p) { return static_cast<int>(p >> 8 & 255); }
int blue(uint32_t p) { return static_cast<int>(p & 255); }

// Mean of the per-channel absolute differences between two rows.
double rowDifference(const Picture& picture, int rowA, int rowB) {
  // Adds the three channel differences of every column, then divides by three times the width, so
  // the result is an average per channel in 0..255.
  double sum = 0.0;
  for (int x = 0; x < picture.width; ++x) {
    const uint32_t a = picture.at(x, rowA), b = picture.at(x, rowB);
    sum += std::abs(red(a) - red(b)) + std::abs(green(a) - green(b)) + std::abs(blue(a) - blue(b));
  }
  return sum / (3.0 * picture.width);
}

// The largest step between neighbouring rows inside the picture.
double largestRowStep(const Picture& picture) {
  double largest = 0.0;
  // Starts at row 1 so each pair of neighbouring rows is compared once; a one-row picture gives 0.
  for (int y = 1; y < picture.height; ++y) largest = std::max(largest, rowDifference(picture, y - 1, y));
  return largest;
}

// What the tests know of each file beyond the pack's list: the picture's
// shape and its cast.
struct FileCase {
  const char* name;
  int width;
  int height;
  bool redWarmer;  // the picture's reds outweigh its blues (sunset, fire, wood...)
};

// Kept in the same order as the pack's pictureFiles, which FilesHaveTheirSizesAndChannelOrders
// checks entry by entry. Sizes are in pixels of three bytes each.
const FileCase files[] = {
    {"612x200", 612, 200, true},     {"120x600", 120, 600, false},   {"envmap1.raw", 256, 256, false},
    {"texture.raw", 256, 256, false}, {"lens.raw", 256, 256, false},  {"brun.raw", 256, 256, true},
    {"firetwir.raw", 256, 256, true}, {"streg.raw", 320, 200, true},  {"v.raw", 320, 200, false},
    {"ve.raw", 320, 200, false},      {"vex.raw", 320, 200, false},   {"vexo.raw", 320, 200, false},
    {"vexor.raw", 320, 200, false},   {"rumo.raw", 320, 200, true},   {"tolbek.raw", 320, 200, false},
};

// Looks up the pack's own entry for a file; the name has to be present in pictureFiles.
const PictureFile& listed(const std::string& name) {
  return *std::find_if(std::begin(pictureFiles), std::end(pictureFiles),
                       [&](const PictureFile& f) { return name == f.name; });
}

// Decodes with the shape from this test table and the channel order the pack declares for that
// file.
Picture load(const FileCase& c, const std::vector<uint8_t>& bytes) {
  return decode(bytes, c.width, c.height, listed(c.name).blueFirst);
}

// Same lookup over the test table; the name has to be present in it.
const FileCase& fileCase(const std::string& name) {
  return *std::find_if(std::begin(files), std::end(files), [&](const FileCase& c) { return name == c.name; });
}

// Builds a second pack in a subdirectory and compares the song and every picture byte for byte,
// both with the suite's pack and with the pack in the build tree under DEMO_BINARY_DIR. The check
// passes only if the output depends on nothing that varies from run to run.
TEST_F(PackTest, EveryBuildWritesTheSameBytes) {
  const fs::path again = *directory / "again";
  fs::create_directories(again);
  std::string failed;
  ASSERT_TRUE(writeAssetPack(again.string(), failed)) << failed;
  std::vector<std::string> names = {songFileName};
  for (const PictureFile& picture : pictureFiles) names.push_back(picture.name);
  for (const std::string& name : names) {
    EXPECT_EQ(file(name), readFile(again / name)) << name;
    // The pack `make` wrote with the generator program.
    EXPECT_EQ(file(name), readFile(fs::path(DEMO_BINARY_DIR) / "assets" / name)) << name;
  }
}

TEST_F(PackTest, FilesHaveTheirSizesAndChannelOrders) {
  // Compares the counts first, so the index loop below stays inside both tables.
  ASSERT_EQ(std::size(files), std::size(pictureFiles));
  for (size_t i = 0; i < std::size(files); ++i) {
    const FileCase& c = files[i];
    ASSERT_STREQ(c.name, pictureFiles[i].name);
    const std::vector<uint8_t> bytes = file(c.name);
    // Three bytes per pixel; a 320x200 picture, for example, is 192000 bytes.
    ASSERT_EQ(bytes.size(), size_t(c.width) * c.height * 3) << c.name;
    ASSERT_EQ(bytes.size(), size_t(pictureFiles[i].fileBytes)) << c.name;
    // Read in the file's own order, the picture's warm or cool cast comes out
    // right; a swapped order would turn it round.
    const Picture picture = load(c, bytes);
    // Totals of the red and blue channels over every pixel; only their comparison decides the
    // cast.
    int64_t reds = 0, blues = 0;
    for (uint32_t p : picture.pixels) {
      reds += red(p);
      blues += blue(p);
    }
    EXPECT_EQ(reds > blues, c.redWarmer) << c.name << " reds " << reds << " blues " << blues;
  }
}

// Visits every pixel of the 256x256 map with its distance from the centre (128, 128). Inside
// radius 104 it keeps the largest minimum channel, so a pixel only counts as white when all three
// channels are bright. In the ring from 94 to 104 it averages the brightest channel.
TEST_F(PackTest, EnvironmentMapIsBrightInTheMiddleAndDarkAtTheRim) {
  const Picture env = load(fileCase("envmap1.raw"), file("envmap1.raw"));
  int brightest = 0;
  double rimSum = 0.0;
  int rimCount = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double r = std::hypot(x - 128.0, y - 128.0);
      const uint32_t p = env.at(x, y);
      if (r <= 104.0) brightest = std::max(brightest, std::min({red(p), green(p), blue(p)}));
      if (r >= 94.0 && r <= 104.0) {
        rimSum += std::max({red(p), green(p), blue(p)});
        ++rimCount;
      }
    }
  }
  EXPECT_GE(brightest, 235) << "a near-white highlight inside the disc";
  EXPECT_LT(rimSum / rimCount, 40.0) << "the rim stays dark";
}

TEST_F(PackTest, TexturesPlusTheMapDoNotWashOut) {
  const Picture env = load(fileCase("envmap1.raw"), file("envmap1.raw"));
  // texture.raw is also shown under the lens, whose feedback settles a flat
  // area at 64 / (128 - 90) of its value; brun.raw is only shown as drawn.
  const struct {
    const char* name;
    double gain;
  } cases[] = {{"texture.raw", 64.0 / 38.0}, {"brun.raw", 1.0}};
  for (const auto& c : cases) {
    const Picture texture = load(fileCase(c.name), file(c.name));
    // Every texel under every point of the disc, added with saturation: only
    // the highlight may burn out, never the outer part of the disc.
    int white = 0, total = 0, outerWhite = 0;
    // Samples every third texel in each direction against map points every 8 pixels that lie
    // inside the disc, adding them as an additive blend would.
    for (int ty = 0; ty < 256; ty += 3) {
      for (int tx = 0; tx < 256; tx += 3) {
        for (int ey = 24; ey <= 232; ey += 8) {
          for (int ex = 24; ex <= 232; ex += 8) {
            const double r = std::hypot(ex - 128.0, ey - 128.0);
            if (r > 104.0) continue;
            const uint32_t a = texture.at(tx, ty), b = env.at(ex, ey);
            // A channel burns when its sum, clamped to 255 and scaled by the gain, reaches 255.
            // With gain 64 / 38, a sum of 152 gives about 256 and burns, while 151 gives about
            // 254.3 and does not.
            const auto burns = [&](int sum) { return std::min(sum, 255) * c.gain >= 255.0; };
            // A point counts as washed out only when all three channels burn, that is, when it
            // would show white.
            const bool washed = burns(red(a) + red(b)) && burns(green(a) + green(b)) && burns(blue(a) + blue(b));
            white += washed;
            // Points further than 70 from the centre make up the outer part of the disc, where no
            // white is allowed at all.
            outerWhite += washed && r > 70.0;
            ++total;
          }
        }
      }
    }
    // Fewer than 5 percent of the texel and point pairs may turn white.
    EXPECT_LT(static_cast<double>(white) / total, 0.05) << c.name << " " << white << " of " << total;
    EXPECT_EQ(outerWhite, 0) << c.name;
  }
}

TEST_F(PackTest, TexturesJoinAtTheSphereSeam) {
  // Row 255 meets row 0 where the last meridian closes the sphere.
  for (const char* name : {"texture.raw", "brun.raw"}) {
    const Picture texture = load(fileCase(name), file(name));
    // The wrap from row 255 to row 0 may differ by no more than the steepest step between
    // neighbouring rows inside the texture.
    EXPECT_LE(rowDifference(texture, 255, 0), largestRowStep(texture)) << name;
  }
}

TEST_F(PackTest, StripWrapsSeamlesslyOnATransparentGround) {
  const Picture strip = load(fileCase("120x600"), file("120x600"));
  // The strip repeats vertically, so its last row, 599, must meet row 0 as smoothly as its inner
  // rows meet each other.
  EXPECT_LE(rowDifference(strip, 599, 0), largestRowStep(strip));
  // Pure black counts as transparent. Of the strip's 72000 pixels, more than 18000 and fewer than
  // 64800 must be transparent.
  const auto transparent = std::count(strip.pixels.begin(), strip.pixels.end(), 0u);
  EXPECT_GT(transparent, static_cast<long>(strip.pixels.size()) / 4);
  EXPECT_LT(transparent, static_cast<long>(strip.pixels.size()) * 9 / 10);
}

// Compares each title picture with the one before it. The leftmost and rightmost columns of all
// changed pixels mark where the new letter was drawn.
TEST_F(PackTest, TitleGrowsOneLetterAtATimeLeftToRight) {
  const char* names[] = {"v.raw", "ve.raw", "vex.raw", "vexo.raw", "vexor.raw"};
  // Starts at -1 so the first added letter may begin at column 0.
  int previousRight = -1;
  for (int i = 1; i < 5; ++i) {
    const Picture before = load(fileCase(names[i - 1]), file(names[i - 1]));
    const Picture after = load(fileCase(names[i]), file(names[i]));
    // left starts past the last column and right before the first, so when no pixel changed, right
    // stays below left and the assertion below fails.
    int left = 320, right = -1;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (before.at(x, y) != after.at(x, y)) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    ASSERT_GE(right, left) << names[i] << " adds nothing";
    EXPECT_GT(right - left, 30) << names[i] << " adds a whole letter";
    // Each new letter must lie wholly to the right of the columns the previous letter changed.
    EXPECT_GT(left, previousRight) << names[i] << " touches the letters before it";
    previousRight = right;
  }
}

// Black is the ground in both 320x200 credits pictures, so the same index is the same place in
// each. The loop counts the shape pixels of each picture, and also the second picture's shape
// pixels that fall on the first one's ground, which stay visible when both are drawn together.
TEST_F(PackTest, CreditsPicturesWorkAloneAndTogether) {
  const Picture rumo = load(fileCase("rumo.raw"), file("rumo.raw"));
  const Picture tolbek = load(fileCase("tolbek.raw"), file("tolbek.raw"));
  int rumoShapes = 0, tolbekShapes = 0, tolbekSeen = 0;
  for (size_t i = 0; i < rumo.pixels.size(); ++i) {
    rumoShapes += rumo.pixels[i] != 0;
    tolbekShapes += tolbek.pixels[i] != 0;
    tolbekSeen += tolbek.pixels[i] != 0 && rumo.pixels[i] == 0;
  }
  const int total = static_cast<int>(rumo.pixels.size());
  // With 64000 pixels, each picture needs more than 8000 shape pixels, and the first must stay
  // under 32000.
  EXPECT_GT(rumoShapes, total / 8);
  EXPECT_GT(tolbekShapes, total / 8);
  EXPECT_LT(rumoShapes, total / 2) << "rumo leaves room for tolbek";
  EXPECT_GT(tolbekSeen, tolbekShapes * 2 / 3) << "most of tolbek shows through rumo";
}

TEST(Credits, LinesNameTheHandlesThePicturesSpell) {
  // rfind with start position 0 can only match at the very beginning, so a result of 0 means the
  // line starts with the prefix.
  EXPECT_EQ(std::string(creditsLines[0]).rfind(std::string("kkode: ") + codeAuthorHandle + " <", 0), 0u);
  EXPECT_EQ(std::string(creditsLines[1]).rfind(std::string("sound: ") + musicianHandle + " <", 0), 0u);
  EXPECT_EQ(std::string(creditsLines[2]).rfind("faces: ", 0), 0u);
  // Every credits line must also contain ".invalid/" somewhere.
  for (const char* line : creditsLines) EXPECT_NE(std::string(line).find(".invalid/"), std::string::npos) << line;
}

// ---- the song ---------------------------------------------------------------------

constexpr int lastOrder = 39;

TEST_F(PackTest, LibopenmptPlaysTheSongCleanlyToOrder39) {
  std::ostringstream log;
  // libopenmpt writes its load messages into `log`; an empty log means the song loaded without
  // complaint.
  openmpt::module module(file(songFileName), log);
  EXPECT_EQ(log.str(), "");
  ASSERT_GE(module.get_num_orders(), lastOrder + 1);
  // The return value is the playing time, in seconds, at which order lastOrder begins; it must lie
  // between 150 and 300.
  const double toEnd = module.set_position_order_row(lastOrder, 0);
  EXPECT_GT(toEnd, 150.0);
  EXPECT_LT(toEnd, 300.0);

  // At the default settings no sample clips, and every section from the
  // groove on sits within a few decibels of the others.
  constexpr int rate = 44100;
  // Returns to the start, because the seek above moved the position.
  module.set_position_order_row(0, 0);
  std::vector<float> buffer(2 * 4096);
  std::vector<double> energy(lastOrder + 1, 0.0);
  std::vector<double> frames(lastOrder + 1, 0.0);
  float peak = 0.0f;
  // Renders 4096 frames at a time until order lastOrder begins. A block that crosses into the next
  // order is counted entirely under the order current at its start.
  while (module.get_current_order() < lastOrder) {
    const int order = module.get_current_order();
    const size_t count = module.read_interleaved_stereo(rate, 4096, buffer.data());
    // A count of 0 means the song ended before it reached lastOrder.
    if (count == 0) break;
    for (size_t i = 0; i < 2 * count; ++i) {
      peak = std::max(peak, std::fabs(buffer[i]));
      energy[order] += buffer[i] * buffer[i];
    }
    // Counts samples, two per stereo frame, so energy divided by frames is the mean square per
    // sample.
    frames[order] += 2.0 * static_cast<double>(count);
  }
  // Float samples have full scale at 1.0, so a peak below 1 means nothing clipped.
  EXPECT_LT(peak, 1.0f);
  for (int order = 8; order < lastOrder; ++order) {
    // Mean power in decibels: a mean square of 0.01 gives 10 * log10(0.01) = -20 dB, inside the
    // allowed -24 to -12. Only orders 8 to 38 are checked.
    const double decibels = 10.0 * std::log10(energy[order] / frames[order]);
    EXPECT_GT(decibels, -24.0) << "order " << order;
    EXPECT_LT(decibels, -12.0) << "order " << order;
  }
}

TEST_F(PackTest, LibxmpReachesOrder39WhenLibopenmptDoes) {
  const std::vector<uint8_t> song = file(songFileName);
  xmp_context context = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(context, song.data(), static_cast<long>(song.size())), 0);
  xmp_module_info info;
  xmp_get_module_info(context, &info);
  EXPECT_GE(info.mod->len, lastOrder + 1);
  // 8000 Hz mono is enough, because only the timing is read.
  ASSERT_EQ(xmp_start_player(context, 8000, XMP_FORMAT_MONO), 0);
  xmp_set_position(context, lastOrder);
  // Plays a single frame at the start of lastOrder so that the frame info holds the time there.
  ASSERT_EQ(xmp_play_frame(context), 0);
  xmp_frame_info frame;
  xmp_get_frame_info(context, &frame);
  // The frame just played is counted in: the order starts one frame earlier.
  const double toEnd = (frame.time - frame.frame_time / 1000.0) / 1000.0;
  // Ends the player, then releases the module, then frees the context.
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);

  openmpt::module module(song);
  // Both players must agree within a tenth of a second on when lastOrder begins.
  EXPECT_NEAR(toEnd, module.set_position_order_row(lastOrder, 0), 0.1);
}

}  // namespace

// The picture loader: channel orders, the progress line, files longer and
// shorter than the byte count, and files that cannot be had.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/picture.h"
#include "tests/support/child.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a directory of its own, removed with everything in it.
struct PictureTest : ::testing::Test {
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "picture_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
  }
  void TearDown() override { fs::remove_all(directory); }

  std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = directory / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }

  // Loads and returns the pixels, with what the loader printed.
  Picture load(const std::string& path, int32_t byteCount, uint8_t bgrOrder, std::string& printed) {
    ::testing::internal::CaptureStdout();
    Picture picture = loadPicture(path.c_str(), byteCount, bgrOrder);
    printed = ::testing::internal::GetCapturedStdout();
    return picture;
  }

  fs::path directory;
};

// Any nonzero flag means the file holds blue first.
TEST_F(PictureTest, ChannelOrders) {
  const std::string path = writeFile("order.raw", {16, 32, 48, 1, 2, 3});
  const struct { uint8_t bgrOrder; uint32_t first, second; } cases[] = {
      {0, 0x102030, 0x010203}, {1, 0x302010, 0x030201}, {255, 0x302010, 0x030201}};
  for (const auto& c : cases) {
    std::string printed;
    const Picture picture = load(path, 6, c.bgrOrder, printed);
    EXPECT_EQ(picture, (Picture{c.first, c.second})) << "bgrOrder " << int{c.bgrOrder};
  }
}

// Only byteCount bytes count, and byteCount is what the line shows; bytes
// that do not make a whole pixel are dropped.
TEST_F(PictureTest, LongerFileUsesByteCountBytes) {
  const std::string path = writeFile("long.raw", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  std::string printed;
  const Picture picture = load(path, 8, 0, printed);
  EXPECT_EQ(printed, "loading '" + path + "' (8 bytes)..done\n");
  EXPECT_EQ(picture, (Picture{0x010203, 0x040506}));
}

// The 320 x 200 pictures loaded as 256 x 256 ones: 192,000 bytes for a count
// of 196,608. The pixels past the file are 0, and a pixel the file only
// begins keeps the bytes it has.
TEST_F(PictureTest, ShorterFileLeavesMissingPixelsZero) {
  std::vector<uint8_t> bytes(192000, 7);
  const std::string path = writeFile("ve.raw", bytes);
  std::string printed;
  const Picture picture = load(path, 196608, 1, printed);
  EXPECT_EQ(printed, "loading '" + path + "' (196608 bytes)..done\n");
  ASSERT_EQ(picture.size(), 65536u);
  EXPECT_EQ(picture[63999], 0x070707u);
  for (size_t k = 64000; k < picture.size(); ++k) ASSERT_EQ(picture[k], 0u) << "pixel " << k;

  const Picture partial = load(writeFile("short.raw", {9, 8, 7, 6}), 9, 0, printed);
  EXPECT_EQ(partial, (Picture{0x090807, 0x060000, 0}));
}

// Before the show, a picture that cannot be had ends the program the orderly
// way: the progress line is ended, then the closing line and the file with
// the reason, status 255. A FIFO with no writer ends it at once rather than
// holding it forever.
TEST_F(PictureTest, MissingOrUnreadableFileEndsTheProgram) {
  const std::string missing = (directory / "missing.raw").string();
  const std::string folder = directory.string();
  const std::string fifo = (directory / "fifo.raw").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct { std::string path; int32_t byteCount; std::string expected; } cases[] = {
      {missing, 196608, "loading '" + missing + "' (196608 bytes)..\n[Zizurove Dudida] closing down.\n"
                "Error: cannot open picture '" + missing + "': No such file or directory\n"},
      {folder, 3, "loading '" + folder + "' (3 bytes)..\n[Zizurove Dudida] closing down.\n"
               "Error: cannot open picture '" + folder + "': not a regular file\n"},
      {fifo, 3, "loading '" + fifo + "' (3 bytes)..\n[Zizurove Dudida] closing down.\n"
             "Error: cannot open picture '" + fifo + "': not a regular file\n"},
  };
  for (const auto& c : cases) {
    const ChildRun run = runInChild("", [&] { loadPicture(c.path.c_str(), c.byteCount, 1); });
    EXPECT_EQ(run.status, 255) << c.path;
    EXPECT_EQ(run.output, c.expected);
  }
}

}  // namespace

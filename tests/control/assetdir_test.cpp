// The asset pack's look-up order, and the real program run from a directory
// of its own: the user's paths are taken from there, the pack from --assets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "control/assetdir.h"
#include "tests/support/child.h"
#include "tests/support/showdirectory.h"

namespace {

namespace fs = std::filesystem;
using showdirectory::ShowDirectory;
using showdirectory::shortSong;

// The existence check answers from each case's set of directories, so no real disk is read; a
// given path is the only place looked even when other packs exist, and without one the installed
// pack is preferred to the build tree's.
TEST(AssetLookup, TakesTheOptionAloneElseTheInstalledPackElseTheBuildTreesAndNamesWhereItLooked) {
  const fs::path bin = "/opt/z/bin";
  const std::string installed = "/opt/z/share/zizurove", built = "/opt/z/bin/assets", given = "/home/u/pack";
  const struct {
    std::string given;
    std::set<std::string> packs;  // the directories that exist
    std::string found;
    std::string fault;
  } cases[] = {
      {given, {given, installed, built}, given, ""},
      {given, {installed, built}, "", "cannot find the asset pack (looked in: /home/u/pack)"},
      {"", {installed, built}, installed, ""},
      {"", {built}, built, ""},
      {"", {}, "", "cannot find the asset pack (looked in: /opt/z/share/zizurove, /opt/z/bin/assets)"},
  };
  for (const auto& c : cases) {
    const AssetLookup lookup =
        findAssetPack(c.given, bin, [&](const fs::path& directory) { return c.packs.contains(directory.string()); });
    // Cases carry no names, so each failure reports the given path and how many directories
    // existed to tell them apart.
    EXPECT_EQ(lookup.directory.string(), c.found) << c.given << ", " << c.packs.size() << " packs";
    EXPECT_EQ(lookup.fault, c.fault) << c.given << ", " << c.packs.size() << " packs";
  }
}

// A directory to start the program in, beside the pack, removed at the end.
struct StartDirectory {
  // The process id in the name keeps test processes running at once from sharing a directory.
  fs::path path = fs::path(::testing::TempDir()) / ("start_" + std::to_string(getpid()));
  StartDirectory() {
    // Removing first clears anything a previous run with the same process id left, so the program
    // starts in an empty directory.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~StartDirectory() { fs::remove_all(path); }
};

ChildRun runFrom(const StartDirectory& start, const std::vector<std::string>& arguments) {
  return runProgram(std::string(DEMO_BINARY_DIR) + "/demo", start.path.string(), {}, {}, 120, arguments);
}

TEST(AssetLookup, RelativePathsAreTakenFromTheStartDirectoryNotThePacks) {
  const ShowDirectory pack(shortSong(40, 2, 0));
  const StartDirectory start;
  // A pack path relative to the start directory only works if --assets is resolved from there; the
  // checks below then show the capture and video land under the start directory and nothing beside
  // the pack.
  const std::string packFromStart = fs::relative(pack.path, start.path).string();
  const ChildRun run =
      runFrom(start, {"--assets", packFromStart, "--capture", "rel/dir", "--video", "clip.mp4", "--last", "5"});
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(fs::is_regular_file(start.path / "rel/dir/timeline.tsv"));
  EXPECT_GT(fs::file_size(start.path / "clip.mp4"), 0u);
  EXPECT_FALSE(fs::exists(pack.path / "rel")) << "written beside the pack";
  EXPECT_FALSE(fs::exists(pack.path / "clip.mp4")) << "written beside the pack";
}

TEST(AssetLookup, NoPackEndsBeforeTheShowSayingWhereItLooked) {
  const StartDirectory start;
  const ChildRun run = runFrom(start, {"--assets", "nowhere", "--bench"});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.output, "");
  // The missing pack is named as the relative argument joined to the start directory, and nothing
  // reaches standard output.
  EXPECT_EQ(run.errors, "Error: cannot find the asset pack (looked in: " + (start.path / "nowhere").string() + ")\n");
}

}  // namespace

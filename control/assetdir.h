// Where the program finds its asset pack, and the paths the user gives: the
// show opens its files by their bare names, so the program moves into the
// pack's directory, while the user's paths keep meaning the directory the
// program was started in.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

// The exit status when no pack is found: the same as for a picture of the
// pack that cannot be read.
inline constexpr int assetPackMissingStatus = 255;

struct AssetLookup {
  std::filesystem::path directory;  // the pack's directory; empty when none was found
  std::string fault;                // empty when found; else names every directory looked in
};

// The pack's directory, the first of these that `isDirectory` finds:
// `given` (the --assets option; when set it is the only place looked in);
// else the pack installed beside the program, <exeDirectory>/../share/zizurove;
// else the build tree's, <exeDirectory>/assets. A file missing from the
// directory found is told by name when the show opens it.
AssetLookup findAssetPack(const std::string& given, const std::filesystem::path& exeDirectory,
                          const std::function<bool(const std::filesystem::path&)>& isDirectory);

// `path` as the user meant it, relative to the directory the program was
// started in, made absolute; empty (an option not given) stays empty. Must
// be called before enterAssetPack moves the program.
std::string userPath(const std::string& path);

// Finds the pack from the running program's own location (/proc/self/exe)
// and makes its directory the current one. When there is none, says on
// standard error where it looked and returns false.
bool enterAssetPack(const std::string& given);

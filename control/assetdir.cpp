// The asset pack's look-up and the move into its directory.
#include "control/assetdir.h"

#include <cstdio>
#include <vector>

namespace fs = std::filesystem;

// The candidates are tried in order and the first one `isDirectory` accepts wins. The fault is
// empty only then, so callers test `fault` rather than `directory`.
AssetLookup findAssetPack(const std::string& given, const fs::path& exeDirectory,
                          const std::function<bool(const fs::path&)>& isDirectory) {
  // With no `--assets`, the installed pack comes before the build tree's. `lexically_normal` folds
  // the "..", so an exe directory of /opt/z/bin gives /opt/z/share/zizurove.
  const std::vector<fs::path> candidates =
      given.empty() ? std::vector<fs::path>{(exeDirectory / "../share/zizurove").lexically_normal(),
                                            (exeDirectory / "assets").lexically_normal()}
                    : std::vector<fs::path>{fs::path(given)};
  std::string lookedIn;
  for (const fs::path& candidate : candidates) {
    if (isDirectory(candidate)) return {candidate, ""};
    // The places already tried are joined with ", ", so the fault reads like "looked in: a, b".
    lookedIn += (lookedIn.empty() ? "" : ", ") + candidate.string();
  }
  return {{}, "cannot find the asset pack (looked in: " + lookedIn + ")"};
}

std::string userPath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  // When `absolute` fails, the user's text is returned unchanged rather than emptied.
  return error ? path : absolute.string();
}

bool enterAssetPack(const std::string& given) {
  std::error_code error;
  // If the link cannot be read, `program` is empty. The candidates then become relative,
  // "../share/zizurove" and "assets", and are resolved from the current directory.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  const AssetLookup lookup = findAssetPack(given, program.parent_path(), [](const fs::path& directory) {
    std::error_code ignored;
    return fs::is_directory(directory, ignored);
  });
  if (!lookup.fault.empty()) {
    std::fprintf(stderr, "Error: %s\n", lookup.fault.c_str());
    return false;
  }
  // On success `current_path` clears `error`, so a failed `read_symlink` above does not make the
  // result false.
  fs::current_path(lookup.directory, error);
  if (error) {
    std::fprintf(stderr, "Error: cannot enter the asset pack '%s': %s\n", lookup.directory.c_str(),
                 error.message().c_str());
  }
  return !error;
}

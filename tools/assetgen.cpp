// The asset generator: writes the show's pictures and song into a directory,
// and on request a contact sheet of the pictures or the program's icon.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/assetpack.h"
#include "tools/icon.h"

namespace {

// Sizes accepted by --icon; the lower bound matches the size that makeIcon asserts.
constexpr int smallestIcon = 16, largestIcon = 1024;

int usage() {
  std::fprintf(stderr, "usage: assetgen DIRECTORY | assetgen --sheet FILE.png | assetgen --icon SIZE FILE.png\n");
  return 2;
}

int cannotWrite(const std::string& path) {
  std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
  return 1;
}

int writeSheet(const char* path) {
  int width = 0, height = 0;
  const std::vector<uint8_t> rgb = contactSheet(makePictureAssets(), width, height);
  return writePng(path, width, height, rgb) ? 0 : cannotWrite(path);
}

int writeIcon(const char* sizeText, const char* path) {
  char* end = nullptr;
  const long size = std::strtol(sizeText, &end, 10);
  // strtol leaves end at the first character it could not parse, so "64px" is rejected; an empty
  // argument parses as 0 and fails the range check.
  if (*end != '\0' || size < smallestIcon || size > largestIcon) return usage();
  return writePngRgba(path, makeIcon(static_cast<int>(size))) ? 0 : cannotWrite(path);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--sheet" && argc == 3) return writeSheet(argv[2]);
  if (first == "--icon" && argc == 4) return writeIcon(argv[2], argv[3]);
  // Also reached by --sheet or --icon with the wrong argument count, since a lone argument
  // starting with "--" is refused rather than taken as a directory. Exit status is 2 for usage, 1
  // for a failed write and 0 on success.
  if (argc != 2 || first.starts_with("--")) return usage();
  std::string failed;
  if (!writeAssetPack(first, failed)) return cannotWrite(first + "/" + failed);
  return 0;
}

// The asset generator: writes the show's pictures and song into a directory,
// and on request a contact sheet of the pictures.
#include <cstdio>
#include <string>

#include "tools/assetpack.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: assetgen DIRECTORY | assetgen --sheet FILE.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return usage();
  const std::string first = argv[1];
  if (first == "--sheet") {
    if (argc != 3) return usage();
    int width = 0, height = 0;
    const std::vector<uint8_t> rgb = contactSheet(makePictureAssets(), width, height);
    if (!writePng(argv[2], width, height, rgb)) {
      std::fprintf(stderr, "assetgen: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc != 2) return usage();
  std::string failed;
  if (!writeAssetPack(first, failed)) {
    std::fprintf(stderr, "assetgen: cannot write %s/%s\n", first.c_str(), failed.c_str());
    return 1;
  }
  return 0;
}

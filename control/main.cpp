// Entry point of the demo.
#include <cstdio>
#include <cstring>

#include "video/videomode.h"

namespace {

const char* const programVersion = "0.1.0";

void printUsage() {
  std::printf(
      "usage: demo [--help] [--version]\n"
      "Runs the show from the asset pack in the current directory.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("demo %s\n", programVersion);
    return 0;
  }
  if (argc > 1) {
    printUsage();
    return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  // The start-up and shut-down of the video output; the show between them
  // is not assembled yet.
  videoSetup();
  videoStart();
  videoRestoreText();
  videoShutdown();
  return 0;
}

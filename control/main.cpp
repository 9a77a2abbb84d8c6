// Entry point of the demo.
#include <cstdio>
#include <cstring>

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
  std::printf("demo %s: the show's scenes are not assembled yet; nothing to run.\n", programVersion);
  return 0;
}

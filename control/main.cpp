// Entry point of the demo: the command line, then the show, its capture or
// its timedemo.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

#include "control/assetdir.h"
#include "control/capture.h"
#include "control/lifecycle.h"
#include "platform/cpu.h"
#include "platform/machine.h"

namespace {

const char* const programVersion = DEMO_VERSION;  // the project's, from CMake
constexpr int usageStatus = 2;

struct CommandLine {
  CaptureOptions capture;
  bool bench = false;
  std::string assets;  // the --assets directory; empty: looked up beside the program
};

void addOptions(CLI::App& app, CommandLine& line) {
  CaptureOptions& o = line.capture;
  app.get_formatter()->column_width(35);  // two spaces at least after the longest option, for help2man
  app.add_option("--assets", line.assets,
                 "Where the pictures and the song are (default: ../share/zizurove\n"
                 "beside the program, else assets beside it)")
      ->type_name("DIR");
  CLI::Option* capture =
      app.add_option("--capture", o.directory,
                     "Render the show offline, frame-perfect, into DIR:\n"
                     "timeline.tsv, frames/NNNNNN.png (a frame a tick), audio.wav")
          ->type_name("DIR");
  CLI::Option* bench =
      app.add_flag("--bench", line.bench, "Render the whole show offline, write nothing,\nprint the speed");
  capture->excludes(bench);
  app.add_option("--depth", o.depth, "Bits per pixel of the screen: 32, 24 or 16 (default 32)")->type_name("BITS");
  app.add_option("--rate", o.rate, "Ticks per second of the clock, 1 to 1000 (default 70)")->type_name("HZ");
  app.add_option("--first", o.first, "First tick whose frame is written (default 0)")->type_name("N")->needs(capture);
  app.add_option("--last", o.last, "Last tick captured (default: the show's end)")->type_name("M")->needs(capture);
  app.add_option("--every", o.every, "Write the frames of ticks N, N + K, N + 2K...\n(default 1)")
      ->type_name("K")
      ->needs(capture);
  CLI::Option* video = app.add_option("--video", o.videoFile,
                                      "Encode the frames and the audio with ffmpeg into\n"
                                      "FILE (MP4: H.264 and AAC), instead of PNG frames")
                           ->type_name("FILE")
                           ->needs(capture);
  app.add_option("--scale", o.scale, "Nearest-neighbour scale of the video, 1 to 16\n(default 4)")
      ->type_name("S")
      ->needs(video);
}

// The depth and rate mean something only to a run on the virtual clock.
std::string lineFault(const CLI::App& app, const CommandLine& line) {
  const bool offline = !line.capture.directory.empty() || line.bench;
  if (!offline && (app.count("--depth") > 0 || app.count("--rate") > 0)) {
    return "--depth and --rate need --capture or --bench";
  }
  if (app.count("--capture") > 0 && line.capture.directory.empty()) return "--capture needs a directory";
  return offline ? captureOptionsFault(line.capture) : "";
}

// The user's paths mean the directory the program was started in, which it
// leaves for the asset pack's.
void resolveUserPaths(CommandLine& line) {
  line.assets = userPath(line.assets);
  line.capture.directory = userPath(line.capture.directory);
  line.capture.videoFile = userPath(line.capture.videoFile);
}

// The name the program was started by: build/demo, or zizurove installed.
std::string programName(int argc, char** argv) {
  return argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "demo";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "A real-time audiovisual demo: 320 x 240 software-rendered 3D objects, a lens, blur and picture\n"
      "layers, paced by a tracker song. It asks for the pixel depth and the sound output, then plays\n"
      "the show. Esc ends it.\n"
      "With --capture or --bench it runs without a window, sound or keys instead.",
      programName(argc, argv)};
  app.set_version_flag("--version", programName(argc, argv) + " " + programVersion);
  CommandLine line;
  addOptions(app, line);
  try {
    app.parse(argc, argv);
    const std::string fault = lineFault(app, line);
    if (!fault.empty()) throw CLI::ValidationError(fault);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : usageStatus;
  }
  const std::string levelFault = cpuCapFromEnvironment();
  if (!levelFault.empty()) {
    std::fprintf(stderr, "%s\n", levelFault.c_str());
    return usageStatus;
  }
  resolveUserPaths(line);
  if (!enterAssetPack(line.assets)) return assetPackMissingStatus;
  if (!line.capture.directory.empty() || line.bench) return runCapture(line.capture);
  return machineRun(MachineConfig{}, [] { return runShow(); });
}

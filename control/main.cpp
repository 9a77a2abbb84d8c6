// Entry point of the demo: the command line, then the show, its capture or
// its timedemo.
#include <CLI/CLI.hpp>

#include "control/capture.h"
#include "control/lifecycle.h"
#include "platform/machine.h"

namespace {

const char* const programVersion = "1.0.0";
constexpr int usageStatus = 2;

struct CommandLine {
  CaptureOptions capture;
  bool bench = false;
  DisplayOptions window;
  std::string scaling = "integer";
};

const char* const windowOptions[] = {"--fullscreen", "--window-scale", "--scaling"};

void addOptions(CLI::App& app, CommandLine& line) {
  CaptureOptions& o = line.capture;
  app.get_formatter()->column_width(32);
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
  app.add_flag("--fullscreen", line.window.fullscreen, "Start the window in fullscreen");
  app.add_option("--window-scale", line.window.windowScale,
                 "The window's first size: N x 320 x 240, 1 to 16\n(default 3)")
      ->type_name("N")
      ->check(CLI::Range(1, 16).description(""));
  app.add_option("--scaling", line.scaling,
                 "How the window scales the screen: integer, the\n"
                 "largest whole multiple that fits, or fill, the\n"
                 "largest 4:3 area, kept sharp (default integer;\n"
                 "F10 switches)")
      ->type_name("MODE")
      ->check(CLI::IsMember({"integer", "fill"}).description(""));
}

// The depth and rate mean something only to a run on the virtual clock,
// the window's options only to the show.
std::string lineFault(const CLI::App& app, const CommandLine& line) {
  const bool offline = !line.capture.directory.empty() || line.bench;
  if (!offline && (app.count("--depth") > 0 || app.count("--rate") > 0)) {
    return "--depth and --rate need --capture or --bench";
  }
  for (const char* option : windowOptions) {
    if (offline && app.count(option) > 0) return std::string(option) + " is for the window: not with --capture or --bench";
  }
  if (app.count("--capture") > 0 && line.capture.directory.empty()) return "--capture needs a directory";
  return offline ? captureOptionsFault(line.capture) : "";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "A real-time audiovisual demo: 320 x 240 software-rendered 3D objects, a lens, blur and picture\n"
      "layers, paced by a tracker song. Run it from the directory that holds the asset pack; it asks\n"
      "for the pixel depth and the sound output, then plays the show. Esc ends it.\n"
      "With --capture or --bench it runs without a window, sound or keys instead.",
      "demo"};
  app.set_version_flag("--version", std::string("demo ") + programVersion);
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
  if (!line.capture.directory.empty() || line.bench) return runCapture(line.capture);
  MachineConfig config;
  config.window = line.window;
  config.window.scaling = line.scaling == "fill" ? DisplayScaling::fill : DisplayScaling::integer;
  return machineRun(config, [] { return runShow(); });
}

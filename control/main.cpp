// Entry point of the demo: the command line, then the show, its capture or
// its timedemo.
#include <fcntl.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "control/assetdir.h"
#include "control/capture.h"
#include "control/lifecycle.h"
#include "platform/console.h"
#include "platform/cpu.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "video/videomode.h"

namespace {

const char* const programVersion = DEMO_VERSION;  // the project's, from CMake
constexpr int usageStatus = 2;
constexpr int showFailedStatus = 255;
constexpr int interruptedStatus = 130;

constexpr int32_t mixingRates[] = {11025, 22050, 32000, 44100, 48000};

struct CommandLine {
  CaptureOptions capture;
  bool bench = false;
  std::string sound;       // set: answers the sound set-up screen: default, none or a device's name
  int32_t mixingRate = 0;  // set: answers the set-up screen's mixing rate
  bool loop = false;
  DisplayOptions window;
  std::string scaling = "integer";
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
  app.add_option("--depth", o.depth,
                 "Bits per pixel of the screen: 32, 24 or 16 (default 32;\n"
                 "the show asks unless given)")
      ->type_name("BITS");
  app.add_option("--rate", o.rate, "Ticks per second: the video card's refresh, 1 to 1000\n(default 70)")
      ->type_name("HZ");
  app.add_option("--song", o.song, "Play the show to this module (XM, MOD, S3M, IT, ...)\ninstead of the pack's song")
      ->type_name("FILE");
  app.add_option("--sound", line.sound,
                 "Answer the sound set-up screen: default (the system's\n"
                 "device), none (no sound) or a device's name")
      ->type_name("OUT");
  app.add_option("--mix-rate", line.mixingRate,
                 "Answer the set-up screen's mixing rate: 11025, 22050,\n"
                 "32000, 44100 or 48000 (default 44100)")
      ->type_name("HZ");
  app.add_flag("--loop", line.loop, "Start the show again each time it ends, until Esc\nor the window closes");
  app.add_option("--first", o.first, "First tick whose frame is written (default 0);\nif the show ends before it, no frame: status 1")
      ->type_name("N")
      ->needs(capture);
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

bool isOffline(const CommandLine& line) { return !line.capture.directory.empty() || line.bench; }

// The answers to the set-up screen, the loop and the window's options mean
// something only to the show in real time.
std::string lineFault(const CLI::App& app, const CommandLine& line) {
  if (isOffline(line)) {
    for (const char* option : {"--sound", "--mix-rate", "--loop", "--fullscreen", "--window-scale", "--scaling"}) {
      if (app.count(option) > 0) return std::string(option) + " cannot go with --capture or --bench";
    }
  }
  if (app.count("--capture") > 0 && line.capture.directory.empty()) return "--capture needs a directory";
  if (app.count("--sound") > 0 && line.sound.empty()) return "--sound needs default, none or a device's name";
  if (app.count("--mix-rate") > 0 && std::ranges::find(mixingRates, line.mixingRate) == std::end(mixingRates)) {
    return "--mix-rate must be 11025, 22050, 32000, 44100 or 48000, not " + std::to_string(line.mixingRate);
  }
  return captureOptionsFault(line.capture);
}

// The desktop machine, with the answers given in advance: the depth typed
// at the prompt, the sound set-up taken, the card's refresh.
MachineConfig desktopMachine(const CLI::App& app, const CommandLine& line) {
  MachineConfig config;
  if (app.count("--depth") > 0) config.typedKeys.assign(1, videoDialogKey(line.capture.depth));
  if (app.count("--sound") > 0 || app.count("--mix-rate") > 0) {
    config.soundAnswered = true;
    config.sound.silent = line.sound == "none";
    if (line.sound != "none" && line.sound != "default") config.sound.deviceName = line.sound;
    if (line.mixingRate != 0) config.sound.mixingRate = line.mixingRate;
  }
  config.board.refreshMilliHertz = line.capture.rate * 1000;
  config.song = line.capture.song;
  config.window = line.window;
  config.window.scaling = line.scaling == "fill" ? DisplayScaling::fill : DisplayScaling::integer;
  return config;
}

// A program started with standard input, output or error closed would hand
// that number to the first file it opens, and its text would land in that
// file: each one closed is opened on /dev/null before anything else.
void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

// The show on the desktop. Without a display it would ask for the depth and
// set the sound up only to fail at the first frame: it is told at once.
int runDesktop(const MachineConfig& config, TimelineOutcome (*play)(Show&)) {
  std::string why;
  if (!displayCanOpen(why)) {
    consolePrintf("Error: %s\n", why.c_str());
    return showFailedStatus;
  }
  const int status = machineRun(config, [&] { return runShow(play); });
  return keyboardInterrupted() ? interruptedStatus : status;
}

// The user's paths mean the directory the program was started in, which it
// leaves for the asset pack's.
void resolveUserPaths(CommandLine& line) {
  line.assets = userPath(line.assets);
  line.capture.directory = userPath(line.capture.directory);
  line.capture.videoFile = userPath(line.capture.videoFile);
  line.capture.song = userPath(line.capture.song);
}

// The name the program was started by: build/demo, or zizurove installed.
std::string programName(int argc, char** argv) {
  return argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "demo";
}

}  // namespace

int main(int argc, char** argv) {
  openClosedStandardDescriptors();
  CLI::App app{
      "A real-time audiovisual demo: 320 x 240 software-rendered 3D objects, a lens, blur and picture\n"
      "layers, paced by a tracker song. It asks for the pixel depth and the sound output, then plays\n"
      "the show. Esc ends it.\n"
      "With --capture or --bench it runs without a window, sound or keys instead.",
      programName(argc, argv)};
  app.set_version_flag("--version", programName(argc, argv) + " " + programVersion);
  app.footer(
      "Exit status: 0 the show ended, or the user ended it (Esc, the window closed);\n"
      "130 interrupted (Ctrl+C, SIGTERM, a hang-up) at any stage; 255 the show failed\n"
      "(song, picture, sound, video); 2 a wrong option; 1 the output of --capture or\n"
      "--bench could not be written, or no frame was captured.");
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
  if (isOffline(line)) return runCapture(line.capture);
  return runDesktop(desktopMachine(app, line), line.loop ? playLooped : runTimeline);
}

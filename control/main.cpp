// Entry point of the demo: the command line, then the show.
#include <CLI/CLI.hpp>

#include "control/lifecycle.h"

namespace {

const char* const programVersion = "1.0.0";

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "A real-time audiovisual demo: 320 x 240 software-rendered 3D objects, a lens, blur and picture\n"
      "layers, paced by a tracker song. Run it from the directory that holds the asset pack; it asks\n"
      "for the pixel depth and the sound output, then plays the show. Esc ends it.",
      "demo"};
  app.set_version_flag("--version", std::string("demo ") + programVersion);
  CLI11_PARSE(app, argc, argv);
  return runShow();
}

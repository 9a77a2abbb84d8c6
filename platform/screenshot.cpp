// Screenshots: the pictures directory as the desktop names it, a free file
// name, and the frame as a PNG file in capture's format.
#include "platform/screenshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/png.h"

namespace {

bool isDirectory(const std::string& path) {
  struct stat status{};
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a quoted path that
// is absolute or starts with $HOME. Empty when there is none.
std::string picturesSetting(const std::string& file, const std::string& home) {
  constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
  std::ifstream settings(file);
  for (std::string line; std::getline(settings, line);) {
    // The size check rejects a line that is the key alone, whose closing quote is the key's own;
    // substr's length would underflow on it.
    if (!line.starts_with(key) || !line.ends_with('"') || line.size() < key.size() + 1) continue;
    const std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.starts_with('/')) return value;
    // substr(5) drops "$HOME": "$HOME/Pictures" with HOME "/home/u" gives "/home/u/Pictures", and
    // a bare "$HOME" gives HOME itself; without HOME the setting is ignored.
    if (value == "$HOME" || value.starts_with("$HOME/")) return home.empty() ? "" : home + value.substr(5);
  }
  return "";
}

std::string screenshotPath(const std::string& directory, uint64_t tick, int copy) {
  char name[64];
  if (copy == 1) {
    // The tick is padded to six digits at least: tick 42 gives "/demo-tick000042.png", and copy 3
    // gives "/demo-tick000042-3.png"; 64 bytes hold the longest 64-bit tick with any int copy
    // number.
    std::snprintf(name, sizeof name, "/demo-tick%06llu.png", static_cast<unsigned long long>(tick));
  } else {
    std::snprintf(name, sizeof name, "/demo-tick%06llu-%d.png", static_cast<unsigned long long>(tick), copy);
  }
  return directory + name;
}

}  // namespace

std::string screenshotDirectory() {
  const std::string home = environment("HOME");
  std::string config = environment("XDG_CONFIG_HOME");
  // A relative or unset XDG_CONFIG_HOME falls back to ~/.config, and to no settings file at all
  // without HOME.
  if (!config.starts_with('/')) config = home.empty() ? "" : home + "/.config";
  if (!config.empty()) {
    const std::string pictures = picturesSetting(config + "/user-dirs.dirs", home);
    if (isDirectory(pictures)) return pictures;
  }
  if (!home.empty() && isDirectory(home + "/Pictures")) return home + "/Pictures";
  return ".";
}

bool screenshotSave(const DisplayMode& frame, uint64_t tick, std::string& said) {
  // Widened to size_t before multiplying, so large frames do not overflow int.
  std::vector<uint8_t> rgb(static_cast<size_t>(frame.width) * frame.height * 3);
  displayScreenToRgb(frame, rgb.data());
  const std::string directory = screenshotDirectory();
  std::string path = screenshotPath(directory, tick, 1);
  struct stat status{};
  // lstat counts a dangling symbolic link as taken, so the loop stops at the first name with
  // nothing at it; PngTarget::newFile still refuses a file created after this check.
  for (int copy = 2; lstat(path.c_str(), &status) == 0; ++copy) path = screenshotPath(directory, tick, copy);
  PngEncoder encoder;
  if (!pngWriteRgb(encoder, path.c_str(), rgb.data(), frame.width, frame.height, PngTarget::newFile, said)) {
    return false;
  }
  said = path;
  return true;
}

// The display: a known frame presented in each depth and read back from the
// window (SDL's drivers without a screen, and a real X server of the test's
// own), the window's options, the 4:3 scaling of each kind, the window's keys,
// the screenshot, and the memory-only backend.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display.h"
#include "platform/dpmi.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/videobios.h"
#include "tests/support/capturefiles.h"
#include "tests/support/child.h"
#include "video/present.h"
#include "video/vbe.h"
#include "video/videomode.h"

namespace {

namespace fs = std::filesystem;

// Every pixel a different colour, with bits 24-31 set too.
std::unique_ptr<FrameBuffer> knownFrame() {
  auto frame = std::make_unique<FrameBuffer>();
  for (int i = 0; i < framePixels; ++i) (*frame)[i] = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(i) << 5;
  return frame;
}

// What the screen shows for pixel p at depth: the three channels at 32 and
// 24; at 16 the 5:6:5 value, each channel widened by repeating its top bits.
uint32_t shownColour(uint32_t p, int depth) {
  if (depth != 16) return p & 0xFFFFFF;
  const uint32_t r = (p >> 19) & 31, g = (p >> 10) & 63, b = (p >> 3) & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Runs body in a child process: the window drivers' libraries keep memory
// to the end, which the leak checker would hold against the test.
void inChild(const std::function<void()>& body) {
  const ChildRun run = runInChild("", [&] {
    body();
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  });
  EXPECT_EQ(run.status, 0) << run.output;
}

// Sets the 320 x 240 mode of depth through the video code, with the window.
void enterMode(int depth, const DisplayOptions& options = {}) {
  dpmiReset();
  videoBiosInstall(defaultVideoBoard());
  displaySelectBackend(DisplayBackend::window, options);
  frameBufferLinear = 0;
  videoDepth = static_cast<uint8_t>(depth);
  vbeGetControllerInfo();
  videoMode = findVideoMode(frameWidth, frameHeight, depth);
  videoMemory = linearPointer(static_cast<uint32_t>(mapVideoMemory()));
  ASSERT_EQ(vbeSetMode(videoMode | 0x4000), 0x004F) << displayError();
}

struct Shown {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Shown readBack() {
  Shown shown;
  EXPECT_TRUE(displayReadPixels(shown.pixels, shown.width, shown.height));
  return shown;
}

// Each frame pixel fills its factor x factor block at (left, top).
void expectScaledFrame(const Shown& shown, const FrameBuffer& frame, int depth, int factor, int left, int top) {
  for (int y = 0; y < frameHeight * factor; ++y) {
    for (int x = 0; x < frameWidth * factor; ++x) {
      const uint32_t expected = shownColour(frame[(y / factor) * frameWidth + x / factor], depth);
      ASSERT_EQ(shown.at(left + x, top + y), expected) << "depth " << depth << " at " << x << "," << y;
    }
  }
}

void expectFramesShownExactly(const char* driver) {
  setenv("SDL_VIDEODRIVER", driver, 1);
  const auto frame = knownFrame();
  for (int depth : {32, 24, 16}) {
    enterMode(depth);
    presentFrame(*frame);
    const Shown shown = readBack();
    ASSERT_EQ(shown.width, 960) << driver;
    ASSERT_EQ(shown.height, 720) << driver;
    expectScaledFrame(shown, *frame, depth, 3, 0, 0);
    videoRestoreText();
    EXPECT_FALSE(displayIsOpen());
  }
  unsetenv("SDL_VIDEODRIVER");
}

TEST(Display, FramesShownExactlyWithoutAScreen) {
  for (const char* driver : {"dummy", "offscreen"}) inChild([&] { expectFramesShownExactly(driver); });
}

// An X server on a display number it picks itself, ended with the test.
class Xvfb {
 public:
  Xvfb() {
    int ends[2];
    if (pipe(ends) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      close(ends[0]);
      const std::string fd = std::to_string(ends[1]);
      // -noreset: the server would reset as its last client leaves, and SDL
      // connects once to look before it connects to stay.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset", nullptr);
      _exit(127);
    }
    close(ends[1]);
    // The server writes its number and then a line end once it takes
    // connections; the pipe stays open until both are read, or the server
    // dies writing the second.
    std::string name = ":";
    pollfd ready{ends[0], POLLIN, 0};
    for (char byte = 0; poll(&ready, 1, 20000) == 1 && read(ends[0], &byte, 1) == 1;) {
      if (byte == '\n') {
        display_ = name;
        break;
      }
      name += byte;
    }
    close(ends[0]);
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(Display, FramesShownExactlyInAnXWindow) {
  const Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  inChild([&] {
    setenv("DISPLAY", server.display().c_str(), 1);
    expectFramesShownExactly("x11");
  });
}

void expectScreenArea() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const auto frame = knownFrame();
  enterMode(32);
  presentFrame(*frame);
  displaySetWindowSize(1000, 700);
  Shown shown = readBack();
  ASSERT_EQ(shown.width, 1000);
  ASSERT_EQ(shown.height, 700);
  expectScaledFrame(shown, *frame, 32, 2, 180, 110);
  for (auto [x, y] : {std::pair{0, 0}, {179, 350}, {820, 350}, {500, 109}, {500, 590}}) {
    EXPECT_EQ(shown.at(x, y), 0u) << x << "," << y;
  }
  displaySetWindowSize(160, 100);  // smaller than the screen: 133 x 100
  shown = readBack();
  for (int y = 0; y < 100; y += 9) {
    EXPECT_EQ(shown.at(12, y), 0u);
    EXPECT_EQ(shown.at(146, y), 0u);
  }
  videoRestoreText();
  unsetenv("SDL_VIDEODRIVER");
}

TEST(Display, ScreenKeepsA43AreaWholeMultiplesWhereTheyFit) { inChild(expectScreenArea); }

std::tuple<int, int, int, int, int> fields(const DisplayArea& area) {
  return {area.x, area.y, area.width, area.height, area.stretch};
}

TEST(Display, ScreenAreaOfEachScaling) {
  using enum DisplayScaling;
  const struct {
    int width, height;
    DisplayScaling scaling;
    DisplayArea area;
  } cases[] = {
      {1920, 1080, integer, {320, 60, 1280, 960, 0}},
      {1920, 1080, fill, {240, 0, 1440, 1080, 5}},
      {1366, 768, integer, {203, 24, 960, 720, 0}},
      {1366, 768, fill, {171, 0, 1024, 768, 4}},
      {1280, 960, fill, {0, 0, 1280, 960, 0}},  // a whole multiple already: no linear step
      {3840, 2160, fill, {480, 0, 2880, 2160, 0}},
      {1000, 700, integer, {180, 110, 640, 480, 0}},
      {1000, 700, fill, {33, 0, 933, 700, 3}},
      {1001, 751, integer, {20, 15, 960, 720, 0}},
      {1001, 751, fill, {0, 0, 1001, 750, 4}},
      {319, 240, integer, {0, 0, 319, 239, 0}},
      {160, 100, integer, {13, 0, 133, 100, 0}},
      {160, 100, fill, {13, 0, 133, 100, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fields(displayScreenArea(c.width, c.height, 320, 240, c.scaling)), fields(c.area))
        << c.width << "x" << c.height << (c.scaling == fill ? " fill" : " integer");
  }
  // A screen of another shape still fills a 4:3 area.
  EXPECT_EQ(fields(displayScreenArea(1280, 960, 320, 200, integer)), fields({0, 0, 1280, 960, 0}));
  EXPECT_EQ(fields(displayScreenArea(1280, 960, 320, 200, fill)), fields({0, 0, 1280, 960, 5}));
}

void expectWindowOptions() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const auto frame = knownFrame();
  enterMode(32, {.windowScale = 2});
  presentFrame(*frame);
  Shown shown = readBack();
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  expectScaledFrame(shown, *frame, 32, 2, 0, 0);
  videoRestoreText();
  enterMode(32, {.fullscreen = true});
  presentFrame(*frame);
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  shown = readBack();
  EXPECT_EQ(shown.width, desktop.w);
  EXPECT_EQ(shown.height, desktop.h);
  videoRestoreText();
  unsetenv("SDL_VIDEODRIVER");
}

TEST(Display, WindowOpensAtItsScaleOrFullscreen) { inChild(expectWindowOptions); }

// Output pixels from x (the centre of output pixel x, in screen pixels) to
// the nearest edge between two screen pixels, at `scale` output pixels a
// screen pixel.
double pixelsToEdge(double x, double scale) { return std::min(x - std::floor(x), std::ceil(x) - x) * scale; }

// Whether colour is that of a screen pixel at (x, y) or next to it.
bool nearbyScreenColour(const FrameBuffer& frame, int x, int y, uint32_t colour) {
  for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, frameHeight - 1); ++ny) {
    for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, frameWidth - 1); ++nx) {
      if (shownColour(frame[ny * frameWidth + nx], 32) == colour) return true;
    }
  }
  return false;
}

// Fill: each screen pixel stays a flat block; only the output pixels along
// its edges, where the linear step meets two blocks, are blends.
void expectSharpFill(const char* driver) {
  setenv("SDL_VIDEODRIVER", driver, 1);
  const auto frame = knownFrame();
  enterMode(32, {.scaling = DisplayScaling::fill});
  presentFrame(*frame);
  displaySetWindowSize(1200, 800);
  const Shown shown = readBack();
  ASSERT_EQ(shown.width, 1200) << driver;
  ASSERT_EQ(shown.height, 800) << driver;
  const DisplayArea area = displayScreenArea(1200, 800, frameWidth, frameHeight, DisplayScaling::fill);
  for (int y = 0; y < shown.height; y += 7) {
    EXPECT_EQ(shown.at(area.x - 1, y), 0u);
    EXPECT_EQ(shown.at(area.x + area.width, y), 0u);
  }
  const double scale = static_cast<double>(area.width) / frameWidth;
  int blends = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const double sx = (x + 0.5) / scale, sy = (y + 0.5) / scale;
      const int screenX = static_cast<int>(sx), screenY = static_cast<int>(sy);
      const uint32_t pixel = shown.at(area.x + x, area.y + y);
      if (pixelsToEdge(sx, scale) >= 1 && pixelsToEdge(sy, scale) >= 1) {
        ASSERT_EQ(pixel, shownColour((*frame)[screenY * frameWidth + screenX], 32)) << driver << " " << x << "," << y;
      } else {
        blends += !nearbyScreenColour(*frame, screenX, screenY, pixel);
      }
    }
  }
  EXPECT_GT(blends, 0) << driver << ": edges scaled down linearly";
  videoRestoreText();
  unsetenv("SDL_VIDEODRIVER");
}

TEST(Display, FillKeepsTheScreensPixelsSharp) {
  inChild([] { expectSharpFill("dummy"); });
  const Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  inChild([&] {
    setenv("DISPLAY", server.display().c_str(), 1);
    expectSharpFill("x11");
  });
}

SDL_Event keyDown(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.keysym.mod = modifiers;
  return event;
}

SDL_Event text(const char* typed) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, typed, sizeof event.text.text);
  return event;
}

void expectWindowKeys() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  enterMode(32);
  keyboardUseInput(-1);
  SDL_Event events[] = {keyDown(SDLK_F1),  keyDown(SDLK_UP),     keyDown(SDLK_RETURN),
                        keyDown(SDLK_ESCAPE), keyDown(SDLK_c, KMOD_LCTRL), keyDown(SDLK_F11),
                        keyDown(SDLK_RETURN, KMOD_LALT), keyDown(SDLK_F10), keyDown(SDLK_a), text("a2"),
                        text("\xc3\xa9"), keyDown(SDLK_F9), keyDown(SDLK_BACKSPACE)};
  for (SDL_Event& event : events) SDL_PushEvent(&event);
  std::vector<int> codes;
  while (keyboardKeyWaiting()) codes.push_back(keyboardReadKey());
  EXPECT_EQ(codes, (std::vector<int>{0, 59, 0, 72, 13, 27, 3, 'a', '2', 0, 67, 8}));
  EXPECT_FALSE(keyboardQuitRequested());
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
  EXPECT_TRUE(keyboardQuitRequested());
  EXPECT_EQ(keyboardReadKey(), keyEndOfInput);
  videoRestoreText();
  unsetenv("SDL_VIDEODRIVER");
}

TEST(Display, WindowKeysReachTheKeyboardAsDosCodes) { inChild(expectWindowKeys); }

bool waitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) usleep(5000);
  return done();
}

size_t filesIn(const fs::path& directory) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

struct Watched {
  std::atomic<bool> shown{false};
  std::atomic<uint64_t> tick{0};
};

void noteFrame(void* user, uint64_t presentedInTick, const DisplayMode&) {
  auto* watched = static_cast<Watched*>(user);
  watched->tick = presentedInTick;
  watched->shown = true;
}

// F12 twice on the host, under a home whose desktop settings name the
// pictures directory.
void expectScreenshots(const fs::path& home) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  const fs::path shots = home / "Shots";
  const auto frame = knownFrame();
  Watched watched;
  MachineConfig config;
  config.keyboardInput = -1;
  const int status = machineRun(config, [&] {
    enterMode(16);
    displayWatchScanOut(noteFrame, &watched);
    presentFrame(*frame);
    EXPECT_TRUE(waitUntil([&] { return watched.shown.load(); }));
    SDL_Event f12 = keyDown(SDLK_F12);
    SDL_PushEvent(&f12);
    SDL_PushEvent(&f12);
    EXPECT_TRUE(waitUntil([&] { return filesIn(shots) == 2; }));
    videoRestoreText();  // answered by the host once its events are handled: both files are whole
    EXPECT_FALSE(keyboardKeyWaiting());
    displayWatchScanOut(nullptr, nullptr);
    return 0;
  });
  EXPECT_EQ(status, 0);
  char name[32];
  std::snprintf(name, sizeof name, "demo-tick%06llu", static_cast<unsigned long long>(watched.tick.load()));
  for (const char* end : {".png", "-2.png"}) {
    const PngPicture picture = readPng(shots / (name + std::string(end)));
    ASSERT_EQ(picture.width, 320u) << end;
    ASSERT_EQ(picture.height, 240u) << end;
    EXPECT_EQ(picture.format, uint32_t{PNG_FORMAT_RGB}) << end;
    for (int i = 0; i < framePixels; ++i) {
      const uint8_t* rgb = &picture.rgb[static_cast<size_t>(i) * 3];
      ASSERT_EQ(uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2], shownColour((*frame)[i], 16)) << end << " " << i;
    }
  }
  EXPECT_TRUE(fs::is_empty(home / "Pictures"));
  unsetenv("SDL_VIDEODRIVER");
}

TEST(Display, F12SavesTheShownScreenAsAPngInThePicturesDirectory) {
  char pattern[] = "/tmp/demo-home-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path home = pattern;
  fs::create_directories(home / ".config");
  fs::create_directory(home / "Shots");
  fs::create_directory(home / "Pictures");
  std::ofstream(home / ".config" / "user-dirs.dirs")
      << "# the desktop's own directories\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Shots\"\n";
  inChild([&] { expectScreenshots(home); });
  fs::remove_all(home);
}

TEST(Display, MemoryBackendTakesFramesAndShowsNothing) {
  displaySelectBackend(DisplayBackend::memory);
  EXPECT_EQ(displayRefreshRateMilliHertz(), 0);
  std::vector<uint8_t> screen(320 * 240 * 4);
  DisplayMode mode;
  mode.width = 320;
  mode.height = 240;
  mode.bitsPerPixel = 32;
  mode.bytesPerLine = 1280;
  mode.pixels = screen.data();
  ASSERT_TRUE(displayOpen(mode));
  displayPresent();
  displayPresent();
  EXPECT_EQ(displayFrameCount(), 2u);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  EXPECT_FALSE(displayReadPixels(pixels, width, height));
  displayClose();
  EXPECT_FALSE(displayIsOpen());
}

}  // namespace

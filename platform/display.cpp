// The display: an SDL2 window that shows the screen memory, widened by our own
// code into a texture in the window's own pixel format and scaled to a 4:3
// area (nearest neighbour, or through a larger whole multiple for the fill
// scaling); or memory only, showing nothing.
#include "platform/display.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <SDL.h>

#include "platform/display_frames.h"
#include "platform/keyboard.h"
#include "platform/screenshot.h"
#include "platform/soundkit_timer.h"
#include "platform/widen.h"

namespace {

constexpr const char* windowTitle = "demo";
constexpr std::chrono::seconds titleSaysFor{3};
constexpr int fallbackMonitorHertz = 60;

struct Display {
  DisplayBackend backend = DisplayBackend::window;
  DisplayOptions options;  // as the user last chose them (F10, F11): kept when the mode changes
  bool open = false;
  bool sdlStarted = false;  // the window's hold on SDL's video subsystem
  DisplayMode mode;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Texture* stretched = nullptr;  // the fill scaling's enlarged screen, a render target
  int stretch = 0;                   // its whole multiple of the screen; 0: none made yet
  Uint32 textureFormat = SDL_PIXELFORMAT_RGB888;
  TexelLayout layout;
  std::chrono::steady_clock::time_point titleSaysUntil;  // then the title goes back to windowTitle
  bool titleSays = false;
  uint64_t frames = 0;
  std::atomic<uint64_t> shown{0};
  std::chrono::nanoseconds monitorPeriod{1'000'000'000 / fallbackMonitorHertz};
  std::string error;
};
Display display;

FrameRing ring;

// The host thread and the jobs the processor hands it.
struct Host {
  bool serving = false;  // a host thread owns the window
  std::mutex lock;
  std::condition_variable changed;
  std::function<void()> job;  // waiting for the host; cleared when done
  bool ended = false;         // the program has ended
  std::chrono::steady_clock::time_point nextScanOut;
  bool redraw = false;        // the window needs drawing again (exposed, resized)
  ScanOutWatcher watcher = nullptr;
  void* watcherUser = nullptr;
};
Host host;

// Runs job on the host thread and waits for it to finish; at once when
// there is no host.
void onHost(const std::function<void()>& job) {
  if (!host.serving) {
    job();
    return;
  }
  std::unique_lock guard(host.lock);
  host.changed.wait(guard, [] { return !host.job; });
  host.job = job;
  host.changed.notify_all();
  host.changed.wait(guard, [] { return !host.job; });
}

// SDL falls back to its drivers without a screen when it finds no display;
// those are taken only when asked for (SDL_VIDEODRIVER), so that a user
// without a display is told so rather than shown nothing.
bool startSdlVideo() {
  // Ctrl+C and SIGTERM are the keyboard's quit request, not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && (driver == "offscreen" || driver == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("none found; SDL_VIDEODRIVER=dummy runs without one");
    return false;
  }
  return true;
}

int channelShift(Uint32 mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// The window's format when it is a 32-bit one with 8-bit channels (what
// desktops use), so the renderer copies texels without converting them;
// otherwise X,R,G,B and SDL converts.
void chooseTextureFormat(Uint32 windowFormat) {
  int bits = 0;
  Uint32 red = 0, green = 0, blue = 0, alpha = 0;
  SDL_PixelFormatEnumToMasks(windowFormat, &bits, &red, &green, &blue, &alpha);
  const bool eightBitChannels = SDL_BYTESPERPIXEL(windowFormat) == 4 && red >> channelShift(red) == 0xFF &&
                                green >> channelShift(green) == 0xFF && blue >> channelShift(blue) == 0xFF;
  display.textureFormat = eightBitChannels ? windowFormat : Uint32{SDL_PIXELFORMAT_RGB888};
  display.layout = eightBitChannels ? TexelLayout{channelShift(red), channelShift(green), channelShift(blue), alpha}
                                    : TexelLayout{};
}

void fillTexture(const uint8_t* screen) {
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(display.texture, nullptr, &texels, &pitch) != 0) return;
  const DisplayMode& mode = display.mode;
  for (int y = 0; y < mode.height; ++y) {
    widenLine(screen + static_cast<size_t>(y) * mode.bytesPerLine,
              reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + static_cast<size_t>(y) * pitch), mode,
              display.layout);
  }
  SDL_UnlockTexture(display.texture);
}

void destroyStretched() {
  if (display.stretched) SDL_DestroyTexture(display.stretched);
  display.stretched = nullptr;
  display.stretch = 0;
}

// The screen enlarged `factor` times with nearest neighbour, to be scaled
// down with linear filtering; null where the renderer has no render targets.
SDL_Texture* stretchedScreen(int factor) {
  if (display.stretch != factor) {
    destroyStretched();
    display.stretch = factor;  // also when it fails: not tried again at each frame
    display.stretched = SDL_CreateTexture(display.renderer, display.textureFormat, SDL_TEXTUREACCESS_TARGET,
                                          display.mode.width * factor, display.mode.height * factor);
    if (!display.stretched) return nullptr;
    SDL_SetTextureScaleMode(display.stretched, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(display.stretched, SDL_BLENDMODE_NONE);
  }
  if (!display.stretched || SDL_SetRenderTarget(display.renderer, display.stretched) != 0) return nullptr;
  SDL_RenderCopy(display.renderer, display.texture, nullptr, nullptr);
  SDL_SetRenderTarget(display.renderer, nullptr);
  return display.stretched;
}

// Sizes in the drawable's own pixels, so that a whole multiple stays whole on
// a high-density desktop too.
void drawTexture() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(display.renderer, &width, &height);
  const DisplayArea area =
      displayScreenArea(width, height, display.mode.width, display.mode.height, display.options.scaling);
  SDL_Texture* source = area.stretch > 0 ? stretchedScreen(area.stretch) : nullptr;
  if (!source) source = display.texture;
  // Black bars only where the screen leaves some: a full window is all copy.
  if (area.width != width || area.height != height) {
    SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
    SDL_RenderClear(display.renderer);
  }
  const SDL_Rect rectangle{area.x, area.y, area.width, area.height};
  SDL_RenderCopy(display.renderer, source, nullptr, &rectangle);
}

// Says text in the window's title for a few seconds.
void sayInTitle(const std::string& text) {
  SDL_SetWindowTitle(display.window, (std::string(windowTitle) + ": " + text).c_str());
  display.titleSaysUntil = std::chrono::steady_clock::now() + titleSaysFor;
  display.titleSays = true;
}

void restoreTitleInTime() {
  if (!display.titleSays || std::chrono::steady_clock::now() < display.titleSaysUntil) return;
  SDL_SetWindowTitle(display.window, windowTitle);
  display.titleSays = false;
}

void toggleScaling() {
  const bool fill = display.options.scaling == DisplayScaling::integer;
  display.options.scaling = fill ? DisplayScaling::fill : DisplayScaling::integer;
  host.redraw = true;
  sayInTitle(fill ? "fill scaling" : "integer scaling");
}

void toggleFullscreen() {
  bool& fullscreen = display.options.fullscreen;
  fullscreen = !fullscreen;
  SDL_SetWindowFullscreen(display.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
}

// The newest frame the window holds: without a host, each present shows the
// screen memory at once.
void saveScreenshot() {
  uint64_t tick = timerTickCount();
  const DisplayMode frame = host.serving ? ringFront(ring, display.mode, tick) : display.mode;
  std::string said;
  sayInTitle(screenshotSave(frame, tick, said) ? "saved " + said : "no screenshot: " + said);
}

// DOS scan code of a window key that has one, 0 otherwise.
int scanOfWindowKey(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F9) return scanF1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_UP: return scanUp;
    case SDLK_DOWN: return scanDown;
    case SDLK_LEFT: return scanLeft;
    case SDLK_RIGHT: return scanRight;
    case SDLK_HOME: return scanHome;
    case SDLK_END: return scanEnd;
    case SDLK_PAGEUP: return scanPageUp;
    case SDLK_PAGEDOWN: return scanPageDown;
    case SDLK_INSERT: return scanInsert;
    case SDLK_DELETE: return scanDelete;
    default: return 0;
  }
}

// ASCII of a window key that gives no text event (printable keys come as
// text, which knows the layout and Shift), 0 otherwise.
int asciiOfWindowKey(const SDL_Keysym& key) {
  if ((key.mod & KMOD_CTRL) && key.sym >= SDLK_a && key.sym <= SDLK_z) return key.sym - SDLK_a + 1;
  switch (key.sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    default: return 0;
  }
}

void onKeyDown(const SDL_Keysym& key) {
  const bool altEnter = key.sym == SDLK_RETURN && (key.mod & KMOD_ALT);
  if (key.sym == SDLK_F11 || altEnter) {
    toggleFullscreen();
  } else if (key.sym == SDLK_F10) {
    toggleScaling();
  } else if (key.sym == SDLK_F12) {
    saveScreenshot();
  } else if (const int scan = scanOfWindowKey(key.sym)) {
    keyboardStoreKey(0, static_cast<uint8_t>(scan));
  } else if (const int ascii = asciiOfWindowKey(key)) {
    keyboardStoreKey(static_cast<uint8_t>(ascii), 0);
  }
}

void onText(const char* text) {
  for (; *text; ++text) {
    const auto byte = static_cast<uint8_t>(*text);
    if (byte >= 32 && byte < 127) keyboardStoreKey(byte, 0);
  }
}

void onWindowEvent(const SDL_WindowEvent& event) {
  if (event.event == SDL_WINDOWEVENT_CLOSE) {
    keyboardRequestQuit();
  } else if (event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    host.redraw = true;
  }
}

void closeWindow() {
  if (display.options.fullscreen) SDL_ShowCursor(SDL_ENABLE);
  destroyStretched();
  if (display.texture) SDL_DestroyTexture(display.texture);
  if (display.renderer) SDL_DestroyRenderer(display.renderer);
  if (display.window) SDL_DestroyWindow(display.window);
  if (display.sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  display.sdlStarted = false;
  display.texture = nullptr;
  display.renderer = nullptr;
  display.window = nullptr;
  display.titleSays = false;
}

std::chrono::nanoseconds monitorPeriod() {
  const int milliHertz = displayRefreshRateMilliHertz();
  const int hertz = milliHertz > 0 ? milliHertz / 1000 : fallbackMonitorHertz;
  return std::chrono::nanoseconds(1'000'000'000 / hertz);
}

std::string noDisplayText() { return std::string("no display can be opened (") + SDL_GetError() + ")"; }

bool openWindow() {
  if (!startSdlVideo()) {
    display.error = noDisplayText();
    return false;
  }
  display.sdlStarted = true;
  const DisplayMode& mode = display.mode;
  const DisplayOptions& options = display.options;
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  display.window = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    mode.width * options.windowScale, mode.height * options.windowScale, flags);
  if (display.window && options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  // A host scans out once per refresh and may wait for it; a caller without
  // one must not be held up.
  const Uint32 sync = host.serving ? SDL_RENDERER_PRESENTVSYNC : 0;
  if (display.window) display.renderer = SDL_CreateRenderer(display.window, -1, sync);
  if (display.renderer) {
    chooseTextureFormat(SDL_GetWindowPixelFormat(display.window));
    display.texture = SDL_CreateTexture(display.renderer, display.textureFormat, SDL_TEXTUREACCESS_STREAMING,
                                        mode.width, mode.height);
  }
  if (!display.texture) {
    display.error = std::string("no window can be opened (") + SDL_GetError() + ")";
    closeWindow();
    return false;
  }
  SDL_SetTextureScaleMode(display.texture, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(display.texture, SDL_BLENDMODE_NONE);
  display.monitorPeriod = monitorPeriod();
  // The screen as the mode set left it, at once, as a monitor would show it.
  fillTexture(mode.pixels);
  drawTexture();
  SDL_RenderPresent(display.renderer);
  return true;
}

void showTexture() {
  drawTexture();
  SDL_RenderPresent(display.renderer);
  ++display.shown;
}

// One look of the host at the window: its events, then, on the monitor's
// refresh, the newest frame if there is one. The present waits for the
// vertical retrace where the driver does; the schedule of scan-outs keeps
// to the monitor's rate where it does not, so presents never outnumber
// refreshes.
void scanOut() {
  displayPumpEvents();
  const auto now = std::chrono::steady_clock::now();
  if (now < host.nextScanOut) return;
  const bool fresh = ringTakeNewest(ring);
  uint64_t tick = 0;
  const DisplayMode frame = ringFront(ring, display.mode, tick);
  if (fresh) fillTexture(frame.pixels);
  if (fresh || host.redraw) showTexture();
  if (fresh && host.watcher != nullptr) host.watcher(host.watcherUser, tick, frame);
  host.redraw = false;
  // One scan-out per slot of the refresh grid; a slot missed altogether
  // (the host was held up) is dropped, not made up with a burst.
  host.nextScanOut += display.monitorPeriod;
  if (host.nextScanOut <= now) host.nextScanOut = now + display.monitorPeriod;
}

}  // namespace

void displaySelectBackend(DisplayBackend backend, const DisplayOptions& options) {
  display.backend = backend;
  display.options = options;
}

int displayRefreshRateMilliHertz() {
  if (display.backend == DisplayBackend::memory || !startSdlVideo()) return 0;
  const int index = display.window ? SDL_GetWindowDisplayIndex(display.window) : 0;
  SDL_DisplayMode current{};
  const int hertz = SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &current) == 0 ? current.refresh_rate : 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return hertz > 0 ? hertz * 1000 : 0;
}

bool displayCanOpen(std::string& error) {
  if (display.backend == DisplayBackend::memory) return true;
  if (!startSdlVideo()) {
    error = noDisplayText();
    return false;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

bool displayOpen(const DisplayMode& mode) {
  displayClose();
  display.mode = mode;
  display.frames = 0;
  display.shown = 0;
  display.error.clear();
  if (!displayCanShow(mode)) {
    display.error = "the display cannot show " + std::to_string(mode.bitsPerPixel) + " bits per pixel in this layout";
    return false;
  }
  if (display.backend == DisplayBackend::window) {
    ringSize(ring, mode);
    bool opened = false;
    onHost([&] { opened = openWindow(); });
    if (!opened) return false;
  }
  display.open = true;
  return true;
}

void displayClose() {
  if (display.backend == DisplayBackend::window) onHost(closeWindow);
  display.open = false;
}

bool displayIsOpen() { return display.open; }

const char* displayError() { return display.error.c_str(); }

DisplayMode displayCurrentMode() { return display.mode; }

void displayPresent() {
  if (!display.open) return;
  ++display.frames;
  if (display.backend != DisplayBackend::window) return;
  if (host.serving) {
    ringHandOver(ring, display.mode);
    return;
  }
  fillTexture(display.mode.pixels);
  showTexture();
  displayPumpEvents();
}

bool displayNeedsPumping() { return display.open && display.window && !host.serving; }

void displayHostBegin() {
  std::lock_guard guard(host.lock);
  host.serving = true;
  host.ended = false;
  host.redraw = false;
  host.nextScanOut = std::chrono::steady_clock::now();
}

void displayHostRun() {
  std::unique_lock guard(host.lock);
  const auto wanted = [] { return host.job || host.ended; };
  for (;;) {
    if (host.job) {
      guard.unlock();
      host.job();
      guard.lock();
      host.job = nullptr;
      host.changed.notify_all();
    } else if (host.ended) {
      break;
    } else if (display.window) {
      guard.unlock();
      scanOut();
      guard.lock();
      host.changed.wait_until(guard, host.nextScanOut, wanted);
    } else {
      host.changed.wait(guard, wanted);
    }
  }
  guard.unlock();
  closeWindow();
  guard.lock();
  host.serving = false;
}

void displayHostEnd() {
  // The calling thread's own SDL state (its error text) goes with it.
  SDL_TLSCleanup();
  std::lock_guard guard(host.lock);
  host.ended = true;
  host.changed.notify_all();
}

uint64_t displayShownCount() { return display.shown; }

void displayPumpEvents() {
  if (!display.window) return;
  restoreTitleInTime();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: keyboardRequestQuit(); break;
      case SDL_WINDOWEVENT: onWindowEvent(event.window); break;
      case SDL_KEYDOWN: onKeyDown(event.key.keysym); break;
      case SDL_TEXTINPUT: onText(event.text.text); break;
      default: break;
    }
  }
}

uint64_t displayFrameCount() { return display.frames; }

void displayWatchScanOut(ScanOutWatcher watcher, void* user) {
  host.watcher = watcher;
  host.watcherUser = user;
}

void displaySetWindowSize(int width, int height) {
  onHost([&] {
    if (display.window) SDL_SetWindowSize(display.window, width, height);
  });
}

bool displayReadPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
  bool read = false;
  onHost([&] {
    if (!display.window) return;
    drawTexture();
    SDL_GetRendererOutputSize(display.renderer, &width, &height);
    pixels.assign(static_cast<size_t>(width) * height, 0);
    read = SDL_RenderReadPixels(display.renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) == 0;
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  });
  return read;
}

// The display: scan-out of the video memory in the mode the video BIOS set.
// Two backends: a window (SDL2; any SDL video driver, so also its dummy and
// offscreen drivers for a run with nothing visible) and memory only (no SDL
// at all, nothing shown).
//
// Threads: with a host (displayHostRun on the process's main thread), the
// host owns the window: it opens and closes it when the processor asks, pumps
// its events and scans out the newest finished frame once per refresh of the
// monitor; the processor's present only copies the frame into a small ring.
// Without a host, the calling thread does all of it at once (tests, tools).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class DisplayBackend { window, memory };

// How the screen memory is laid out; the display reads it from pixels.
struct DisplayMode {
  int width = 0;          // pixels
  int height = 0;         // lines
  int bitsPerPixel = 0;   // 32 (B,G,R,X), 24 (B,G,R) or 15/16 (one word)
  int bytesPerLine = 0;   // pitch of the screen memory
  // Channel sizes and positions of a 15/16-bit word (5:6:5 is 5/11, 6/5, 5/0).
  int redSize = 0, redPosition = 0;
  int greenSize = 0, greenPosition = 0;
  int blueSize = 0, bluePosition = 0;
  const uint8_t* pixels = nullptr;  // screen memory, bytesPerLine * height bytes
};

enum class DisplayScaling {
  integer,  // the largest whole multiple of the screen that fits, nearest neighbour
  fill,     // the largest 4:3 area that fits, through the whole multiple at or above it
};

// How the window starts and scales the screen; the zero values are the default.
struct DisplayOptions {
  bool fullscreen = false;  // the window opens in fullscreen
  int windowScale = 3;      // the window first opens at windowScale x the screen's size, 1..16
  DisplayScaling scaling = DisplayScaling::integer;
};

// Chooses the backend and the window's options for the next displayOpen.
void displaySelectBackend(DisplayBackend backend, const DisplayOptions& options = {});

// Where the screen goes in an output of outputWidth x outputHeight pixels:
// centred, 4:3 (whatever the screen's own shape), black around it. Integer:
// the largest whole multiple of the screen that fits, or when not even one
// fits, the largest 4:3 rectangle. Fill: the largest 4:3 rectangle always,
// drawn sharp without shimmer: the screen enlarged with nearest neighbour to
// `stretch` times its size (the smallest whole multiple at least as large as
// the rectangle), then scaled down to it with linear filtering.
struct DisplayArea {
  int x = 0, y = 0, width = 0, height = 0;  // pixels of the output
  int stretch = 0;  // 0: straight into the rectangle with nearest neighbour
};
DisplayArea displayScreenArea(int outputWidth, int outputHeight, int screenWidth, int screenHeight,
                              DisplayScaling scaling);

// The monitor's refresh rate in milli-hertz, which the host scans out at; 0
// when there is no display (the memory backend, no window can be opened, or
// SDL reports no rate). SDL reports whole hertz, so this is a multiple of
// 1,000.
int displayRefreshRateMilliHertz();

// Whether the window backend finds a display to open windows on (or the
// driver SDL_VIDEODRIVER names); when not, why in `error`. Opens nothing.
bool displayCanOpen(std::string& error);

// Shows mode from now on (opening the window at the options' scale, resizable),
// waiting for the host's answer when there is one. False when it cannot, and
// displayError says why.
bool displayOpen(const DisplayMode& mode);

// Closes the window, if any; the display shows nothing.
void displayClose();

bool displayIsOpen();

// Why the last displayOpen failed.
const char* displayError();

// The mode shown last (also after displayClose): the screen memory and its
// layout.
DisplayMode displayCurrentMode();

// The screen memory `mode` describes as 3-byte red, green, blue pixels, row
// by row: 8-bit channels exactly, narrower ones widened by repeating their top
// bits (r8 = r5 << 3 | r5 >> 2), as the window shows them.
void displayScreenToRgb(const DisplayMode& mode, uint8_t* rgb);

// Takes the finished frame from screen memory; called at the end of each
// presentation. With a host, a copy into a ring of frames allocated at
// displayOpen: it never waits and never allocates. Without one, shows it at
// once and pumps the window's events.
void displayPresent();

// Handles the window's events: key presses go to the keyboard, the close
// button is a quit request; the window's own keys do not reach the keyboard:
// F11 and Alt+Enter toggle fullscreen, F10 the scaling, F12 saves the screen
// the window holds (screenshot.h) and says where in the window's title.
// Nothing to do when a host pumps them.
void displayPumpEvents();

// Whether a caller waiting for keys must pump the window's events itself
// (a window without a host).
bool displayNeedsPumping();

// Frames taken by displayPresent since displayOpen.
uint64_t displayFrameCount();

// Frames the window has shown since displayOpen (each scanned out once).
uint64_t displayShownCount();

// The host's side. displayHostBegin, on the thread that will be the host,
// before the processor starts; displayHostRun serves the window there until
// displayHostEnd (from the processor thread, as it ends), then closes it.
void displayHostBegin();
void displayHostRun();
void displayHostEnd();

// Watches the host's scan-out, for measurements: called on the host thread
// after each finished frame it shows, with the frame and the timer's tick
// count when the processor presented it. Null: none (the default).
using ScanOutWatcher = void (*)(void* user, uint64_t presentedInTick, const DisplayMode& frame);
void displayWatchScanOut(ScanOutWatcher watcher, void* user);

// Sets the window's inner size in pixels (no effect without a window). This
// and displayReadPixels run on the host when there is one.
void displaySetWindowSize(int width, int height);

// What the window shows, drawn again from the last frame taken: width x
// height pixels 0x00RRGGBB, row by row. False without a window.
bool displayReadPixels(std::vector<uint32_t>& pixels, int& width, int& height);

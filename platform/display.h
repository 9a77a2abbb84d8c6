// The display: scan-out of the video memory in the mode the video BIOS set.
// Two backends: a window (SDL2; any SDL video driver, so also its dummy and
// offscreen drivers for a run with nothing visible) and memory only (no SDL
// at all, nothing shown). Main thread only.
#pragma once

#include <cstdint>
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

// Chooses the backend for the next displayOpen; the window is the default.
void displaySelectBackend(DisplayBackend backend);

// The display's refresh rate in milli-hertz; 0 when there is no display (the
// memory backend, no window can be opened, or SDL reports no rate). SDL
// reports whole hertz, so this is a multiple of 1,000.
int displayRefreshRateMilliHertz();

// Shows mode from now on (opening the window: 3 x 320 x 240, resizable).
// False when it cannot, and displayError says why.
bool displayOpen(const DisplayMode& mode);

// Closes the window, if any; the display shows nothing.
void displayClose();

bool displayIsOpen();

// Why the last displayOpen failed.
const char* displayError();

// Takes the finished frame from screen memory and shows it; called at the end
// of each presentation. Pumps the window's events.
void displayPresent();

// Handles the window's events: key presses go to the keyboard, the close
// button is a quit request, F11 and Alt+Enter toggle fullscreen.
void displayPumpEvents();

// Frames taken by displayPresent since displayOpen.
uint64_t displayFrameCount();

// Sets the window's inner size in pixels (no effect without a window).
void displaySetWindowSize(int width, int height);

// What the window shows, drawn again from the last frame taken: width x
// height pixels 0x00RRGGBB, row by row. False without a window.
bool displayReadPixels(std::vector<uint32_t>& pixels, int& width, int& height);

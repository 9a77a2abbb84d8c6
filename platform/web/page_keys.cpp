// The page's keys: its main thread stores them as the keyboard interrupt
// would, DOS codes already (page.js knows the browser's key names).
#include <cstdint>

#include <emscripten/emscripten.h>

#include "platform/keyboard.h"

extern "C" {

// ascii 0: an extended key, `scan` its scan code. 0 when the buffer was full.
EMSCRIPTEN_KEEPALIVE int webStoreKey(int ascii, int scan) {
  return keyboardStoreKey(static_cast<uint8_t>(ascii), static_cast<uint8_t>(scan)) ? 1 : 0;
}

// The page is going away: the program is asked to end, as by a window's close.
EMSCRIPTEN_KEEPALIVE void webRequestQuit() { keyboardRequestQuit(); }

}  // extern "C"

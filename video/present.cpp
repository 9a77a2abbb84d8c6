// Presentation: converts the 32-bit frame into the screen's depth on the way
// to screen memory.
#include "video/present.h"

#include <cstring>

#include "platform/display.h"

uint8_t videoDepth = 32;
int32_t videoMode = 0;
uint8_t* videoMemory = nullptr;
FrameBuffer* videoBuffer = nullptr;

namespace {

// Screen memory is a byte address with no alignment promise, so every store
// goes through memcpy, which the compiler turns into a plain move.
template <typename T>
void storeAt(uint8_t* destination, T value) {
  std::memcpy(destination, &value, sizeof value);
}

template <typename T>
T loadAt(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

// Red 19-23 to 11-15, green 10-15 to 5-10, blue 3-7 to 0-4.
uint32_t pack565(uint32_t pixel) {
  return ((pixel >> 8) & 0xF800u) | ((pixel >> 5) & 0x07E0u) | ((pixel >> 3) & 0x001Fu);
}

}  // namespace

void copyPixels(int count, const uint32_t* source, uint8_t* destination) {
  for (int i = 0; i < count; i += 4) {
    storeAt(destination + i * 4, loadAt<uint64_t>(source + i));
    storeAt(destination + i * 4 + 8, loadAt<uint64_t>(source + i + 2));
  }
}

void packPixels16(int count, const uint32_t* source, uint8_t* destination) {
  for (int i = 0; i < count; i += 4) {
    storeAt(destination + i * 2, pack565(source[i]) | pack565(source[i + 1]) << 16);
    storeAt(destination + i * 2 + 4, pack565(source[i + 2]) | pack565(source[i + 3]) << 16);
  }
}

void packPixels24(int count, const uint32_t* source, uint8_t* destination) {
  for (int i = 0; i < count; ++i) {
    storeAt(destination + i * 3, static_cast<uint16_t>(source[i]));
    storeAt(destination + i * 3 + 2, static_cast<uint8_t>(source[i] >> 16));
  }
}

void presentFrame(const FrameBuffer& frame) {
  switch (videoDepth) {
    case 32: copyPixels(framePixels, frame.data(), videoMemory); break;
    case 24: packPixels24(framePixels, frame.data(), videoMemory); break;
    case 16: packPixels16(framePixels, frame.data(), videoMemory); break;
    default: break;
  }
  displayPresent();
}

// The picture layers: block copies where the picture is opaque, a per-pixel
// choice where zeros are transparent.
#include "effects/layers.h"

#include <algorithm>
#include <cassert>

namespace {

// One band of bandRows full-width rows; drawBand and drawLetterbox both assert that the picture
// holds at least this many pixels.
constexpr int bandPixels = frameWidth * bandRows;
constexpr int letterboxTopRows = bandFirstRow + 1;  // row 20 is bar too
constexpr int bandEndRow = bandFirstRow + bandRows;

constexpr int stripWidth = 120;
constexpr int stripRows = 600;
constexpr int panoramaWidth = 612;
constexpr int textureWidth = 256;
// Screen column 32 shows texture column 0, which is forced black.
constexpr int textureFirstColumn = 33;
// Texture column 0 is skipped, so 255 columns are shown: texture columns 1..255 land on screen
// columns 33..287.
constexpr int textureShownColumns = textureWidth - 1;

// Written as a choice rather than a skipped store so that the loop vectorises;
// the kept pixel is written back unchanged.
void overlayRow(uint32_t* destination, const uint32_t* source, int count) {
  // A zero source pixel keeps the destination pixel, so zeros act as transparency.
  for (int x = 0; x < count; ++x) destination[x] = source[x] != 0 ? source[x] : destination[x];
}

void clearRows(FrameBuffer& destination, int firstRow, int endRow) {
  // The end row is exclusive: the call fills rows firstRow..endRow-1 with 0.
  std::fill(destination.begin() + firstRow * frameWidth, destination.begin() + endRow * frameWidth, 0u);
}

}  // namespace

void drawBand(FrameBuffer& destination, const Picture& picture) {
  assert(picture.size() >= bandPixels);
  std::copy_n(picture.data(), bandPixels, destination.data() + bandFirstRow * frameWidth);
}

void drawLetterbox(FrameBuffer& destination, const Picture& picture, bool transparent) {
  assert(picture.size() >= bandPixels);
  // The bar covers rows 0..20, so picture row 0 is never shown by a letterbox.
  clearRows(destination, 0, letterboxTopRows);
  for (int y = letterboxTopRows; y < bandEndRow; ++y) {
    // Picture row is y - bandFirstRow: screen row 21 reads picture row 1.
    const uint32_t* source = picture.data() + (y - bandFirstRow) * frameWidth;
    uint32_t* row = destination.data() + y * frameWidth;
    if (transparent) {
      overlayRow(row, source, frameWidth);
    } else {
      std::copy_n(source, frameWidth, row);
    }
  }
  clearRows(destination, bandEndRow, frameHeight);
}

void drawStrip(FrameBuffer& destination, const Picture& strip, int x0, uint32_t ticks) {
  assert(strip.size() >= size_t{stripWidth} * stripRows);
  assert(x0 >= 0 && x0 + stripWidth <= frameWidth);
  // The strip advances one row every two ticks. For example, with ticks 1201 the scroll is 600, so
  // screen row 0 shows strip row 0 again.
  const uint32_t scroll = ticks / 2;
  for (int y = 0; y < frameHeight; ++y) {
    const uint32_t stripRow = (scroll + static_cast<uint32_t>(y)) % stripRows;
    overlayRow(destination.data() + y * frameWidth + x0, strip.data() + stripRow * stripWidth, stripWidth);
  }
}

void drawPanorama(FrameBuffer& destination, const Picture& panorama, int column) {
  assert(panorama.size() >= size_t{panoramaWidth} * bandRows);
  assert(column >= 0 && column + frameWidth <= panoramaWidth);
  for (int y = bandFirstRow; y < bandEndRow; ++y) {
    // Panorama rows are 612 pixels apart, and each row is read from its column `column` onward.
    const uint32_t* source = panorama.data() + (y - bandFirstRow) * panoramaWidth + column;
    std::copy_n(source, frameWidth, destination.data() + y * frameWidth);
  }
}

void drawFramedTexture(FrameBuffer& destination, const Picture& texture) {
  assert(texture.size() >= size_t{textureWidth} * frameHeight);
  for (int y = 0; y < frameHeight; ++y) {
    uint32_t* row = destination.data() + y * frameWidth;
    std::fill_n(row, textureFirstColumn, 0u);
    // The +1 skips texture column 0, and the 255 columns that follow start at screen column 33.
    std::copy_n(texture.data() + y * textureWidth + 1, textureShownColumns, row + textureFirstColumn);
    std::fill(row + textureFirstColumn + textureShownColumns, row + frameWidth, 0u);
  }
}

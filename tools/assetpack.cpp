// The pack's file list and writing, and the contact sheet.
#include "tools/assetpack.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "tools/pictures.h"
#include "tools/song.h"

namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Both the write and the close must succeed, because buffered bytes may only reach the file at
  // fclose. After a failure, whatever was already written stays in the file.
  return std::fclose(file) == 0 && written;
}

// The pixel as the show loads it from the file's bytes: 0xRRGGBB.
uint32_t storedPixel(const std::vector<uint8_t>& bytes, ChannelOrder order, size_t index) {
  // Example: bytes 11 22 33 give 0x112233 when red comes first and 0x332211 when blue comes first.
  const uint32_t b0 = bytes[index * 3], b1 = bytes[index * 3 + 1], b2 = bytes[index * 3 + 2];
  return order == ChannelOrder::redFirst ? (b0 << 16 | b1 << 8 | b2) : (b2 << 16 | b1 << 8 | b0);
}

struct Sheet {
  int width;
  int height;
  std::vector<uint8_t> rgb;

  void put(int x, int y, uint32_t pixel) {
    // The offset is computed in size_t so large sheets cannot overflow int; there is no bounds
    // check, so callers keep x and y inside the sheet.
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = static_cast<uint8_t>(pixel >> 16);
    p[1] = static_cast<uint8_t>(pixel >> 8);
    p[2] = static_cast<uint8_t>(pixel);
  }
};

// Zero pixels of a keyed picture show a grey checkerboard.
void placePicture(Sheet& sheet, const PictureAsset& asset, int left, int top) {
  const std::vector<uint8_t> bytes = pictureFileBytes(asset);
  for (int y = 0; y < asset.image.height; ++y) {
    for (int x = 0; x < asset.image.width; ++x) {
      uint32_t pixel = storedPixel(bytes, asset.order, static_cast<size_t>(y) * asset.image.width + x);
      // Only pixels that rawBytes zeroed for low alpha match here, since an opaque black is stored
      // with blue 1. The squares are 8 pixels wide: (0,0) gives 0x202020 and (9,0) gives 0x303030.
      if (asset.keyed && pixel == 0) pixel = ((x / 8 + y / 8) % 2) ? 0x303030 : 0x202020;
      sheet.put(left + x, top + y, pixel);
    }
  }
}

const PictureAsset& named(const std::vector<PictureAsset>& pictures, const std::string& name) {
  for (const PictureAsset& asset : pictures) {
    if (asset.name == name) return asset;
  }
  // An unknown name falls back to the first picture, so `pictures` must not be empty.
  return pictures.front();
}

}  // namespace

std::vector<PictureAsset> makePictureAssets() {
  std::vector<Image> titles = makeTitleSeries();
  struct Drawing {
    Image image;
    bool keyed;
  };
  // In the order of pictureFiles.
  Drawing drawings[] = {
      {makePanorama(), false},
      {makeStrip(), true},
      {makeEnvMap(), false},
      {makeTexture(), false},
      {makeLensPicture(), false},
      {makeBrownTexture(), false},
      {makeFireTwirl(), false},
      {makeStrokes(), false},
      {titles[0], false},
      {titles[1], false},
      {titles[2], false},
      {titles[3], false},
      {titles[4], false},
      {makeMusicianPicture(), true},
      {makeCodeAuthorPicture(), true},
  };
  // Fails the build unless there is one drawing per pictureFiles entry, so index i pairs each
  // drawing with its file's name, channel order and length.
  static_assert(std::size(drawings) == std::size(pictureFiles));
  std::vector<PictureAsset> pictures;
  for (size_t i = 0; i < std::size(pictureFiles); ++i) {
    const PictureFile& file = pictureFiles[i];
    const ChannelOrder order = file.blueFirst ? ChannelOrder::blueFirst : ChannelOrder::redFirst;
    // The image is moved out of the drawing, which is not used again.
    pictures.push_back({file.name, order, static_cast<size_t>(file.fileBytes), drawings[i].keyed,
                        std::move(drawings[i].image)});
  }
  return pictures;
}

std::vector<uint8_t> pictureFileBytes(const PictureAsset& asset) {
  return rawBytes(asset.image, asset.order, asset.fileBytes, asset.keyed);
}

bool writeAssetPack(const std::string& directory, std::string& failed) {
  // Every picture is regenerated on each call. Writing stops at the first failure, and files
  // written before it stay in the directory.
  for (const PictureAsset& asset : makePictureAssets()) {
    if (!writeFile(directory + "/" + asset.name, pictureFileBytes(asset))) {
      failed = asset.name;
      return false;
    }
  }
  if (!writeFile(directory + "/" + songFileName, makeSongFile())) {
    failed = songFileName;
    return false;
  }
  return true;
}

std::vector<uint8_t> contactSheet(const std::vector<PictureAsset>& pictures, int& width, int& height) {
  constexpr int gap = 8;
  // With gap 8: width = 8 + 5 * 264 + 120 + 8 = 1456 and height = 8 + 200 + 8 + 256 + 8 + 200 + 8
  // + 200 + 8 = 896.
  width = gap + 5 * (256 + gap) + 120 + gap;
  height = gap + 200 + gap + 256 + gap + 200 + gap + 200 + gap;
  // Starts as dark grey 0x101010, which shows between the pictures.
  Sheet sheet{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, 0x10)};
  // These come to mapsTop 216, titlesTop 480 and creditsTop 688.
  const int mapsTop = gap + 200 + gap, titlesTop = mapsTop + 256 + gap, creditsTop = titlesTop + 200 + gap;
  placePicture(sheet, named(pictures, "612x200"), gap, gap);
  placePicture(sheet, named(pictures, "streg.raw"), gap + 612 + gap, gap);
  placePicture(sheet, named(pictures, "120x600"), width - gap - 120, gap);
  const char* maps[] = {"envmap1.raw", "texture.raw", "brun.raw", "firetwir.raw", "lens.raw"};
  for (int i = 0; i < 5; ++i) placePicture(sheet, named(pictures, maps[i]), gap + i * (256 + gap), mapsTop);
  const char* titles[] = {"ve.raw", "vex.raw", "vexo.raw", "vexor.raw"};
  for (int i = 0; i < 4; ++i) placePicture(sheet, named(pictures, titles[i]), gap + i * (320 + gap), titlesTop);
  placePicture(sheet, named(pictures, "tolbek.raw"), gap, creditsTop);
  placePicture(sheet, named(pictures, "rumo.raw"), gap + 320 + gap, creditsTop);
  // Both credits pictures as the last scene lays them: rumo over tolbek.
  placePicture(sheet, named(pictures, "tolbek.raw"), gap + 2 * (320 + gap), creditsTop);
  const PictureAsset& rumo = named(pictures, "rumo.raw");
  const std::vector<uint8_t> rumoBytes = pictureFileBytes(rumo);
  // The third credits slot starts at x = 8 + 2 * 328 = 664. rumo is copied only where its stored
  // pixel is nonzero, so tolbek shows through rumo's transparent background. The loop reads rumo
  // as 320 x 200.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint32_t pixel = storedPixel(rumoBytes, rumo.order, static_cast<size_t>(y) * 320 + x);
      if (pixel != 0) sheet.put(gap + 2 * (320 + gap) + x, creditsTop + y, pixel);
    }
  }
  return sheet.rgb;
}

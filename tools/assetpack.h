// The asset pack: the fifteen picture files and the song, as the show loads
// them, and a contact sheet of the pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/assetlist.h"
#include "tools/canvas.h"

// One picture file: its name, its picture and how the file stores it.
struct PictureAsset {
  std::string name;
  ChannelOrder order;
  size_t fileBytes;  // the file's length; the 320 x 200 pictures are 192,000
  bool keyed;        // zero pixels mark the transparent background
  Image image;
};

// The fifteen pictures of pictureFiles, in its order.
std::vector<PictureAsset> makePictureAssets();

// The bytes of a picture's file.
std::vector<uint8_t> pictureFileBytes(const PictureAsset& asset);

// Writes the sixteen files into `directory` (which must exist). Returns false
// and names the file in `failed` when one cannot be written.
bool writeAssetPack(const std::string& directory, std::string& failed);

// All pictures on one sheet, decoded back from their files' bytes; keyed
// pictures over a checkerboard. Rows of 8-bit RGB, `width` x `height`.
std::vector<uint8_t> contactSheet(const std::vector<PictureAsset>& pictures, int& width, int& height);

// The asset pack's files: the fifteen pictures as the generator writes them
// and the show loads them, and the song.
#pragma once

#include <cstdint>

// One picture file: raw 24-bit pixels, rows top to bottom.
struct PictureFile {
  const char* name;
  int32_t loadBytes;  // what the show reads and reports; a shorter file leaves the rest 0
  int32_t fileBytes;  // the file's length
  bool blueFirst;     // each pixel's bytes blue, green, red; otherwise red, green, blue
};

// In the order the show loads them. The strokes and the title's pictures,
// 320 x 200, are read as 256 x 256 ones: 196,608 bytes from 192,000, the
// pixels past the file's end 0.
inline constexpr PictureFile pictureFiles[] = {
    {"612x200", 367200, 367200, false},
    {"120x600", 216000, 216000, false},
    {"envmap1.raw", 196608, 196608, true},
    {"texture.raw", 196608, 196608, true},
    {"lens.raw", 196608, 196608, true},
    {"brun.raw", 196608, 196608, true},
    {"firetwir.raw", 196608, 196608, true},
    {"streg.raw", 196608, 192000, true},
    {"v.raw", 196608, 192000, true},
    {"ve.raw", 196608, 192000, true},
    {"vex.raw", 196608, 192000, true},
    {"vexo.raw", 196608, 192000, true},
    {"vexor.raw", 196608, 192000, true},
    {"rumo.raw", 192000, 192000, false},
    {"tolbek.raw", 192000, 192000, false},
};

inline constexpr const char* songFileName = "vexortrk.xm";

// The picture loader: raw 24-bit files turned into arrays of 32-bit pixels.
#pragma once

#include <cstdint>
#include <vector>

// Pixels 0x00RRGGBB (top byte 0), row-major with the width the caller knows.
// A pixel equal to 0 is the one the transparent layers skip.
using Picture = std::vector<uint32_t>;

// Prints "loading '<path>' (<byteCount> bytes).." and reads the first
// byteCount bytes of the file (no header; 3 bytes per pixel, rows top to
// bottom), then prints "done". Returns byteCount / 3 pixels. bgrOrder nonzero:
// the file holds blue, green, red; zero: red, green, blue. A file shorter than
// byteCount leaves the pixels it has no bytes for at 0; bytes past byteCount
// are not read. A file that cannot be opened or read, or that is no regular
// file (a FIFO, a device, a directory), ends the program through fatalError,
// naming the file and the reason. Requires byteCount >= 0.
Picture loadPicture(const char* path, int32_t byteCount, uint8_t bgrOrder);

// The blend table: two 8-bit channel values combined with one read.
#pragma once

#include <array>
#include <cstdint>

// Entry T[a][b] at index a * 256 + b; every entry is 0..255.
using BlendTable = std::array<int32_t, 65536>;

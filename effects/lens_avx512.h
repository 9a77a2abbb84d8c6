// The lens's rows sixteen pixels at a time with AVX-512.
#pragma once

#include <cstdint>

#include "effects/lens.h"

// True when the processor runs the rows below (AVX-512 F and BW).
inline bool hasAvx512Lens() {
  static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return supported;
}

// One row y of a quarter, from column first outward to column 0 (leftward)
// or to column 319, with the same pixels as the one-pixel-at-a-time walk.
// Need hasAvx512Lens() and tables built for this call. Allocate nothing.
void lensRowLeftwardAvx512(const Lens& lens, uint32_t* frame, int y, int first);
void lensRowRightwardAvx512(const Lens& lens, uint32_t* frame, int y, int first);

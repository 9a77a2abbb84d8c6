// The lens's rows sixteen pixels at a time with AVX-512.
#pragma once

#include <cstdint>

#include "effects/lens.h"

// True when the processor runs the rows below (AVX-512 F and BW).
inline bool hasAvx512Lens() {
  static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return supported;
}

// A quarter: count rows from row from, step (1 or -1) apart, each from
// column first outward to column 0 (leftward) or to column 319, with the
// same pixels as the one-row-and-pixel-at-a-time walk. Need hasAvx512Lens()
// and tables built for this call. Allocate nothing.
void lensQuarterLeftwardAvx512(const Lens& lens, uint32_t* frame, int from, int step, int count, int first);
void lensQuarterRightwardAvx512(const Lens& lens, uint32_t* frame, int from, int step, int count, int first);

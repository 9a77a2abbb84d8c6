// The lens's rows sixteen pixels at a time with AVX-512 (x86-64 only).
#pragma once

#include <cstdint>

#include "effects/lens.h"
#include "platform/cpu.h"

#if DEMO_X86_64

// A quarter: count rows from row from, step (1 or -1) apart, each from
// column first outward to column 0 (leftward) or to column 319, with the
// same pixels as the one-row-and-pixel-at-a-time walk. Need cpuLevel() at
// avx512 and tables built for this call. Allocate nothing.
void lensQuarterLeftwardAvx512(const Lens& lens, uint32_t* frame, int from, int step, int count, int first);
void lensQuarterRightwardAvx512(const Lens& lens, uint32_t* frame, int from, int step, int count, int first);
#endif

// Float-to-integer conversions of the engine, defined for every input.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// trunc(value) as a 32-bit integer, as a plain cast gives it for every value in
// range. Values beyond the 32-bit range saturate at its ends (a point far to the
// right stays far to the right) and NaN gives 0, where a cast would be undefined.
inline int32_t truncToInt32(double value) {
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
  if (std::isnan(value)) return 0;
  return value > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

// The low 32 bits (two's complement) of trunc(value), exact for every finite
// value; infinities and NaN give 0. Within 2^63 this is the cast through a
// 64-bit integer; beyond it a double is a whole number, and fmod by 2^32 is
// exact, so the bits are still those of the value itself.
inline uint32_t truncLow32(double value) {
  if (std::fabs(value) < 9223372036854775808.0) {
    return static_cast<uint32_t>(static_cast<int64_t>(value));
  }
  if (!std::isfinite(value)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(std::fmod(value, 4294967296.0)));
}

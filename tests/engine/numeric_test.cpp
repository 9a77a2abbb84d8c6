// The engine's float-to-integer conversions at the ends of their ranges.
#include "engine/numeric.h"

#include <gtest/gtest.h>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Numeric, TruncToInt32TruncatesAndSaturates) {
  struct Case {
    double value;
    int32_t expected;
  };
  // Truncation is toward zero, so -0.7 gives 0 and -1.5 gives -1. Anything past either end,
  // infinities included, saturates to INT32_MAX or INT32_MIN, and NaN gives 0.
  const Case cases[] = {
      {-0.7, 0},          {319.9, 319},       {-1.5, -1},
      {2147483647.9, INT32_MAX},  {2147483648.0, INT32_MAX},  {1e300, INT32_MAX},  {infinity, INT32_MAX},
      {-2147483648.9, INT32_MIN}, {-2147483649.0, INT32_MIN}, {-infinity, INT32_MIN}, {nan, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(truncToInt32(c.value), c.expected) << c.value;
}

TEST(Numeric, TruncLow32KeepsTheLowBits) {
  struct Case {
    double value;
    uint32_t expected;
  };
  // The value is truncated toward zero and then reduced modulo 2^32. -1 gives 0xFFFFFFFF, and -3 *
  // 2^32 - 2 leaves -2, which is 0xFFFFFFFE. -2^64, infinity and NaN all give 0.
  const Case cases[] = {
      {1279499.3, 1279499},     {-1.0, 0xFFFFFFFF},          {-0.9, 0},
      {4294967296.0 + 5, 5},    {-4294967296.0 * 3 - 2, 0xFFFFFFFE},
      {9223372036854775808.0 + 4096 * 3, 4096 * 3},  // 2^63 + 12288: beyond a 64-bit cast
      {-9223372036854775808.0 * 2, 0},  {infinity, 0}, {nan, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(truncLow32(c.value), c.expected) << c.value;
}

}  // namespace

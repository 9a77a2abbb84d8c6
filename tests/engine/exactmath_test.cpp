// The correctly rounded sine, cosine and exponential, checked in their own
// terms (against a wider reference, at the ends of their domains and at the
// reduction's hardest arguments), and over the timeline's arguments against
// the C library's functions the show used before.
#include "engine/exactmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The double a long-double reference rounds to, when the reference is clear
// of the midpoint to the next double by more than its own error (a few
// long-double ulps, each 2^-11 of a double's): a correctly rounded function
// must give that double. Nothing when it is too close to tell.
std::optional<double> clearRounding(long double reference) {
  const double nearest = static_cast<double>(reference);
  if (static_cast<long double>(nearest) == reference) return nearest;
  const double neighbour = std::nextafter(nearest, reference > nearest ? infinity : -infinity);
  const long double gap = std::fabs(static_cast<long double>(neighbour) - nearest);
  const long double offset = std::fabs(reference - nearest) / gap;  // 0 .. 1/2, in gaps
  if (offset > 0.5L - 1.0L / 256) return std::nullopt;
  return nearest;
}

struct Function {
  const char* name;
  double (*exact)(double);
  long double (*reference)(long double);
};

// The same double from both ways of writing it (the sign of zero included),
// or NaN from both.
bool sameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b)); }

// Random arguments per function: sine and cosine uniform over a few turns
// and with magnitudes spread from 2^-30 to the domain's end; the exponential
// uniform over its finite results and over its subnormal ones.
std::vector<double> randomArguments(const char* name, std::mt19937_64& random) {
  std::vector<double> arguments;
  const auto uniform = [&](double low, double high, int count) {
    std::uniform_real_distribution<double> distribution(low, high);
    for (int i = 0; i < count; ++i) arguments.push_back(distribution(random));
  };
  if (std::string(name) == "exp") {
    uniform(-745.2, 709.8, 3000);
    uniform(-745.2, -708.4, 1000);
    uniform(-6.0, 1.0, 2000);
  } else {
    uniform(-8.0, 8.0, 3000);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-30, 29);
    for (int i = 0; i < 3000; ++i) {
      const double magnitude = std::ldexp(mantissa(random), exponent(random));
      arguments.push_back(random() % 2 ? magnitude : -magnitude);
    }
  }
  return arguments;
}

TEST(ExactMath, RoundsAsTheLongDoubleReferenceWhereItIsClear) {
  const Function functions[] = {
      {"sin", exactSin, [](long double x) { return std::sin(x); }},
      {"cos", exactCos, [](long double x) { return std::cos(x); }},
      {"exp", exactExp, [](long double x) { return std::exp(x); }},
  };
  std::mt19937_64 random(20240611);
  for (const Function& f : functions) {
    const std::vector<double> arguments = randomArguments(f.name, random);
    size_t compared = 0;
    for (double x : arguments) {
      const std::optional<double> expected = clearRounding(f.reference(x));
      if (!expected) continue;
      ++compared;
      ASSERT_TRUE(sameDouble(f.exact(x), *expected)) << f.name << "(" << std::hexfloat << x << ") = " << f.exact(x)
                                                     << ", the reference rounds to " << *expected;
    }
    // Only arguments whose value falls within 2^-8 of a double's ulp of a
    // midpoint are left out: about one in a hundred.
    EXPECT_GT(compared, arguments.size() * 95 / 100) << f.name;
  }
}

// The domains' ends, the signs of zero, and the arguments that come nearest
// a multiple of pi/2 (below 2^-59 away) so that the reduction loses sixty
// bits to cancellation; expected values worked out to 400 bits elsewhere.
TEST(ExactMath, EdgesOfTheDomainsAndTheHardestReductions) {
  struct Case {
    const char* name;
    double (*function)(double);
    double x;
    double expected;
  };
  const Case cases[] = {
      {"sin", exactSin, 0.0, 0.0},
      {"sin", exactSin, -0.0, -0.0},
      {"sin", exactSin, 0x1p-28, 0x1p-28},
      {"sin", exactSin, -std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min()},
      {"cos", exactCos, -0.0, 1.0},
      {"cos", exactCos, 0x1p-28, 1.0},
      {"sin", exactSin, 0x1p30, -0x1.3c12353728cafp-1},
      {"sin", exactSin, std::nextafter(0x1p30, infinity), nan},
      {"cos", exactCos, -0x1.0000000000001p30, nan},
      {"sin", exactSin, infinity, nan},
      {"cos", exactCos, -infinity, nan},
      {"sin", exactSin, nan, nan},
      {"cos", exactCos, 0x1.6c6cbc45dc8dep+5, -0x1.6d61b58c99c43p-61},  // nearest 29 pi/2
      {"sin", exactSin, 0x1.6c6cbc45dc8dep+5, 1.0},
      {"cos", exactCos, 0x1.b951f1572eba5p+23, -0x1.f54f5227a4e84p-60},  // nearest 9206271 pi/2
      {"exp", exactExp, 0.0, 1.0},
      {"exp", exactExp, 0x1.62e42fefa39efp+9, 0x1.fffffffffff2ap+1023},  // the last finite result
      {"exp", exactExp, 0x1.62e42fefa39f0p+9, infinity},
      {"exp", exactExp, -0x1.6232bdd7abcd2p+9, 0x1.000000000007cp-1022},  // the last normal result
      {"exp", exactExp, -0x1.6232bdd7abcd3p+9, 0x0.ffffffffffe7cp-1022},
      {"exp", exactExp, -0x1.74910d52d3051p+9, 0x1p-1074},  // the last nonzero result
      {"exp", exactExp, -0x1.74910d52d3052p+9, 0.0},
      {"exp", exactExp, infinity, infinity},
      {"exp", exactExp, -infinity, 0.0},
      {"exp", exactExp, nan, nan},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(sameDouble(c.function(c.x), c.expected))
        << c.name << "(" << std::hexfloat << c.x << ") = " << c.function(c.x) << ", not " << c.expected;
  }
}

// The C library's sin and cos are not correctly rounded everywhere (about one
// argument in 700 here gets a last bit off), so the doubles may differ; what
// must not is what the timeline keeps of them, rounded to float. The
// arguments: every float around the scene times the show's offline run at 70
// ticks a second gives each use, from 64 below its first to 64 above its
// last, for runs that start or end a scene apart from it.

// The strip's and the credits' lens strength, 0.5 + 0.25 sin t (scene time
// 1920.05 to 2112.14), and the panorama's swing, sin t (4032.16 to 4127.71).
TEST(ExactMathInTheShow, SceneTimeSinesKeepTheLibrarysFloats) {
  for (const auto& [low, high] : {std::pair{1856.0f, 2176.0f}, std::pair{3968.0f, 4192.0f}}) {
    for (float t = low; t < high; t = std::nextafter(t, high)) {
      const double exact = exactSin(t), library = std::sin(double{t});
      ASSERT_EQ(static_cast<float>(0.5 + 0.25 * exact), static_cast<float>(0.5 + 0.25 * library)) << t;
      ASSERT_EQ(static_cast<float>(exact), static_cast<float>(library)) << t;
    }
  }
}

// The lens pair's strength 0.1 + 0.08 sin(t/2) and centre 160 + 80 sin(t/4),
// 120 + 60 cos(t/4), t its scene time (4128.71 to 6527.71 in steps of 1).
TEST(ExactMathInTheShow, LensPairSinesAndCosinesKeepTheLibrarysFloats) {
  for (float t = 4064.0f; t < 6592.0f; t = std::nextafter(t, 6592.0f)) {
    const double half = t * 0.5, quarter = t * 0.25;
    ASSERT_EQ(static_cast<float>(0.1 + 0.08 * exactSin(half)), static_cast<float>(0.1 + 0.08 * std::sin(half))) << t;
    ASSERT_EQ(static_cast<float>(160 + 80 * exactSin(quarter)), static_cast<float>(160 + 80 * std::sin(quarter))) << t;
    ASSERT_EQ(static_cast<float>(120 + 60 * exactCos(quarter)), static_cast<float>(120 + 60 * std::cos(quarter))) << t;
  }
}

}  // namespace

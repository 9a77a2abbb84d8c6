// Correctly rounded sin, cos and exp from double-double arithmetic: the
// argument reduced exactly, a Taylor series in double-double, one rounding.
#include "engine/exactmath.h"

#include <array>
#include <cstddef>
#include <cmath>
#include <limits>

namespace {

// A value hi + lo with |lo| <= half an ulp of hi: 106 bits and more.
struct DoubleDouble {
  double hi;
  double lo;
};

// The error-free transformations. Each gives s + e exactly equal to the
// operation's exact result, in plain double arithmetic (the build forbids
// contraction into fused multiply-adds, which would break them).
constexpr DoubleDouble twoSum(double a, double b) {
  const double s = a + b;
  const double bVirtual = s - a;
  return {s, (a - (s - bVirtual)) + (b - bVirtual)};
}

// Needs |a| >= |b| (or a == 0).
constexpr DoubleDouble fastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Splits a into two halves of at most 26 significant bits each, so their
// products are exact. Needs |a| < 2^996.
constexpr DoubleDouble veltkampSplit(double a) {
  const double t = 134217729.0 * a;  // 2^27 + 1
  const double hi = t - (t - a);
  return {hi, a - hi};
}

constexpr DoubleDouble twoProduct(double a, double b) {
  const double p = a * b;
  const DoubleDouble x = veltkampSplit(a), y = veltkampSplit(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr DoubleDouble negated(DoubleDouble a) { return {-a.hi, -a.lo}; }

// Relative error below 3 * 2^-106.
constexpr DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = twoSum(a.hi, b.hi);
  const DoubleDouble t = twoSum(a.lo, b.lo);
  s = fastTwoSum(s.hi, s.lo + t.hi);
  return fastTwoSum(s.hi, s.lo + t.lo);
}

// Relative error below 7 * 2^-106.
constexpr DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = twoProduct(a.hi, b.hi);
  return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// a / d for a small whole d (so that q * d is exact in twoProduct).
constexpr DoubleDouble divideBySmall(DoubleDouble a, double d) {
  const double q = a.hi / d;
  const DoubleDouble p = twoProduct(q, d);
  const double remainder = ((a.hi - p.hi) - p.lo) + a.lo;
  return fastTwoSum(q, remainder / d);
}

// 1 / n! for n = 0..maxFactorial, each within a few 2^-106 of its value,
// worked out by the compiler.
constexpr int maxFactorial = 29;
constexpr std::array<DoubleDouble, maxFactorial + 1> inverseFactorials = [] {
  std::array<DoubleDouble, maxFactorial + 1> table{};
  table[0] = {1.0, 0.0};
  for (int n = 1; n <= maxFactorial; ++n) table[n] = divideBySmall(table[n - 1], static_cast<double>(n));
  return table;
}();

// sum over j < count of w^j / (first + step * j)!, by Horner's rule: the
// terms from j = fine on, too small for double's rounding of them to reach
// the result's 106th bit, in plain double, the rest in double-double.
DoubleDouble factorialSeries(DoubleDouble w, int first, int step, int fine, int count) {
  double tail = inverseFactorials[first + step * (count - 1)].hi;
  for (int j = count - 2; j >= fine; --j) tail = tail * w.hi + inverseFactorials[first + step * j].hi;
  DoubleDouble sum = {tail, 0.0};
  for (int j = fine - 1; j >= 0; --j) sum = add(multiply(sum, w), inverseFactorials[first + step * j]);
  return sum;
}

// The series below stop where the first term left out is under 2^-117 of the
// result for |r| <= pi/4 + 2^-20 (sine, cosine) and |r| <= ln 2 / 2 + 2^-20
// (exponential); the terms summed in double are under 2^-54 of it.

// sin r = r - r^3 (1/3! - r^2/5! + ...), terms to r^29.
DoubleDouble sinSeries(DoubleDouble r) {
  const DoubleDouble z = multiply(r, r);
  return add(r, negated(multiply(multiply(r, z), factorialSeries(negated(z), 3, 2, 7, 14))));
}

// cos r = 1 - r^2 (1/2! - r^2/4! + ...), terms to r^28.
DoubleDouble cosSeries(DoubleDouble r) {
  const DoubleDouble z = multiply(r, r);
  return add({1.0, 0.0}, negated(multiply(z, factorialSeries(negated(z), 2, 2, 8, 14))));
}

// exp r = 1 + r (1 + r/2! + r^2/3! + ...), terms to r^25.
DoubleDouble expSeries(DoubleDouble r) { return add({1.0, 0.0}, multiply(r, factorialSeries(r, 1, 1, 13, 25))); }

// An exact sum of up to nine doubles as a nonoverlapping expansion: the
// components, nonzero, in increasing magnitude, no two sharing a bit place.
struct Expansion {
  std::array<double, 9> terms{};
  int count = 0;
};

// Adds b exactly (growing the expansion by at most one component).
void expansionAdd(Expansion& e, double b) {
  double carry = b;
  int kept = 0;
  for (int i = 0; i < e.count; ++i) {
    const DoubleDouble s = twoSum(carry, e.terms[i]);
    if (s.lo != 0) e.terms[kept++] = s.lo;
    carry = s.hi;
  }
  if (carry != 0) e.terms[kept++] = carry;
  e.count = kept;
}

// The expansion's value to double-double accuracy. Compressed first (the
// two passes of Shewchuk's Compress), so that its largest component is within
// an ulp of the whole and the rest sums to the low part, whatever
// cancellation the exact sum went through.
DoubleDouble expansionValue(const Expansion& e) {
  if (e.count == 0) return {0.0, 0.0};
  std::array<double, 9> g{};
  int bottom = e.count - 1;
  double q = e.terms[bottom];
  for (int i = e.count - 2; i >= 0; --i) {
    const DoubleDouble s = fastTwoSum(q, e.terms[i]);
    if (s.lo != 0) {
      g[bottom--] = s.hi;
      q = s.lo;
    } else {
      q = s.hi;
    }
  }
  g[bottom] = q;
  double rest = 0.0;  // the components under the largest, smallest first
  for (int i = bottom + 1; i < e.count; ++i) {
    const DoubleDouble s = fastTwoSum(g[i], q);
    rest += s.lo;
    q = s.hi;
  }
  return fastTwoSum(q, rest);
}

// x - k (c[0] + c[1] + ...), the products and the sum exact, to double-double
// accuracy: the cancellation when x is close to a multiple of the constant
// costs nothing.
template <std::size_t N>
DoubleDouble reduced(double x, double k, const std::array<double, N>& c) {
  static_assert(1 + 2 * N <= std::tuple_size_v<decltype(Expansion::terms)>);
  Expansion e;
  expansionAdd(e, x);
  for (double piece : c) {
    const DoubleDouble p = twoProduct(k, piece);
    expansionAdd(e, -p.hi);
    expansionAdd(e, -p.lo);
  }
  return expansionValue(e);
}

// pi/2 as the sum of four doubles, each the nearest to what the ones before
// leave: exact to 2^-217. For |x| <= 2^30 no double comes nearer a multiple
// of pi/2 than 2^-60.5, so k (pi/2 - sum) stays below 2^-120 of the reduced
// argument.
constexpr std::array<double, 4> halfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110,
                                          0x1.4cf98e804177dp-164};
// ln 2 likewise in three doubles, exact to 2^-163.
constexpr std::array<double, 3> ln2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56, 0x1.7b57a079a1934p-111};

constexpr double sinCosLimit = 0x1p30;
constexpr double identityBelow = 0x1p-27;  // sin x rounds to x, cos x to 1

// sin(x + quarterTurns * pi/2) for |x| in [2^-27, 2^30].
double sinShifted(double x, int quarterTurns) {
  const double k = std::floor(x * 0x1.45f306dc9c883p-1 + 0.5);  // nearest x / (pi/2), near enough
  const DoubleDouble r = reduced(x, k, halfPi);
  const int quadrant = (static_cast<int>(k) + quarterTurns) & 3;
  const DoubleDouble v = quadrant == 0 ? sinSeries(r)
                         : quadrant == 1 ? cosSeries(r)
                         : quadrant == 2 ? negated(sinSeries(r))
                                         : negated(cosSeries(r));
  return v.hi + v.lo;
}

// 2^scale (hi + lo) rounded once onto the subnormal grid (multiples of
// 2^-1074), for a product below 2^-1022.
double roundedSubnormal(DoubleDouble v, int scale) {
  const double a = std::ldexp(v.hi, scale + 1074);  // the product in units of 2^-1074, below 2^52
  const double b = std::ldexp(v.lo, scale + 1074);
  const double whole = std::floor(a);
  const double half = (a - whole) - 0.5;  // exact at and above 1/4, so its sign is right
  const bool odd = std::floor(whole * 0.5) * 2.0 != whole;
  const bool up = half > 0 || (half == 0 && (b > 0 || (b == 0 && odd)));
  return std::ldexp(whole + (up ? 1.0 : 0.0), -1074);
}

}  // namespace

double exactSin(double x) {
  if (!(std::fabs(x) <= sinCosLimit)) return std::numeric_limits<double>::quiet_NaN();
  if (std::fabs(x) < identityBelow) return x;
  return sinShifted(x, 0);
}

double exactCos(double x) {
  if (!(std::fabs(x) <= sinCosLimit)) return std::numeric_limits<double>::quiet_NaN();
  if (std::fabs(x) < identityBelow) return 1.0;
  return sinShifted(x, 1);
}

double exactExp(double x) {
  if (std::isnan(x)) return x;
  if (x > 710.0) return std::numeric_limits<double>::infinity();
  if (x < -746.0) return 0.0;
  const double k = std::floor(x * 0x1.71547652b82fep+0 + 0.5);  // nearest x / ln 2
  const DoubleDouble v = expSeries(reduced(x, k, ln2));
  const int scale = static_cast<int>(k);
  if (v.hi < std::ldexp(1.0, -1022 - scale)) return roundedSubnormal(v, scale);
  return std::ldexp(v.hi + v.lo, scale);  // exact, or infinity past the largest double
}

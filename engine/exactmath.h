// Correctly rounded sine, cosine and exponential: the same bits from every
// compiler and C library that does plain double arithmetic right, where the
// libraries' own functions may differ in the last bit.
#pragma once

// Each computes its value in double-double arithmetic (no fused multiply-add,
// no wider type) to a relative error below 2^-102 and rounds it once to the
// nearest double. The result is therefore the correctly rounded one unless the
// exact value lies within that error of a midpoint between two doubles, which
// no input the show uses comes near.

// Defined for |x| <= 2^30, the range over which the reduction by pi/2 keeps
// its accuracy; larger values, infinities and NaN give NaN. The show's
// arguments stay below 2^24: its scene time is a float stepped by at most 1,
// which stops growing there. |x| < 2^-27 gives x itself, signed zeros kept.
double exactSin(double x);
// Domain as exactSin; |x| < 2^-27 gives 1.
double exactCos(double x);

// Every double: +infinity above about 709.78 (or for +infinity), 0 below
// about -745.13 (or for -infinity), NaN for NaN. Results below 2^-1022 are
// rounded once onto the subnormal grid.
double exactExp(double x);

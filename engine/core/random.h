#pragma once
// The one pseudo-random generator shared by the whole app.
//
// random(n)    : a whole number drawn uniformly from 1 to n.
// random(m, n) : a whole number drawn uniformly from m to n, both ends
//                included. Fractional bounds are first cut to whole numbers
//                by truncation toward zero (2.7 -> 2, -2.7 -> -2).
//
// Degenerate ranges never fail: random(n) with n < 1 returns 1, and
// random(m, n) with m > n draws from n to m (the bounds are swapped).
// Bounds beyond the range of int are clamped to it; NaN counts as 0.
//
// The generator is seeded from the clock in whole seconds on first use.
// seedRandom() fixes the seed (tests, the automation driver's --seed).
// Every draw is made by this file's own arithmetic, so a seed gives the same
// numbers whatever standard library the app was built with.
#include <cstdint>
#include <random>

namespace eng {

int random(int n);
int random(double m, double n);
// Uniform in [0, 1).
double random01();

// Fix the seed. Later calls of seedRandomFromClock() leave it alone, so a
// run started with a fixed seed stays repeatable.
void seedRandom(uint32_t seed);
// Seed from the clock in whole seconds, unless a fixed seed has been set.
void seedRandomFromClock();
// Whether seedRandom() has fixed the seed.
bool randomSeedFixed();

}  // namespace eng

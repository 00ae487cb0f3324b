#pragma once
// Calculation texts and shuffled number pools of the counting games. Every draw
// uses the shared generator (eng::random); each game passes its own bounds.
//
// A calculation is written without spaces: "3+4", "9-2", "2x3" (the letter x
// as the sign of the product).
#include <string>
#include <vector>

namespace cm {

struct Calc {
  int a = 0;
  char op = '+';  // '+', '-' or 'x'
  int b = 0;
  int value() const { return op == '+' ? a + b : op == '-' ? a - b : a * b; }
  std::string text() const { return std::to_string(a) + op + std::to_string(b); }
};

// The sum a+b = n with a = random(n - 1): both addends at least 1 for n >= 2
// ("1+1" is the only sum for 2).
Calc drawSum(int n);
// The difference x-y = n with x = random(n, upper * n) (a fractional bound is
// cut), so y = x - n may be 0.
Calc drawDifference(int n, double upper);
// The draws below give only the kinds of sum the current child is given
// (cm::kindAllowed); with every kind on they are exactly as told here.
// A sum or a difference, with probability 1/2 each (the difference as above);
// with one of them off, always the other; with both off, a sum.
Calc drawSumOrDifference(int n, double upper);
// r = random(3): 1 a sum, 2 a difference, 3 the product f x g with f = random(1, n/2)
// and g = n / f when f * g = n exactly (f may be 1: "1x6"), otherwise a sum or a
// difference with probability 1/2 each. With a kind off, one of the two others
// with probability 1/2 each (a product that does not divide falls back to the
// allowed sum or difference); with products only, f is drawn among the
// divisors of n up to n/2.
Calc drawAnyOperation(int n, double upper);

// The texts under the names the games use.
std::string textoSuma(int n);
std::string sumaOResta(int n, double upper);
std::string operacionAlAzar(int n, double upper);

// The whole numbers first..last, shuffled with shuffleTable (empty if last < first).
std::vector<int> shuffledPool(int first, int last);

}  // namespace cm

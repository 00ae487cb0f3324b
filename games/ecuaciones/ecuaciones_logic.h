#pragma once
// The numbers of the equations game: how many results a turn can draw from,
// the list they come from, which of the three numbers is hidden, the equation
// made for a result and the three values offered on the discs. Every draw uses
// the shared generator.
#include <array>
#include <string>
#include <vector>

namespace cm::ecuaciones {

// The result count of the run's first entry (1, 6 or 11 for nivel 1, 2, 3).
int firstCount(int nivel);
// The count grows by 3 x nivel each time the scene is shown and at every
// fourth win (with the raised nivel).
int grownCount(int count, int nivel);
// The whole numbers 4 .. count + 7 in order (the scene shuffles them).
std::vector<int> resultList(int count);
// The turn's index into the result list: one on, back to 1 past the count.
int nextIndex(int index, int count);
// The hidden cell: two on, back to 1 past 5, so from 3 it runs 5, 1, 3, 5, ...
int nextHidden(int hidden);

// a op b = r, cells 1 to 5: a, op, b, "=", r.
struct Equation {
  int a = 0;
  char op = '+';
  int b = 0;
  int r = 0;
  // The number in cell 1, 3 or 5.
  int number(int cell) const;
  // What cell i shows when nothing is hidden.
  std::string cellText(int cell) const;
};

// An equation whose result is r (r >= 2): half the time a sum a + b with a in
// 1 .. r - 1, otherwise a difference a - b with a in r .. 1.5 r (b may be 0).
Equation makeEquation(int r);

// The three disc values for the hidden value x, before shuffling: x first,
// then two others drawn from 1 .. 1.5 x (at least 1 .. 7), all distinct.
std::array<int, 3> answerValues(int x);

}  // namespace cm::ecuaciones

#pragma once
// The numbers of the boats game: how many numbers a turn draws from, which
// numbers the boats carry, the order they are served in, who rides them,
// where they stand and when a dropped calculation counts as delivered.
// Every draw uses the shared generator.
#include <array>
#include <string>
#include <vector>

#include "kit/calc_text.h"

namespace cm::barcas {

// The number count of the run's first entry (1, 6 or 11 for nivel 1, 2, 3).
int firstCount(int nivel);
// The count of the next turn: it grows by 3 x nivel at the start of every turn.
int grownCount(int count, int nivel);
// The whole numbers 4 .. count + 7, shuffled; boat i carries entry i, so the
// three boat numbers are distinct.
std::vector<int> numberList(int count);
// The boats 1, 2, 3 in the order their calculations come.
std::array<int, 3> servingOrder();

// The passengers of boats 1..3: three consecutive standard characters from
// `first` (1..4, the first four equally likely when drawn).
std::array<std::string, 3> passengers(int first);
int drawFirstPassenger();

// Where boat i (1..3) stands: boat 1 nearest and lowest, boat 3 farthest.
// The outer boats move out by half the visible margin, so on a 16:9 screen
// (left edge -160) they stand 380 units from the middle; on a narrower screen
// they come in far enough that their pictures (440 wide) stay whole, on 4:3
// 260 units from the middle.
float boatX(int i, float ancho, float left);
float boatY(int i);

// A calculation whose value is n: a sum "a+b" with a in 1 .. n-1, or a
// difference "c-d" with c in n .. 1.5 n (so d may be 0), each half the time.
Calc calculation(int n);
// The largest number a calculation shows (the sum's value, the difference's first term).
int largestOf(const Calc& c);
// A dropped calculation is delivered when it lies less than 100 units from
// its own boat's number, which is painted 70 units right of the boat's origin.
bool delivered(float itemX, float itemY, float boatX, float boatY);

}  // namespace cm::barcas

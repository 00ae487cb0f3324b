#pragma once
// The games of the main menu, one row each: the one place a game's identity is
// written. The menu, record a finished game, the scene registry, the benchmark
// and the monkey test read it. A game that is not built yet has its row but no
// scene factory (boot/registry.h): asking for its scene logs "scene missing"
// and changes nothing.
#include <string>
#include <vector>

#include "app/record.h"

namespace cm {

struct GameRow {
  int number = 0;           // 1..12: the menu position, nJuego
  std::string scene;        // its scene name
  bool bands = false;       // laid out for at most 1280 visible units: the menu shows the side bands
  RecordRule rule;          // how a win is recorded (app/record.h)
  std::string picture;      // the menu button's picture
};

// Rows 1..12 in menu order.
const std::vector<GameRow>& gameTable();
// The row of game n, or null.
const GameRow* gameRow(int number);
const GameRow* gameRowByScene(const std::string& scene);
inline constexpr int kGameCount = 12;
// The picture of game n's menu button (its row's picture; the same naming for
// the numbers beyond the table that the unlock may name).
std::string gamePicture(int number);

}  // namespace cm

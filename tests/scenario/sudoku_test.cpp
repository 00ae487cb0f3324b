// The cross-number puzzle, played as a child would: enter from the main menu's
// eighth button, read the grid from the display tree, work out which tile fits
// which hidden cell from the grid's equations, and drag the tiles there. The
// driver's runs repeat to the frame for a seed and a script, so a turn is read
// from one run and played by a longer run of the same script. The rules that
// need exact touches, two fingers or a particular puzzle run in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "games/sudoku/sudoku.h"
#include "tests/support/in_process.h"
#include "tests/support/scenario.h"

namespace {

// The fourth tile has grown in 3000 ms after the turn starts.
constexpr int kTilesInMs = 3200;

// ---------------------------------------------------------------- the puzzle as seen

// The six equations of the grid: x op y = z.
constexpr std::array<std::array<int, 3>, 6> kLines = {
    {{1, 3, 5}, {11, 13, 15}, {21, 23, 25}, {1, 11, 21}, {3, 13, 23}, {5, 15, 25}}};
constexpr std::array<int, 9> kNumberCells = {1, 3, 5, 11, 13, 15, 21, 23, 25};

struct Board {
  std::array<std::string, 25> text;   // what each cell shows
  std::array<bool, 25> hidden{};
  std::array<std::pair<double, double>, 25> at;  // cell centres
  std::vector<std::string> tiles;     // tile 1..4 numbers
  std::vector<std::pair<double, double>> tileAt;
  std::string op;
};

long apply(const std::string& op, long x, long y) { return op == "x" ? x * y : x + y; }

bool holds(const std::array<long, 25>& v, const std::string& op) {
  return std::all_of(kLines.begin(), kLines.end(),
                     [&](const auto& l) { return apply(op, v[l[0] - 1], v[l[1] - 1]) == v[l[2] - 1]; });
}

// Which tile (index) fills each hidden cell so that every equation holds, found by
// trying the tiles in every order. Empty when no order makes the grid hold.
std::optional<std::map<int, size_t>> solve(const Board& b) {
  std::vector<int> hidden;
  for (int c : kNumberCells)
    if (b.hidden[c - 1]) hidden.push_back(c);
  if (hidden.size() != b.tiles.size()) return std::nullopt;
  std::vector<size_t> order(b.tiles.size());
  std::iota(order.begin(), order.end(), 0);
  do {
    std::array<long, 25> v{};
    for (int c : kNumberCells)
      if (!b.hidden[c - 1]) v[c - 1] = std::stol(b.text[c - 1]);
    for (size_t k = 0; k < hidden.size(); ++k) v[hidden[k] - 1] = std::stol(b.tiles[order[k]]);
    if (holds(v, b.op)) {
      std::map<int, size_t> m;
      for (size_t k = 0; k < hidden.size(); ++k) m[hidden[k]] = order[k];
      return m;
    }
  } while (std::next_permutation(order.begin(), order.end()));
  return std::nullopt;
}

Board readBoard(const json& dump) {
  Board b;
  const json* view = firstNamed(dump["tree"], "sudoku");
  EXPECT_NE(view, nullptr) << "no game view";
  if (!view) return b;
  for (int c = 1; c <= 25; ++c) {
    const json* cell = firstNamed(*view, "cell" + std::to_string(c));
    EXPECT_NE(cell, nullptr) << c;
    if (!cell) continue;
    b.at[c - 1] = {(*cell)["x"].get<double>(), (*cell)["y"].get<double>()};
    b.hidden[c - 1] = firstNamed(*cell, "hidden") != nullptr;
    if (const json* t = firstNamed(*cell, "cifra")) b.text[c - 1] = (*t)["text"].get<std::string>();
  }
  b.op = b.text[1];
  for (int i = 1; i <= 4; ++i)
    if (const json* tile = firstNamed(*view, "tile" + std::to_string(i))) {
      const json* t = firstNamed(*tile, "cifra");
      b.tiles.push_back(t ? (*t)["text"].get<std::string>() : "");
      b.tileAt.push_back({(*tile)["x"].get<double>(), (*tile)["y"].get<double>()});
    }
  return b;
}

// The signs, the "=" and the dark cells where they belong.
void expectFrame(const Board& b) {
  EXPECT_TRUE(b.op == "+" || b.op == "x") << b.op;
  for (int c : {2, 6, 8, 10, 12, 22}) EXPECT_EQ(b.text[c - 1], b.op) << "cell " << c;
  for (int c : {4, 14, 24, 16, 18, 20}) EXPECT_EQ(b.text[c - 1], "=") << "cell " << c;
  for (int c : {7, 9, 17, 19}) EXPECT_EQ(b.text[c - 1], "") << "cell " << c;
  int hidden = 0;
  for (int c : kNumberCells) {
    if (b.hidden[c - 1]) {
      ++hidden;
      EXPECT_EQ(b.text[c - 1], "") << "a hidden cell shows no number: " << c;
    } else {
      EXPECT_FALSE(b.text[c - 1].empty()) << c;
    }
  }
  EXPECT_EQ(hidden, 4);
}

// A drag in a few moves, as a finger does it.
std::vector<std::string> drag(std::pair<double, double> from, std::pair<double, double> to) {
  return cmtest::dragLines(from.first, from.second, to.first, to.second, {.moves = 3, .waitAfterDown = true});
}

// The game's part of a sound log: from the stop that begins its first turn.
std::vector<std::string> gamePart(const std::vector<std::string>& log) {
  auto first = std::find_if(log.begin(), log.end(), [](const std::string& l) {
    return l.rfind("stream mp3/pajaros", 0) == 0 || l.rfind("stream mp3/musica", 0) == 0;
  });
  while (first != log.begin() && *first != "stop all") --first;
  return {first, log.end()};
}

// A visit to the game: the script so far, replayed from the launch at every run.
class Session : public cmtest::GameSession {
 public:
  explicit Session(AppOptions o = {}) : GameSession(8, std::move(o)) {}
};

// ---------------------------------------------------------------- through the driver

class SudokuScreens : public ::testing::TestWithParam<std::string> {};

TEST_P(SudokuScreens, TheGridIsLaidOutItsTilesSolveItAndFourPlacedWin) {
  AppOptions o;
  o.size = GetParam();
  o.seed = 11;
  Session s(o);
  s.add({"wait " + std::to_string(kTilesInMs), "dump"});
  AppRun r1 = s.run();
  ASSERT_EQ(r1.dumps.size(), 1u);
  const json& d = r1.dumps[0];
  EXPECT_EQ(d["scene"], "sudoku");
  EXPECT_EQ(d["globals"]["nJuego"], 8);
  const double left = d["globals"]["LEFT"].get<double>(), right = d["globals"]["RIGHT"].get<double>();

  Board b = readBoard(d);
  expectFrame(b);
  for (int c = 1; c <= 25; ++c) {
    const int row = (c - 1) / 5 + 1, col = (c - 1) % 5 + 1;
    EXPECT_NEAR(b.at[c - 1].first, 480 + 100 * (col - 3), 0.5) << c;
    EXPECT_NEAR(b.at[c - 1].second, 288 + 100 * (row - 3), 0.5) << c;
  }
  ASSERT_EQ(b.tiles.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(b.tileAt[i].first, 480 + 150 * (static_cast<double>(i + 1) - 2.5), 0.5) << i;
    EXPECT_NEAR(b.tileAt[i].second, 630, 0.5) << i;
  }
  auto home = cmtest::nodesNamed(d, "home");
  ASSERT_EQ(home.size(), 1u);
  EXPECT_NEAR(home[0]["x"].get<double>(), left + 150, 0.5);
  EXPECT_NEAR(home[0]["y"].get<double>(), 678, 0.5);
  EXPECT_GE(home[0]["bounds"]["xMin"].get<double>(), left) << "the home button is on screen";
  auto bg = cmtest::nodesNamed(d, "fondo");
  ASSERT_EQ(bg.size(), 1u);
  EXPECT_EQ(bg[0]["asset"], "tren/fondo.png");
  EXPECT_LE(bg[0]["bounds"]["xMin"].get<double>(), left + 0.5) << "the backdrop reaches both edges";
  EXPECT_GE(bg[0]["bounds"]["xMax"].get<double>(), right - 0.5);

  auto solution = solve(b);
  ASSERT_TRUE(solution) << "no order of the tiles makes the grid's equations hold";

  // A tile dropped on a sign, then on a number that is not its own, flies home.
  int other = 0;
  for (int c : kNumberCells)
    if (!b.hidden[c - 1] && b.text[c - 1] != b.tiles[0]) other = c;
  ASSERT_NE(other, 0);
  s.add(drag(b.tileAt[0], b.at[1]));
  s.add({"wait 600"});
  s.add(drag(b.tileAt[0], b.at[other - 1]));
  s.add({"wait 600", "dump"});
  // Then each tile onto the hidden cell it fits; a dump with two placed.
  int placed = 0;
  for (const auto& [cell, tile] : *solution) {
    s.add(drag(b.tileAt[tile], b.at[cell - 1]));
    s.add({"wait 100"});
    if (++placed == 2) s.add({"dump"});
  }
  // The win comes 300 ms after the fourth tile.
  s.add({"wait 100", "dump", "wait 200", "dump", "sounds", "wait 7000", "dump", "key back", "wait 600", "dump"});
  auto h = cmtest::centreOf(home[0]);
  s.add({cmtest::tapAt(h), "wait 700", "dump"});
  AppRun r = s.run();
  ASSERT_EQ(r.dumps.size(), 8u);

  Board missed = readBoard(r.dumps[1]);
  EXPECT_NEAR(missed.tileAt[0].first, b.tileAt[0].first, 0.5) << "back home";
  EXPECT_NEAR(missed.tileAt[0].second, b.tileAt[0].second, 0.5);

  Board two = readBoard(r.dumps[2]);
  int onCells = 0;
  for (size_t i = 0; i < 4; ++i)
    for (int c : kNumberCells)
      if (std::abs(two.tileAt[i].first - b.at[c - 1].first) < 0.5 && std::abs(two.tileAt[i].second - b.at[c - 1].second) < 0.5)
        ++onCells;
  EXPECT_EQ(onCells, 2);

  const json& before = r.dumps[3];
  EXPECT_TRUE(before["overlay"].is_null() || before["overlay"] == "") << before["overlay"];
  EXPECT_EQ(before["globals"]["TablaLEADER"]["LEVELS"][7], 0) << "not yet recorded 100 ms after the fourth tile";
  const json& won = r.dumps[4];
  EXPECT_EQ(won["overlay"], "celebration");
  EXPECT_EQ(won["globals"]["TablaLEADER"]["LEVELS"][7], 1);
  Board final = readBoard(won);
  for (const auto& [cell, tile] : *solution) {
    EXPECT_NEAR(final.tileAt[tile].first, b.at[cell - 1].first, 0.5) << "tile " << tile + 1;
    EXPECT_NEAR(final.tileAt[tile].second, b.at[cell - 1].second, 0.5) << "tile " << tile + 1;
  }

  const auto log = gamePart(r.sounds.at(0));
  EXPECT_EQ(countStartingWith(log, "played mp3/click10.mp3"), 6) << "every touch of a tile";
  EXPECT_EQ(countStartingWith(log, "played mp3/wrong5.mp3"), 2);
  EXPECT_EQ(countStartingWith(log, "played mp3/click6.mp3"), 4);
  EXPECT_EQ(countStartingWith(log, "played mp3/confirm2.mp3"), 4);
  EXPECT_EQ(countStartingWith(log, "played mp3/pop2.mp3"), 4) << "one pop as each tile appears";
  EXPECT_EQ(countStartingWith(log, "played mp3/aplausos1.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/win4.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/pajaros"), 1);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
    return l.rfind("played mp3/pajaros", 0) == 0 && l.find("on channel 9") != std::string::npos;
  }));
  EXPECT_EQ(countStartingWith(log, "played mp3/positive"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/musica"), 1);

  // 7000 ms later a fresh puzzle; the back key does nothing in the game; once the
  // overlay has faded (7300 ms after the win), home leads to the menu.
  EXPECT_EQ(countIn(r.console, "nuevoturno"), 2);
  Board next = readBoard(r.dumps[5]);
  expectFrame(next);
  EXPECT_EQ(next.tiles.size(), 4u);
  EXPECT_EQ(r.dumps[6]["scene"], "sudoku");
  EXPECT_EQ(r.dumps[7]["scene"], "intro");

  // The progress journal holds the visit: four tiles placed, two missed, one turn won.
  std::ifstream jf(r.docs() / "TablaDiario.json");
  ASSERT_TRUE(jf.good());
  const json journal = json::parse(jf);
  ASSERT_EQ(journal["days"].size(), 1u);
  const json& e = journal["days"].begin().value()["8"];
  EXPECT_EQ(e["right"], 4);
  EXPECT_EQ(e["wrong"], 2);
  EXPECT_EQ(e["won"], 1);
  EXPECT_GT(e["seconds"].get<double>(), 5.0);
  EXPECT_EQ(e["kinds"].size(), 1u) << e["kinds"].dump();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SudokuScreens, ::testing::Values("1280x720", "960x720", "2340x1080"),
                         [](const auto& info) {
                           std::string n = info.param;
                           std::replace(n.begin(), n.end(), 'x', '_');
                           return "s" + n;
                         });

TEST(SudokuPuzzles, BothOperatorsComeUpAndAtEasyTheNumbersStayInTheirRanges) {
  std::set<std::string> ops;
  for (unsigned seed = 1; seed <= 12 && ops.size() < 2; ++seed) {
    AppOptions o;
    o.seed = seed;
    AppRun r = Session(o).add({"wait " + std::to_string(kTilesInMs), "dump"}).run();
    ASSERT_EQ(r.dumps.size(), 1u);
    Board b = readBoard(r.dumps[0]);
    expectFrame(b);
    auto solution = solve(b);
    ASSERT_TRUE(solution) << "seed " << seed;
    std::array<long, 25> v{};
    for (int c : kNumberCells) v[c - 1] = b.hidden[c - 1] ? 0 : std::stol(b.text[c - 1]);
    for (const auto& [cell, tile] : *solution) v[cell - 1] = std::stol(b.tiles[tile]);
    ASSERT_TRUE(holds(v, b.op));
    // At easy M is at most 5 (addition) or 3 (multiplication); c and d move up by
    // at most 2, b by at most 4.
    const long m = b.op == "+" ? 5 : 3;
    EXPECT_GE(v[0], 1);
    EXPECT_LE(v[0], m) << "a, seed " << seed;
    EXPECT_LE(v[2], m + 4) << "b, seed " << seed;
    EXPECT_LE(v[10], m + 2) << "c, seed " << seed;
    EXPECT_LE(v[12], m + 2) << "d, seed " << seed;
    EXPECT_NE(v[0], v[10]) << "a and c are moved apart";
    EXPECT_NE(v[0], v[12]) << "a and d are moved apart";
    ops.insert(b.op);
  }
  EXPECT_EQ(ops, (std::set<std::string>{"+", "x"}));
}

TEST(SudokuSound, WithSoundOffOnlyTheMusicPlaysAndWithMusicOffNone) {
  for (bool soundOn : {false, true}) {
    auto docs = cmtest::scratchDir(soundOn ? "sudoku-music-off" : "sudoku-sound-off");
    std::ofstream(docs / "TablaSettings.json")
        << (soundOn ? R"({"SoundOn":true,"MusicOn":false,"nivel":1})" : R"({"SoundOn":false,"MusicOn":true,"nivel":1})");
    AppOptions o;
    o.docs = docs;
    Session s(o);
    s.add({"wait " + std::to_string(kTilesInMs), "dump"});
    Board b = readBoard(s.run().dumps.at(0));
    ASSERT_EQ(b.tiles.size(), 4u);
    s.add(drag(b.tileAt[0], b.at[1]));
    s.add({"wait 600", "sounds"});
    AppRun r = s.run();
    const auto log = gamePart(r.sounds.at(0));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(countStartingWith(log, "played mp3/musica"), soundOn ? 0 : 1);
    for (const char* fx : {"mp3/pop2", "mp3/click10", "mp3/wrong5", "mp3/pajaros", "mp3/positive"})
      EXPECT_EQ(countStartingWith(log, std::string("played ") + fx), soundOn ? (std::string(fx) == "mp3/pop2" ? 4 : 1) : 0) << fx;
  }
}

// ---------------------------------------------------------------- in this process

class SudokuInProcess : public cmtest::InProcessApp {
 protected:
  void SetUp() override { startApp(5, "sudoku-inproc", kMenuReadyMs); }
  static eng::Node* tile(int i) { return inView("tile" + std::to_string(i)); }
  static eng::Node* cell(int c) { return inView("cell" + std::to_string(c)); }
  static std::string tileNumber(int i) {
    auto* t = dynamic_cast<eng::Text*>(find(tile(i), "cifra"));
    return t ? t->text() : "";
  }
  static cm::SudokuScene* game() { return static_cast<cm::SudokuScene*>(eng::engine().scenes().find("sudoku")); }
  // Drags tile i so that its centre ends at (x, y); the finger lifts there unless `lift` is false.
  static void dragTile(int i, float x, float y, bool lift = true, int id = 0) {
    eng::Node* t = tile(i);
    ASSERT_NE(t, nullptr);
    const float fx = t->x, fy = t->y;
    eng::engine().touch(eng::TouchPhase::Began, fx, fy, id);
    eng::engine().advance(20);
    eng::engine().touch(eng::TouchPhase::Moved, (fx + x) / 2, (fy + y) / 2, id);
    eng::engine().touch(eng::TouchPhase::Moved, x, y, id);
    if (lift) eng::engine().touch(eng::TouchPhase::Ended, x, y, id);
  }
  static void dragTileToCell(int i, int c) { dragTile(i, cell(c)->x, cell(c)->y); }
  void enterFromMenu() {
    ASSERT_NO_FATAL_FAILURE(enterGame(8, "sudoku", kEnterMs));
    eng::engine().advance(kTilesInMs);
  }
  void leave() {
    tap(inView("home"));
    eng::engine().advance(600 + 1200);
    ASSERT_EQ(eng::engine().scenes().currentName(), "intro");
  }
  // The hidden cells, in the order of their tiles.
  static std::vector<int> hiddenCells() {
    std::vector<int> out;
    for (int c : kNumberCells)
      if (find(cell(c), "hidden")) out.push_back(c);
    return out;
  }
  // Each tile's cell from the puzzle itself: tile i's number is a hidden cell's number.
  static std::map<int, int> tileCells() {
    const auto& p = game()->puzzle();
    std::map<int, int> out;
    std::set<int> used;
    for (int i = 1; i <= 4; ++i)
      for (int c : hiddenCells())
        if (!used.count(c) && std::to_string(p.value[static_cast<size_t>(c - 1)]) == tileNumber(i)) {
          out[i] = c;
          used.insert(c);
          break;
        }
    return out;
  }
  void winTurn() {
    auto m = tileCells();
    ASSERT_EQ(m.size(), 4u);
    for (auto [i, c] : m) {
      dragTileToCell(i, c);
      eng::engine().advance(50);
    }
    eng::engine().advance(400);
  }
  // Re-enters until the puzzle has what `want` asks for; gives up after `tries`.
  // The puzzle is there as soon as the game shows, before its tiles have grown in.
  bool enterUntil(const std::function<bool()>& want, int tries = 200, bool waitForTiles = true) {
    for (int k = 0; k < tries; ++k) {
      EXPECT_NO_FATAL_FAILURE(enterGame(8, "sudoku", kEnterMs));
      if (waitForTiles) eng::engine().advance(kTilesInMs);
      if (want()) return true;
      leave();
    }
    return false;
  }
};

TEST_F(SudokuInProcess, ACellTakesATileWithinFortyUnitsAndAMissFliesHomeAcrossAndBouncingDown) {
  enterFromMenu();
  auto m = tileCells();
  ASSERT_EQ(m.size(), 4u);
  const auto [i, c] = *m.begin();
  eng::Node* t = tile(i);
  const float homeX = t->x, homeY = t->y;
  const float cx = cell(c)->x, cy = cell(c)->y;

  // Exactly 40 units away: a miss. It flies home in 500 ms: straight across, bouncing down.
  eng::audio().clearLog();
  dragTile(i, cx + 40, cy);
  EXPECT_EQ(played("mp3/wrong5.mp3"), 1);
  eng::engine().advance(250);
  EXPECT_NEAR(t->x, (cx + 40 + homeX) / 2, 6) << "across at an even pace";
  eng::engine().advance(300);
  EXPECT_FLOAT_EQ(t->x, homeX);
  EXPECT_FLOAT_EQ(t->y, homeY);
  EXPECT_EQ(game()->placedCount(), 0);

  // Caught again on its way home and let go in the sky: it still flies to its home.
  dragTile(i, 800, 100);
  eng::engine().advance(200);
  dragTile(i, 820, 60);
  eng::engine().advance(550);
  EXPECT_FLOAT_EQ(t->x, homeX);
  EXPECT_FLOAT_EQ(t->y, homeY);

  // Just inside (24, 31.9 off: 39.9 units): placed on the cell's centre, growing back from 1.2.
  dragTile(i, cx + 24, cy + 31.9f);
  EXPECT_EQ(played("mp3/click6.mp3"), 1);
  EXPECT_EQ(played("mp3/confirm2.mp3"), 1);
  EXPECT_FLOAT_EQ(t->x, cx);
  EXPECT_FLOAT_EQ(t->y, cy);
  EXPECT_NEAR(t->xScale, 1.2f, 0.01f);
  EXPECT_EQ(game()->placedCount(), 1);
  EXPECT_NE(inView("particle"), nullptr) << "the sparkle ring";
  eng::engine().advance(1300);
  EXPECT_FLOAT_EQ(t->xScale, 1);
  EXPECT_EQ(inView("particle"), nullptr) << "the sparkles are gone";

  // A placed tile takes no more touches.
  eng::audio().clearLog();
  dragTile(i, homeX, homeY);
  EXPECT_FLOAT_EQ(t->x, cx);
  EXPECT_EQ(played("mp3/click10.mp3"), 0);

  // Another tile on that occupied cell goes home, even when its number is the same.
  const auto [j, c2] = *std::next(m.begin());
  dragTileToCell(j, c);
  EXPECT_EQ(played("mp3/wrong5.mp3"), 1);
  EXPECT_EQ(game()->placedCount(), 1);
  eng::engine().advance(600);
  dragTileToCell(j, c2);
  EXPECT_EQ(game()->placedCount(), 2);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(SudokuInProcess, ATileDroppedOnAShownCellWithItsNumberFliesHomeAndTheSumsWin) {
  // A puzzle where a tile's number also shows in the grid.
  auto shownTwin = [&]() -> std::pair<int, int> {
    const auto& p = game()->puzzle();
    for (int i = 1; i <= 4; ++i)
      for (int c : kNumberCells)
        if (!find(cell(c), "hidden") && std::to_string(p.value[static_cast<size_t>(c - 1)]) == tileNumber(i))
          return {i, c};
    return {0, 0};
  };
  ASSERT_TRUE(enterUntil([&] { return shownTwin().first != 0; }));
  auto [i, c] = shownTwin();
  const float homeX = tile(i)->x, homeY = tile(i)->y;
  eng::audio().clearLog();
  dragTileToCell(i, c);
  EXPECT_EQ(game()->placedCount(), 0) << "a shown number is no place for a tile";
  EXPECT_EQ(played("mp3/wrong5.mp3"), 1);
  EXPECT_EQ(played("mp3/click6.mp3"), 0);
  eng::engine().advance(600);
  EXPECT_FLOAT_EQ(tile(i)->x, homeX) << "back home";
  EXPECT_FLOAT_EQ(tile(i)->y, homeY);
  // Every tile dropped on every shown cell that holds its number: none stays.
  for (int k = 1; k <= 4; ++k)
    for (int sc : kNumberCells)
      if (!find(cell(sc), "hidden") &&
          std::to_string(game()->puzzle().value[static_cast<size_t>(sc - 1)]) == tileNumber(k)) {
        dragTileToCell(k, sc);
        eng::engine().advance(600);
      }
  EXPECT_EQ(game()->placedCount(), 0);
  // The four on the hidden cells win.
  winTurn();
  EXPECT_EQ(game()->placedCount(), 4);
  EXPECT_EQ(eng::engine().scenes().overlayName(), "celebration");
  EXPECT_EQ(cm::levelEntry(8), 1);
}

TEST_F(SudokuInProcess, APuzzleWithASecondFillingThatHoldsTakesItAndIsWon) {
  // Which tile goes to which hidden cell in a filling other than the drawn one
  // that makes every row and column hold, tiles that leave their drawn cell
  // first; empty when the puzzle has none.
  auto secondFilling = [&]() -> std::vector<std::pair<int, int>> {
    const auto& p = game()->puzzle();
    const std::vector<int> hidden = hiddenCells();
    if (hidden.size() != 4) return {};
    std::vector<int> order = {1, 2, 3, 4};
    do {
      std::array<long, 25> v{};
      for (int c : kNumberCells) v[static_cast<size_t>(c - 1)] = p.value[static_cast<size_t>(c - 1)];
      bool moved = false;
      for (size_t k = 0; k < 4; ++k) {
        const long n = std::stol(tileNumber(order[k]));
        moved = moved || n != p.value[static_cast<size_t>(hidden[k] - 1)];
        v[static_cast<size_t>(hidden[k] - 1)] = n;
      }
      if (!moved || !holds(v, p.op == cm::sudoku::Op::Add ? "+" : "x")) continue;
      std::vector<std::pair<int, int>> out;
      for (size_t k = 0; k < 4; ++k) out.push_back({order[k], hidden[k]});
      std::stable_partition(out.begin(), out.end(), [&](const auto& tc) {
        return std::stol(tileNumber(tc.first)) != p.value[static_cast<size_t>(tc.second - 1)];
      });
      return out;
    } while (std::next_permutation(order.begin(), order.end()));
    return {};
  };
  // About one puzzle in a hundred has one: searched for visit by visit.
  ASSERT_TRUE(enterUntil([&] { return !secondFilling().empty(); }, 1500, /*waitForTiles=*/false));
  eng::engine().advance(kTilesInMs);
  const auto fill = secondFilling();
  eng::audio().clearLog();
  int placed = 0;
  for (auto [i, c] : fill) {
    dragTileToCell(i, c);
    EXPECT_EQ(game()->placedCount(), ++placed) << "tile " << tileNumber(i) << " in cell " << c;
    EXPECT_FLOAT_EQ(tile(i)->x, cell(c)->x);
    EXPECT_FLOAT_EQ(tile(i)->y, cell(c)->y);
    eng::engine().advance(50);
  }
  EXPECT_EQ(played("mp3/wrong5.mp3"), 0);
  EXPECT_EQ(played("mp3/click6.mp3"), 4);
  EXPECT_EQ(played("mp3/confirm2.mp3"), 4);
  eng::engine().advance(300);
  EXPECT_EQ(eng::engine().scenes().overlayName(), "celebration");
  EXPECT_EQ(cm::levelEntry(8), 1);
  EXPECT_EQ(played("mp3/win4.mp3"), 1);
}

TEST_F(SudokuInProcess, TwoTilesWithOneNumberFitEitherOfTheirCellsButEachCellTakesOne) {
  auto twins = [&]() -> std::pair<int, int> {
    for (int i = 1; i <= 4; ++i)
      for (int k = i + 1; k <= 4; ++k)
        if (tileNumber(i) == tileNumber(k)) return {i, k};
    return {0, 0};
  };
  ASSERT_TRUE(enterUntil([&] { return twins().first != 0; }));
  auto [i, k] = twins();
  auto m = tileCells();
  // Tile k goes to tile i's cell and tile i to k's: both fit.
  dragTileToCell(k, m[i]);
  EXPECT_EQ(game()->placedCount(), 1);
  eng::audio().clearLog();
  dragTileToCell(i, m[i]);
  EXPECT_EQ(played("mp3/wrong5.mp3"), 1) << "that cell is taken";
  EXPECT_EQ(game()->placedCount(), 1);
  eng::engine().advance(600);
  dragTileToCell(i, m[k]);
  EXPECT_EQ(game()->placedCount(), 2);
}

TEST_F(SudokuInProcess, TheWinComes300MsAfterTheFourthTileAndLeavingBeforeRecordsNothing) {
  enterFromMenu();
  auto m = tileCells();
  ASSERT_EQ(m.size(), 4u);
  for (auto [i, c] : m) dragTileToCell(i, c);
  eng::engine().advance(280);
  EXPECT_EQ(cm::levelEntry(8), 0);
  EXPECT_EQ(eng::engine().scenes().overlayName(), "");
  // Leave now: the win never comes, nothing runs afterwards.
  leave();
  eng::engine().advance(10000);
  EXPECT_EQ(cm::levelEntry(8), 0);
  EXPECT_EQ(turnsLogged(), 1);
  EXPECT_EQ(eng::lateCallbacks(), 0);

  // Next visit: a full win is recorded at 300 ms.
  enterFromMenu();
  m = tileCells();
  for (auto [i, c] : m) dragTileToCell(i, c);
  eng::engine().advance(320);
  EXPECT_EQ(eng::engine().scenes().overlayName(), "celebration");
  EXPECT_EQ(cm::levelEntry(8), 1);
  EXPECT_EQ(played("mp3/aplausos1.mp3"), 1);
  EXPECT_EQ(played("mp3/win4.mp3"), 1);
}

TEST_F(SudokuInProcess, LeavingDuringTheWaitCancelsTheTurnAndTheWinCounterLastsTheRun) {
  enterFromMenu();
  winTurn();
  EXPECT_EQ(cm::levelEntry(8), 1);
  EXPECT_EQ(cm::G().nivel, 1);
  eng::engine().scenes().hideOverlay();
  eng::engine().advance(1000);
  leave();
  eng::engine().advance(8000);
  EXPECT_EQ(turnsLogged(), 1) << "the pending turn was cancelled";
  EXPECT_EQ(eng::lateCallbacks(), 0);

  // Second win in a second visit, third in a third: the third raises nivel.
  enterFromMenu();
  EXPECT_EQ(turnsLogged(), 2);
  winTurn();
  EXPECT_EQ(cm::G().nivel, 1);
  eng::engine().scenes().hideOverlay();
  eng::engine().advance(1000);
  leave();
  enterFromMenu();
  winTurn();
  EXPECT_EQ(cm::G().nivel, 2) << "every third win of the run";
  // The next turn comes 7000 ms after the win, at the new difficulty.
  eng::engine().scenes().hideOverlay();
  eng::engine().advance(7000);
  EXPECT_EQ(turnsLogged(), 4);
  const auto& p = game()->puzzle();
  EXPECT_LE(p.bound, p.op == cm::sudoku::Op::Add ? 10 : 6);
}

TEST_F(SudokuInProcess, TwoFingersDragTwoTilesAndASecondFingerOnAHeldTileIsIgnored) {
  enterFromMenu();
  auto m = tileCells();
  ASSERT_EQ(m.size(), 4u);
  auto it = m.begin();
  const auto [i, ci] = *it++;
  const auto [k, ck] = *it;
  dragTile(i, 600, 200, false, 1);
  dragTile(k, cell(ck)->x, cell(ck)->y, false, 2);
  // A third finger lands on tile i and moves away: tile i stays with the first finger.
  eng::engine().touch(eng::TouchPhase::Began, 600, 200, 3);
  eng::engine().touch(eng::TouchPhase::Moved, 100, 100, 3);
  eng::engine().touch(eng::TouchPhase::Ended, 100, 100, 3);
  EXPECT_FLOAT_EQ(tile(i)->x, 600);
  EXPECT_FLOAT_EQ(tile(i)->y, 200);
  eng::engine().touch(eng::TouchPhase::Moved, cell(ci)->x, cell(ci)->y, 1);
  eng::engine().touch(eng::TouchPhase::Ended, cell(ci)->x, cell(ci)->y, 1);
  eng::engine().touch(eng::TouchPhase::Ended, cell(ck)->x, cell(ck)->y, 2);
  EXPECT_EQ(game()->placedCount(), 2);
  EXPECT_FLOAT_EQ(tile(i)->x, cell(ci)->x);
  EXPECT_FLOAT_EQ(tile(k)->x, cell(ck)->x);
}

TEST_F(SudokuInProcess, ATileCaughtWhileItGrowsInIsWholeAndLeavingMidDragLeavesNothingRunning) {
  tap(inView("game8"));
  eng::engine().advance(kEnterMs);
  ASSERT_EQ(eng::engine().scenes().currentName(), "sudoku");
  // Tile 1 grows in from 700 to 1500 ms into the turn; catch it on the way.
  eng::engine().advance(700);
  eng::Node* t = tile(1);
  ASSERT_NE(t, nullptr);
  ASSERT_GT(t->alpha, 0);
  ASSERT_TRUE(std::abs(t->xScale - 1) > 0.01f || t->alpha < 0.99f) << "still growing";
  dragTile(1, 480, 560);
  EXPECT_FLOAT_EQ(t->alpha, 1);
  EXPECT_FLOAT_EQ(t->xScale, 1);
  eng::engine().advance(600);
  EXPECT_FLOAT_EQ(t->x, 255);
  EXPECT_FLOAT_EQ(t->y, 630);
  EXPECT_FLOAT_EQ(t->xScale, 1) << "not frozen half-grown";

  // Hold a tile and press home with another finger; the held finger lifts on the menu.
  eng::engine().advance(2000);
  dragTile(2, 300, 300, false, 4);
  tap(inView("home"));
  eng::engine().advance(300);
  eng::engine().touch(eng::TouchPhase::Moved, 200, 200, 4);
  eng::engine().touch(eng::TouchPhase::Ended, 200, 200, 4);
  eng::engine().advance(1500);
  ASSERT_EQ(eng::engine().scenes().currentName(), "intro");
  eng::engine().advance(8000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(turnsLogged(), 1);
}

}  // namespace

// ---------------------------------------------------------------- the pictures

// The cells and tiles are opaque: what lies behind them never shows through.
// The backdrop and the board are hidden and a plain colour is laid behind the
// scene; each face, read beside its number, looks the same over red and over
// green.
class SudokuDrawn : public SudokuInProcess {
 protected:
  void SetUp() override {
    startApp(5, "sudoku-drawn", kMenuReadyMs, {.noRenderer = false, .headless = true});
  }
  static SDL_Color pixelAt(eng::Vec2 p) {
    eng::engine().render(false);
    const int px = static_cast<int>(p.x * eng::engine().scale() + eng::engine().offsetX());
    const int py = static_cast<int>(p.y * eng::engine().scale() + eng::engine().offsetY());
    Uint32 v = 0;
    SDL_Rect r{px, py, 1, 1};
    SDL_RenderReadPixels(eng::engine().renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &v, 4);
    return {static_cast<Uint8>(v >> 16), static_cast<Uint8>(v >> 8), static_cast<Uint8>(v), 255};
  }
};

TEST_F(SudokuDrawn, CellsAndTilesAreOpaqueOverWhateverLiesBehind) {
  enterFromMenu();
  eng::engine().advance(1500);  // every cell and tile at rest
  eng::Group* view = eng::engine().scenes().current()->view();
  ASSERT_NE(view, nullptr);
  for (const char* hide : {"fondo", "board"})
    if (eng::Node* n = find(view, hide)) n->isVisible = false;
  auto behind = eng::Rect::create(480, 360, 2000, 1000);
  view->insertAt(0, behind);
  // Points on each face beside its number: left of the middle, and below it.
  std::vector<std::pair<std::string, eng::Vec2>> probes;
  for (int c = 1; c <= 25; ++c)
    for (eng::Vec2 d : {eng::Vec2{-36, 0}, eng::Vec2{0, 34}}) probes.push_back({"cell" + std::to_string(c), d});
  for (int i = 1; i <= 4; ++i)
    for (eng::Vec2 d : {eng::Vec2{-36, 0}, eng::Vec2{0, 30}}) probes.push_back({"tile" + std::to_string(i), d});
  auto read = [&](eng::Color c) {
    behind->fill = c;
    std::vector<SDL_Color> out;
    for (auto& [name, d] : probes) {
      eng::Node* n = find(view, name);
      EXPECT_NE(n, nullptr) << name;
      out.push_back(n ? pixelAt({n->x + d.x, n->y + d.y}) : SDL_Color{});
    }
    return out;
  };
  const auto overRed = read({1, 0, 0, 1}), overGreen = read({0, 1, 0, 1});
  for (size_t k = 0; k < probes.size(); ++k) {
    const SDL_Color a = overRed[k], b = overGreen[k];
    EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 3)
        << probes[k].first << " at " << probes[k].second.x << "," << probes[k].second.y << ": " << int(a.r) << ","
        << int(a.g) << "," << int(a.b) << " over red, " << int(b.r) << "," << int(b.g) << "," << int(b.b)
        << " over green";
  }
}

// A long number (cell 25 of a product can hold four or five digits) is made smaller to
// stay on its cell's face, and on its tile's while the tile breathes; it does
// not run over the cells beside it.
TEST_F(SudokuInProcess, ALongNumberStaysOnItsFace) {
  cm::G().nivel = 3;
  // A puzzle whose long number waits on a tile.
  ASSERT_TRUE(enterUntil([] {
    for (int i = 1; i <= 4; ++i)
      if (tileNumber(i).size() >= 4) return true;
    return false;
  }));
  auto widthOf = [](eng::Node* n) {
    eng::Bounds b = n->contentBounds();
    return b.xMax - b.xMin;
  };
  for (int c = 1; c <= 25; ++c) {
    eng::Node* t = find(cell(c), "cifra");
    ASSERT_NE(t, nullptr);
    EXPECT_LE(widthOf(t), 88) << "cell " << c << " " << dynamic_cast<eng::Text*>(t)->text();
  }
  // Over a whole breath of every tile.
  for (int step = 0; step < 20; ++step) {
    eng::engine().advance(100);
    for (int i = 1; i <= 4; ++i) {
      eng::Node* t = find(tile(i), "cifra");
      ASSERT_NE(t, nullptr);
      EXPECT_LE(widthOf(t), 88) << "tile " << i << " " << tileNumber(i);
    }
  }
}

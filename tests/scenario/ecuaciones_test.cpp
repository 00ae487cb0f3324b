// The equations game, played as a child would: wait for the main menu, tap
// game 7, read the equation and the three discs from the display tree, work
// out the missing number and drag that disc onto the placeholder. The
// driver's runs repeat to the frame for a given seed and script, so a turn is
// read from one run and answered by a longer run of the same script. The
// in-process tests at the end look at what the tree does not show: the
// characters' animations, pending callbacks, the run state across visits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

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
#include "games/ecuaciones/ecuaciones.h"
#include "tests/support/in_process.h"
#include "tests/support/scenario.h"

namespace {

// Everything of a turn has come: the last pond disc at 1900 + 1500 + 2800 ms,
// the last crab at 1500 + 3800 ms.
constexpr int kReadyMs = 6300;
// The win 1300 ms after the right disc is placed; the next turn 3000 ms after
// a win without overlay, 7000 ms after the overlay.
constexpr int kWinMs = 1300, kQuietNextMs = 3000, kOverlayNextMs = 7000;

// ---------------------------------------------------------------- reading the tree

const json* child(const json& n, const std::string& name) {
  for (const auto& c : n["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

struct DiscView {
  double x = 0, y = 0;
  int value = -1;
  double alpha = 0;
};

struct TurnView {
  std::string stage;                 // "estanque" or "fondomar"
  std::array<std::string, 5> cells;  // the text of each cell, "?" for the hidden one
  std::array<double, 5> cellX{}, cellY{};
  int hidden = 0;
  bool placeholderShown = false;
  std::array<DiscView, 3> discs;
  int frogs = 0, crabs = 0;
  double planeX = 0;
};

TurnView readTurn(const json& dump) {
  TurnView t;
  const json& v = gameView(dump, "ecuaciones");
  if (firstNamed(v, "estanque")) t.stage = "estanque";
  if (const json* sea = firstNamed(v, "fondomar")) {
    t.stage = "fondomar";
    t.planeX = (*sea)["x"].get<double>();
  }
  if (const json* pond = firstNamed(v, "estanque")) t.planeX = (*pond)["x"].get<double>();
  for (int i = 1; i <= 5; ++i) {
    const json* c = firstNamed(v, "celda" + std::to_string(i));
    if (!c) continue;
    const size_t k = static_cast<size_t>(i - 1);
    t.cellX[k] = (*c)["x"].get<double>();
    t.cellY[k] = (*c)["y"].get<double>();
    if (const json* n = child(*c, "numero")) t.cells[k] = (*n)["text"].get<std::string>();
    if (const json* n = child(*c, "signo")) t.cells[k] = (*n)["text"].get<std::string>();
    if (const json* h = child(*c, "hueco")) {
      t.cells[k] = "?";
      t.hidden = i;
      t.placeholderShown = (*h)["alpha"].get<double>() > 0.5;
    }
  }
  for (int i = 1; i <= 3; ++i) {
    const json* d = firstNamed(v, "disco" + std::to_string(i));
    if (!d) continue;
    DiscView& dv = t.discs[static_cast<size_t>(i - 1)];
    dv.x = (*d)["x"].get<double>();
    dv.y = (*d)["y"].get<double>();
    dv.alpha = (*d)["alpha"].get<double>();
    if (const json* n = child(*d, "numero")) dv.value = std::stoi((*n)["text"].get<std::string>());
  }
  for (int i = 1; i <= 3; ++i) t.frogs += firstNamed(v, "ranita" + std::to_string(i)) != nullptr;
  for (int i = 1; i <= 3; ++i) t.crabs += firstNamed(v, "cangrejo" + std::to_string(i)) != nullptr;
  return t;
}

int num(const std::string& s) { return std::stoi(s); }
bool minus(const std::string& op) { return op != "+"; }

// The missing number, worked out from the three cells that show.
int missing(const TurnView& t) {
  const auto& c = t.cells;
  const bool sub = minus(c[1]);
  switch (t.hidden) {
    case 5: return sub ? num(c[0]) - num(c[2]) : num(c[0]) + num(c[2]);
    case 1: return sub ? num(c[4]) + num(c[2]) : num(c[4]) - num(c[2]);
    case 3: return sub ? num(c[0]) - num(c[4]) : num(c[4]) - num(c[0]);
    default: ADD_FAILURE() << "no hidden cell"; return -1;
  }
}

// The disc (1..3) that carries the value, 0 if none.
int discWith(const TurnView& t, int value) {
  for (int i = 1; i <= 3; ++i)
    if (t.discs[static_cast<size_t>(i - 1)].value == value) return i;
  return 0;
}
const DiscView& disc(const TurnView& t, int i) { return t.discs[static_cast<size_t>(i - 1)]; }

// The log from the last "stop all" on: what the game played since its turn began.
std::vector<std::string> sinceStop(const std::vector<std::string>& log) {
  auto it = std::find(log.rbegin(), log.rend(), "stop all");
  return {it.base(), log.end()};
}
int particles(const json& dump) {
  // The pictures in the effects layer (the fireworks fly in a group of their own).
  const json* fx = firstNamed(gameView(dump, "ecuaciones"), "efectos");
  return fx ? static_cast<int>(cmtest::findNodes(*fx, [](const json& n) { return !n.value("asset", "").empty(); }).size()) : 0;
}

// A game session: the script so far, replayed from the launch at every run.
class Session : public cmtest::GameSession {
 public:
  explicit Session(AppOptions o = {}) : GameSession(7, std::move(o)) {}
};

void expectTurn(const TurnView& t, int hidden, const std::string& stage, int firstResult, int lastResult) {
  EXPECT_EQ(t.stage, stage);
  EXPECT_EQ(t.hidden, hidden);
  EXPECT_TRUE(t.placeholderShown);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NEAR(t.cellX[static_cast<size_t>(i - 1)], 480 + 150 * (i - 3), 0.01) << "cell " << i;
    EXPECT_NEAR(t.cellY[static_cast<size_t>(i - 1)], stage == "estanque" ? 250 : 350, 0.01) << "cell " << i;
  }
  EXPECT_EQ(t.cells[3], "=");
  EXPECT_TRUE(t.cells[1] == "+" || t.cells[1] == "\u2212") << t.cells[1];
  // The result, shown or worked out, lies in the turn's range.
  const int x = missing(t);
  const int r = t.hidden == 5 ? x : num(t.cells[4]);
  EXPECT_GE(r, firstResult);
  EXPECT_LE(r, lastResult);
  // Three distinct discs, one of them the missing number.
  std::set<int> values;
  for (const auto& d : t.discs) values.insert(d.value);
  EXPECT_EQ(values.size(), 3u);
  EXPECT_NE(discWith(t, x), 0) << "no disc shows " << x;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(disc(t, i).x, stage == "estanque" ? 490 + 310 * (i - 2) : 480 + 270 * (i - 2), 0.5) << "disc " << i;
    EXPECT_NEAR(disc(t, i).y, stage == "estanque" ? 630 : 600, 0.5) << "disc " << i;
  }
  EXPECT_EQ(t.frogs, stage == "estanque" ? 3 : 0);
  EXPECT_EQ(t.crabs, stage == "estanque" ? 0 : 3);
}

// ---------------------------------------------------------------------------

TEST(EcuacionesTurns, FourEquationsFromTheMenuFireworksThriceThenTheOverlayEveryWinRecorded) {
  Session s;
  // The hidden cell of the run's equations: the result, the first number, the second, the result.
  const std::array<int, 4> hidden = {5, 1, 3, 5};
  std::string console;
  for (int turn = 1; turn <= 4; ++turn) {
    s.add({wait(kReadyMs), "dump", "sounds"});
    AppRun r = s.run();
    ASSERT_FALSE(r.dumps.empty());
    const json& d = r.dumps.back();
    ASSERT_EQ(d["scene"], "ecuaciones");
    EXPECT_EQ(d["overlay"], "");
    const TurnView t = readTurn(d);
    // The first entry at nivel 1: result count 4, results from 4 .. 11.
    expectTurn(t, hidden[static_cast<size_t>(turn - 1)], turn % 2 ? "estanque" : "fondomar", 4, 11);
    EXPECT_NEAR(t.planeX, -160, 0.01) << "the 1280-wide plane is centred on the content area";
    EXPECT_EQ(countIn(r.console, "nuevoturno"), turn);
    const auto log = sinceStop(r.sounds.back());
    EXPECT_EQ(countStartingWith(log, "played mp3/musica"), 1);
    EXPECT_EQ(countStartingWith(log, "played mp3/positive"), 2) << "the jingle and the new equation's chime";
    EXPECT_EQ(countStartingWith(log, "played mp3/pop2.mp3"), 5) << "one per cell";
    EXPECT_EQ(countStartingWith(log, "played mp3/pop3.mp3"), 3) << "one per disc, or per crab arriving";
    if (turn % 2) {
      EXPECT_EQ(countStartingWith(log, "played mp3/pajaros"), 1);
      for (const auto& l : log) {
        if (l.rfind("played mp3/pajaros", 0) == 0) {
          EXPECT_NE(l.find("on channel 9"), std::string::npos) << l;
        }
      }
    } else {
      EXPECT_EQ(countStartingWith(log, "played mp3/pompas.mp3"), 1);
    }

    // The right disc placed as soon as it comes within 50 units, the finger still down.
    const int x = missing(t), k = discWith(t, x);
    ASSERT_NE(k, 0);
    const size_t h = static_cast<size_t>(t.hidden - 1);
    s.add(dragLines(disc(t, k).x, disc(t, k).y, t.cellX[h] + 40, t.cellY[h], {.lift = false}));
    s.add({wait(300), "dump", at("up", t.cellX[h] + 40, t.cellY[h]), wait(kWinMs - 300 - 100), "dump", wait(200),
           "dump", "sounds"});
    const int nextMs = turn == 4 ? kOverlayNextMs : kQuietNextMs;
    s.add({wait(nextMs - 200), "dump", wait(200)});
    r = s.run();
    const size_t n = r.dumps.size();
    ASSERT_GE(n, 4u);
    const TurnView placed = readTurn(r.dumps[n - 4]);
    EXPECT_NEAR(disc(placed, k).x, t.cellX[h], 0.01) << "on the hidden cell before the finger lifted";
    EXPECT_NEAR(disc(placed, k).y, t.cellY[h], 0.01);
    EXPECT_FALSE(placed.placeholderShown) << "the placeholder has faded";
    const json& before = r.dumps[n - 3];
    const json& won = r.dumps[n - 2];
    EXPECT_EQ(before["overlay"], "") << "the win comes 1300 ms after the placing";
    EXPECT_EQ(particles(before), 0) << "the star burst has faded, no fireworks yet";
    // Every win is recorded and saved.
    EXPECT_EQ(won["globals"]["TablaLEADER"]["LEVELS"][6], 1);
    json saved = json::parse(std::ifstream(r.docs() / "TablaLEADER.json"));
    EXPECT_EQ(saved["LEVELS"][6], 1);
    json journal = json::parse(std::ifstream(r.docs() / "TablaDiario.json"));
    ASSERT_TRUE(journal["days"].is_object());
    ASSERT_EQ(journal["days"].size(), 1u);
    const json& entry = journal["days"].begin().value()["7"];
    EXPECT_EQ(entry["won"], turn);
    EXPECT_EQ(entry["right"], turn);
    if (turn < 4) {
      EXPECT_EQ(won["overlay"], "");
      EXPECT_GT(particles(won), 0) << "fireworks";
      EXPECT_EQ(won["globals"]["nivel"], 1);
    } else {
      EXPECT_EQ(won["overlay"], "celebration");
      EXPECT_EQ(won["globals"]["nivel"], 2) << "every fourth win raises the level";
    }
    const auto& log2 = r.sounds.back();
    EXPECT_EQ(countStartingWith(log2, "played mp3/click6.mp3"), turn);
    EXPECT_EQ(countStartingWith(log2, "played mp3/confirm2.mp3"), turn);
    EXPECT_EQ(countStartingWith(log2, "played mp3/aplausos1.mp3"), turn);
    EXPECT_EQ(countStartingWith(log2, "played mp3/win4.mp3"), turn);
    EXPECT_EQ(countStartingWith(log2, "played mp3/wrong5.mp3"), 0);
    // The next turn only after the game's delay.
    EXPECT_EQ(countIn(r.console, "nuevoturno"), turn + 1);
    const TurnView waiting = readTurn(r.dumps[n - 1]);
    EXPECT_NEAR(disc(waiting, k).x, t.cellX[h], 0.01) << "still the turn that was won";
    EXPECT_EQ(waiting.hidden, 0);
    console = r.console;
  }
  // The fifth turn: the result count grown by 3 x 2 to 10, results from 4 .. 17.
  s.add({wait(kReadyMs - 100), "dump"});
  AppRun r = s.run();
  const TurnView fifth = readTurn(r.dumps.back());
  expectTurn(fifth, 1, "estanque", 4, 17);
}

TEST(EcuacionesDrops, ARightDiscLetGoTooFarAndAWrongDiscOnThePlaceholderGoHomeWithTheWrongSound) {
  Session s;
  s.add({wait(kReadyMs), "dump"});
  const TurnView t = readTurn(s.run().dumps.at(0));
  const int x = missing(t), right = discWith(t, x), wrong = right % 3 + 1;
  ASSERT_NE(right, 0);
  const size_t h = static_cast<size_t>(t.hidden - 1);
  // Up from below to 51 units short of the placeholder: never within 50, so it goes home when let go.
  s.add(dragLines(disc(t, right).x, disc(t, right).y, t.cellX[h], t.cellY[h] + 150, {.lift = false}));
  s.add(dragLines(t.cellX[h], t.cellY[h] + 150, t.cellX[h], t.cellY[h] + 51));
  s.erase("down", 1);
  s.add({wait(50), "dump", wait(600), "dump", "sounds"});
  // A wrong disc right on the placeholder.
  s.add(dragLines(disc(t, wrong).x, disc(t, wrong).y, t.cellX[h], t.cellY[h]));
  s.add({wait(600), "dump", "sounds", wait(kWinMs + kQuietNextMs), "dump"});
  // Leaving writes the journal.
  s.add({at("tap", -160 + 150, 678), wait(1000)});
  AppRun r = s.run();
  ASSERT_EQ(r.dumps.size(), 5u);
  const TurnView flying = readTurn(r.dumps[1]);
  EXPECT_GT(std::hypot(disc(flying, right).x - disc(t, right).x, disc(flying, right).y - disc(t, right).y), 20)
      << "on its way home";
  for (size_t k : {2u, 3u}) {
    const TurnView back = readTurn(r.dumps[k]);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(disc(back, i).x, disc(t, i).x, 0.5) << "dump " << k << " disc " << i;
      EXPECT_NEAR(disc(back, i).y, disc(t, i).y, 0.5) << "dump " << k << " disc " << i;
    }
    EXPECT_TRUE(back.placeholderShown);
  }
  EXPECT_EQ(countStartingWith(r.sounds[0], "played mp3/click10.mp3"), 1);
  EXPECT_EQ(countStartingWith(r.sounds[0], "played mp3/wrong5.mp3"), 1);
  EXPECT_EQ(countStartingWith(r.sounds[1], "played mp3/click10.mp3"), 2);
  EXPECT_EQ(countStartingWith(r.sounds[1], "played mp3/wrong5.mp3"), 2);
  EXPECT_EQ(countStartingWith(r.sounds[1], "played mp3/confirm2.mp3"), 0);
  EXPECT_EQ(countIn(r.console, "nuevoturno"), 1) << "no win, no new turn";
  EXPECT_EQ(r.dumps[4]["globals"]["TablaLEADER"]["LEVELS"][6], 0);
  json journal = json::parse(std::ifstream(r.docs() / "TablaDiario.json"));
  EXPECT_EQ(journal["days"].begin().value()["7"]["wrong"], 1) << "only the wrong disc on the placeholder";
}

// ---------------------------------------------------------------------------
// The screen at the three sizes: both stages centred, the pictures reaching
// the visible edges, the home button at its place, a disc being placed.

struct ScreenCase {
  std::string size;
  double left;  // the visible left edge
};

class EcuacionesScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(EcuacionesScreens, BothStagesFillTheScreenAndTheirPiecesStandWhereTheyBelong) {
  const ScreenCase& c = GetParam();
  const double right = 960 - c.left;
  AppOptions o;
  o.size = c.size;
  Session s(o);
  s.add({wait(kReadyMs), "dump"});
  const TurnView t = readTurn(s.run().dumps.at(0));
  const int k = discWith(t, missing(t));
  ASSERT_NE(k, 0);
  const size_t h = static_cast<size_t>(t.hidden - 1);
  s.add(dragLines(disc(t, k).x, disc(t, k).y, t.cellX[h], t.cellY[h], {.lift = false}));
  s.add({wait(100), "shot placing.png", at("up", t.cellX[h], t.cellY[h]), wait(kWinMs + 400), "shot fireworks.png",
         wait(kQuietNextMs - 400 + 2500), "dump", "shot crabs.png"});
  AppRun r = s.run();
  ASSERT_EQ(r.dumps.size(), 2u);
  const json* dumps[] = {&r.dumps[0], &r.dumps[1]};
  for (const json* d : dumps) {
    EXPECT_EQ((*d)["globals"]["LEFT"], c.left);
    const TurnView v = readTurn(*d);
    EXPECT_NEAR(v.planeX, -160, 0.01) << v.stage;
    // The stage's pictures cover the visible width.
    for (const char* name : {"cielo", "escenario", "agua", "fondo", "suelo"}) {
      const auto nodes = cmtest::nodesNamed(*d, name);
      const bool covers = std::any_of(nodes.begin(), nodes.end(), [&](const json& p) {
        return p["bounds"]["xMin"].get<double>() <= c.left + 0.5 && p["bounds"]["xMax"].get<double>() >= right - 0.5;
      });
      EXPECT_TRUE(nodes.empty() || covers) << name << " " << v.stage;
    }
    auto home = cmtest::nodesNamed(*d, "home");
    ASSERT_EQ(home.size(), 1u);
    // 150 in from the left edge, but clear of the first disc on a 4:3 screen.
    EXPECT_NEAR(home[0]["x"].get<double>(), std::min(c.left + 150, 40.0), 0.01);
    EXPECT_LT(home[0]["bounds"]["xMax"].get<double>(), 110) << "left of the first disc";
    EXPECT_NEAR(home[0]["y"].get<double>(), 678, 0.01);
    const json& view = gameView(*d, "ecuaciones");
    const std::vector<json> drawn = cmtest::drawnChildren(view);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().value("name", ""), "home") << "the home button on top";
  }
  EXPECT_FALSE(cmtest::nodesNamed(r.dumps[0], "cielo").empty());
  // The sea floor 2500 ms into its turn: the crabs are walking in from the right.
  const TurnView sea = readTurn(r.dumps[1]);
  EXPECT_EQ(sea.stage, "fondomar");
  EXPECT_EQ(sea.crabs, 3);
  EXPECT_GT(disc(sea, 3).x, 680 + 1) << "the third crab is still on its way";
  EXPECT_LT(disc(sea, 1).x, 1000) << "the first is well on its way";
  EXPECT_GT(disc(sea, 1).x, 280);
  EXPECT_EQ(cmtest::nodesNamed(r.dumps[1], "pez").size(), 20u);
  EXPECT_EQ(cmtest::nodesNamed(r.dumps[1], "zorro").size(), 1u);
  EXPECT_EQ(cmtest::nodesNamed(r.dumps[1], "conejo").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EcuacionesScreens,
                         ::testing::Values(ScreenCase{"1280x720", -160}, ScreenCase{"960x720", 0},
                                           ScreenCase{"2340x1080", -300}),
                         [](const auto& info) { return "s" + info.param.size; });

TEST(EcuacionesSound, WithSoundOffNoEffectNoBirdsButTheMusicPlays) {
  auto docs = cmtest::scratchDir("ecuaciones-soundoff");
  std::ofstream(docs / "TablaSettings.json") << R"({"SoundOn":false,"MusicOn":true,"nivel":1})";
  AppOptions o;
  o.docs = docs;
  Session s(o);
  s.add({wait(kReadyMs), "dump"});
  const TurnView t = readTurn(s.run().dumps.at(0));
  const int k = discWith(t, missing(t)), wrong = k % 3 + 1;
  ASSERT_NE(k, 0);
  const size_t h = static_cast<size_t>(t.hidden - 1);
  s.add(dragLines(disc(t, wrong).x, disc(t, wrong).y, t.cellX[h], t.cellY[h]));
  s.add({wait(600)});
  s.add(dragLines(disc(t, k).x, disc(t, k).y, t.cellX[h], t.cellY[h]));
  s.add({wait(kWinMs + kQuietNextMs + kReadyMs), "sounds", "dump"});
  AppRun r = s.run();
  EXPECT_EQ(readTurn(r.dumps.back()).stage, "fondomar") << "won and went on";
  const auto& log = r.sounds.at(0);
  EXPECT_EQ(countStartingWith(log, "played mp3/musica"), 2);
  for (const auto& l : log)
    for (const char* effect : {"pajaros", "pompas", "positive", "pop2", "pop3", "click10", "click6", "confirm2",
                               "wrong5", "aplausos1", "win4"})
      EXPECT_EQ(l.find(std::string("played mp3/") + effect), std::string::npos) << l;
}

// ---------------------------------------------------------------------------
// In this process: the real app with a stand-in level-complete overlay that can
// be closed at once, so that the home button is free while the next turn waits.

class EcuacionesInProcess : public cmtest::InProcessApp {
 protected:
  void SetUp() override { startApp(5, "ecuaciones-inproc", kMenuReadyMs); }
  void enterFromMenu() { enterGame(7, "ecuaciones", kEnterMs); }
  cm::EcuacionesScene* game() { return static_cast<cm::EcuacionesScene*>(eng::engine().scenes().find("ecuaciones")); }
  static eng::Node* discNode(int i) { return inView("disco" + std::to_string(i)); }
  static eng::Node* cell(int i) { return inView("celda" + std::to_string(i)); }
  // The disc that carries the equation's missing number.
  int rightDisc() {
    const cm::ecuaciones::Equation& e = game()->equation();
    const int x = e.number(game()->hiddenCell());
    for (int i = 1; i <= 3; ++i)
      if (std::stoi(find(discNode(i), "numero")->textValue()) == x) return i;
    return 0;
  }
  // Takes disc i and moves it to (x, y); up lets it go there.
  static void dragDisc(int i, eng::Vec2 to, bool up = true) {
    eng::Node* d = discNode(i);
    ASSERT_NE(d, nullptr);
    const eng::Vec2 from{d->x, d->y};
    eng::engine().touch(eng::TouchPhase::Began, from.x, from.y);
    for (int k = 1; k <= 4; ++k) {
      eng::engine().touch(eng::TouchPhase::Moved, from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4);
      eng::engine().advance(20);
    }
    if (up) eng::engine().touch(eng::TouchPhase::Ended, to.x, to.y);
  }
  void solve() {
    const int k = rightDisc();
    ASSERT_NE(k, 0);
    eng::Node* c = cell(game()->hiddenCell());
    dragDisc(k, {c->x, c->y});
  }
  std::string animation(int n) {
    const cm::Character* c = game()->characters().at(n);
    return c ? c->current() : "";
  }
};

TEST_F(EcuacionesInProcess, TouchedCharactersCheerOnceAndEveryCharacterCheersAtTheRightAnswer) {
  enterFromMenu();
  eng::engine().advance(kReadyMs);
  ASSERT_EQ(game()->characters().size(), 3u) << "the three frogs";
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(animation(i), "standby") << i;
  // A frog touched on its head (above its disc) cheers once, then idles again.
  eng::Node* frog = inView("ranita2");
  ASSERT_NE(frog, nullptr);
  const eng::Bounds b = frog->contentBounds();
  touchAt({(b.xMin + b.xMax) / 2, b.yMin + 60});
  eng::engine().advance(50);
  EXPECT_EQ(animation(2), "alegria");
  EXPECT_EQ(animation(1), "standby");
  eng::engine().advance(2500);
  EXPECT_EQ(animation(2), "standby") << "back to its idle loop";

  // The right answer: every frog cheers, looping, until the next turn.
  solve();
  eng::engine().advance(100);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(animation(i), "alegria") << i;
  eng::engine().advance(kWinMs + 100);
  EXPECT_FALSE(game()->characters().running()) << "they hold their pose through the wait";

  // The sea floor: the fox, the rabbit and three crabs, walking in, then standing.
  eng::engine().advance(kQuietNextMs);
  ASSERT_EQ(game()->stage(), cm::EcuacionesScene::Stage::Sea);
  ASSERT_EQ(game()->characters().size(), 5u);
  eng::engine().advance(500);
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(animation(i), "caminando") << i;
  eng::engine().advance(kReadyMs);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(animation(i), "standby") << i;
  eng::Node* crab = inView("cangrejo2");
  ASSERT_NE(crab, nullptr);
  const eng::Bounds cb = crab->contentBounds();
  touchAt({(cb.xMin + cb.xMax) / 2, cb.yMax - 10});  // its shell, below the disc
  eng::engine().advance(50);
  EXPECT_EQ(animation(4), "alegria");
  eng::engine().advance(2500);
  EXPECT_EQ(animation(4), "standby");
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(EcuacionesInProcess, LeavingMidDragOrDuringTheWaitStartsNothingAndTheRunStateGoesOn) {
  enterFromMenu();
  EXPECT_EQ(game()->resultCount(), 4);
  ASSERT_EQ(game()->results().size(), 8u);
  EXPECT_EQ(game()->hiddenCell(), 5);
  eng::engine().advance(kReadyMs);
  // Home with a finger still holding a disc.
  dragDisc(1, {500, 400}, /*up=*/false);
  tap(inView("home"), 1);
  eng::engine().advance(600);
  ASSERT_EQ(eng::engine().scenes().currentName(), "intro");
  eng::engine().touch(eng::TouchPhase::Ended, 500, 400);
  eng::engine().advance(10000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(turnsLogged(), 1);

  // Second visit: the count grows by 3, the stage, index and hidden cell go on.
  enterFromMenu();
  EXPECT_EQ(game()->resultCount(), 7);
  EXPECT_EQ(game()->results().size(), 11u);
  EXPECT_EQ(game()->stage(), cm::EcuacionesScene::Stage::Sea);
  EXPECT_EQ(game()->resultIndex(), 2);
  EXPECT_EQ(game()->hiddenCell(), 1);
  eng::engine().advance(kReadyMs);
  solve();
  // Home before the win comes: nothing is recorded, no turn starts.
  eng::engine().advance(kWinMs - 300);
  goHome();
  eng::engine().advance(10000);
  EXPECT_EQ(cm::levelEntry(7), 0);
  EXPECT_EQ(turnsLogged(), 2);
  EXPECT_EQ(eng::lateCallbacks(), 0);

  // Third visit: a win, then home during the wait for the next turn.
  enterFromMenu();
  EXPECT_EQ(game()->resultCount(), 10);
  EXPECT_EQ(game()->stage(), cm::EcuacionesScene::Stage::Pond);
  EXPECT_EQ(game()->hiddenCell(), 3);
  eng::engine().advance(kReadyMs);
  solve();
  eng::engine().advance(kWinMs + 100);
  EXPECT_EQ(cm::levelEntry(7), 1) << "recorded at once";
  eng::engine().advance(1000);
  goHome();
  eng::engine().advance(10000);
  EXPECT_EQ(turnsLogged(), 3) << "the pending turn was cancelled";
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(cm::levelEntry(7), 1) << "the win stays recorded";
}

TEST_F(EcuacionesInProcess, TheFourthWinWidensTheResultsAndTheFifthIsRecordedAtTheRaisedLevel) {
  enterFromMenu();
  for (int win = 1; win <= 5; ++win) {
    eng::engine().advance(kReadyMs);
    solve();
    eng::engine().advance(kWinMs + 100);
    if (win == 4) {
      EXPECT_EQ(eng::engine().scenes().overlayName(), "celebration");
      EXPECT_EQ(cm::G().nivel, 2);
      EXPECT_EQ(game()->resultCount(), 4 + 3 * 2) << "grown with the raised level";
      EXPECT_EQ(game()->results().size(), 14u);
      EXPECT_EQ(cm::levelEntry(7), 1);
      eng::engine().scenes().hideOverlay();
      eng::engine().advance(kOverlayNextMs);
    } else {
      EXPECT_EQ(eng::engine().scenes().overlayName(), "");
      eng::engine().advance(kQuietNextMs);
    }
    EXPECT_EQ(turnsLogged(), win + 1) << win;
  }
  EXPECT_EQ(cm::levelEntry(7), 2) << "a win without overlay still records";
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(EcuacionesInProcess, DiscsTakenEarlyTwoFingersAndTheBackKeyLeaveTheTurnSound) {
  enterFromMenu();
  // Disc 1 starts to appear 2400 ms into the turn: taken just after, it is
  // there at once, full size, and goes home to its place when let go.
  eng::engine().advance(2400 + 150);
  eng::Node* d1 = discNode(1);
  ASSERT_NE(d1, nullptr);
  ASSERT_GT(d1->alpha, 0.f);
  dragDisc(1, {d1->x + 200, d1->y - 200});
  EXPECT_FLOAT_EQ(d1->alpha, 1);
  EXPECT_FLOAT_EQ(d1->xScale, 1);
  eng::engine().advance(600);
  EXPECT_NEAR(d1->x, 180, 0.5);
  EXPECT_NEAR(d1->y, 630, 0.5);
  // Dragged off the screen and let go there: home again.
  eng::engine().advance(kReadyMs);
  dragDisc(2, {-400, 900});
  eng::engine().advance(600);
  EXPECT_NEAR(discNode(2)->x, 490, 0.5);
  EXPECT_NEAR(discNode(2)->y, 630, 0.5);
  // The back key does nothing in a game.
  eng::engine().key("back", "down");
  eng::engine().key("back", "up");
  eng::engine().advance(300);
  EXPECT_EQ(eng::engine().scenes().currentName(), "ecuaciones");
  EXPECT_EQ(eng::engine().scenes().overlayName(), "");

  // One finger holds a wrong disc while another places the right one; the
  // first still holds it when the next turn replaces the discs.
  const int right = rightDisc(), wrong = right % 3 + 1;
  eng::Node* w = discNode(wrong);
  eng::engine().touch(eng::TouchPhase::Began, w->x, w->y, 1);
  eng::engine().touch(eng::TouchPhase::Moved, w->x + 30, w->y - 30, 1);
  eng::Node* c = cell(game()->hiddenCell());
  const eng::Vec2 to{c->x, c->y};
  dragDisc(right, to);
  eng::engine().advance(kWinMs + kQuietNextMs + 100);
  EXPECT_EQ(turnsLogged(), 2);
  eng::engine().touch(eng::TouchPhase::Moved, 300, 300, 1);
  eng::engine().touch(eng::TouchPhase::Ended, 300, 300, 1);
  eng::engine().advance(kReadyMs);
  // The new turn is whole and playable.
  ASSERT_EQ(game()->stage(), cm::EcuacionesScene::Stage::Sea);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(discNode(i)->x, 480 + 270 * (i - 2), 0.5) << i;
  solve();
  eng::engine().advance(kWinMs + 100);
  EXPECT_EQ(cm::levelEntry(7), 1);
  tap(inView("home"));
  eng::engine().advance(10000);
  EXPECT_EQ(eng::engine().scenes().currentName(), "intro");
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

}  // namespace

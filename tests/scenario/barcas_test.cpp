// The boats game, played as a child would: wait for the main menu, tap game 9,
// read the boats' numbers and the calculation in the disc from the display
// tree, work the calculation out and drag it to the boat with that number.
// The driver's runs repeat to the frame for a given seed and script, so a turn
// is read from one run and answered by a longer run of the same script. The
// in-process tests at the end look at what the tree does not show: the
// passengers' animations, pending callbacks, the run state.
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
#include "app/journal.h"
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
#include "games/barcas/barcas.h"
#include "tests/support/in_process.h"
#include "tests/support/scenario.h"

namespace {

// The boats sail in for 4100 ms after the turn starts; then the first calculation comes.
constexpr int kFirstItemMs = 4300;
// A delivered calculation: the next one 1600 ms later, the win 1000 ms after the third.
constexpr int kNextItemMs = 1600, kWinMs = 2600, kNextTurnMs = 7000;

// ---------------------------------------------------------------- reading the tree

struct BoatView {
  bool found = false;
  int number = 0;
  double x = 0, y = 0;                 // the boat's origin
  double numberX = 0, numberY = 0;     // its painted number
  std::vector<std::string> delivered;  // the calculations placed on it
  std::vector<std::string> order;      // names of its children, bottom to top
};

struct TurnView {
  std::array<BoatView, 3> boats;  // boat i at i - 1
  bool hasItem = false;
  std::string item;
  double itemX = 0, itemY = 0, itemWidth = 0;
  std::vector<std::string> field;  // names of the turn group's children, bottom to top
};

TurnView readTurn(const json& dump) {
  TurnView t;
  const json& v = gameView(dump, "barcas");
  if (const json* f = firstNamed(v, "playfield"))
    for (const auto& c : (*f)["children"]) t.field.push_back(c.value("name", ""));
  for (int i = 1; i <= 3; ++i) {
    const json* g = firstNamed(v, "barca" + std::to_string(i));
    if (!g) continue;
    BoatView& b = t.boats[static_cast<size_t>(i - 1)];
    b.found = true;
    b.x = (*g)["x"].get<double>();
    b.y = (*g)["y"].get<double>();
    for (const auto& c : (*g)["children"]) {
      const std::string name = c.value("name", "");
      b.order.push_back(name);
      if (name == "numero") {
        b.number = std::stoi(c["text"].get<std::string>());
        b.numberX = c["x"].get<double>();
        b.numberY = c["y"].get<double>();
      } else if (name == "item") {
        b.delivered.push_back(c["text"].get<std::string>());
      }
    }
  }
  if (const json* layer = firstNamed(v, "iconos"))
    for (const auto& c : (*layer)["children"])
      if (c.value("name", "") == "item") {
        t.hasItem = true;
        t.item = c["text"].get<std::string>();
        t.itemX = c["x"].get<double>();
        t.itemY = c["y"].get<double>();
        t.itemWidth = widthOf(c);
      }
  return t;
}

// The value of "a+b" or "a-b", with or without the "=" of a delivered one; -1 otherwise.
int valueOf(std::string t) {
  if (!t.empty() && t.back() == '=') t.pop_back();
  const size_t at = t.find_first_of("+-", 1);
  if (at == std::string::npos || at + 1 >= t.size()) return -1;
  const int a = std::stoi(t.substr(0, at)), b = std::stoi(t.substr(at + 1));
  return t[at] == '+' ? a + b : a - b;
}

// The boat (1..3) whose number the calculation makes, 0 if none.
int boatFor(const TurnView& t) {
  const int v = valueOf(t.item);
  for (int i = 1; i <= 3; ++i)
    if (t.boats[static_cast<size_t>(i - 1)].number == v) return i;
  return 0;
}

const BoatView& boat(const TurnView& t, int i) { return t.boats[static_cast<size_t>(i - 1)]; }

// A finger that takes the item where it stands and lets it go on boat i's number.
std::vector<std::string> dragToBoat(const TurnView& t, int i) {
  return dragLines(t.itemX, t.itemY, boat(t, i).numberX, boat(t, i).numberY);
}

// The log from the last "stop all" on: what the game played since its turn began.
std::vector<std::string> sinceStop(const std::vector<std::string>& log) {
  auto it = std::find(log.rbegin(), log.rend(), "stop all");
  return {it.base(), log.end()};
}

// A game session: the script so far, replayed from the launch at every run.
class Session : public cmtest::GameSession {
 public:
  explicit Session(AppOptions o = {}) : GameSession(9, std::move(o)) {}
};

void expectNewTurn(const TurnView& t, int highest) {
  std::set<int> numbers;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(boat(t, i).found) << "boat " << i;
    EXPECT_GE(boat(t, i).number, 4) << "boat " << i;
    EXPECT_LE(boat(t, i).number, highest) << "boat " << i;
    numbers.insert(boat(t, i).number);
  }
  EXPECT_EQ(numbers.size(), 3u) << "three distinct numbers";
}

// ---------------------------------------------------------------------------

TEST(BarcasTurns, ThreeRightDropsWinAfterASecondTheOverlayShowsAndTheNextTurnDrawsFromMoreNumbers) {
  Session s;
  s.add({wait(kFirstItemMs), "dump", "sounds"});
  AppRun r1 = s.run();
  ASSERT_EQ(r1.dumps.size(), 1u);
  const json& d1 = r1.dumps[0];
  EXPECT_EQ(d1["scene"], "barcas");
  EXPECT_EQ(d1["globals"]["nJuego"], 9);
  TurnView t = readTurn(d1);
  expectNewTurn(t, 11);  // count 1 + 3: the numbers 4 .. 11
  // Boats at rest on a 16:9 screen, bobbing up to 10 units down.
  const std::array<double, 3> xs = {100, 480, 860}, ys = {520, 430, 310};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(boat(t, i).x, xs[static_cast<size_t>(i - 1)], 0.01) << "boat " << i;
    EXPECT_GE(boat(t, i).y, ys[static_cast<size_t>(i - 1)] - 0.01) << "boat " << i;
    EXPECT_LE(boat(t, i).y, ys[static_cast<size_t>(i - 1)] + 10.01) << "boat " << i;
    EXPECT_NEAR(boat(t, i).numberX, boat(t, i).x + 70, 0.01);
  }
  // The first calculation stands in the disc and makes one of the boats' numbers.
  ASSERT_TRUE(t.hasItem);
  EXPECT_NEAR(t.itemX, 980, 0.01);
  EXPECT_NEAR(t.itemY, 580, 0.01);
  EXPECT_NE(boatFor(t), 0) << t.item;
  const auto log1 = sinceStop(r1.sounds.at(0));
  EXPECT_EQ(countStartingWith(log1, "played mp3/pajaros"), 1);
  EXPECT_EQ(countIn(r1.console, "nuevoturno"), 1);
  for (const auto& l : log1) {
    if (l.rfind("played mp3/pajaros", 0) == 0) {
      EXPECT_NE(l.find("on channel 9"), std::string::npos) << l;
    }
  }
  EXPECT_EQ(countStartingWith(log1, "played mp3/musica"), 1);
  EXPECT_EQ(countStartingWith(log1, "played mp3/pop2.mp3"), 3) << "one per boat sailing in";
  EXPECT_EQ(countStartingWith(log1, "played mp3/positive"), 2) << "the turn's jingle and the first calculation's chime";

  // Serve the three boats, each calculation to the boat of its value.
  std::vector<std::string> served;
  for (int k = 1; k <= 3; ++k) {
    const int b = boatFor(t);
    ASSERT_NE(b, 0) << t.item;
    served.push_back(t.item);
    s.add(dragToBoat(t, b));
    s.add({wait(300), "dump"});
    if (k < 3) s.add({wait(kNextItemMs), "dump"});
    AppRun r = s.run();
    const size_t n = r.dumps.size(), mine = k < 3 ? 2 : 1;
    ASSERT_GE(n, mine);
    const TurnView placed = readTurn(r.dumps[n - mine]);
    EXPECT_FALSE(placed.hasItem) << "the disc is empty until the next one comes";
    ASSERT_EQ(boat(placed, b).delivered.size(), 1u) << "boat " << b;
    EXPECT_EQ(boat(placed, b).delivered[0], served.back() + "=");
    // Within the boat, the passenger and the hull's front are raised above the number and the item.
    const auto& order = boat(placed, b).order;
    EXPECT_EQ(order.back(), "proa");
    EXPECT_EQ(order[order.size() - 2], "pasajero");
    if (k < 3) {
      t = readTurn(r.dumps[n - 1]);
      ASSERT_TRUE(t.hasItem) << "the next calculation comes 1600 ms later";
      EXPECT_NE(t.item, served.back());
    } else {
      t = placed;
    }
  }
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(boat(t, i).delivered.size(), 1u) << "boat " << i;

  // The win 2600 ms after the third drop, then the next turn 7000 ms later.
  s.add({wait(kWinMs - 300 - 200), "dump", wait(400), "dump", "sounds", wait(kNextTurnMs - 200 + 100), "dump",
         wait(kFirstItemMs), "dump"});
  AppRun r = s.run();
  ASSERT_GE(r.dumps.size(), 5u);
  const json* d = &r.dumps[r.dumps.size() - 5];  // the five of the win and the next turn
  EXPECT_EQ(d[1]["overlay"], "") << "not yet";
  const json& won = d[2];
  EXPECT_EQ(won["overlay"], "celebration");
  EXPECT_EQ(won["globals"]["TablaLEADER"]["LEVELS"][8], 1);
  EXPECT_EQ(won["globals"]["CompletaNivel"], true);
  EXPECT_EQ(won["globals"]["DesbloqueoNivel"], false) << "at easy the next game stays as it was";
  EXPECT_EQ(won["globals"]["nivel"], 1) << "the first raise comes at the third win";
  json saved = json::parse(std::ifstream(r.docs() / "TablaLEADER.json"));
  EXPECT_EQ(saved["LEVELS"][8], 1);
  const auto& log = r.sounds.back();
  EXPECT_EQ(countStartingWith(log, "played mp3/aplausos1.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/win4.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/click6.mp3"), 3);
  EXPECT_EQ(countStartingWith(log, "played mp3/confirm2.mp3"), 3);
  EXPECT_EQ(countStartingWith(log, "played mp3/wrong5.mp3"), 0);
  EXPECT_EQ(countStartingWith(log, "played mp3/click10.mp3"), 3);

  // The next turn: count 4 + 3, new boats with numbers from 4 .. 14.
  EXPECT_EQ(countIn(r.console, "nuevoturno"), 2);
  const TurnView next = readTurn(d[4]);
  expectNewTurn(next, 14);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(boat(next, i).delivered.empty());
  ASSERT_TRUE(next.hasItem);
  EXPECT_NE(boatFor(next), 0) << next.item;
}

TEST(BarcasDrops, ADropElsewhereIsWrongReturnsTheItemThatNoLongerBreathesAndCanBeDraggedAgain) {
  Session s;
  s.add({wait(kFirstItemMs + 1600), "dump"});  // past the entry bounce: breathing
  const TurnView t = readTurn(s.run().dumps.at(0));
  ASSERT_TRUE(t.hasItem);
  const int right = boatFor(t);
  ASSERT_NE(right, 0);
  const int other = right % 3 + 1;
  // Breathing: the width changes from one moment to the next.
  s.add({wait(200), "dump"});
  // On another boat's number; then just over 100 units left of its own boat's number; then a tap.
  s.add(dragToBoat(t, other));
  s.add({wait(700), "dump", "sounds"});
  s.add(dragLines(t.itemX, t.itemY, boat(t, right).numberX - 101, boat(t, right).numberY));
  s.add({wait(700), "dump", wait(300), "dump"});
  s.add({at("tap", t.itemX, t.itemY), wait(700), "dump", "sounds"});
  AppRun r = s.run();
  ASSERT_EQ(r.dumps.size(), 6u);
  const TurnView breathing = readTurn(r.dumps[1]);
  EXPECT_GT(std::fabs(breathing.itemWidth - t.itemWidth), 0.05) << "the item breathes while it waits";
  for (size_t k = 2; k <= 5; ++k) {
    const TurnView back = readTurn(r.dumps[k]);
    ASSERT_TRUE(back.hasItem) << k;
    EXPECT_EQ(back.item, t.item);
    EXPECT_NEAR(back.itemX, 980, 0.5) << "back in the disc, dump " << k;
    EXPECT_NEAR(back.itemY, 580, 0.5) << "back in the disc, dump " << k;
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(boat(back, i).delivered.empty());
  }
  const TurnView a = readTurn(r.dumps[3]), b = readTurn(r.dumps[4]);
  EXPECT_NEAR(a.itemWidth, b.itemWidth, 0.01) << "once moved it no longer breathes";
  const auto& first = r.sounds.at(0);
  EXPECT_EQ(countStartingWith(first, "played mp3/click10.mp3"), 1);
  EXPECT_EQ(countStartingWith(first, "played mp3/wrong5.mp3"), 1);
  EXPECT_EQ(countStartingWith(first, "played mp3/confirm2.mp3"), 0);
  const auto& all = r.sounds.at(1);
  EXPECT_EQ(countStartingWith(all, "played mp3/wrong5.mp3"), 3) << "the tap without a move counts as a wrong drop";
  EXPECT_EQ(countStartingWith(all, "played mp3/click10.mp3"), 3);

  // And it can still be delivered.
  s.add(dragToBoat(t, right));
  s.add({wait(300), "dump"});
  const TurnView done = readTurn(s.run().dumps.back());
  EXPECT_EQ(boat(done, right).delivered, (std::vector<std::string>{t.item + "="}));
}

// ---------------------------------------------------------------------------
// The screen at the three sizes: the left edge held at -160 and restored, the
// boats, the disc in the visible corner, the home button, the river's layers.

struct ScreenCase {
  std::string size;
  double left;       // the visible left edge while the game is up
  double leftAfter;  // and once it has been left
};

class BarcasScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(BarcasScreens, TheGameIsLaidOutInsideTheBandsAndTheLeftEdgeComesBackAfterwards) {
  const ScreenCase& c = GetParam();
  AppOptions o;
  o.size = c.size;
  Session s(o);
  s.add({wait(kFirstItemMs), "dump"});
  s.add({tapAt({c.left + 62, 678}), wait(1500), "dump"});
  AppRun r = s.run();
  ASSERT_EQ(r.dumps.size(), 2u);
  const json& d = r.dumps[0];
  EXPECT_EQ(d["globals"]["LEFT"], c.left);
  const double right = 960 - c.left;
  const TurnView t = readTurn(d);
  // The outer boats move out by half the visible margin, but no further than keeps them whole.
  EXPECT_NEAR(boat(t, 1).x, std::max(480 - 300 + c.left / 2, c.left + 220), 0.01);
  EXPECT_NEAR(boat(t, 2).x, 480, 0.01);
  EXPECT_NEAR(boat(t, 3).x, std::min(480 + 300 - c.left / 2, right - 220), 0.01);
  for (const char* name : {"barca1", "barca2", "barca3"}) {
    const json* b = firstNamed(d["tree"], name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_GE((*b)["bounds"]["xMin"].get<double>(), c.left - 0.5) << name << ": its stern is cut by the left edge";
    EXPECT_LE((*b)["bounds"]["xMax"].get<double>(), right + 0.5) << name << ": its bow is cut by the right edge";
  }
  for (int i = 1; i <= 3; ++i) {
    // Every painted number lies inside the visible area.
    EXPECT_GE(boat(t, i).numberX - 100, c.left) << "boat " << i;
    EXPECT_LE(boat(t, i).numberX + 100, right) << "boat " << i;
  }
  auto disc = cmtest::nodesNamed(d, "disco");
  ASSERT_EQ(disc.size(), 1u);
  EXPECT_NEAR(disc[0]["x"].get<double>(), right - 140, 0.01);
  EXPECT_NEAR(disc[0]["y"].get<double>(), 580, 0.01);
  EXPECT_GE(widthOf(disc[0]), 219);
  EXPECT_LE(widthOf(disc[0]), 227);
  auto home = cmtest::nodesNamed(d, "home");
  ASSERT_EQ(home.size(), 1u);
  EXPECT_NEAR(home[0]["x"].get<double>(), c.left + 62, 0.01);
  EXPECT_NEAR(home[0]["y"].get<double>(), 678, 0.01);

  // Bottom to top: strip 1, boat 3, strips 2 and 3, boat 2, strip 4, boat 1, the fish, strip 5.
  std::vector<std::string> layers;
  for (const auto& n : t.field)
    if (layers.empty() || layers.back() != n) layers.push_back(n);
  EXPECT_EQ(layers, (std::vector<std::string>{"rio1", "barca3", "rio2", "rio3", "barca2", "rio4", "barca1", "pez",
                                              "rio5"}));
  // Each strip: two copies 1279 apart, left-anchored, at y = 520 + 35 i.
  for (int i = 1; i <= 5; ++i) {
    auto strips = cmtest::nodesNamed(d, "rio" + std::to_string(i));
    ASSERT_EQ(strips.size(), 2u) << i;
    const double x0 = strips[0]["bounds"]["xMin"].get<double>(), x1 = strips[1]["bounds"]["xMin"].get<double>();
    const double lo = std::min(x0, x1), hi = std::max(x0, x1);
    EXPECT_NEAR(hi - lo, 1279, 0.01) << i;
    // Wherever they have drifted, together they cover the visible width.
    EXPECT_LE(lo, c.left) << "strip " << i;
    EXPECT_GE(hi + 1280, right) << "strip " << i;
    EXPECT_NEAR(strips[0]["y"].get<double>(), 520 + 35 * i, 0.01);
  }
  // The layers of the home button, the disc and the item, from the top: home, items, disc.
  const json& view = gameView(d, "barcas");
  std::vector<std::string> top;
  for (const auto& k : cmtest::drawnChildren(view)) 
    if (k.value("name", "") != "speaker") top.push_back(k.value("name", ""));  // the voice's button sits beside home
  ASSERT_GE(top.size(), 3u);
  EXPECT_EQ(top[top.size() - 1], "home");
  EXPECT_EQ(top[top.size() - 2], "iconos");
  EXPECT_EQ(top[top.size() - 3], "disco");

  const json& after = r.dumps[1];
  EXPECT_EQ(after["scene"], "intro");
  EXPECT_EQ(after["globals"]["LEFT"], c.leftAfter);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BarcasScreens,
                         ::testing::Values(ScreenCase{"1280x720", -160, -160}, ScreenCase{"960x720", 0, 0},
                                           ScreenCase{"2340x1080", -160, -300}),
                         [](const auto& info) { return "s" + info.param.size; });

TEST(BarcasSound, WithSoundOffNoEffectNoBirdsButTheMusicPlays) {
  auto docs = cmtest::scratchDir("barcas-soundoff");
  std::ofstream(docs / "TablaSettings.json") << R"({"SoundOn":false,"MusicOn":true,"nivel":1})";
  AppOptions o;
  o.docs = docs;
  Session s(o);
  s.add({wait(kFirstItemMs), "dump"});
  const TurnView t = readTurn(s.run().dumps.at(0));
  ASSERT_TRUE(t.hasItem);
  s.add({at("tap", t.itemX, t.itemY), wait(600)});
  s.add(dragToBoat(t, boatFor(t)));
  s.add({wait(300), "sounds"});
  AppRun r = s.run();
  const auto& log = r.sounds.at(0);
  EXPECT_EQ(countStartingWith(log, "played mp3/musica"), 1);
  for (const auto& l : log)
    for (const char* effect : {"pajaros", "positive", "pop2", "click10", "click6", "confirm2", "wrong5"})
      EXPECT_EQ(l.find(std::string("played mp3/") + effect), std::string::npos) << l;
}

// ---------------------------------------------------------------------------
// In this process: the real app with a stand-in level-complete overlay that can
// be closed at once, so that the home button is free while the next turn waits.

class BarcasInProcess : public cmtest::InProcessApp {
 protected:
  void SetUp() override { startApp(5, "barcas-inproc", kMenuReadyMs); }
  static eng::Text* item() { return dynamic_cast<eng::Text*>(find(inView("iconos"), "item")); }
  static eng::Group* boatGroup(int i) { return dynamic_cast<eng::Group*>(inView("barca" + std::to_string(i))); }
  static int boatNumber(int i) { return std::stoi(find(boatGroup(i), "numero")->textValue()); }
  static int boatOfItem() {
    const int v = valueOf(item()->text());
    for (int i = 1; i <= 3; ++i)
      if (boatNumber(i) == v) return i;
    return 0;
  }
  static eng::Vec2 numberOf(int i) { return {boatGroup(i)->x + 70, boatGroup(i)->y}; }
  // Takes the item and moves it to (x, y); up lets it go there.
  static void dragItem(eng::Vec2 to, bool up = true) {
    const eng::Vec2 from{item()->x, item()->y};
    eng::engine().touch(eng::TouchPhase::Began, from.x, from.y);
    for (int k = 1; k <= 4; ++k) {
      eng::engine().touch(eng::TouchPhase::Moved, from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4);
      eng::engine().advance(20);
    }
    if (up) eng::engine().touch(eng::TouchPhase::Ended, to.x, to.y);
  }
  cm::BarcasScene* game() { return static_cast<cm::BarcasScene*>(eng::engine().scenes().find("barcas")); }
  std::string animation(int boat) {
    const cm::Character* c = game()->passengers().at(boat);
    return c ? c->current() : "";
  }
  void enterFromMenu() { enterGame(9, "barcas", kEnterMs); }
  void serveAll() {
    for (int k = 1; k <= 3; ++k) {
      ASSERT_NE(item(), nullptr) << k;
      dragItem(numberOf(boatOfItem()));
      eng::engine().advance(k < 3 ? kNextItemMs + 100 : 100);
    }
  }
};

TEST_F(BarcasInProcess, TheRightBoatsPassengerCheersAtARightDropAndIsDisappointedAtAWrongOneAnywhere) {
  enterFromMenu();
  eng::engine().advance(kFirstItemMs);
  ASSERT_NE(item(), nullptr);
  ASSERT_EQ(game()->passengers().size(), 3u);
  const int right = boatOfItem();
  const int other = right % 3 + 1;
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(animation(i), "standby") << i;

  // Dropped on the other boat: its passenger stays idle, the right one is disappointed.
  dragItem(numberOf(other));
  eng::engine().advance(50);
  EXPECT_EQ(animation(right), "error");
  EXPECT_EQ(animation(other), "standby");
  eng::engine().advance(3000);
  EXPECT_EQ(animation(right), "standby") << "back to idle by itself";
  EXPECT_NEAR(item()->x, 980, 0.5);

  // Caught again while it flies back, and dropped short: it still returns to the disc.
  dragItem({500, 200});
  eng::engine().advance(60);
  const eng::Vec2 mid{item()->x, item()->y};
  ASSERT_GT(std::hypot(mid.x - 980, mid.y - 580), 5) << "still on its way";
  dragItem({mid.x - 30, mid.y});
  eng::engine().advance(800);
  EXPECT_NEAR(item()->x, 980, 0.5);
  EXPECT_NEAR(item()->y, 580, 0.5);

  // Delivered: into the boat above its number, shrunk to 0.4, the passenger cheers.
  eng::Text* it = item();
  const std::string text = it->text();
  dragItem(numberOf(right));
  eng::engine().advance(100);
  EXPECT_EQ(animation(right), "alegria");
  eng::engine().advance(500);
  EXPECT_EQ(item(), nullptr);
  auto* placed = dynamic_cast<eng::Text*>(find(boatGroup(right), "item"));
  ASSERT_EQ(placed, it);
  EXPECT_EQ(placed->text(), text + "=");
  EXPECT_FLOAT_EQ(placed->x, 70);
  EXPECT_FLOAT_EQ(placed->y, -50);
  EXPECT_NEAR(placed->yScale, 0.4, 1e-3);
  EXPECT_EQ(animation(right), "alegria");
  EXPECT_EQ(animation(other), "standby");
  EXPECT_EQ(placed->onTouch, nullptr) << "it takes no more touches";

  // The grown-ups' journal counts the three wrong drops and the right one.
  const cm::GameFigures f = cm::figuresFor(9);
  EXPECT_EQ(f.rightAll, 1);
  EXPECT_EQ(f.wrongAll, 3);
}

TEST_F(BarcasInProcess, LeavingMidDragOrBeforeTheWinStopsEverythingAndTheCountGoesOnAtTheNextVisit) {
  enterFromMenu();
  EXPECT_EQ(game()->numberCount(), 4);
  eng::engine().advance(kFirstItemMs);
  // Home with a finger still holding the item.
  dragItem({500, 300}, /*up=*/false);
  tap(inView("home"), 1);
  eng::engine().advance(600);
  ASSERT_EQ(eng::engine().scenes().currentName(), "intro");
  eng::engine().touch(eng::TouchPhase::Ended, 500, 300);
  eng::engine().advance(10000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(turnsLogged(), 1);

  // Second visit: 4 + 3 numbers. Serve all three and leave in the 2600 ms before the win.
  eng::engine().advance(2000);
  enterFromMenu();
  EXPECT_EQ(game()->numberCount(), 7);
  for (int i = 1; i <= 3; ++i) EXPECT_LE(boatNumber(i), 14);
  eng::engine().advance(kFirstItemMs);
  serveAll();
  eng::engine().advance(kNextItemMs);
  EXPECT_FALSE(game()->passengers().running()) << "the passengers hold their pose";
  goHome();
  eng::engine().advance(12000);
  EXPECT_EQ(eng::engine().scenes().overlayName(), "");
  EXPECT_EQ(cm::levelEntry(9), 0) << "no win came";
  EXPECT_EQ(turnsLogged(), 2);
  EXPECT_EQ(eng::lateCallbacks(), 0);

  // Third visit: a win, then home during the wait for the next turn.
  eng::engine().advance(2000);
  enterFromMenu();
  EXPECT_EQ(game()->numberCount(), 10);
  eng::engine().advance(kFirstItemMs);
  serveAll();
  eng::engine().advance(kWinMs);
  EXPECT_EQ(eng::engine().scenes().overlayName(), "celebration");
  EXPECT_EQ(cm::levelEntry(9), 1);
  eng::engine().scenes().hideOverlay();
  eng::engine().advance(1000);
  goHome();
  eng::engine().advance(10000);
  EXPECT_EQ(turnsLogged(), 3) << "the pending turn was cancelled";
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(cm::levelEntry(9), 1) << "the win stays recorded";
}

TEST_F(BarcasInProcess, TheFishLeapFromOutOfSightAcrossTheRiverAboutAPivotBelowTheScreen) {
  enterFromMenu();
  std::vector<eng::Image*> fish;
  for (auto& c : dynamic_cast<eng::Group*>(inView("playfield"))->children())
    if (c->name == "pez") fish.push_back(static_cast<eng::Image*>(c.get()));
  ASSERT_EQ(fish.size(), 3u);
  std::set<int> starts;
  bool leapt = false;
  for (int frame = 0; frame < 60 * 40; ++frame) {
    eng::engine().advance(1000.0 / 60);
    for (eng::Image* f : fish) {
      EXPECT_FLOAT_EQ(f->x, 480);
      EXPECT_FLOAT_EQ(f->y, 820);
      EXPECT_FLOAT_EQ(f->anchorY, 3);
      EXPECT_GE(f->rotation, -120.01f);
      EXPECT_LE(f->rotation, 270.01f);
      if (f->rotation >= 90) starts.insert(static_cast<int>(f->rotation));
      // Upright over the river: its picture is above the bottom of the screen.
      if (std::fabs(f->rotation) < 20 && f->contentBounds().yMax < 720) leapt = true;
    }
  }
  EXPECT_TRUE(leapt);
  EXPECT_GT(starts.size(), 3u) << "every leap starts from an angle of its own";
}

}  // namespace

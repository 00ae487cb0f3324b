// The train game, played as a child would: from the main menu's first button,
// read the number in the ring and the sums on the wagons from the display
// tree, and drag the number onto the wagon whose sum it equals. The driver's
// runs repeat to the frame for a given seed and script, so each step of a turn
// is read from one run and played by a longer run of the same script. The
// in-process tests at the end drive the same app without a renderer, for the
// drop rule, leaving at awkward moments and the run state.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "games/tren4/tren4.h"
#include "tests/support/in_process.h"
#include "tests/support/scenario.h"

namespace {

// The train arrives 5300 ms after the turn starts; then the first number shows.
constexpr int kFirstAskMs = 5500;
// After a right drop the next number comes 1600 ms later.
constexpr int kNextAskMs = 1700;

constexpr double kRingX = 480, kRingY = 720 - 85;
constexpr double kSumY = 190 + 263 - 50;  // the sums' row once the train has arrived
constexpr double kSlotX[4] = {110, 300, 490, 680};

struct Sum {
  std::string text;
  int a = 0, b = 0;
  double x = 0, y = 0, width = 0;
  bool visible = false;
  int value() const { return a + b; }
};

struct Turn {
  std::vector<Sum> sums;  // left to right
  bool asking = false;    // a number waits in the ring layer
  int number = 0;
  double itemX = 0, itemY = 0, itemWidth = 0;
  double trainX = 0;
  int placed = 0;         // numbers shown on wagons
  // The sum of the wagon the number belongs to.
  const Sum* target() const {
    for (const Sum& s : sums)
      if (s.visible && s.value() == number) return &s;
    return nullptr;
  }
};

Sum parseSum(const json& n) {
  Sum s;
  s.text = n["text"];
  const auto plus = s.text.find('+');
  if (plus != std::string::npos) {
    s.a = std::stoi(s.text.substr(0, plus));
    s.b = std::stoi(s.text.substr(plus + 1));
  }
  s.x = n["x"];
  s.y = n["y"];
  s.width = widthOf(n);
  s.visible = n["visible"];
  return s;
}

Turn readTurn(const json& dump) {
  Turn t;
  for (const json& n : cmtest::nodesNamed(dump, "sum")) t.sums.push_back(parseSum(n));
  std::sort(t.sums.begin(), t.sums.end(), [](const Sum& l, const Sum& r) { return l.x < r.x; });
  auto items = cmtest::nodesNamed(dump, "item");
  if (!items.empty()) {
    const json& item = items[0];
    t.asking = true;
    t.itemX = item["x"];
    t.itemY = item["y"];
    t.itemWidth = widthOf(item);
    for (const json& c : item["children"])
      if (c.value("name", "") == "number") t.number = std::stoi(c["text"].get<std::string>());
  }
  t.placed = static_cast<int>(cmtest::nodesNamed(dump, "placed").size());
  auto train = cmtest::nodesNamed(dump, "train");
  if (!train.empty()) t.trainX = train[0]["x"];
  return t;
}

// The log from the first train's arrival on (the menu plays jingles of its own).
std::vector<std::string> fromArrival(const std::vector<std::string>& log) {
  auto it = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("played mp3/tren1.mp3", 0) == 0; });
  return {it, log.end()};
}

// A game session: the script so far, replayed from the launch at every run.
class Session : public cmtest::GameSession {
 public:
  explicit Session(AppOptions o = {}) : GameSession(1, std::move(o)) {}
  Session& add(const std::vector<std::string>& more) {
    GameSession::add(more);
    return *this;
  }
  // The finger goes down on the number and drags it, in two moves, to (x, y).
  Session& drag(const Turn& t, double x, double y) {
    return add(cmtest::dragLines(t.itemX, t.itemY, x, y, {.moves = 2, .waitMs = 0}));
  }
  // Drags the number onto its own wagon.
  Session& dragRight(const Turn& t) {
    const Sum* s = t.target();
    EXPECT_NE(s, nullptr) << "no wagon shows a sum of " << t.number;
    return s ? drag(t, s->x, s->y) : *this;
  }
};

void expectFirstTurnAtEasy(const Turn& t) {
  ASSERT_EQ(t.sums.size(), 4u);
  std::set<int> values;
  for (size_t i = 0; i < 4; ++i) {
    const Sum& s = t.sums[i];
    EXPECT_TRUE(s.visible);
    EXPECT_GE(s.a, 1) << s.text;
    EXPECT_GE(s.b, 1) << s.text;
    EXPECT_GE(s.value(), 2) << s.text;
    EXPECT_LE(s.value(), 8) << s.text;
    if (s.value() == 2) {
      EXPECT_EQ(s.text, "1+1");
    }
    EXPECT_NEAR(s.x, kSlotX[i], 0.5);
    EXPECT_NEAR(s.y, kSumY, 0.5);
    values.insert(s.value());
  }
  EXPECT_EQ(values.size(), 4u) << "the four wagons take distinct values";
  ASSERT_TRUE(t.asking);
  EXPECT_TRUE(values.count(t.number)) << "the number in the ring is one of the sums: " << t.number;
  EXPECT_NEAR(t.itemX, kRingX, 0.5);
  EXPECT_NEAR(t.itemY, kRingY, 0.5);
}

// ---------------------------------------------------------------------------

TEST(TrenTurns, AWholeTurnFromTheMenuButtonToTheNextTrain) {
  Session s;
  s.add({"wait " + std::to_string(kFirstAskMs), "dump", "sounds"});
  AppRun r1 = s.run();
  const json& d1 = r1.dumps.at(0);
  EXPECT_EQ(d1["scene"], "tren4");
  EXPECT_EQ(d1["globals"]["nJuego"], 1);
  const Turn t1 = readTurn(d1);
  expectFirstTurnAtEasy(t1);
  EXPECT_NEAR(t1.trainX, 0, 0.01) << "the train has arrived";
  const int unlockedBefore = d1["globals"]["lastlevelOpen"];
  const auto& arrival = r1.sounds.at(0);
  EXPECT_EQ(countStartingWith(arrival, "played mp3/tren1.mp3"), 1);
  EXPECT_EQ(countStartingWith(fromArrival(arrival), "played mp3/positive1.mp3"), 1) << "the new number's sound";
  EXPECT_EQ(countStartingWith(arrival, "played mp3/musica"), 1);

  // A drop on the wagon next to its own is wrong: the number comes back and
  // waits in the ring, no longer breathing, and can be dragged again.
  const Sum* own = t1.target();
  ASSERT_NE(own, nullptr);
  const Sum* next = nullptr;
  for (const Sum& w : t1.sums)
    if (&w != own && (!next || std::abs(w.x - own->x) < std::abs(next->x - own->x))) next = &w;
  ASSERT_NE(next, nullptr);
  s.drag(t1, next->x, next->y).add({"wait 900", "dump", "wait 300", "dump"});
  AppRun r2 = s.run();
  const Turn back1 = readTurn(r2.dumps.at(1)), back2 = readTurn(r2.dumps.at(2));
  for (const Turn* b : {&back1, &back2}) {
    EXPECT_TRUE(b->asking);
    EXPECT_EQ(b->number, t1.number);
    EXPECT_EQ(b->placed, 0);
    EXPECT_NEAR(b->itemX, kRingX, 0.5);
    EXPECT_NEAR(b->itemY, kRingY, 0.5);
  }
  EXPECT_NEAR(back1.itemWidth, back2.itemWidth, 0.01) << "the pulse stopped for good";

  // Then every number onto its own wagon, each as it appears.
  Turn t = back2;
  for (int k = 1; k <= 4; ++k) {
    s.dragRight(t).add({"wait " + std::to_string(kNextAskMs), "dump"});
    AppRun rk = s.run();
    t = readTurn(rk.dumps.back());
    EXPECT_EQ(t.placed, k);
    EXPECT_EQ(t.asking, k < 4);
    EXPECT_EQ(std::count_if(t.sums.begin(), t.sums.end(), [](const Sum& w) { return w.visible; }), 4 - k)
        << "each placed number takes the place of its sum";
  }

  // All four placed: the train leaves; the win comes 2300 ms after the departure.
  // The last drop was 1700 ms ago; the departure began at 1600 ms.
  s.add({"wait 2100", "dump", "wait 200", "dump", "wait 6800", "dump", "wait 200", "dump", "wait 5500", "dump", "sounds"});
  AppRun r3 = s.run();
  ASSERT_EQ(r3.dumps.size(), 12u);
  const json& before = r3.dumps[7];
  const json& won = r3.dumps[8];
  EXPECT_GT(readTurn(before).trainX, 0) << "the train is on its way out";
  EXPECT_EQ(readTurn(before).placed, 4);
  EXPECT_EQ(before["globals"]["TablaLEADER"]["LEVELS"][0], 0) << "not yet won";
  EXPECT_EQ(before["overlay"], "");
  EXPECT_EQ(won["globals"]["TablaLEADER"]["LEVELS"][0], 1);
  EXPECT_EQ(won["globals"]["CompletaNivel"], true);
  EXPECT_EQ(won["globals"]["DesbloqueoNivel"], false) << "at easy the train unlocks nothing";
  EXPECT_EQ(won["globals"]["lastlevelOpen"], unlockedBefore);
  EXPECT_EQ(won["globals"]["nivel"], 1);
  EXPECT_EQ(won["overlay"], "celebration");
  json saved = json::parse(std::ifstream(r3.docs() / "TablaLEADER.json"));
  EXPECT_EQ(saved["LEVELS"][0], 1);

  // The next train 7000 ms after the win, with the pool widened to 2..10.
  EXPECT_EQ(countIn(r3.console, "nuevoturno"), 2);
  const Turn waiting = readTurn(r3.dumps[9]);
  EXPECT_EQ(waiting.placed, 4) << "still the old train just before 7000 ms";
  const Turn fresh = readTurn(r3.dumps[10]);
  EXPECT_EQ(fresh.placed, 0);
  EXPECT_LT(fresh.trainX, -1000) << "the new train starts far to the left";
  const Turn asked = readTurn(r3.dumps[11]);
  ASSERT_EQ(asked.sums.size(), 4u);
  std::set<int> values;
  for (const Sum& w : asked.sums) {
    EXPECT_LE(w.value(), 10) << w.text;
    values.insert(w.value());
  }
  EXPECT_EQ(values.size(), 4u);
  EXPECT_TRUE(asked.asking);

  const auto& log = r3.sounds.back();
  EXPECT_EQ(countStartingWith(log, "played mp3/tren1.mp3"), 2);
  EXPECT_EQ(countStartingWith(log, "played mp3/click10.mp3"), 5) << "one click per touch of the number";
  EXPECT_EQ(countStartingWith(log, "played mp3/wrong5.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/tren4.mp3"), 4);
  EXPECT_EQ(countStartingWith(log, "played mp3/confirm"), 4);
  // Five new numbers and the second turn's jingle (one of five, maybe positive1 too).
  EXPECT_EQ(countStartingWith(fromArrival(log), "played mp3/positive"), 5 + 1);
  EXPECT_GE(countStartingWith(fromArrival(log), "played mp3/positive1.mp3"), 5);
  EXPECT_EQ(countStartingWith(log, "played mp3/tren2.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/tren3.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/aplausos1.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/win4.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/musica"), 2) << "a fresh track each turn";
  // The departure comes before the applause.
  auto pos = [&](const std::string& l) { return std::find_if(log.begin(), log.end(), [&](const std::string& x) { return x.rfind(l, 0) == 0; }); };
  EXPECT_LT(pos("played mp3/tren2.mp3"), pos("played mp3/aplausos1.mp3"));
}

// ---------------------------------------------------------------------------
// Layout on the three screen shapes, read from the tree once the train stands.

class TrenLayout : public ::testing::TestWithParam<std::string> {};

TEST_P(TrenLayout, BackdropTrackAndTrainFillTheVisibleWidthAndHomeStaysInItsCorner) {
  AppOptions o;
  o.size = GetParam();
  Session s(o);
  s.add({"wait " + std::to_string(kFirstAskMs), "dump"});
  const json d = s.run().dumps.at(0);
  const double left = d["globals"]["LEFT"], right = d["globals"]["RIGHT"];
  auto xMin = [](const json& n) { return n["bounds"]["xMin"].get<double>(); };
  auto xMax = [](const json& n) { return n["bounds"]["xMax"].get<double>(); };
  for (const char* name : {"fondo", "balasto"}) {
    auto pics = cmtest::nodesNamed(d, name);
    ASSERT_FALSE(pics.empty()) << name;
    for (const json& p : pics) {
      EXPECT_LE(xMin(p), left + 0.5) << name;
      EXPECT_GE(xMax(p), right - 0.5) << name;
    }
  }
  auto vias = cmtest::nodesNamed(d, "vias");
  ASSERT_EQ(vias.size(), 2u);
  EXPECT_LE(std::min(xMin(vias[0]), xMin(vias[1])), left + 0.5);
  EXPECT_GE(std::max(xMax(vias[0]), xMax(vias[1])), right - 0.5);
  EXPECT_NEAR(vias[0]["y"].get<double>(), 720 - 192, 0.5);

  auto train = cmtest::nodesNamed(d, "train");
  ASSERT_EQ(train.size(), 1u);
  for (const char* part : {"wagon", "locomotive", "wheel"})
    for (const json& p : cmtest::nodesNamed(d, part)) {
      EXPECT_GE(xMin(p), std::max(left, 0.0) - 0.5) << part;
      EXPECT_LE(xMax(p), std::min(right, 960.0) + 0.5) << part;
    }
  EXPECT_EQ(cmtest::nodesNamed(d, "wheel").size(), 11u);
  EXPECT_EQ(cmtest::nodesNamed(d, "wagon").size(), 4u);
  // All four wagons share one picture.
  std::set<std::string> pictures;
  for (const json& w : cmtest::nodesNamed(d, "wagon")) pictures.insert(w["asset"].get<std::string>());
  EXPECT_EQ(pictures.size(), 1u);

  auto ring = cmtest::nodesNamed(d, "ring");
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_NEAR(ring[0]["x"].get<double>(), 480, 0.5);
  EXPECT_NEAR(ring[0]["y"].get<double>(), 630, 0.5);
  EXPECT_NEAR(widthOf(ring[0]), 160 + 6, 6.5);

  auto home = cmtest::nodesNamed(d, "home");
  ASSERT_EQ(home.size(), 1u);
  EXPECT_GE(xMin(home[0]), left - 0.5);
  EXPECT_LE(xMax(home[0]), left + 140);
  EXPECT_GT(home[0]["y"].get<double>(), 600);
  EXPECT_NEAR(home[0]["alpha"].get<double>(), 0.8, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Screens, TrenLayout, ::testing::Values("1280x720", "960x720", "2340x1080"),
                         [](const auto& info) { return "s" + info.param; });

TEST(TrenSound, WithSoundOffOnlyTheMusicPlays) {
  auto docs = cmtest::scratchDir("tren4-soundoff");
  std::ofstream(docs / "TablaSettings.json") << R"({"SoundOn":false,"MusicOn":true,"nivel":1})";
  AppOptions o;
  o.docs = docs;
  Session s(o);
  s.add({"wait " + std::to_string(kFirstAskMs), "dump"});
  const Turn t = readTurn(s.run().dumps.at(0));
  ASSERT_TRUE(t.asking);
  s.drag(t, 900, 100).add({"wait 700"}).dragRight(t).add({"wait 100", "sounds"});
  AppRun r = s.run();
  const auto& log = r.sounds.at(0);
  EXPECT_EQ(countStartingWith(log, "played mp3/musica"), 1);
  for (const auto& l : log)
    for (const char* effect : {"tren", "click10", "wrong5", "positive", "confirm"})
      EXPECT_EQ(l.find(effect), std::string::npos) << l;
}

// ---------------------------------------------------------------------------
// In this process, without a renderer: the drop rule, leaving at awkward
// moments and the run state across visits.

class TrenInProcess : public cmtest::InProcessApp {
 protected:
  void SetUp() override { startApp(7, "tren4-inproc", kMenuReadyMs); }
  static void findAll(eng::Node* n, const std::string& name, std::vector<eng::Node*>& out) {
    if (!n) return;
    if (n->name == name) out.push_back(n);
    if (auto* g = dynamic_cast<eng::Group*>(n))
      for (auto& c : g->children()) findAll(c.get(), name, out);
  }
  cm::Tren4Scene* game() { return static_cast<cm::Tren4Scene*>(eng::engine().scenes().find("tren4")); }
  void enterFromMenu() { enterGame(1, "tren4", kEnterMs); }
  static eng::Node* item() { return inView("item"); }
  static int itemNumber() {
    eng::Node* n = find(item(), "number");
    return n ? std::stoi(n->textValue()) : 0;
  }
  static std::vector<eng::Node*> sums() {
    std::vector<eng::Node*> out;
    findAll(eng::engine().scenes().current()->view(), "sum", out);
    return out;
  }
  static int valueOf(const eng::Node* sum) {
    const std::string t = sum->textValue();
    return std::stoi(t.substr(0, t.find('+'))) + std::stoi(t.substr(t.find('+') + 1));
  }
  static eng::Node* ownSum() {
    for (eng::Node* s : sums())
      if (s->isVisible && valueOf(s) == itemNumber()) return s;
    return nullptr;
  }
  // The finger goes down `grab` away from the number's centre and moves the
  // number so that its centre ends at `to`.
  static void drag(eng::Vec2 to, eng::Vec2 grab = {0, 0}, int id = 0) {
    eng::Node* n = item();
    ASSERT_NE(n, nullptr);
    const eng::Vec2 from{n->x + grab.x, n->y + grab.y};
    eng::engine().touch(eng::TouchPhase::Began, from.x, from.y, id);
    eng::engine().advance(50);
    eng::engine().touch(eng::TouchPhase::Moved, (from.x + to.x + grab.x) / 2, (from.y + to.y + grab.y) / 2, id);
    eng::engine().advance(50);
    eng::engine().touch(eng::TouchPhase::Moved, to.x + grab.x, to.y + grab.y, id);
    eng::engine().touch(eng::TouchPhase::Ended, to.x + grab.x, to.y + grab.y, id);
  }
  void placeAll() {
    for (int k = 0; k < 4; ++k) {
      eng::Node* own = ownSum();
      ASSERT_NE(own, nullptr);
      drag(own->localToContent(0, 0));
      eng::engine().advance(kNextAskMs);
    }
  }
};

struct DropCase {
  const char* what;
  float dx, dy;      // from the own sum's centre (unless onNeighbour)
  float grabX, grabY;
  bool onNeighbour;
  bool right;
};

TEST_F(TrenInProcess, ADropIsRightOnlyWithinNinetyUnitsOfItsOwnSumWhereverTheFingerStarted) {
  enterFromMenu();
  eng::engine().advance(kFirstAskMs);
  ASSERT_NE(item(), nullptr);
  const DropCase cases[] = {
      {"95 below its sum", 0, 95, 0, 0, false, false},
      {"just past 90 on a diagonal", 63.7f, 63.7f, 0, 0, false, false},
      {"the neighbour's sum", 0, 0, 0, 0, true, false},
      {"off the screen", -900, 600, 0, 0, false, false},
      {"85 off, grabbed by its edge", 60, 60, 25, -30, false, true},
      {"89 above, grabbed low", 0, -89, -20, 30, false, true},
      {"dead on", 0, 0, 0, 0, false, true},
  };
  int placed = 0;
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(item(), nullptr);
    const int number = itemNumber();
    eng::Node* own = ownSum();
    ASSERT_NE(own, nullptr);
    eng::Vec2 to = own->localToContent(0, 0);
    if (c.onNeighbour) {
      eng::Node* next = nullptr;
      for (eng::Node* s : sums())
        if (s != own && s->isVisible &&
            (!next || std::abs(s->localToContent(0, 0).x - to.x) < std::abs(next->localToContent(0, 0).x - to.x)))
          next = s;
      ASSERT_NE(next, nullptr);
      to = next->localToContent(0, 0);
    } else {
      to = {to.x + c.dx, to.y + c.dy};
    }
    drag(to, {c.grabX, c.grabY});
    if (c.right) {
      ++placed;
      EXPECT_FALSE(own->isVisible) << "the sum gives way to the number";
      std::vector<eng::Node*> shown;
      findAll(eng::engine().scenes().current()->view(), "placed", shown);
      EXPECT_EQ(static_cast<int>(shown.size()), placed);
      eng::engine().advance(kNextAskMs);
    } else {
      EXPECT_TRUE(own->isVisible);
      ASSERT_NE(item(), nullptr);
      EXPECT_EQ(itemNumber(), number);
      eng::engine().advance(700);
      EXPECT_NEAR(item()->x, kRingX, 0.01) << "back in the ring";
      EXPECT_NEAR(item()->y, kRingY, 0.01);
      EXPECT_FLOAT_EQ(item()->xScale, 1) << "no longer breathing";
    }
  }
  EXPECT_EQ(placed, 3);
}

TEST_F(TrenInProcess, ASecondFingerCannotTakeTheNumberFromTheFirst) {
  enterFromMenu();
  eng::engine().advance(kFirstAskMs);
  eng::Node* n = item();
  ASSERT_NE(n, nullptr);
  eng::Node* own = ownSum();
  ASSERT_NE(own, nullptr);
  const eng::Vec2 to = own->localToContent(0, 0);
  eng::engine().touch(eng::TouchPhase::Began, n->x, n->y, 1);
  eng::engine().touch(eng::TouchPhase::Moved, 300, 300, 1);
  eng::engine().advance(50);
  ASSERT_NEAR(n->x, 300, 0.5);
  // A second finger lands on the number and lets go on the spot: it changes nothing.
  eng::engine().touch(eng::TouchPhase::Began, 300, 300, 2);
  eng::engine().touch(eng::TouchPhase::Ended, 300, 300, 2);
  eng::engine().advance(600);
  EXPECT_NEAR(n->x, 300, 0.5) << "still where the first finger holds it";
  EXPECT_NEAR(n->y, 300, 0.5);
  EXPECT_TRUE(own->isVisible);
  EXPECT_EQ(inView("placed"), nullptr) << "nothing placed yet";
  eng::engine().touch(eng::TouchPhase::Moved, to.x, to.y, 1);
  eng::engine().touch(eng::TouchPhase::Ended, to.x, to.y, 1);
  EXPECT_FALSE(own->isVisible) << "the first finger placed it";
  EXPECT_NE(inView("placed"), nullptr);
}

TEST_F(TrenInProcess, LeavingWhileTheTrainLeavesRecordsNothingAndTheRangeGoesOnNextVisit) {
  cm::Globals& g = cm::G();
  enterFromMenu();
  EXPECT_EQ(game()->range(), 3);
  eng::engine().advance(kFirstAskMs);
  placeAll();
  ASSERT_EQ(item(), nullptr);
  eng::engine().advance(1000);  // the train is on its way out; the win is due in ~1200 ms
  ASSERT_GT(inView("train")->x, 0);
  goHome();
  eng::engine().advance(10000);
  EXPECT_EQ(cm::levelEntry(1), 0) << "no win recorded";
  EXPECT_FALSE(g.CompletaNivel);
  EXPECT_EQ(eng::engine().scenes().overlayName(), "");
  EXPECT_EQ(turnsLogged(), 1);
  EXPECT_EQ(eng::lateCallbacks(), 0);

  // Back in: the range goes on from where it was (3 + 2), the display is new.
  enterFromMenu();
  EXPECT_EQ(turnsLogged(), 2);
  EXPECT_EQ(game()->range(), 5);
  EXPECT_EQ(game()->pool().size(), 9u);
  EXPECT_EQ(*std::max_element(game()->pool().begin(), game()->pool().end()), 10);
  EXPECT_EQ(game()->asked(), 0) << "the new train is still arriving";
  eng::engine().advance(kFirstAskMs);
  EXPECT_NE(item(), nullptr);
}

TEST_F(TrenInProcess, LeavingMidDragAndDuringTheWaitAfterAWinLeavesNothingRunning) {
  enterFromMenu();
  eng::engine().advance(kFirstAskMs);
  // Mid-drag: the home button with a second finger, the first still down.
  eng::Node* n = item();
  ASSERT_NE(n, nullptr);
  eng::engine().touch(eng::TouchPhase::Began, n->x, n->y, 1);
  eng::engine().touch(eng::TouchPhase::Moved, 200, 200, 1);
  tap(inView("home"), 2);
  eng::engine().advance(100);
  eng::engine().touch(eng::TouchPhase::Moved, -500, 900, 1);  // dragged off the screen
  eng::engine().advance(600);
  eng::engine().touch(eng::TouchPhase::Ended, -500, 900, 1);
  ASSERT_EQ(eng::engine().scenes().currentName(), "intro");
  eng::engine().advance(3000);
  EXPECT_EQ(eng::lateCallbacks(), 0);

  // A won turn, then home during the wait for the next train.
  enterFromMenu();
  eng::engine().advance(kFirstAskMs);
  placeAll();
  eng::engine().advance(2400);
  EXPECT_EQ(cm::levelEntry(1), 1) << "won";
  EXPECT_EQ(eng::engine().scenes().overlayName(), "celebration");
  eng::engine().scenes().hideOverlay();
  eng::engine().advance(1000);
  const int turns = turnsLogged();
  goHome();
  eng::engine().advance(10000);
  EXPECT_EQ(turnsLogged(), turns) << "the pending train was cancelled";
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(cm::levelEntry(1), 1) << "the win stays recorded";
}

TEST_F(TrenInProcess, HomeIsModalUnderTheWinsOverlayAndWorksAtEveryMomentOfItsFadeOut) {
  useRealCelebration();
  auto& scenes = eng::engine().scenes();
  // Early, half way and late in the overlay's 1000 ms fade.
  for (double into : {0.0, 450.0, 950.0}) {
    SCOPED_TRACE("tapped " + std::to_string(into) + " ms into the fade");
    enterFromMenu();
    eng::engine().advance(kFirstAskMs);
    placeAll();
    eng::engine().advance(2400);
    ASSERT_EQ(scenes.overlayName(), "celebration");
    // Up and at rest, the overlay takes the touch.
    eng::engine().advance(1500);
    tap(inView("home"));
    eng::engine().advance(700);
    EXPECT_EQ(scenes.currentName(), "tren4");
    EXPECT_EQ(scenes.overlayName(), "celebration");
    ASSERT_TRUE(untilOverlayLeaves(6000));
    eng::engine().advance(into);
    ASSERT_GT(eng::engine().overlayLayer()->numChildren(), 0u) << "the overlay is still fading";
    tap(inView("home"));
    eng::engine().advance(700);
    ASSERT_EQ(scenes.currentName(), "intro") << "home did nothing";
    const int turns = turnsLogged();
    eng::engine().advance(8000);
    EXPECT_EQ(turnsLogged(), turns) << "no train after leaving";
  }
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(TrenInProcess, LongSumsLateInARunAreSqueezedToTwoHundredUnits) {
  cm::G().nivel = 3;
  bool squeezed = false;
  for (int visit = 0; visit < 20; ++visit) {
    enterFromMenu();
    for (eng::Node* s : sums()) {
      const float shown = s->width() * s->xScale;
      EXPECT_LE(shown, 200.01f) << s->textValue();
      if (s->width() > 200) {
        squeezed = true;
        EXPECT_NEAR(shown, 200, 0.01) << s->textValue();
      } else {
        EXPECT_FLOAT_EQ(s->xScale, 1) << s->textValue();
      }
    }
    tap(inView("home"));
    eng::engine().advance(1000);
  }
  EXPECT_EQ(game()->range(), 11 + 20 * 6);
  EXPECT_TRUE(squeezed) << "sums such as 20+110 are wider than 200 units";
}

}  // namespace

namespace {

// The backdrop stretches across a wide screen, but the sun and the clouds,
// drawn apart from it, stay round: each keeps its picture's proportions.
class Tren4Sky : public ::testing::TestWithParam<std::string> {};

TEST_P(Tren4Sky, TheSunAndCloudsKeepTheirShapeWhileTheBackdropStretches) {
  AppOptions o;
  o.size = GetParam();
  const AppRun r = cmtest::runApp({cmtest::wait(kMenuReadyMs), cmtest::menuTap(1, o), cmtest::wait(kEnterMs), "dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 1u);
  const json& d = r.dumps[0];
  const std::vector<json> fondo = cmtest::nodesNamed(d, "fondo");
  ASSERT_EQ(fondo.size(), 1u);
  EXPECT_LE(fondo[0]["bounds"]["xMin"].get<double>(), d["globals"]["LEFT"].get<double>() + 0.5);
  EXPECT_GE(fondo[0]["bounds"]["xMax"].get<double>(), d["globals"]["RIGHT"].get<double>() - 0.5);
  // The pictures' own sizes (their SVG boxes).
  const std::map<std::string, std::pair<double, double>> sizes = {
      {"tren/sol.png", {220, 220}}, {"tren/nube1.png", {180, 120}}, {"tren/nube2.png", {147, 99}},
      {"tren/nube3.png", {112, 76}}, {"tren/nube4.png", {104, 70}}};
  const std::vector<json> sky = cmtest::nodesNamed(d, "cielo");
  ASSERT_EQ(sky.size(), sizes.size());
  for (const json& n : sky) {
    const auto it = sizes.find(n.value("asset", ""));
    ASSERT_NE(it, sizes.end()) << n.value("asset", "");
    EXPECT_NEAR(widthOf(n) / cmtest::heightOf(n), it->second.first / it->second.second, 0.02) << it->first;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Tren4Sky, ::testing::Values("1280x720", "960x720", "2340x1080"),
                         [](const auto& info) { return "s" + info.param; });

}  // namespace

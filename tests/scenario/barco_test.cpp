// The fishing-boat game, played as a child would: wait for the main menu, tap
// game 3, read the target and the fish from the display tree, work out which
// fish carries the target and tap the water where that fish will be when the
// hook lands (the cast takes 800 ms: 400 to wind up, 400 in flight). The
// driver's runs repeat to the frame for a seed and a script, so a stretch of
// the turn is watched in one run (where each fish is, and how fast it swims)
// and played in a longer run of the same script. The in-process tests at the
// end play whole turns quickly and look at pending callbacks and run state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/journal.h"
#include "app/saved.h"
#include "app/shell.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "games/barco/barco.h"
#include "tests/support/in_process.h"
#include "tests/support/scenario.h"

namespace {

// From the tap to the landing of the hook; the pull after a catch; the return.
constexpr int kLandMs = 800, kPullMs = 500, kReturnMs = 1200;

// The value of "a+b", "a-b" or of a plain number.
int valueOf(const std::string& t) {
  const size_t op = t.find_first_of("+-", 1);
  if (op == std::string::npos) return std::stoi(t);
  const int a = std::stoi(t.substr(0, op)), b = std::stoi(t.substr(op + 1));
  return t[op] == '+' ? a + b : a - b;
}
bool isCalculation(const std::string& t) { return t.find_first_of("+-", 1) != std::string::npos; }

struct FishView {
  double x = 0, y = 0, alpha = 1;
  std::string text;
};

struct TurnView {
  int target = 0;
  int stars = 0;
  double hookX = 0, hookY = 0;
  bool hasFishGroup = false;
  std::vector<FishView> fish;  // in the order they were made
};

TurnView readTurn(const json& dump) {
  TurnView t;
  const json& tree = dump["tree"];
  if (const json* n = firstNamed(tree, "badgeNumber")) t.target = std::stoi((*n)["text"].get<std::string>());
  for (int i = 1; i <= 9; ++i)
    if (const json* s = firstNamed(tree, "badgeStar" + std::to_string(i)))
      t.stars += (*s)["alpha"].get<double>() > 0.5 ? 1 : 0;
  if (const json* h = firstNamed(tree, "anzuelo")) {
    t.hookX = (*h)["x"].get<double>();
    t.hookY = (*h)["y"].get<double>();
  }
  if (const json* g = firstNamed(tree, "peces")) {
    t.hasFishGroup = true;
    for (const auto& c : (*g)["children"]) {
      FishView f{c["x"].get<double>(), c["y"].get<double>(), c["alpha"].get<double>(), ""};
      if (const json* tx = firstNamed(c, "texto")) f.text = (*tx)["text"].get<std::string>();
      t.fish.push_back(f);
    }
  }
  return t;
}

// The fish that show a plain value: the ones on the hook or sinking away.
std::vector<FishView> caughtFish(const TurnView& t) {
  std::vector<FishView> out;
  for (const auto& f : t.fish)
    if (!f.text.empty() && !isCalculation(f.text)) out.push_back(f);
  return out;
}

// A visit: the script so far, replayed from the launch at every run.
class Session : public cmtest::GameSession {
 public:
  explicit Session(AppOptions o = {}) : GameSession(3, std::move(o)) {}
};

// ---------------------------------------------------------------- watching the fish

// One moment of the watch: every fish with where it will be when a cast made
// now lands.
struct Moment {
  int t = 0;  // ms since the game came up
  int target = 0;
  struct Fish {
    size_t index;
    double landX, y;
    std::string text;
  };
  std::vector<Fish> fish;
};

// Watches the first turn from `fromMs` to `toMs`, a look every second: two
// dumps 100 ms apart give each fish's speed.
std::vector<Moment> watch(int fromMs, int toMs) {
  Session s;
  s.add({wait(fromMs - 100)});
  for (int t = fromMs; t <= toMs; t += 1000) s.add({"dump", wait(100), "dump", wait(900)});
  AppRun r = s.run();
  std::vector<Moment> out;
  for (size_t k = 0; k + 1 < r.dumps.size(); k += 2) {
    const TurnView a = readTurn(r.dumps[k]), b = readTurn(r.dumps[k + 1]);
    Moment m;
    m.t = fromMs + static_cast<int>(k / 2) * 1000;
    m.target = b.target;
    // A fish keeps its depth and its text while it swims; one that reached the
    // far side between the two looks is gone from the second.
    for (size_t i = 0; i < b.fish.size(); ++i) {
      const FishView& f = b.fish[i];
      int same = 0;
      double before = 0;
      for (const FishView& g : a.fish)
        if (g.y == f.y && g.text == f.text && std::fabs(g.x - f.x) < 30) ++same, before = g.x;
      if (same != 1) continue;
      m.fish.push_back({i, f.x + (f.x - before) / 100 * kLandMs, f.y, f.text});
    }
    out.push_back(m);
  }
  return out;
}

const std::vector<Moment>& firstTurn() {
  static const std::vector<Moment> w = watch(3000, 40000);
  return w;
}

// Whether the point is a fair place for a child's tap at 16:9: in the water,
// on screen, clear of the home button.
bool inReach(double x, double y) { return x > 0 && x < 1050 && y > 470; }

struct Pick {
  int t = 0;
  double x = 0, y = 0;
  size_t index = 0;
  std::string text;
};

// The first moment from `fromMs` on with a lone fish in reach, right or wrong:
// no other fish within 200 units of where it will be.
std::optional<Pick> loneFish(int fromMs, bool right) {
  for (const Moment& m : firstTurn()) {
    if (m.t < fromMs) continue;
    for (const auto& f : m.fish) {
      if (!isCalculation(f.text) || (valueOf(f.text) == m.target) != right || !inReach(f.landX, f.y)) continue;
      bool alone = true;
      for (const auto& g : m.fish)
        if (g.index != f.index && std::hypot(g.landX - f.landX, g.y - f.y) < 200) alone = false;
      if (alone) return Pick{m.t, f.landX, f.y, f.index, f.text};
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------

TEST(BarcoPlay, ATargetOfSevenAWrongCatchAtNoStarAndARightCatchThatLightsOne) {
  const auto wrong = loneFish(3000, false);
  ASSERT_TRUE(wrong.has_value()) << "no lone wrong fish in the first 40 s";
  const auto right = loneFish(wrong->t + 3000, true);
  ASSERT_TRUE(right.has_value()) << "no lone right fish after the wrong catch";

  Session s;
  // A tap on the sky with the hook free: nothing.
  s.add({wait(2000), at("tap", 400, 300), wait(900), "dump", "sounds"});
  // The wrong catch, with a second tap in the water while the hook is busy.
  s.add({wait(wrong->t - 2900), at("tap", wrong->x, wrong->y), wait(300), at("tap", 600, 650),
         wait(kLandMs - 300 + 100), "dump", "sounds"});
  // The right catch: on the hook, then the star after the pull.
  s.add({wait(right->t - wrong->t - kLandMs - 100), at("tap", right->x, right->y), wait(kLandMs + 200), "dump",
         wait(kPullMs + 100), "dump", "sounds"});
  AppRun r = s.run();
  ASSERT_EQ(r.dumps.size(), 4u);
  EXPECT_EQ(r.dumps[0]["scene"], "barco");
  EXPECT_EQ(r.dumps[0]["globals"]["nJuego"], 3);

  const TurnView calm = readTurn(r.dumps[0]);
  EXPECT_EQ(calm.target, 7) << "the first turn of a run at easy";
  EXPECT_EQ(calm.stars, 0);
  EXPECT_NEAR(calm.hookX, 210, 12) << "the hook sways about its rest";
  EXPECT_NEAR(calm.hookY, 465, 6);
  EXPECT_EQ(countStartingWith(r.sounds[0], "played mp3/whoosh.mp3"), 0) << "a tap above the water casts nothing";
  EXPECT_EQ(countStartingWith(r.sounds[0], "played mp3/pajaros"), 1);
  for (const auto& l : r.sounds[0])
    if (l.rfind("played mp3/pajaros", 0) == 0) {
      EXPECT_NE(l.find("on channel 9"), std::string::npos) << l;
    }
  EXPECT_EQ(countStartingWith(r.sounds[0], "played mp3/musica"), 1);

  const TurnView afterWrong = readTurn(r.dumps[1]);
  const auto w = caughtFish(afterWrong);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].text, std::to_string(valueOf(wrong->text))) << "the wrong fish shows its value";
  EXPECT_LT(w[0].alpha, 1) << "and fades as it sinks";
  EXPECT_GT(w[0].y, wrong->y + 5);
  EXPECT_EQ(afterWrong.stars, 0) << "a wrong catch at no star stays at none";
  auto more = [&](size_t k, const std::string& line) { return countStartingWith(r.sounds[k], line) - countStartingWith(r.sounds[k - 1], line); };
  EXPECT_EQ(more(1, "played mp3/whoosh.mp3"), 1) << "the tap while the hook was busy cast nothing";
  EXPECT_EQ(more(1, "played mp3/wrong5.mp3"), 1);
  EXPECT_EQ(more(1, "played mp3/watersplash.mp3"), 1);
  EXPECT_EQ(more(1, "played mp3/positive1.mp3"), 0) << "no bounce for a star put out";

  const TurnView onHook = readTurn(r.dumps[2]);
  const auto f = caughtFish(onHook);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].text, "7");
  EXPECT_NEAR(f[0].x, onHook.hookX, 1) << "the fish hangs on the hook";
  EXPECT_NEAR(f[0].y, onHook.hookY + 100, 1);
  EXPECT_LT(onHook.hookY, right->y - 40) << "and goes up with it";
  EXPECT_EQ(onHook.stars, 0) << "the star comes when the fish is pulled in";

  const TurnView landed = readTurn(r.dumps[3]);
  EXPECT_EQ(landed.stars, 1);
  EXPECT_TRUE(caughtFish(landed).empty() || caughtFish(landed)[0].alpha < 1) << "the caught fish fades away";
  EXPECT_EQ(more(2, "played mp3/whoosh.mp3"), 1);
  EXPECT_EQ(more(2, "played mp3/pesca.mp3"), 1);
  EXPECT_EQ(more(2, "played mp3/confirm"), 1);
  EXPECT_EQ(more(2, "played mp3/positive1.mp3"), 1) << "the badge bounces for the star";
}

// ---------------------------------------------------------------------------
// The screen at the three sizes: the left edge held at -160 and restored, the
// badge and the home button inside the bands, the sky stretched under them.

struct ScreenCase {
  std::string size;
  double left;       // the visible left edge while the game is up
  double leftAfter;  // and once it has been left
  double skyScale;
};

class BarcoScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(BarcoScreens, TheGameStaysInsideTheBandsAndTheLeftEdgeComesBackAfterwards) {
  const ScreenCase& c = GetParam();
  AppOptions o;
  o.size = c.size;
  Session s(o);
  // A tap in the water under the black band, where there is one, casts nothing.
  s.add({wait(3000), at("tap", c.leftAfter + 20, 600), wait(100), "sounds", "dump", at("tap", c.left + 62, 678),
         wait(1500), "dump"});
  AppRun r = s.run();
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_EQ(countStartingWith(r.sounds.at(0), "played mp3/whoosh.mp3"), c.leftAfter < c.left ? 0 : 1);
  const json& d = r.dumps[0];
  EXPECT_EQ(d["scene"], "barco");
  EXPECT_EQ(d["globals"]["LEFT"], c.left);
  auto badge = cmtest::nodesNamed(d, "badge");
  ASSERT_EQ(badge.size(), 1u);
  EXPECT_NEAR(badge[0]["x"].get<double>(), c.left + 115, 0.01);
  EXPECT_NEAR(badge[0]["y"].get<double>(), 115, 0.01);
  EXPECT_GE(badge[0]["bounds"]["xMin"].get<double>(), c.left) << "the ring is not cut by the left edge";
  EXPECT_GE(badge[0]["bounds"]["yMin"].get<double>(), 0) << "nor by the top";
  auto home = cmtest::nodesNamed(d, "home");
  ASSERT_EQ(home.size(), 1u);
  EXPECT_NEAR(home[0]["x"].get<double>(), c.left + 62, 0.01);
  auto sky = cmtest::nodesNamed(d, "cielo");
  ASSERT_EQ(sky.size(), 1u);
  const double skyWidth = sky[0]["bounds"]["xMax"].get<double>() - sky[0]["bounds"]["xMin"].get<double>();
  EXPECT_NEAR(skyWidth, 1280 * c.skyScale, 0.5);
  EXPECT_NEAR(sky[0]["bounds"]["yMin"].get<double>(), 0, 0.01) << "the sky hangs from the top edge";
  // The tap area covers the whole visible screen.
  auto area = cmtest::nodesNamed(d, "tapArea");
  ASSERT_EQ(area.size(), 1u);
  EXPECT_LE(area[0]["bounds"]["xMin"].get<double>(), c.leftAfter + 0.01);
  EXPECT_GE(area[0]["bounds"]["xMax"].get<double>(), 960 - c.leftAfter - 0.01);
  // Bottom to top: the fish, the line, the hook, the badge, the home button.
  const json* view = firstNamed(d["tree"], "barco");
  ASSERT_NE(view, nullptr);
  std::vector<std::string> top;
  for (const auto& k : cmtest::drawnChildren(*view)) 
    if (k.value("name", "") != "speaker") top.push_back(k.value("name", ""));  // the voice's button sits beside home
  ASSERT_GE(top.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(top.end() - 6, top.end()),
            (std::vector<std::string>{"peces", "sedal", "anzuelo", "badge", "brillos", "home"}));
  const json& after = r.dumps[1];
  EXPECT_EQ(after["scene"], "intro");
  EXPECT_EQ(after["globals"]["LEFT"], c.leftAfter);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BarcoScreens,
                         ::testing::Values(ScreenCase{"1280x720", -160, -160, 1},
                                           ScreenCase{"960x720", 0, 0, 1},
                                           ScreenCase{"2340x1080", -160, -300, 1560.0 / 1280 * 1.06}),
                         [](const auto& info) { return "s" + info.param.size; });

TEST(BarcoSound, WithSoundOffNoEffectNoBirdsButTheMusicPlays) {
  auto docs = cmtest::scratchDir("barco-soundoff");
  std::ofstream(docs / "TablaSettings.json") << R"({"SoundOn":false,"MusicOn":true,"nivel":1})";
  AppOptions o;
  o.docs = docs;
  Session s(o);
  s.add({wait(3000), at("tap", 500, 600), wait(3000), "sounds"});
  AppRun r = s.run();
  const auto& log = r.sounds.at(0);
  EXPECT_EQ(countStartingWith(log, "played mp3/musica"), 1);
  for (const auto& l : log)
    for (const char* effect : {"pajaros", "positive", "whoosh", "watersplash", "pesca", "wrong5", "confirm"})
      EXPECT_EQ(l.find(std::string("played mp3/") + effect), std::string::npos) << l;
}

// ---------------------------------------------------------------------------
// In this process: the real app with a stand-in level-complete overlay, so
// that whole turns play in moments and the home button is free afterwards.

class BarcoInProcess : public cmtest::InProcessApp {
 protected:
  void SetUp() override { startApp(7, "barco-inproc", kMenuReadyMs); }
  cm::BarcoScene* game() { return static_cast<cm::BarcoScene*>(eng::engine().scenes().find("barco")); }
  void enterFromMenu() { enterGame(3, "barco", kEnterMs); }
  struct Now {
    eng::Node* node;
    float x, y;
    std::string text;
  };
  static std::vector<Now> fishNow() {
    std::vector<Now> out;
    auto* g = dynamic_cast<eng::Group*>(inView("peces"));
    if (!g) return out;
    for (auto& c : g->children()) {
      auto* t = find(c.get(), "texto");
      out.push_back({c.get(), c->x, c->y, t ? t->textValue() : ""});
    }
    return out;
  }
  // Waits for a lone fish (right or wrong) that a cast made now will meet, and casts at it.
  bool castAtFish(bool right, double patienceMs = 40000) {
    const int target = game()->target();
    for (double t = 0; t < patienceMs; t += 100) {
      const auto a = fishNow();
      eng::engine().advance(100);
      const auto b = fishNow();
      std::vector<std::pair<Now, float>> land;
      for (const auto& f : b)
        for (const auto& g : a)
          if (g.node == f.node) land.push_back({f, f.x + (f.x - g.x) / 100 * kLandMs});
      for (const auto& [f, x] : land) {
        if (!isCalculation(f.text) || (valueOf(f.text) == target) != right || x < 0 || x > 1050 || f.y < 470) continue;
        bool alone = true;
        for (const auto& [g, gx] : land)
          if (g.node != f.node && std::hypot(gx - x, g.y - f.y) < 150) alone = false;
        if (!alone) continue;
        touchAt({x, f.y});
        return true;
      }
    }
    return false;
  }
};

TEST_F(BarcoInProcess, NineRightCatchesWinTheFishFadeTheWinIsRecordedAndTheNextTurnComesEightSecondsLater) {
  enterFromMenu();
  EXPECT_EQ(game()->target(), 7);
  // A wrong catch first: the score stays at 0.
  ASSERT_TRUE(castAtFish(false));
  eng::engine().advance(kLandMs + 50);
  EXPECT_TRUE(game()->hookBusy());
  EXPECT_EQ(game()->score(), 0);
  eng::engine().advance(kPullMs + kReturnMs);
  EXPECT_FALSE(game()->hookBusy()) << "free once it is back";
  for (int k = 1; k <= 9; ++k) {
    ASSERT_TRUE(castAtFish(true)) << "catch " << k;
    eng::engine().advance(kLandMs + kPullMs + 50);
    EXPECT_EQ(game()->score(), k);
    if (k < 9) eng::engine().advance(kReturnMs);
  }
  // The goal (50 ms ago, at the end of the pull): the fish fade out over 500 ms and go.
  EXPECT_FALSE(game()->playing());
  auto* fish = inView("peces");
  ASSERT_NE(fish, nullptr);
  eng::engine().advance(250);
  EXPECT_GT(fish->alpha, 0.2f);
  EXPECT_LT(fish->alpha, 0.8f);
  eng::engine().advance(300);
  EXPECT_EQ(inView("peces"), nullptr);
  // The hook comes back 1200 ms after the goal; a cast then catches nothing
  // and frees the hook as soon as it lands.
  eng::engine().advance(650);
  ASSERT_FALSE(game()->hookBusy());
  touchAt({500, 600});
  eng::engine().advance(100);
  EXPECT_TRUE(game()->hookBusy());
  eng::engine().advance(kLandMs - 100 + 50);  // 2100 ms after the goal
  EXPECT_FALSE(game()->hookBusy());
  EXPECT_EQ(inView("peces"), nullptr) << "no fish after the goal";

  // 1500 ms after the goal: the win, recorded; every win raises the level.
  EXPECT_EQ(eng::engine().scenes().overlayName(), "celebration");
  EXPECT_EQ(cm::levelEntry(3), 1);
  EXPECT_EQ(cm::G().nivel, 2);
  EXPECT_FALSE(cm::G().DesbloqueoNivel) << "the unlock needs more than easy when the game was won";
  // Every catch went to the progress journal: nine right, one wrong, and the won turn.
  const cm::GameFigures fig = cm::figuresFor(3);
  EXPECT_EQ(fig.rightAll, 9);
  EXPECT_EQ(fig.wrongAll, 1);
  EXPECT_EQ(fig.wonAll, 1);
  eng::engine().scenes().hideOverlay();
  // The next turn 8000 ms after the win: a target 5 or 6 larger, no star.
  eng::engine().advance(8000 - 600 - 100);
  EXPECT_EQ(game()->target(), 7);
  eng::engine().advance(200);
  EXPECT_GE(game()->target(), 12);
  EXPECT_LE(game()->target(), 13);
  EXPECT_EQ(game()->score(), 0);
  EXPECT_TRUE(game()->playing());
  ASSERT_NE(inView("peces"), nullptr);
  eng::engine().advance(2100);
  EXPECT_EQ(fishNow().size(), 1u) << "the first fish 2000 ms into the turn";
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(BarcoInProcess, LeavingMidCastOrWhileTheNextTurnWaitsStopsEverythingAndTheTargetGoesOn) {
  enterFromMenu();
  EXPECT_EQ(game()->target(), 7);
  eng::engine().advance(3000);
  touchAt({500, 600});
  eng::engine().advance(300);
  ASSERT_TRUE(game()->hookBusy());
  goHome();
  EXPECT_FALSE(game()->playing());
  eng::engine().advance(10000);
  EXPECT_EQ(eng::lateCallbacks(), 0);

  // Back again: the target goes on from 7, the hook is free at its rest.
  enterFromMenu();
  EXPECT_EQ(game()->target(), 10);
  EXPECT_FALSE(game()->hookBusy());
  auto* hook = inView("anzuelo");
  ASSERT_NE(hook, nullptr);
  EXPECT_NEAR(hook->x, 200, 25);
  EXPECT_NEAR(hook->y, 460, 12);
  for (int k = 1; k <= 9; ++k) {
    ASSERT_TRUE(castAtFish(true)) << "catch " << k;
    eng::engine().advance(kLandMs + kPullMs + kReturnMs + 50);
  }
  eng::engine().advance(1500);
  ASSERT_EQ(eng::engine().scenes().overlayName(), "celebration");
  EXPECT_EQ(cm::levelEntry(3), 1);
  eng::engine().scenes().hideOverlay();
  eng::engine().advance(1000);
  goHome();
  eng::engine().advance(12000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(game()->target(), 10) << "the pending turn was cancelled";
  EXPECT_EQ(cm::levelEntry(3), 1) << "the win stays recorded";
}

TEST_F(BarcoInProcess, ACastStillInFlightWhenTheNextTurnStartsLeavesTheHookFree) {
  enterFromMenu();
  for (int k = 1; k <= 9; ++k) {
    ASSERT_TRUE(castAtFish(true)) << "catch " << k;
    eng::engine().advance(kLandMs + kPullMs + kReturnMs + 50);
  }
  // The goal came at the last pull; the win 1500 ms later, the next turn 8000 ms after it.
  eng::engine().advance(1500 - kReturnMs + 50);
  ASSERT_EQ(eng::engine().scenes().overlayName(), "celebration");
  eng::engine().scenes().hideOverlay();
  eng::engine().advance(8000 - 400);
  touchAt({500, 600});
  eng::engine().advance(600);
  EXPECT_GE(game()->target(), 7 + 5) << "the next turn has begun";
  EXPECT_FALSE(game()->hookBusy()) << "the new turn frees a hook caught mid-cast";
  touchAt({500, 600});
  eng::engine().advance(100);
  EXPECT_TRUE(game()->hookBusy()) << "and the child can cast again";
}

TEST_F(BarcoInProcess, OfTwoFishInReachTheHookTakesTheOneItLandsOnWhichHangsInFrontOfEveryFish) {
  enterFromMenu();
  // The second fish of the turn, just made: the next one comes 2000 ms later.
  for (int t = 0; t < 400 && fishNow().size() < 2; ++t) eng::engine().advance(17);
  const auto made = fishNow();
  ASSERT_EQ(made.size(), 2u);
  // They stop swimming, both within reach of (500, 600): the earlier one there,
  // the later one 85 units to its right.
  eng::Node* first = made[0].node;
  eng::Node* later = made[1].node;
  for (eng::Node* n : {first, later}) eng::cancelTweensOf(n);
  first->setPos(500, 600);
  later->setPos(585, 600);
  const std::string laterText = made[1].text;
  // Cast so that the hook lands 100 ms before the next fish comes.
  eng::engine().advance(2000 - 17 - kLandMs - 100);
  touchAt({500, 600});
  eng::engine().advance(kLandMs + 20);
  ASSERT_TRUE(game()->hookBusy());
  auto* fish = dynamic_cast<eng::Group*>(inView("peces"));
  ASSERT_NE(fish, nullptr);
  auto textOf = [](eng::Node* n) { return find(n, "texto")->textValue(); };
  EXPECT_FALSE(isCalculation(textOf(first))) << "the fish under the hook is caught and shows its value";
  EXPECT_EQ(textOf(later), laterText) << "the one 85 units off swims on";
  EXPECT_EQ(fish->children().back().get(), first) << "drawn in front of the other fish";
  // A new fish comes while the caught one is still on the line: it goes behind.
  eng::engine().advance(150);
  ASSERT_EQ(fish->children().size(), 3u);
  EXPECT_EQ(fish->children().back().get(), first);
}

}  // namespace

namespace {

// Over half a minute of fish at every size: each fish in view lies wholly
// above the bottom edge, and no two in view cover each other (they are a
// lane apart, or a fish's width apart on one lane), so every sum reads.
class BarcoFishLayout : public ::testing::TestWithParam<std::string> {};

TEST_P(BarcoFishLayout, FishInViewStayAboveTheBottomAndClearOfEachOther) {
  AppOptions o;
  o.size = GetParam();
  std::vector<std::string> script = {cmtest::wait(cmtest::kMenuReadyMs), cmtest::menuTap(3, o), "wait 4000"};
  for (int k = 0; k < 16; ++k) {
    script.push_back("wait 2000");
    script.push_back("dump");
  }
  script.push_back("quit");
  const AppRun r = cmtest::runApp(script, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 16u);
  int seen = 0, cut = 0, covered = 0;
  for (const json& d : r.dumps) {
    const double left = d["globals"]["LEFT"], right = d["globals"]["RIGHT"];
    std::vector<json> fish;
    for (const json& f : cmtest::nodesNamed(d, "pezImagen")) {
      const json& b = f["bounds"];
      if (b["xMax"].get<double>() < left || b["xMin"].get<double>() > right) continue;  // not in view
      fish.push_back(b);
    }
    seen += static_cast<int>(fish.size());
    for (const json& b : fish) cut += b["yMax"].get<double>() > 720.5 ? 1 : 0;
    for (size_t i = 0; i < fish.size(); ++i)
      for (size_t j = i + 1; j < fish.size(); ++j) {
        auto mid = [](const json& b, const char* lo, const char* hi) { return (b[lo].get<double>() + b[hi].get<double>()) / 2; };
        const double dx = std::abs(mid(fish[i], "xMin", "xMax") - mid(fish[j], "xMin", "xMax"));
        const double dy = std::abs(mid(fish[i], "yMin", "yMax") - mid(fish[j], "yMin", "yMax"));
        if (dx < 204 && dy < 80) ++covered;
      }
  }
  EXPECT_GT(seen, 40) << "fish keep coming";
  EXPECT_EQ(cut, 0) << "fish cut by the bottom edge";
  EXPECT_EQ(covered, 0) << "pairs of fish covering each other";
}

INSTANTIATE_TEST_SUITE_P(Sizes, BarcoFishLayout, ::testing::Values("1280x720", "960x720", "2340x1080"),
                         [](const auto& info) { return "s" + info.param; });

}  // namespace

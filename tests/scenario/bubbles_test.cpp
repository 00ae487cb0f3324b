// The bubbles game in this process: the real app from the main menu, played
// with touches on the live display tree (drag one addend bubble onto another),
// with a stand-in level-complete overlay that can be closed at once. One run
// through the automation driver checks the layout and a merge as a child sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/journal.h"
#include "app/saved.h"
#include "app/shell.h"
#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "games/bubbles/bubbles.h"
#include "games/bubbles/bubbles_logic.h"
#include "tests/support/in_process.h"
#include "tests/support/scenario.h"

namespace {

constexpr int kTurnReadyMs = 2500;   // results and addends have appeared
constexpr int kAfterMergeMs = 1700;  // merged, matched, input back

struct Ball {
  eng::Node* node = nullptr;
  int number = 0;
};

class BubblesGame : public cmtest::InProcessApp {
 protected:
  void SetUp() override { startApp(11, "bubbles-inproc", kMenuReadyMs); }
  static void advance(double ms) { eng::engine().advance(ms); }
  // The bubbles of a group at rest: results in the tray, addends ready to drag.
  static std::vector<Ball> balls(const std::string& group) {
    std::vector<Ball> out;
    auto* g = dynamic_cast<eng::Group*>(inView(group));
    if (!g) return out;
    for (auto& c : g->children()) {
      if (c->name != "result" && c->name != "addend") continue;
      if (c->name == "addend" && !c->onTouch) continue;  // appearing, merging or matched
      if (c->alpha < 0.99f) continue;
      auto* t = dynamic_cast<eng::Text*>(find(c.get(), "number"));
      out.push_back({c.get(), t ? std::stoi(t->text()) : 0});
    }
    return out;
  }
  static std::vector<int> numbers(const std::vector<Ball>& b) {
    std::vector<int> out;
    for (auto& x : b) out.push_back(x.number);
    return out;
  }
  // A finger takes the bubble at `from`, moves to (x, y) in small steps, rests and lets go.
  static void drag(const eng::Node* from, float x, float y, int id = 0, bool release = true) {
    const float x0 = from->x, y0 = from->y;
    eng::engine().touch(eng::TouchPhase::Began, x0, y0, id);
    advance(eng::kTickMs);
    for (int k = 1; k <= 12; ++k) {
      eng::engine().touch(eng::TouchPhase::Moved, x0 + (x - x0) * k / 12, y0 + (y - y0) * k / 12, id);
      advance(eng::kTickMs);
    }
    advance(150);
    if (release) eng::engine().touch(eng::TouchPhase::Ended, x, y, id);
  }
  static void dragOnto(const eng::Node* a, const eng::Node* b) { drag(a, b->x, b->y); }
  // Makes one result: drags together two addends that add up to it.
  static bool mergeForAResult() {
    auto rs = balls("results"), as = balls("addends");
    for (auto& r : rs)
      for (size_t i = 0; i < as.size(); ++i)
        for (size_t j = 0; j < as.size(); ++j)
          if (i != j && as[i].number + as[j].number == r.number) {
            dragOnto(as[i].node, as[j].node);
            advance(kAfterMergeMs);
            return true;
          }
    // No pair makes a result at once (its parts went to other results): a
    // smallest step that the game allows.
    const auto results = numbers(rs);
    int best = 0;
    size_t bi = 0, bj = 0;
    for (size_t i = 0; i < as.size(); ++i)
      for (size_t j = i + 1; j < as.size(); ++j) {
        std::vector<int> others;
        for (size_t k = 0; k < as.size(); ++k)
          if (k != i && k != j) others.push_back(as[k].number);
        const int sum = as[i].number + as[j].number;
        if (cm::bubbles::combinationAllowed(results, others, sum) && (best == 0 || sum < best)) {
          best = sum;
          bi = i;
          bj = j;
        }
      }
    if (best == 0) return false;
    dragOnto(as[bi].node, as[bj].node);
    advance(kAfterMergeMs);
    return true;
  }
  cm::BubblesScene* enter() {
    tap(inView("game11"));
    advance(kEnterMs);
    EXPECT_EQ(eng::engine().scenes().currentName(), "bubbles");
    advance(kTurnReadyMs);
    return static_cast<cm::BubblesScene*>(eng::engine().scenes().find("bubbles"));
  }
  // Plays the turn to its end; true when the results were all made.
  bool winTurn() {
    for (int k = 0; k < 20 && !balls("results").empty(); ++k)
      if (!mergeForAResult()) return false;
    return balls("results").empty();
  }
};

TEST_F(BubblesGame, TheFirstTurnHasOneResultMadeByItsTwoAddendsAndMergingThemWins) {
  cm::BubblesScene* game = enter();
  ASSERT_NE(game, nullptr);
  auto rs = balls("results"), as = balls("addends");
  ASSERT_EQ(rs.size(), 1u);
  ASSERT_EQ(as.size(), 2u);
  EXPECT_GE(rs[0].number, 2);
  EXPECT_LE(rs[0].number, 10);
  EXPECT_EQ(as[0].number + as[1].number, rs[0].number);
  EXPECT_TRUE(game->inputEnabled());
  EXPECT_EQ(game->world().bodyCount(), 3u);

  eng::audio().clearLog();
  const int p = as[0].number, q = as[1].number;
  dragOnto(as[0].node, as[1].node);
  advance(100);
  // The sum is written at the midpoint, second bubble first: "q+p =".
  auto* text = dynamic_cast<eng::Text*>(inView("sumText"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text() == std::to_string(q) + "+" + std::to_string(p) + " =" ||
              text->text() == std::to_string(p) + "+" + std::to_string(q) + " =")
      << text->text();
  EXPECT_FALSE(game->inputEnabled());
  advance(kAfterMergeMs);
  EXPECT_TRUE(balls("results").empty());
  EXPECT_TRUE(balls("addends").empty());
  const auto& log = eng::audio().playLog();
  EXPECT_EQ(countContaining(log, "mp3/coloca5.mp3"), 1);
  EXPECT_EQ(countContaining(log, "mp3/pop1.mp3"), 1);
  EXPECT_EQ(countContaining(log, "mp3/aplausos1.mp3"), 1);
  EXPECT_EQ(countContaining(log, "mp3/win"), 0) << "no win jingle";
  EXPECT_EQ(countContaining(log, "mp3/musica"), 0) << "no music";
  EXPECT_EQ(eng::engine().scenes().overlayName(), "") << "fireworks only before the fifth win";
  EXPECT_DOUBLE_EQ(game->resultsCount(), 2.0);
  EXPECT_EQ(game->range(), 1 + cm::G().nivel);

  advance(3000 + kTurnReadyMs);
  EXPECT_EQ(balls("results").size(), 2u) << "the next turn comes 3 s later with two results";
  EXPECT_EQ(balls("addends").size(), 4u);
}

TEST_F(BubblesGame, RefusedCombinationsSendBothHomeAndADroppedBubbleGoesBackToItsFirstHome) {
  cm::BubblesScene* game = enter();
  ASSERT_TRUE(winTurn());
  advance(3000 + kTurnReadyMs);
  // Look for a refused pair in this turn or the next ones.
  for (int turn = 0; turn < 6; ++turn) {
    auto rs = balls("results"), as = balls("addends");
    const auto results = numbers(rs);
    for (size_t i = 0; i < as.size(); ++i)
      for (size_t j = 0; j < as.size(); ++j) {
        if (i == j || as.size() < 3) continue;
        std::vector<int> others;
        for (size_t k = 0; k < as.size(); ++k)
          if (k != i && k != j) others.push_back(as[k].number);
        if (cm::bubbles::combinationAllowed(results, others, as[i].number + as[j].number)) continue;
        // A third bubble dropped on empty space first stays where it was dropped.
        eng::Node* a = as[i].node;
        eng::Node* b = as[j].node;
        const eng::Vec2 homeA{a->x, a->y}, homeB{b->x, b->y};
        // The empty place: of a few spots in the play area, the one farthest from every bubble.
        eng::Vec2 spot{};
        float room = -1;
        for (eng::Vec2 c : {eng::Vec2{cm::G().ANCHO / 2, 60}, eng::Vec2{120, 60}, eng::Vec2{cm::G().ANCHO - 120, 60},
                            eng::Vec2{120, 420}, eng::Vec2{cm::G().ANCHO - 120, 420}}) {
          float nearest = 1e9f;
          for (const auto& q : as) nearest = std::min(nearest, std::hypot(q.node->x - c.x, q.node->y - c.y));
          for (const auto& q : rs) nearest = std::min(nearest, std::hypot(q.node->x - c.x, q.node->y - c.y));
          if (nearest > room) room = nearest, spot = c;
        }
        drag(a, spot.x, spot.y);
        advance(400);
        EXPECT_NEAR(a->x, spot.x, 6);
        EXPECT_NEAR(a->y, spot.y, 6);
        drag(a, b->x, b->y);
        advance(600);
        EXPECT_NEAR(a->x, homeA.x, 2) << "back to its first home";
        EXPECT_NEAR(a->y, homeA.y, 2);
        EXPECT_NEAR(b->x, homeB.x, 2);
        EXPECT_NEAR(b->y, homeB.y, 2);
        EXPECT_EQ(numbers(balls("results")), results);
        EXPECT_EQ(balls("addends").size(), as.size()) << "no number changed";
        EXPECT_TRUE(game->inputEnabled());
        return;
      }
    ASSERT_TRUE(winTurn());
    advance(3000 + kTurnReadyMs);
  }
  FAIL() << "no refused pair in six turns";
}

TEST_F(BubblesGame, RefreshDuringAMergeDoesNothingAndTheCountsGrowWithTheWins) {
  cm::BubblesScene* game = enter();
  ASSERT_NE(game, nullptr);
  const int step = game->colourStep();
  // Refresh at rest deals a fresh turn of the same size.
  tap(inView("refresh"));
  EXPECT_FALSE(game->inputEnabled());
  advance(kTurnReadyMs);
  EXPECT_EQ(game->colourStep(), step + 1);
  EXPECT_EQ(balls("results").size(), 1u);
  EXPECT_DOUBLE_EQ(game->resultsCount(), 1.5);

  // During the merge animation it only clicks.
  auto as = balls("addends");
  dragOnto(as[0].node, as[1].node);
  advance(50);
  tap(inView("refresh"));
  EXPECT_EQ(game->colourStep(), step + 1);
  advance(kAfterMergeMs);
  EXPECT_TRUE(balls("results").empty()) << "the merge went on and won";

  // Results per turn after wins 1, 3 and 5: 2, 3 and 4; the fifth shows the overlay.
  const size_t expected[] = {2, 2, 3, 3, 4};
  for (int win = 1; win <= 5; ++win) {
    if (win > 1) {
      ASSERT_TRUE(winTurn()) << "win " << win;
    }
    EXPECT_EQ(eng::engine().scenes().overlayName(), win == 5 ? "celebration" : "") << "win " << win;
    if (win == 5) {
      EXPECT_EQ(cm::levelEntry(11), 1) << "the fifth win is recorded";
      EXPECT_EQ(cm::G().nivel, 2);
      eng::engine().scenes().hideOverlay();
      advance(7000 + kTurnReadyMs);
    } else {
      EXPECT_EQ(cm::levelEntry(11), 0);
      advance(3000 + kTurnReadyMs + 1000);
    }
    EXPECT_EQ(balls("results").size(), expected[win - 1]) << "after win " << win;
  }
}

TEST_F(BubblesGame, LeavingMidDragLeavesNothingRunningAndComingBackKeepsTheRun) {
  cm::BubblesScene* game = enter();
  ASSERT_TRUE(winTurn());
  advance(3000 + kTurnReadyMs);
  auto as = balls("addends");
  ASSERT_GE(as.size(), 2u);
  // A second finger on another bubble while one drags is ignored.
  drag(as[0].node, 400, 120, 1, false);
  const float bx = as[1].node->x;
  eng::engine().touch(eng::TouchPhase::Began, as[1].node->x, as[1].node->y, 2);
  eng::engine().touch(eng::TouchPhase::Moved, as[1].node->x + 100, as[1].node->y, 2);
  advance(200);
  EXPECT_NEAR(as[1].node->x, bx, 0.5f);
  eng::engine().touch(eng::TouchPhase::Ended, 0, 0, 2);
  // Home with the finger still down.
  tap(inView("home"));
  advance(700);
  ASSERT_EQ(eng::engine().scenes().currentName(), "intro");
  eng::engine().touch(eng::TouchPhase::Ended, 400, 120, 1);
  advance(8000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(game->world().bodyCount(), 0u);
  EXPECT_EQ(game->world().jointCount(), 0u);
  EXPECT_DOUBLE_EQ(game->resultsCount(), 2.0);

  enter();
  EXPECT_EQ(balls("results").size(), 2u) << "the run goes on";
  EXPECT_TRUE(winTurn());
}

// Through the driver, at three screen sizes: the tray, the buttons in the
// visible corners and one merge made by a finger.
class BubblesDriver : public ::testing::TestWithParam<const char*> {};

TEST_P(BubblesDriver, AMergeByFingerWinsTheFirstTurnAndTheButtonsStayInTheCorners) {
  cmtest::AppOptions o;
  o.size = GetParam();
  std::vector<std::string> script = cmtest::enterGame(11, o, 3500);
  ASSERT_FALSE(HasFailure()) << "no tile of the game on the menu";
  script.push_back("dump");
  auto r1 = cmtest::runApp([&] { auto s = script; s.push_back("quit"); return s; }(), o);
  ASSERT_EQ(r1.dumps.size(), 1u);
  const auto& d = r1.dumps[0];
  EXPECT_EQ(d["scene"], "bubbles");
  auto adds = cmtest::nodesNamed(d, "addend");
  ASSERT_EQ(adds.size(), 2u);
  const double left = d["globals"]["LEFT"], right = d["globals"]["RIGHT"];
  auto [hx, hy] = cmtest::centreOf(cmtest::nodesNamed(d, "home").at(0));
  auto [rx, ry] = cmtest::centreOf(cmtest::nodesNamed(d, "refresh").at(0));
  EXPECT_NEAR(hx, left + 150, 2);
  EXPECT_NEAR(rx, right - 62, 2);
  EXPECT_NEAR(hy, 658, 2);
  EXPECT_NEAR(ry, 658, 2);
  const double ax = adds[0]["x"], ay = adds[0]["y"], bx = adds[1]["x"], by = adds[1]["y"];
  script.push_back("down " + std::to_string(ax) + " " + std::to_string(ay));
  for (int k = 1; k <= 10; ++k)
    script.push_back("move " + std::to_string(ax + (bx - ax) * k / 10) + " " + std::to_string(ay + (by - ay) * k / 10));
  script.push_back("wait 200");
  script.push_back("up " + std::to_string(bx) + " " + std::to_string(by));
  script.push_back("wait 100");
  script.push_back("dump");
  script.push_back("wait 1500");
  script.push_back("dump");
  script.push_back("quit");
  auto r2 = cmtest::runApp(script, o);
  ASSERT_EQ(r2.dumps.size(), 3u);
  EXPECT_EQ(cmtest::nodesNamed(r2.dumps[1], "sumText").size(), 1u);
  EXPECT_TRUE(cmtest::nodesNamed(r2.dumps[2], "result").empty()) << "the result was made and the turn won";
}

INSTANTIATE_TEST_SUITE_P(Screens, BubblesDriver, ::testing::Values("1280x720", "960x720", "2340x1080"),
                         [](const auto& info) {
                           std::string s = info.param;
                           std::replace(s.begin(), s.end(), 'x', '_');
                           return "s" + s;
                         });

}  // namespace

namespace {

TEST_F(BubblesGame, WithSoundOffNothingPlaysAndLeavingDuringTheFireworksCancelsTheNextTurn) {
  cm::G().SoundOn = false;
  eng::audio().clearLog();
  cm::BubblesScene* game = enter();
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(winTurn());
  advance(500);  // the fireworks are under way
  EXPECT_EQ(countContaining(eng::audio().playLog(), "played"), 0);
  tap(inView("home"));
  advance(700);
  ASSERT_EQ(eng::engine().scenes().currentName(), "intro");
  advance(5000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(game->world().bodyCount(), 0u);
  EXPECT_EQ(countContaining(eng::audio().playLog(), "mp3/pop"), 0);
}

}  // namespace

namespace {

TEST_F(BubblesGame, TwoEqualResultsAreMatchedOneForOne) {
  cm::BubblesScene* game = enter();
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(winTurn());
  advance(3000 + kTurnReadyMs);
  // Fresh turns of two results until both carry the same number.
  bool equal = false;
  for (unsigned seed = 1; seed < 400 && !equal; ++seed) {
    auto rs = balls("results");
    if (rs.size() == 2 && rs[0].number == rs[1].number) {
      equal = true;
      break;
    }
    eng::seedRandom(seed);
    tap(inView("refresh"));
    advance(kTurnReadyMs);
  }
  ASSERT_TRUE(equal);
  const int r = balls("results")[0].number;
  ASSERT_TRUE(mergeForAResult());
  auto left = balls("results");
  ASSERT_EQ(left.size(), 1u) << "one bubble of " << r << " takes one result";
  EXPECT_EQ(left[0].number, r);
  EXPECT_EQ(balls("addends").size(), 2u);
  EXPECT_TRUE(game->inputEnabled());
  ASSERT_TRUE(winTurn());
}

}  // namespace

namespace {

// A turn of results 5 and 11 dealt as 1 + 4 and 1 + 10: once the two 1s are
// merged every pair is refused, and the board has no move left.
TEST_F(BubblesGame, ABoardWithoutAMovePulsesRefreshAndIsDealtAnewAfterFourSecondsUntouched) {
  cm::BubblesScene* game = enter();
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(winTurn());
  advance(3000 + kTurnReadyMs);
  auto* refresh = inView("refresh");
  ASSERT_NE(refresh, nullptr);
  const float rest = refresh->xScale;
  // The largest scale of the refresh button over the next ms.
  auto pulseOver = [&](double ms) {
    float top = refresh->xScale;
    for (double t = 0; t < ms; t += eng::kTickMs) {
      advance(eng::kTickMs);
      top = std::max(top, refresh->xScale);
    }
    return top;
  };
  // Two 1s of the turn and the board after they are merged.
  auto mergeTheOnes = [&] {
    auto as = balls("addends");
    std::vector<eng::Node*> ones;
    for (auto& a : as)
      if (a.number == 1) ones.push_back(a.node);
    ASSERT_EQ(ones.size(), 2u);
    dragOnto(ones[0], ones[1]);
  };
  auto dealStuckTurn = [&] {
    game->dealNext({{5, 1}, {11, 1}});
    tap(inView("refresh"));
    advance(kTurnReadyMs);
    ASSERT_EQ(numbers(balls("results")), (std::vector<int>{5, 11}));
    EXPECT_LE(pulseOver(1500), rest + 0.001f) << "a board with moves gives no hint";
  };
  const cm::GameFigures before = cm::figuresFor(11);
  const double results = game->resultsCount();
  const int range = game->range();

  dealStuckTurn();
  mergeTheOnes();
  // The merged 2 appears 600 ms after the drop; the hint starts with it.
  double waited = 0;
  while (refresh->xScale <= rest + 0.001f && waited < 1500) {
    advance(eng::kTickMs);
    waited += eng::kTickMs;
  }
  ASSERT_GT(refresh->xScale, rest + 0.001f) << "the refresh button pulses at once";
  auto as = balls("addends");
  std::vector<int> board = numbers(as);
  std::sort(board.begin(), board.end());
  ASSERT_EQ(board, (std::vector<int>{2, 4, 10}));
  const int step = game->colourStep();

  EXPECT_GT(pulseOver(1000), rest + 0.05f) << "the hint goes on while the board waits";
  // A refused try 2 s later is no answer, and it makes the wait start again.
  advance(1000);
  eng::Node* two = nullptr;
  eng::Node* ten = nullptr;
  for (auto& a : as) {
    if (a.number == 2) two = a.node;
    if (a.number == 10) ten = a.node;
  }
  ASSERT_TRUE(two && ten);
  dragOnto(two, ten);
  advance(400);
  EXPECT_EQ(balls("addends").size(), 3u) << "2 + 10 is refused";
  advance(3100);
  EXPECT_GT(pulseOver(300), rest + 0.01f) << "the hint goes on";
  EXPECT_EQ(game->colourStep(), step) << "4 s have not passed since the last touch";
  advance(400);
  // Untouched for 4 s since the try: the same board size is dealt anew.
  EXPECT_EQ(game->colourStep(), step + 1);
  EXPECT_FLOAT_EQ(refresh->xScale, rest) << "the hint ends with the board";
  advance(kTurnReadyMs);
  EXPECT_EQ(balls("results").size(), 2u);
  EXPECT_EQ(balls("addends").size(), 4u);
  EXPECT_LE(pulseOver(1000), rest + 0.001f);

  // Once more, untouched from the start: the fresh turn comes 4 s after the hint.
  dealStuckTurn();
  mergeTheOnes();
  waited = 0;
  while (refresh->xScale <= rest + 0.001f && waited < 1500) {
    advance(eng::kTickMs);
    waited += eng::kTickMs;
  }
  ASSERT_GT(refresh->xScale, rest + 0.001f);
  const int again = game->colourStep();
  advance(3800);
  EXPECT_EQ(game->colourStep(), again);
  advance(400);
  EXPECT_EQ(game->colourStep(), again + 1);

  // Nothing of it counted: the merges of the 1s were right, nothing wrong, no turn won.
  const cm::GameFigures after = cm::figuresFor(11);
  EXPECT_EQ(after.wrongAll, before.wrongAll);
  EXPECT_EQ(after.rightAll, before.rightAll + 2);
  EXPECT_EQ(after.wonAll, before.wonAll);
  EXPECT_DOUBLE_EQ(game->resultsCount(), results);
  EXPECT_EQ(game->range(), range);
  advance(kTurnReadyMs);
  EXPECT_TRUE(winTurn()) << "the fresh turn plays as any other";
}

// The result row at each screen, for every count of results up to ten, with
// the largest numbers a run can deal at that count (6k + 4 at hard).
class BubblesTray : public BubblesGame, public ::testing::WithParamInterface<cmtest::InProcessScreen> {
 protected:
  void SetUp() override { startApp(11, "bubbles-tray", kMenuReadyMs, GetParam()); }
};

TEST_P(BubblesTray, ResultsLieClearOfHomeAndRefreshAtEveryCount) {
  cm::BubblesScene* game = enter();
  ASSERT_NE(game, nullptr);
  const eng::Bounds home = inView("home")->contentBounds(), refresh = inView("refresh")->contentBounds();
  const eng::Bounds seen = eng::engine().visibleContent();
  auto apart = [](const eng::Bounds& a, const eng::Bounds& b) {
    return a.xMax <= b.xMin || b.xMax <= a.xMin || a.yMax <= b.yMin || b.yMax <= a.yMin;
  };
  for (int k = 1; k <= 10; ++k) {
    for (int n : {6 * k + 4, 2 + k}) {
      game->dealNext(std::vector<std::pair<int, int>>(static_cast<size_t>(k), {n, 1}));
      tap(inView("refresh"));
      advance(1500 + 300.0 * k);
      ASSERT_TRUE(game->inputEnabled()) << k;
      const auto rs = balls("results");
      ASSERT_EQ(rs.size(), static_cast<size_t>(k));
      for (size_t i = 0; i < rs.size(); ++i) {
        const eng::Bounds b = rs[i].node->contentBounds();
        const std::string what = std::to_string(k) + " results of " + std::to_string(n) + ", number " +
                                 std::to_string(i + 1);
        EXPECT_TRUE(apart(b, home)) << what << " under home: " << b.xMin << " < " << home.xMax;
        EXPECT_TRUE(apart(b, refresh)) << what << " under refresh: " << b.xMax << " > " << refresh.xMin;
        EXPECT_GE(b.xMin, seen.xMin) << what;
        EXPECT_LE(b.xMax, seen.xMax) << what;
        if (i > 0) {
          EXPECT_TRUE(apart(b, rs[i - 1].node->contentBounds())) << what << " on the one before";
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, BubblesTray,
                         ::testing::Values(cmtest::InProcessScreen{1280, 720}, cmtest::InProcessScreen{960, 720},
                                           cmtest::InProcessScreen{2340, 1080}),
                         [](const auto& info) {
                           return "s" + std::to_string(info.param.w) + "_" + std::to_string(info.param.h);
                         });

}  // namespace

// The "show me" hand in every game of the table, in this process on a
// logic-only engine, entered from the menu as a child does: the whole move at
// the first turn of the first visit, kept inside the screen and clear of the
// number it shows; a touch stops it; a hint after 6 s without a touch; the
// whole move again after two wrong answers in a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_table.h"
#include "app/globals.h"
#include "boot/registry.h"
#include "kit/game_frame.h"
#include "kit/show_me.h"
#include "tests/support/game_session.h"
#include "tests/support/in_process.h"

namespace {

using cm::ShowKind;

struct Case {
  int game = 0;
  int w = 1280, h = 720;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "game" << c.game << "_" << c.w << "x" << c.h; }

std::vector<Case> builtGames(std::vector<std::pair<int, int>> sizes) {
  std::vector<Case> out;
  for (const auto& row : cm::gameTable())
    if (cm::gameBuilt(row.number))
      for (auto [w, h] : sizes) out.push_back({row.number, w, h});
  return out;
}

// Long enough for a game whose right item comes by chance (a fish, a cloud).
constexpr double kWaitForMoveMs = 60000;

class ShowMeTest : public cmtest::InProcessApp, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override { showMe_ = true; }
  void TearDown() override {
    cmtest::InProcessApp::TearDown();
    cm::showMeOn() = false;
  }
  void start(const Case& c, bool seen) {
    startApp(static_cast<unsigned>(11 + c.game), "show-me", cmtest::kMenuReadyMs, {.w = c.w, .h = c.h});
    if (seen) {
      auto all = nlohmann::json::array();
      for (int g = 1; g <= 12; ++g) all.push_back(g);
      cm::G().TablaSettings["ShowMeSeen"] = all;
    }
    const cm::GameRow* row = cm::gameRow(c.game);
    ASSERT_NE(row, nullptr);
    // Entered as enterGame does, frame by frame, to see when the first turn is
    // in play and takes touches (the scene change over).
    tap(inView("game" + std::to_string(c.game)));
    for (double t = 0; t < cmtest::kEnterMs; t += eng::kTickMs) {
      eng::engine().advance(eng::kTickMs);
      auto* g = dynamic_cast<cm::GameScene*>(eng::engine().scenes().current());
      if (g && !turnStart_ && g->playing() && !eng::engine().touches().blocked) turnStart_ = eng::now();
    }
    ASSERT_EQ(eng::engine().scenes().currentName(), row->scene);
    game_ = dynamic_cast<cm::GameScene*>(eng::engine().scenes().current());
    ASSERT_NE(game_, nullptr);
  }
  std::optional<double> turnStart_;
  cm::ShowMe& hand() { return game_->coach().hand(); }
  // Runs frame by frame until the hand starts an act; false when none within ms.
  bool untilActs(double ms) {
    for (double t = 0; t < ms; t += eng::kTickMs) {
      if (hand().playing()) return true;
      eng::engine().advance(eng::kTickMs);
    }
    return hand().playing();
  }
  void frames(double ms) {
    for (double t = 0; t < ms; t += eng::kTickMs) eng::engine().advance(eng::kTickMs);
  }
  // A finger that comes down and is taken away again (cancelled) in the middle of the screen.
  static void touchNowhere() {
    eng::engine().touch(eng::TouchPhase::Began, 480, 360, 3);
    eng::engine().touch(eng::TouchPhase::Cancelled, 480, 360, 3);
  }
  cm::GameScene* game_ = nullptr;
};

// The point the hand shows at this moment: the ghost it carries, or the point to take.
eng::Vec2 shownPoint(cm::ShowMe& h) {
  if (h.ghost()) return h.ghost()->localToContent(0, 0);
  return h.move().take;
}

double distanceToBox(eng::Vec2 p, const eng::Bounds& b) {
  const double dx = std::max({static_cast<double>(b.xMin - p.x), 0.0, static_cast<double>(p.x - b.xMax)});
  const double dy = std::max({static_cast<double>(b.yMin - p.y), 0.0, static_cast<double>(p.y - b.yMax)});
  return std::hypot(dx, dy);
}

class ShowMeFirstVisit : public ShowMeTest {};

TEST_P(ShowMeFirstVisit, ShowsTheWholeMoveInsideTheScreenClearOfItsNumberAndATouchStopsIt) {
  const Case c = GetParam();
  start(c, false);
  EXPECT_FALSE(cm::showMeSeen(c.game));
  ASSERT_TRUE(untilActs(kWaitForMoveMs)) << "no demonstration in the first turn";
  EXPECT_EQ(hand().kind(), ShowKind::Whole);
  EXPECT_TRUE(cm::showMeSeen(c.game));
  {
    std::ifstream in(dir_ / "TablaSettings.json");
    const nlohmann::json saved = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(saved.contains("ShowMeSeen")) << saved.dump();
    EXPECT_NE(std::find(saved["ShowMeSeen"].begin(), saved["ShowMeSeen"].end(), c.game), saved["ShowMeSeen"].end());
  }
  const cm::ShowMove move = hand().move();
  if (move.gesture == cm::Gesture::Drag) {
    EXPECT_NE(hand().ghost(), nullptr) << "a drag carries a ghost of its item";
  }
  const cm::Globals& g = cm::G();
  // Through the act, frame by frame: inside the visible area, never over the point shown.
  int posed = 0;
  const double half = cm::ShowMe::length(move, ShowKind::Whole) / 2;
  for (double t = 0; hand().playing() && t < half; t += eng::kTickMs, ++posed) {
    const eng::Image* h = hand().hand();
    ASSERT_NE(h, nullptr);
    const eng::Bounds b = h->contentBounds();
    ASSERT_GT(b.xMax - b.xMin, 40) << "the hand has its picture's size";
    EXPECT_GE(b.xMin, g.LEFT - 1);
    EXPECT_LE(b.xMax, g.RIGHT + 1);
    EXPECT_GE(b.yMin, g.TOP - 1);
    EXPECT_LE(b.yMax, g.BOTTOM + 1);
    EXPECT_GE(distanceToBox(shownPoint(hand()), b), move.keepClear / 2) << "at " << t << " ms";
    eng::engine().advance(eng::kTickMs);
  }
  EXPECT_GT(posed, 30);
  ASSERT_TRUE(hand().playing());
  // A touch anywhere: the hand goes at once.
  const eng::Bounds b = hand().hand()->contentBounds();
  eng::engine().touch(eng::TouchPhase::Began, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, 0);
  EXPECT_FALSE(hand().playing());
  EXPECT_EQ(hand().hand(), nullptr);
  EXPECT_EQ(hand().layer()->numChildren(), 0u);
  eng::engine().touch(eng::TouchPhase::Cancelled, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryGame, ShowMeFirstVisit,
                         ::testing::ValuesIn(builtGames({{1280, 720}, {960, 720}, {2340, 1080}})));

class ShowMeLater : public ShowMeTest {};

TEST_P(ShowMeLater, AnIdleTurnGetsAHintAfterSixSecondsWithoutATouch) {
  start(GetParam(), true);
  // No touch after the menu tap: the hint is due at the first frame that is six
  // seconds into the turn and has a move to show.
  std::optional<double> turnStart = turnStart_, due;
  for (double t = 0; t < kWaitForMoveMs && !hand().playing(); t += eng::kTickMs) {
    eng::engine().advance(eng::kTickMs);
    if (!turnStart && game_->playing()) turnStart = eng::now();
    if (turnStart && !due && eng::now() - *turnStart >= 6000 && game_->moveNow().valid()) due = eng::now();
  }
  ASSERT_TRUE(hand().playing()) << "no hint while nothing is touched";
  ASSERT_TRUE(turnStart && due);
  EXPECT_EQ(hand().kind(), ShowKind::Hint);
  EXPECT_NEAR(eng::now(), *due, 2 * eng::kTickMs);
  EXPECT_EQ(hand().ghost(), nullptr) << "a hint points, it carries nothing";
  EXPECT_EQ(game_->coach().hintsThisTurn(), 1);
}

TEST_P(ShowMeLater, TwoWrongAnswersInARowShowTheWholeMove) {
  start(GetParam(), true);
  // Until the turn has a move to make (a race that has started, a right fish in sight).
  for (double t = 0; t < kWaitForMoveMs && !game_->moveNow().valid(); t += eng::kTickMs) eng::engine().advance(eng::kTickMs);
  ASSERT_TRUE(game_->moveNow().valid());
  // Each answer comes with a touch, as a child's does.
  auto answer = [this](bool right) {
    touchNowhere();
    game_->answerNow(right, cm::SumKind::Addition, 3);
  };
  // A wrong, a right, a wrong: not in a row, no whole move.
  answer(false);
  answer(true);
  answer(false);
  frames(2000);
  EXPECT_FALSE(hand().playing());
  answer(false);
  ASSERT_TRUE(untilActs(cm::ShowMeCoach::kIdleMs - 500)) << "no demonstration after two wrong answers";
  EXPECT_EQ(hand().kind(), ShowKind::Whole);
  // Once: when it has ended, the next act is an idle hint again.
  frames(cm::ShowMe::length(hand().move(), ShowKind::Whole) + 100);
  ASSERT_TRUE(untilActs(kWaitForMoveMs));
  EXPECT_EQ(hand().kind(), ShowKind::Hint);
}

INSTANTIATE_TEST_SUITE_P(EveryGame, ShowMeLater, ::testing::ValuesIn(builtGames({{1280, 720}})));

}  // namespace

// The real path of a wrong answer: two taps on the wrong arrow of the even
// and odd game, and the hand shows the right one.
class ShowMeParImpar : public ShowMeTest {};

TEST_F(ShowMeParImpar, TwoTapsOnTheWrongArrowShowTheRightOne) {
  start({10}, true);
  auto untilMove = [this] {
    for (double t = 0; t < 10000 && !game_->moveNow().valid(); t += eng::kTickMs) eng::engine().advance(eng::kTickMs);
    return game_->moveNow();
  };
  const cm::ShowMove right = untilMove();
  ASSERT_EQ(right.gesture, cm::Gesture::Tap);
  const eng::Node* rightArrow = inView(right.take.x < 480 ? "buttonLeft" : "buttonRight");
  const eng::Node* wrongArrow = inView(right.take.x < 480 ? "buttonRight" : "buttonLeft");
  ASSERT_NE(wrongArrow, nullptr);
  tap(wrongArrow);
  ASSERT_TRUE(untilMove().valid());
  EXPECT_FALSE(hand().playing()) << "one wrong answer shows nothing";
  tap(wrongArrow);
  ASSERT_TRUE(untilActs(5000)) << "no demonstration after two wrong answers";
  EXPECT_EQ(hand().kind(), ShowKind::Whole);
  const eng::Vec2 c = centre(rightArrow);
  EXPECT_NEAR(hand().move().take.x, c.x, 1);
  EXPECT_NEAR(hand().move().take.y, c.y, 1);
}

// A finger held still sends no events, and keeps the hand away all the same.
TEST_F(ShowMeParImpar, AFingerHeldDownKeepsTheHandAwayUntilItLifts) {
  start({10}, false);
  eng::engine().touch(eng::TouchPhase::Began, 480, 40, 2);
  frames(10000);
  EXPECT_FALSE(hand().playing());
  eng::engine().touch(eng::TouchPhase::Cancelled, 480, 40, 2);
  ASSERT_TRUE(untilActs(cm::ShowMeCoach::kSettleMs + 100));
  EXPECT_EQ(hand().kind(), ShowKind::Whole);
}

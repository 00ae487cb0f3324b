// The home button of every game, touched as a child touches it in play: a
// finger that went down somewhere in the playfield (steering the plane,
// casting the line, tapping a sign) and slides onto home leaves the game
// where it is; only a touch that begins on home leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game_table.h"
#include "engine/platform/engine.h"
#include "tests/support/game_session.h"
#include "tests/support/in_process.h"

namespace {

// The first turn's pieces have come in by then.
constexpr double kGameUpMs = 3000;

class HomeInPlay : public cmtest::InProcessApp, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { startApp(3, "home-in-play", cmtest::kMenuReadyMs); }
  // A finger down at `from`, moved onto `to` in steps of at most 12 units a
  // frame, and lifted there.
  static void slide(eng::Vec2 from, eng::Vec2 to) {
    auto& e = eng::engine();
    e.touch(eng::TouchPhase::Began, from.x, from.y);
    e.advance(17);
    const int steps = static_cast<int>(std::ceil(std::hypot(to.x - from.x, to.y - from.y) / 12));
    for (int k = 1; k <= steps; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(steps);
      e.touch(eng::TouchPhase::Moved, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
      e.advance(17);
    }
    e.touch(eng::TouchPhase::Ended, to.x, to.y);
  }
};

TEST_P(HomeInPlay, ATouchBegunInThePlayfieldAndLiftedOnHomeStaysInTheGame) {
  const cm::GameRow* row = cm::gameRow(GetParam());
  ASSERT_NE(row, nullptr);
  enterGame(row->number, row->scene, cmtest::kEnterMs);
  eng::engine().advance(kGameUpMs);
  eng::Node* home = inView("home");
  ASSERT_NE(home, nullptr);
  const eng::Vec2 onHome = centre(home);
  // From the middle of the screen, from beside the button and from the
  // playfield's far side: wherever the finger went down, in play.
  const std::vector<eng::Vec2> starts = {{480, 360}, {onHome.x + 260, onHome.y > 360 ? onHome.y - 180 : onHome.y + 180},
                                         {760, onHome.y}};
  for (const eng::Vec2& from : starts) {
    SCOPED_TRACE("from " + std::to_string(from.x) + ", " + std::to_string(from.y));
    slide(from, onHome);
    eng::engine().advance(700);
    EXPECT_EQ(eng::engine().scenes().currentName(), row->scene) << "the game was left";
    if (eng::engine().scenes().currentName() != row->scene) return;
    // Let whatever the touch set off in the game settle before the next one.
    eng::engine().advance(1500);
  }
  // The same point, touched there, is the home button.
  tap(inView("home"));
  eng::engine().advance(700);
  EXPECT_EQ(eng::engine().scenes().currentName(), "intro");
}

INSTANTIATE_TEST_SUITE_P(EveryGame, HomeInPlay, ::testing::Range(1, cm::kGameCount + 1),
                         [](const ::testing::TestParamInfo<int>& i) { return cm::gameRow(i.param)->scene; });

}  // namespace

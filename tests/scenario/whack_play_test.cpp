// The whack game played through the real app in this process, as a child
// would: from the main menu's second tile, reading each sign's text from the
// display tree, working it out and tapping the board. The app runs on a
// logic-only engine, so a whole run of levels takes a few seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "app/globals.h"
#include "app/journal.h"
#include "app/profiles.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "bench/scene_list.h"
#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "games/whack/whack.h"
#include "games/whack/whack_rules.h"
#include "tests/support/app_runner.h"
#include "tests/support/launch.h"

namespace {

constexpr int kMenuReadyMs = 16500;
constexpr double kSignUpMs = 4000, kFoldMs = 300;

class WhackPlay {
 public:
  explicit WhackPlay(nlohmann::json settings = {}) {
    dir_ = cmtest::scratchDir("whack_play");
    std::filesystem::create_directories(dir_);
    if (!settings.is_null()) std::ofstream(dir_ / "TablaSettings.json") << settings.dump();
    cmtest::prepareRun(7, "en-US");
    EXPECT_TRUE(cmtest::launchApp(cmtest::logicOnly(), dir_));
  }
  ~WhackPlay() { cmtest::endRun(); }

  // One tick; watches the number of signs up on the way.
  void frame() {
    eng::engine().advance(eng::kTickMs);
    if (auto* g = game()) maxUp = std::max(maxUp, g->signsUp());
  }
  void wait(double ms) {
    for (long n = std::lround(ms / eng::kTickMs); n > 0; --n) frame();
  }
  scenelist::Child child() {
    return scenelist::Child([this] { frame(); });
  }

  bool enterFromMenu() {
    wait(kMenuReadyMs);
    auto c = child();
    logStart_ = eng::audio().playLog().size();
    return c.tap("game2") && c.waitFor("whack");
  }

  cm::WhackScene* game() {
    auto& m = eng::engine().scenes();
    return m.currentName() == "whack" ? dynamic_cast<cm::WhackScene*>(m.current()) : nullptr;
  }
  std::string scene() { return eng::engine().scenes().currentName(); }
  std::string overlay() { return eng::engine().scenes().overlayName(); }

  // What the tree shows of hole h's sign.
  eng::Group* sign(int h) { return dynamic_cast<eng::Group*>(scenelist::findOnScreen("sign" + std::to_string(h))); }
  std::string signText(int h) {
    auto* s = sign(h);
    auto* t = s ? dynamic_cast<eng::Text*>(scenelist::findNamed(s, "signText")) : nullptr;
    return t ? t->text() : "";
  }
  float boardHeightScale(int h) {
    auto* s = sign(h);
    auto* b = s ? scenelist::findNamed(s, "cartel") : nullptr;
    return b ? b->yScale : 0;
  }
  int badgeNumber() {
    auto* t = dynamic_cast<eng::Text*>(scenelist::findOnScreen("badgeNumber"));
    return t ? std::atoi(t->text().c_str()) : -1;
  }
  int starsLit() {
    int n = 0;
    for (int i = 1; i <= 9; ++i)
      if (auto* s = scenelist::findOnScreen("badgeStar" + std::to_string(i)); s && s->alpha > 0) ++n;
    return n;
  }
  void tapSign(int h) {
    auto* b = scenelist::findNamed(sign(h), "cartel");
    ASSERT_NE(b, nullptr);
    eng::Vec2 c = scenelist::centreOf(*b);
    auto& e = eng::engine();
    e.touch(eng::TouchPhase::Began, c.x, c.y);
    frame();
    e.touch(eng::TouchPhase::Ended, c.x, c.y);
  }

  // The holes whose sign is up, and those of them whose text is (or is not) the target.
  std::vector<int> up() {
    std::vector<int> r;
    for (int h = 1; h <= 8; ++h)
      if (game() && game()->touchable(h)) r.push_back(h);
    return r;
  }
  int upWith(bool right, const std::vector<int>& except = {}) {
    for (int h : up()) {
      if (std::find(except.begin(), except.end(), h) != except.end()) continue;
      if ((cm::whack::evaluate(signText(h)) == badgeNumber()) == right) return h;
    }
    return 0;
  }
  // Waits (up to patience) until a sign of the kind is up.
  int waitForSign(bool right, double patienceMs = 60000, const std::vector<int>& except = {}) {
    for (double t = 0; t < patienceMs; t += eng::kTickMs) {
      if (int h = upWith(right, except)) return h;
      frame();
    }
    return 0;
  }
  // Taps right signs until the goal is reached.
  bool playToGoal() {
    for (int k = 0; k < 20 && game() && !game()->goalReached(); ++k) {
      int h = waitForSign(true);
      if (!h) return false;
      tapSign(h);
    }
    return game() && game()->goalReached();
  }
  // Sounds played since the game was entered.
  int count(const std::string& prefix) {
    const auto& log = eng::audio().playLog();
    return static_cast<int>(std::count_if(log.begin() + static_cast<long>(std::min(logStart_, log.size())), log.end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  int consoleCount(const std::string& line) { return cmtest::countContaining(eng::logLines(), line); }

  int maxUp = 0;
  size_t logStart_ = 0;
  std::filesystem::path dir_;
};

// A whole run: the first level with its wrong tap, a tap on a folding sign and
// taps after the goal; then level after level, the raise of nivel, leaving and
// coming back, and the two returns to the menu after the seventh level won.
TEST(WhackPlay, SevenLevelsFromTheMenuTileThenBackToTheMenuByItself) {
  WhackPlay p;
  ASSERT_TRUE(p.enterFromMenu());
  cm::WhackScene* g = p.game();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(cm::G().nJuego, 2);
  EXPECT_EQ(cm::G().nivel, 1);
  const int first = p.badgeNumber();
  EXPECT_EQ(first, g->target());
  EXPECT_GE(first, 6);
  EXPECT_LE(first, 10);
  EXPECT_EQ(p.starsLit(), 0);
  EXPECT_EQ(p.count("played mp3/musica"), 1);
  EXPECT_EQ(p.count("played mp3/positive"), 1) << "no jingle: only the badge's bounce";

  // No sign before 4000 ms (the level started as the game began to fade in,
  // 500 ms ago); then the first one rises with birdsong.
  p.wait(3300);
  EXPECT_TRUE(p.up().empty());
  EXPECT_EQ(p.count("played mp3/pajaros"), 0);
  p.wait(400);
  ASSERT_EQ(p.up().size(), 1u);
  EXPECT_EQ(p.count("played mp3/pajaros"), 1);
  EXPECT_NE(eng::audio().playLog().back().find("on channel 9"), std::string::npos) << eng::audio().playLog().back();

  // A wrong tap at 0 stars: still 0, the wrong sound, the sign shows its value and folds.
  int h = p.waitForSign(false);
  ASSERT_NE(h, 0);
  const int wrongs = p.count("played mp3/wrong5.mp3");
  const int value = g->resultado(h);
  p.tapSign(h);
  EXPECT_EQ(g->score(), 0);
  EXPECT_EQ(p.starsLit(), 0);
  EXPECT_EQ(p.count("played mp3/wrong5.mp3"), wrongs + 1);
  EXPECT_EQ(p.signText(h), std::to_string(value));
  EXPECT_FALSE(g->touchable(h));
  p.tapSign(h);
  EXPECT_EQ(p.count("played mp3/wrong5.mp3"), wrongs + 1) << "a folded sign takes no tap";
  p.wait(450);
  EXPECT_NEAR(p.boardHeightScale(h), 0.1f, 0.01f);

  // A right sign left to its time: it folds after 4000 ms and can be tapped until its text has faded.
  // The sign is one that rises from now on, so its time is measured from its rise.
  h = p.waitForSign(true, 60000, p.up());
  ASSERT_NE(h, 0);
  p.wait(kSignUpMs + kFoldMs / 2);
  ASSERT_TRUE(g->touchable(h));
  EXPECT_LT(p.boardHeightScale(h), 0.55f) << "folding";
  const int chimes = p.count("played mp3/confirm");
  p.tapSign(h);
  EXPECT_EQ(g->score(), 1);
  EXPECT_EQ(p.starsLit(), 1);
  EXPECT_EQ(p.count("played mp3/confirm"), chimes + 1);
  EXPECT_NE(scenelist::findNamed(eng::engine().scenes().current()->view(), "particle"), nullptr) << "sparkles";

  // A right sign not tapped is gone once its fold has ended.
  h = p.waitForSign(true, 60000, p.up());
  ASSERT_NE(h, 0);
  p.wait(kSignUpMs + kFoldMs + 50);
  EXPECT_FALSE(g->touchable(h));
  p.tapSign(h);
  EXPECT_EQ(g->score(), 1);

  // Up to eight stars.
  while (g->score() < 8) {
    h = p.waitForSign(true);
    ASSERT_NE(h, 0);
    p.tapSign(h);
  }
  EXPECT_EQ(p.starsLit(), 8);
  // The ninth right sign, and the next one to pop while it is still up.
  h = p.waitForSign(true);
  ASSERT_NE(h, 0);
  int other = 0;
  for (double t = 0; t < kSignUpMs && !other; t += eng::kTickMs) {
    p.frame();
    for (int k : p.up())
      if (k != h) other = k;
  }
  ASSERT_NE(other, 0) << "a sign pops within 4000 ms of the last one";
  ASSERT_TRUE(g->touchable(h));
  const int applause = p.count("played mp3/aplausos1.mp3");
  p.tapSign(h);
  EXPECT_EQ(g->score(), 9);
  EXPECT_TRUE(g->goalReached());
  EXPECT_EQ(p.starsLit(), 9);
  EXPECT_EQ(p.count("played mp3/aplausos1.mp3"), applause + 1);
  EXPECT_FALSE(g->popPending()) << "no more signs";
  // A tap on the sign still up changes nothing.
  const auto logSize = eng::audio().playLog().size();
  const std::string otherText = p.signText(other);
  p.tapSign(other);
  EXPECT_EQ(g->score(), 9);
  EXPECT_TRUE(g->touchable(other));
  EXPECT_EQ(p.signText(other), otherText);
  EXPECT_EQ(eng::audio().playLog().size(), logSize);

  // 1500 ms later the level is won: recorded at easy, nivel raised, the overlay.
  p.wait(1400);
  EXPECT_EQ(p.overlay(), "");
  p.wait(200);
  EXPECT_EQ(g->levelsWon(), 1);
  EXPECT_EQ(cm::G().nivel, 2);
  EXPECT_EQ(cm::levelEntry(2), 1);
  EXPECT_EQ(p.count("played mp3/win2.mp3"), 1);
  EXPECT_EQ(p.consoleCount("victoria nivel 1"), 1);
  EXPECT_EQ(p.consoleCount("pasa nivel"), 1);
  p.wait(400);
  EXPECT_EQ(p.overlay(), "celebration");
  // The next level 7000 ms after the win, with a target larger by 2 + random(10).
  p.wait(6300);
  EXPECT_EQ(g->target(), first);
  p.wait(400);
  EXPECT_GE(g->target(), first + 3);
  EXPECT_LE(g->target(), first + 12);
  EXPECT_EQ(g->score(), 0);
  EXPECT_EQ(p.starsLit(), 0);
  EXPECT_FALSE(g->goalReached());

  // Levels 2 to 6.
  for (int level = 2; level <= 6; ++level) {
    const int t = g->target(), nivel = cm::G().nivel;
    ASSERT_TRUE(p.playToGoal()) << "level " << level;
    p.wait(1600 + 7100);
    ASSERT_EQ(p.scene(), "whack");
    EXPECT_EQ(g->levelsWon(), level);
    EXPECT_EQ(cm::G().nivel, std::min(3, nivel + 1));
    const int n = cm::G().nivel;
    EXPECT_GE(g->target(), t + n + 1) << "level " << level + 1;
    EXPECT_LE(g->target(), t + 6 * n) << "level " << level + 1;
  }
  EXPECT_EQ(cm::levelEntry(2), 3);

  // Leave in the middle of level 7, once the overlay has gone; the run state
  // waits for the next visit.
  p.wait(1000);
  const int target7 = g->target();
  auto c = p.child();
  ASSERT_TRUE(c.tap("home", 0));
  ASSERT_TRUE(c.waitFor("intro"));
  p.wait(1000);
  ASSERT_TRUE(c.tap("game2") && c.waitFor("whack"));
  g = p.game();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->levelsWon(), 6);
  EXPECT_GT(g->target(), target7);

  // The seventh level won: the overlay, then the main menu 9000 ms later.
  ASSERT_TRUE(p.playToGoal());
  p.wait(1600);
  EXPECT_EQ(g->levelsWon(), 7);
  EXPECT_EQ(p.consoleCount("fin juego"), 1);
  // Leaving during the wait cancels the return: the overlay has faded by 7300 ms,
  // and the home button is pressed 1000 ms before the return was due.
  p.wait(6400);
  EXPECT_EQ(p.overlay(), "");
  EXPECT_EQ(p.scene(), "whack");
  ASSERT_TRUE(c.tap("home", 0));
  ASSERT_TRUE(c.waitFor("intro"));
  bool changed = false;
  for (double t = 0; t < 9000; t += eng::kTickMs) {
    p.frame();
    changed = changed || eng::engine().scenes().transitioning() || p.scene() != "intro";
  }
  EXPECT_FALSE(changed) << "the menu stays put: the return was cancelled";

  // The next visit plays one level and goes back to the menu by itself.
  ASSERT_TRUE(c.tap("game2") && c.waitFor("whack"));
  g = p.game();
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(p.playToGoal());
  p.wait(1500 + 8900);
  EXPECT_EQ(p.scene(), "whack");
  p.wait(1000);
  EXPECT_EQ(p.scene(), "intro");
  EXPECT_EQ(p.consoleCount("fin juego"), 2);

  EXPECT_LE(p.maxUp, 3) << "never more than three signs up";
  EXPECT_GE(p.maxUp, 2);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

// Sound effects off: the music still plays, no effect does; music off: no music.
TEST(WhackPlay, TheSoundSettingsDecideWhatPlays) {
  struct Case {
    bool sound, music;
  };
  for (Case k : {Case{false, true}, Case{true, false}}) {
    WhackPlay p({{"SoundOn", k.sound}, {"MusicOn", k.music}, {"nivel", 1}});
    ASSERT_TRUE(p.enterFromMenu());
    cm::WhackScene* g = p.game();
    ASSERT_NE(g, nullptr);
    int h = p.waitForSign(false);
    ASSERT_NE(h, 0);
    p.tapSign(h);
    h = p.waitForSign(true);
    ASSERT_NE(h, 0);
    p.tapSign(h);
    EXPECT_EQ(g->score(), 1);
    // The grown-ups' journal counts both answers.
    EXPECT_EQ(cm::figuresFor(2).rightAll, 1);
    EXPECT_EQ(cm::figuresFor(2).wrongAll, 1);
    EXPECT_EQ(p.count("played mp3/musica") > 0, k.music) << "sound " << k.sound;
    for (const char* e : {"played mp3/pajaros", "played mp3/confirm", "played mp3/wrong5", "played mp3/positive1"})
      EXPECT_EQ(p.count(e) > 0, k.sound) << e << ", sound " << k.sound;
    auto c = p.child();
    ASSERT_TRUE(c.tap("home", 0));
    ASSERT_TRUE(c.waitFor("intro"));
    EXPECT_EQ(p.count("played mp3/button.mp3") > 0, k.sound);
    EXPECT_EQ(eng::lateCallbacks(), 0);
  }
}

}  // namespace

namespace {

// The badge's number bounces on a right answer; from its corner it stays wholly
// in view through the whole bounce.
TEST(WhackPlay, TheTargetsBounceStaysInsideTheCorner) {
  WhackPlay p;
  ASSERT_TRUE(p.enterFromMenu());
  const int h = p.waitForSign(true);
  ASSERT_NE(h, 0);
  eng::Node* number = scenelist::findOnScreen("badgeNumber");
  ASSERT_NE(number, nullptr);
  const float restWidth = number->contentBounds().xMax - number->contentBounds().xMin;
  p.tapSign(h);
  const eng::Bounds v = eng::engine().visibleContent();
  eng::Bounds widest{1e9f, 1e9f, -1e9f, -1e9f};
  for (int t = 0; t < 70; ++t) {
    eng::Node* n = scenelist::findOnScreen("badgeNumber");
    ASSERT_NE(n, nullptr);
    const eng::Bounds b = n->contentBounds();
    widest = {std::min(widest.xMin, b.xMin), std::min(widest.yMin, b.yMin), std::max(widest.xMax, b.xMax),
              std::max(widest.yMax, b.yMax)};
    p.frame();
  }
  EXPECT_GT(widest.xMax - widest.xMin, 1.2f * restWidth) << "the number grew in a bounce";
  EXPECT_GE(widest.xMin, v.xMin) << "cut by the left edge";
  EXPECT_GE(widest.yMin, v.yMin) << "cut by the top edge";
}

}  // namespace

namespace {

// A rabbit stays up holding its sign for as long as the sign stands, and a
// folded sign is not left on its hole as a dark bar.
TEST(WhackPlay, ARabbitHoldsItsSignUpAndFoldedSignsAreNotShown) {
  WhackPlay p;
  ASSERT_TRUE(p.enterFromMenu());
  const int h = p.waitForSign(true);
  ASSERT_NE(h, 0);
  auto* figure = dynamic_cast<eng::Group*>(scenelist::findOnScreen("figure" + std::to_string(h)));
  ASSERT_NE(figure, nullptr);
  auto shownRabbit = [&]() -> eng::Sprite* {
    for (const auto& c : figure->children())
      if (auto* s = dynamic_cast<eng::Sprite*>(c.get()); s && s->isVisible) return s;
    return nullptr;
  };
  int upFrames = 0, downWhileUp = 0, barsShown = 0;
  // From the rise's end to the fold, about 3.7 s of the sign's 4 s.
  p.wait(300);
  for (int t = 0; t < 220 && p.game()->touchable(h); ++t) {
    eng::Sprite* r = shownRabbit();
    ASSERT_NE(r, nullptr);
    if (r->sheetFrame() == 5 || r->sheetFrame() == 6) ++upFrames;
    else ++downWhileUp;
    for (int k = 1; k <= 8; ++k) {
      auto* board = scenelist::findNamed(p.sign(k), "cartel");
      if (!p.game()->touchable(k) && board->yScale <= 0.11f && board->alpha > 0.01f) ++barsShown;
    }
    p.frame();
  }
  EXPECT_GT(upFrames, 200) << "the rabbit stays up while its sign stands";
  EXPECT_EQ(downWhileUp, 0);
  EXPECT_EQ(barsShown, 0) << "a folded sign still shows on its hole";
  // Once the sign has folded, the rabbit has ducked back into its hole.
  p.wait(1000);
  EXPECT_EQ(shownRabbit()->sheetFrame(), 1);
}

// "Grows with the child", played: for a child whose games grow with them, three
// levels won without a wrong tap raise whack's level (and the game's own raise
// at every win no longer applies); two levels with more wrong taps than right
// ones bring it back down. The other child's level does not move.
TEST(WhackPlay, AGrowingChildsLevelFollowsItsAnswersInThisGameOnly) {
  WhackPlay p;
  ASSERT_EQ(cm::addProfile(), 2);  // a second child, who plays
  cm::setGrows(true);
  ASSERT_TRUE(p.enterFromMenu());
  ASSERT_EQ(cm::G().nivel, 1);
  auto winLevel = [&](int wrongFirst) {
    // Wrong taps while no star is won yet, so each one stays a wrong answer.
    for (int k = 0; k < wrongFirst; ++k) {
      const int h = p.waitForSign(false);
      ASSERT_NE(h, 0);
      p.tapSign(h);
    }
    ASSERT_TRUE(p.playToGoal());
    p.wait(9000);  // the win, 1500 ms after the goal, and the next level 7000 ms after it
  };
  for (int level = 1; level <= 2; ++level) {
    winLevel(0);
    EXPECT_EQ(cm::G().nivel, 1) << "level " << level << ": not three good levels yet, and no raise of its own";
  }
  winLevel(0);
  EXPECT_EQ(cm::G().nivel, 2);
  EXPECT_EQ(cm::paceLevel(2), 2);
  EXPECT_EQ(cm::paceLevel(4), 1) << "the planes game has not moved";
  winLevel(10);  // 9 right of 19
  EXPECT_EQ(cm::G().nivel, 2);
  winLevel(10);
  EXPECT_EQ(cm::G().nivel, 1);
  // The first child's games never moved.
  ASSERT_TRUE(cm::switchProfile(1));
  EXPECT_FALSE(cm::currentProfile().grows);
  EXPECT_EQ(cm::currentProfile().pace[1].level, 0);
}

}  // namespace

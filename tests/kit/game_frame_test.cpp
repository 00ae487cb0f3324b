// The game scene frame through a small game that uses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <set>

#include "app/globals.h"
#include "app/saved.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/platform/engine.h"
#include "kit/game_frame.h"

using namespace cm;

namespace {

int g_turns = 0;
int g_lateTicks = 0;
bool g_replayed = false;  // the last turn was the one in play started again

class TinyGame : public GameScene {
 public:
  explicit TinyGame(GameValues v = makeValues()) : GameScene(std::move(v)) {}
  static GameValues makeValues() {
    GameValues v;
    v.scene = "tiny";
    v.game = 10;  // even and odd's rules: every third win raises nivel
    v.effects = {"mp3/pop1.mp3"};
    return v;
  }
  void buildBackdrop(eng::Group& view) override { view.insert(eng::Rect::create(480, 360, 960, 720)); }
  void newTurn() override {
    ++g_turns;
    g_replayed = replayingTurn();
    turnAudio();
    newPlayfield();
    setFrameStep([](double) { ++g_lateTicks; });
  }
  RecordOutcome win() { return victoria(); }
  using GameScene::effect;
};

class Empty : public eng::Scene {};

class FrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::EngineConfig cfg;
    cfg.noRenderer = true;
    ASSERT_TRUE(eng::engine().init(cfg));
    resetGlobals();
    docs_ = std::filesystem::temp_directory_path() / ("frame-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(docs_);
    setStore(std::make_unique<eng::TableStore>(docs_));
    loadSavedTables();
    auto& m = eng::engine().scenes();
    m.registerScene("tiny", [] { return std::make_unique<TinyGame>(); });
    m.registerScene("intro", [] { return std::make_unique<Empty>(); });
    m.registerScene("celebration", [] { return std::make_unique<Empty>(); });
    g_turns = 0;
    eng::resetLateCallbacks();
    eng::audio().clearLog();
  }
  void TearDown() override {
    eng::engine().shutdown();
    std::filesystem::remove_all(docs_);
  }
  TinyGame* game() { return static_cast<TinyGame*>(eng::engine().scenes().find("tiny")); }
  std::filesystem::path docs_;
};

TEST_F(FrameFixture, ShowDidStartsTheFirstTurnWithMusicAndJingle) {
  eng::engine().scenes().gotoScene("tiny");
  EXPECT_EQ(g_turns, 1);
  const auto& log = eng::audio().playLog();
  auto has = [&](const std::string& prefix) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_TRUE(has("played mp3/positive"));
  EXPECT_TRUE(has("played mp3/musica"));
  EXPECT_TRUE(has("load mp3/pop1.mp3"));
}

TEST_F(FrameFixture, SoundOffLoadsNoEffectsAndPlaysOnlyMusic) {
  G().SoundOn = false;
  eng::engine().scenes().gotoScene("tiny");
  for (const auto& l : eng::audio().playLog()) {
    EXPECT_EQ(l.find("positive"), std::string::npos) << l;
    EXPECT_EQ(l.find("pop1"), std::string::npos) << l;
  }
  EXPECT_EQ(game()->effect("mp3/pop1.mp3"), nullptr);
  bool music = false;
  for (const auto& l : eng::audio().playLog()) music |= l.find("played mp3/musica") == 0;
  EXPECT_TRUE(music);
}

TEST_F(FrameFixture, WinRecordsShowsTheOverlayAndStartsTheNextTurnAfterSevenSeconds) {
  G().nJuego = 10;
  G().nivel = 2;
  eng::engine().scenes().gotoScene("tiny");
  auto out = game()->win();
  EXPECT_TRUE(out.showOverlay);
  EXPECT_EQ(eng::engine().scenes().overlayName(), "celebration");
  EXPECT_EQ(levelEntry(10), 2);
  eng::engine().advance(6900);
  EXPECT_EQ(g_turns, 1);
  eng::engine().advance(200);
  EXPECT_EQ(g_turns, 2);
}

TEST_F(FrameFixture, LeavingDuringTheWaitCancelsTheNextTurnAndNothingRunsAfterTheHide) {
  G().nJuego = 10;
  eng::engine().scenes().gotoScene("tiny");
  game()->win();
  eng::engine().scenes().hideOverlay();
  eng::engine().scenes().gotoScene("intro");
  int ticksAtLeave = g_lateTicks;
  eng::engine().advance(10000);
  EXPECT_EQ(g_turns, 1);
  EXPECT_EQ(g_lateTicks, ticksAtLeave);
  EXPECT_EQ(eng::lateCallbacks(), 0);
  // The win was recorded before leaving.
  EXPECT_EQ(levelEntry(10), 1);
}

TEST_F(FrameFixture, RunStateSurvivesLeavingAndComingBack) {
  G().nJuego = 10;
  eng::engine().scenes().gotoScene("tiny");
  game()->win();
  int count = game()->wins().count;
  eng::engine().scenes().gotoScene("intro");
  eng::engine().scenes().gotoScene("tiny");
  EXPECT_EQ(game()->wins().count, count);
  EXPECT_EQ(g_turns, 2);  // the display is rebuilt and a turn starts at once
}

TEST_F(FrameFixture, BandGamesHoldLeftAtMinus160WhileUp) {
  eng::engine().scenes().registerScene("bandgame", [] {
    auto v = TinyGame::makeValues();
    v.bands = true;
    return std::make_unique<TinyGame>(v);
  });
  G().ANCHOt = 1560;
  G().LEFT = -300;
  G().RIGHT = 1260;
  eng::engine().scenes().gotoScene("bandgame");
  EXPECT_EQ(G().LEFT, -160);
  EXPECT_EQ(G().RIGHT, 1120) << "the right edge is the right band's inner edge";
  eng::engine().scenes().gotoScene("intro");
  EXPECT_EQ(G().LEFT, -300);
  EXPECT_EQ(G().RIGHT, 1260);
}

// A new layout of the screen (its size changed) goes on with the game where
// it was: a turn in play starts again with its own numbers, a wait after a
// win keeps its time, and nothing is recorded again.
TEST_F(FrameFixture, ANewLayoutDuringATurnStartsItAgainWithItsNumbers) {
  G().nJuego = 10;
  eng::engine().scenes().gotoScene("tiny");
  ASSERT_EQ(g_turns, 1);
  EXPECT_FALSE(g_replayed);
  eng::engine().scenes().relayout();
  EXPECT_EQ(g_turns, 2);
  EXPECT_TRUE(g_replayed) << "the turn in play starts again, its numbers not grown";
  EXPECT_EQ(levelEntry(10), 0) << "nothing recorded";
  game()->win();
  eng::engine().advance(7100);
  EXPECT_EQ(g_turns, 3);
  EXPECT_FALSE(g_replayed) << "the turn after a win is a new one";
}

TEST_F(FrameFixture, ANewLayoutDuringTheWaitAfterAWinKeepsTheWaitAndRecordsNothingMore) {
  G().nJuego = 10;
  eng::engine().scenes().gotoScene("tiny");
  game()->win();
  const int wins = game()->wins().count;
  eng::engine().advance(3000);
  eng::engine().scenes().relayout();
  EXPECT_EQ(g_turns, 1) << "no turn starts in the middle of the celebration";
  EXPECT_EQ(game()->wins().count, wins);
  EXPECT_EQ(levelEntry(10), 1);
  eng::engine().advance(3900);
  EXPECT_EQ(g_turns, 1);
  eng::engine().advance(200);
  EXPECT_EQ(g_turns, 2) << "the next turn comes 7000 ms after the win, as without the new layout";
  EXPECT_FALSE(g_replayed);
  EXPECT_EQ(game()->wins().count, wins);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST(ShuffleTable, PermutesInPlaceAndLeavesShortListsAlone) {
  eng::seedRandom(7);
  std::vector<int> v(20);
  std::iota(v.begin(), v.end(), 1);
  auto before = v;
  shuffleTable(&v);
  EXPECT_NE(v, before);
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, before);
  std::vector<int> empty, one{5};
  shuffleTable(&empty);
  shuffleTable(&one);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(one, std::vector<int>{5});
}

TEST(ShuffleTable, EveryOrderOfThreeComesUp) {
  eng::seedRandom(3);
  std::set<std::vector<int>> seen;
  for (int i = 0; i < 600; ++i) {
    std::vector<int> v{1, 2, 3};
    shuffleTable(&v);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 6u);
}

TEST(ShuffleTable, AMissingListStopsWithItsMessage) {
  std::vector<int>* none = nullptr;
  try {
    shuffleTable(none);
    FAIL() << "no stop";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "shuffleTable() expected a table, got nil");
  }
}

}  // namespace

namespace {

// The frame reports to the progress journal: time played only while the app
// runs in front, and each won turn.
TEST_F(FrameFixture, TimePlayedCountsOnlyWhileNotPausedAndWinsAreJournalled) {
  cm::setJournalClock([] { return std::string("2026-12-24"); });
  cm::loadJournal();
  eng::Engine& e = eng::engine();
  e.scenes().gotoScene("tiny");
  e.advance(30000);
  e.setPaused(true);
  e.advance(60000);  // the app is in the background: the clock stands still
  e.setPaused(false);
  e.advance(30000);
  game()->win();
  e.scenes().gotoScene("intro");
  const nlohmann::json& d = cm::journal()["days"]["2026-12-24"]["10"];
  EXPECT_NEAR(d["seconds"].get<double>(), 60.0, 0.5);
  EXPECT_EQ(d["won"], 1);
  cm::clearJournal();
  cm::setJournalClock(nullptr);
}

}  // namespace

namespace {

// A game that writes down when its hooks run and what its turns start: a
// timer, a tween on a piece that lasts the visit, and a timer from a touch.
std::vector<std::string> g_calls;
std::vector<int> g_fired;  // per turn: how many of its timers fired

class TurnGame : public GameScene {
 public:
  explicit TurnGame(FirstTurn first) : GameScene(values(first)) {}
  static GameValues values(FirstTurn first) {
    GameValues v;
    v.scene = "turns";
    v.game = 10;
    v.turn = {.jingle = false, .music = false};
    v.firstTurn = first;
    return v;
  }
  void resetVisit() override { g_calls.push_back("reset"); }
  void buildBackdrop(eng::Group& backdrop) override { backdrop.insert(eng::Rect::create(480, 360, 960, 720)); }
  void buildFixed(eng::Group& scenery) override {
    piece = eng::Rect::create(100, 100, 50, 50);
    scenery.insert(piece);
    items().insert(eng::Rect::create(0, 0, 10, 10));
  }
  void onShowWill() override { g_calls.push_back("will"); }
  void onEnter() override { g_calls.push_back("enter"); }
  void newTurn() override {
    g_calls.push_back("turn");
    const size_t k = g_fired.size();
    g_fired.push_back(0);
    later(3000, [k] { ++g_fired[k]; });
    eng::tweenTo(piece, {.time = 3000, .props = {{eng::Prop::X, 900}}});
    // A touch on the turn's pad starts a timer of its own.
    auto pad = eng::Rect::create(480, 360, 200, 200);
    pad->name = "pad";
    pad->onTouch = [this, k](const eng::TouchEvent& e) {
      if (e.phase == eng::TouchPhase::Began) later(2000, [k] { g_fired[k] += 10; });
      return true;
    };
    newPlayfield().insert(pad);
  }
  void onLeave() override { g_calls.push_back("leave"); }
  using GameScene::beginTurn;
  using GameScene::chrome;
  using GameScene::view;
  eng::NodePtr piece;
};

class TurnFixture : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    auto& m = eng::engine().scenes();
    m.registerScene("turns", [] { return std::make_unique<TurnGame>(FirstTurn::ShowDid); });
    m.registerScene("turnsWill", [] { return std::make_unique<TurnGame>(FirstTurn::ShowWill); });
    g_calls.clear();
    g_fired.clear();
  }
  TurnGame* turns(const char* name = "turns") { return static_cast<TurnGame*>(eng::engine().scenes().find(name)); }
};

// What a turn started ends when the next turn begins: its timers, its tweens
// (the piece stops where it was) and what a touch in it started.
TEST_F(TurnFixture, WhatATurnStartedEndsWhenTheNextBegins) {
  eng::Engine& e = eng::engine();
  e.scenes().gotoScene("turns");
  ASSERT_EQ(g_fired.size(), 1u);
  e.touch(eng::TouchPhase::Began, 480, 360);
  e.touch(eng::TouchPhase::Ended, 480, 360);
  e.advance(1000);
  const float x = turns()->piece->x;
  EXPECT_GT(x, 100);
  EXPECT_LT(x, 900);
  turns()->beginTurn();
  ASSERT_EQ(g_fired.size(), 2u);
  e.advance(5000);
  EXPECT_EQ(g_fired[0], 0) << "the first turn's timers never fire";
  EXPECT_EQ(g_fired[1], 1) << "the second turn's timer fires";
  EXPECT_FLOAT_EQ(turns()->piece->x, 900) << "the second turn's tween runs to its end";
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(TurnFixture, LeavingEndsTheTurnAndNothingOfItRunsLate) {
  eng::Engine& e = eng::engine();
  e.scenes().gotoScene("turns");
  e.touch(eng::TouchPhase::Began, 480, 360);
  e.touch(eng::TouchPhase::Ended, 480, 360);
  e.scenes().gotoScene("intro");
  e.advance(6000);
  EXPECT_EQ(g_fired[0], 0);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

// The view's layers bottom to top, the turn's playfield between the scenery
// and the items however late it comes, the home button on top of the game's
// own layers and the "show me" hand's layer above them all.
TEST_F(TurnFixture, TheFrameBuildsTheLayersAndPutsEachTurnsPlayfieldInItsPlace) {
  eng::engine().scenes().gotoScene("turns");
  turns()->beginTurn();
  std::vector<std::string> names;
  for (const auto& c : turns()->view().children()) names.push_back(c->name);
  EXPECT_EQ(names, (std::vector<std::string>{"backdropLayer", "sceneryLayer", "playfield", "itemsLayer",
                                             "effectsLayer", "chromeLayer", "showme"}));
  ASSERT_FALSE(turns()->chrome().children().empty());
  EXPECT_EQ(turns()->chrome().children().back()->name, "home");
}

// The hooks in the order they run, for a first turn at show "did" (the
// default) and at show "will"; the visit state is reset before the view is
// made and again once the visit ends.
TEST_F(TurnFixture, HooksRunInTheirOrderAndTheFirstTurnWhereTheGameSays) {
  eng::engine().scenes().gotoScene("turns");
  eng::engine().scenes().gotoScene("intro");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"reset", "will", "enter", "turn", "leave", "reset"}));
  g_calls.clear();
  eng::engine().scenes().gotoScene("turnsWill");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"reset", "will", "turn", "enter"}));
}

}  // namespace

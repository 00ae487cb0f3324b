#include <gtest/gtest.h>

#include <vector>

#include "app/globals.h"
#include "app/record.h"
#include "app/saved.h"
#include "engine/core/log.h"
#include "tests/support/test_util.h"
#include "tests/support/param_names.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using cm::AfterWin;
using cm::MenuTransition;

constexpr int kUnchanged = 42;  // lastlevelOpen before each case

struct Win {
  const char* what;
  int game;
  int nivel;
  int entryBefore;   // LEVELS[game] before the win
  int countBefore;   // the game's wins counter before the win
  // after
  int entryAfter;
  bool completa;
  bool desbloqueo;
  int lastlevelOpen;
  int nivelAfter;
  int countAfter;
  bool overlay;
  bool fireworks;
  bool recorded;     // progress saved to the file
  AfterWin next;
  int delayMs;
  MenuTransition transition = MenuTransition::None;
  int transitionMs = 0;
};

std::ostream& operator<<(std::ostream& os, const Win& w) { return os << w.what; }

class RecordFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogQuiet(true);
    cm::resetGlobals();
    cm::setStore(std::make_unique<eng::TableStore>(tmp.path()));
  }
  void TearDown() override {
    cm::setStore(nullptr);
    cm::resetGlobals();
    eng::setLogQuiet(false);
  }
  cmtest::TempDir tmp;
};

class RecordWin : public RecordFixture, public ::testing::WithParamInterface<Win> {};

TEST_P(RecordWin, VariantOfTheGame) {
  const Win& c = GetParam();
  cm::Globals& g = cm::G();
  g.TablaLEADER = cm::defaultProgress();
  g.TablaLEADER["LEVELS"][c.game - 1] = c.entryBefore;
  g.TablaLEADER["LEVELS"][c.game] = -1;  // the next game is locked; the record must not touch it
  g.nJuego = c.game;
  g.nivel = c.nivel;
  // Stale values of an earlier record, to see that each record resets them.
  g.CompletaNivel = true;
  g.DesbloqueoNivel = true;
  g.lastlevelOpen = kUnchanged;
  cm::WinsState wins(c.game);
  wins.count = c.countBefore;

  cm::RecordOutcome out = cm::recordFinishedGame(wins);

  EXPECT_EQ(cm::levelEntry(c.game), c.entryAfter);
  EXPECT_EQ(cm::levelEntry(c.game + 1), -1);
  EXPECT_EQ(g.CompletaNivel, c.completa);
  EXPECT_EQ(g.DesbloqueoNivel, c.desbloqueo);
  EXPECT_EQ(g.lastlevelOpen, c.lastlevelOpen);
  EXPECT_EQ(g.nivel, c.nivelAfter);
  EXPECT_EQ(wins.count, c.countAfter);
  EXPECT_EQ(out.showOverlay, c.overlay);
  EXPECT_EQ(out.fireworks, c.fireworks);
  EXPECT_EQ(out.recorded, c.recorded);
  EXPECT_EQ(out.saved, c.recorded);
  EXPECT_EQ(out.raised, c.nivelAfter > c.nivel);
  EXPECT_EQ(out.next, c.next);
  EXPECT_EQ(out.delayMs, c.delayMs);
  EXPECT_EQ(out.transition, c.transition);
  EXPECT_EQ(out.transitionMs, c.transitionMs);

  const fs::path file = tmp.path() / "TablaLEADER.json";
  if (c.recorded) {
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(json::parse(cmtest::readFile(file)), g.TablaLEADER);
  } else {
    EXPECT_FALSE(fs::exists(file));
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "TablaSettings.json"));  // a raise is never saved
}

const AfterWin T = AfterWin::NextTurn;
const AfterWin M = AfterWin::MainMenu;

// what, game, nivel, entry, count -> entry, Completa, Desbloqueo, lastlevelOpen, nivel, count,
// overlay, fireworks, recorded, next, delay[, transition, ms]
INSTANTIATE_TEST_SUITE_P(
    Games, RecordWin,
    ::testing::Values(
        // tren4: unlock needs medium; every third win
        Win{"tren4 easy first star, no unlock", 1, 1, 0, 1, 1, true, false, kUnchanged, 1, 2, true, false, true, T, 7000},
        Win{"tren4 medium unlocks", 1, 2, 1, 1, 2, true, true, 2, 2, 2, true, false, true, T, 7000},
        Win{"tren4 no higher: nothing but the save", 1, 2, 3, 2, 3, false, false, kUnchanged, 2, 3, true, false, true, T, 7000},
        Win{"tren4 third win raises", 1, 2, 3, 3, 3, false, false, kUnchanged, 3, 1, true, false, true, T, 7000},
        Win{"tren4 hard: counter keeps growing", 1, 3, 3, 5, 3, false, false, kUnchanged, 3, 6, true, false, true, T, 7000},
        Win{"tren4 grown counter raises a lowered nivel at once", 1, 1, 3, 6, 3, false, false, kUnchanged, 2, 1, true, false, true, T, 7000},
        // whack: unlock without nivel; raise every win; main menu from the 7th win
        Win{"whack first win", 2, 1, 0, 0, 1, true, true, 3, 2, 1, true, false, true, T, 7000},
        Win{"whack sixth win goes on", 2, 3, 3, 5, 3, false, false, kUnchanged, 3, 6, true, false, true, T, 7000},
        Win{"whack seventh win: menu", 2, 3, 3, 6, 3, false, false, kUnchanged, 3, 7, true, false, true, M, 9000,
            MenuTransition::ZoomOutInRotate, 400},
        Win{"whack later win: menu", 2, 2, 1, 9, 2, true, true, 3, 3, 10, true, false, true, M, 9000,
            MenuTransition::ZoomOutInRotate, 400},
        // barco: unlock needs medium; raise every win; 8000 ms
        Win{"barco easy", 3, 1, 0, 0, 1, true, false, kUnchanged, 2, 0, true, false, true, T, 8000},
        Win{"barco medium", 3, 2, 1, 0, 2, true, true, 4, 3, 0, true, false, true, T, 8000},
        // aviones: unlock without nivel; raise every win, never past 3
        Win{"aviones hard", 4, 3, 2, 0, 3, true, true, 5, 3, 0, true, false, true, T, 7000},
        Win{"aviones easy", 4, 1, 0, 0, 1, true, true, 5, 2, 0, true, false, true, T, 7000},
        // globos: unlock without nivel; every third win
        Win{"globos easy unlocks", 5, 1, 0, 2, 1, true, true, 6, 1, 3, true, false, true, T, 7000},
        Win{"globos third win", 5, 1, 1, 3, 1, false, false, kUnchanged, 2, 1, true, false, true, T, 7000},
        // saltos: stars always set to nivel, always unlock, never raise, menu after 9000 ms
        Win{"saltos easy after hard: stars go down", 6, 1, 3, 0, 1, true, true, 7, 1, 0, true, false, true, M, 9000,
            MenuTransition::Fade, 300},
        Win{"saltos same stars still completes", 6, 2, 2, 0, 2, true, true, 7, 2, 0, true, false, true, M, 9000,
            MenuTransition::Fade, 300},
        // ecuaciones: recorded every win; overlay and raise every 4th
        Win{"ecuaciones first win: fireworks", 7, 1, 0, 1, 1, true, true, 8, 1, 2, false, true, true, T, 3000},
        Win{"ecuaciones fourth win: overlay", 7, 1, 1, 4, 1, false, false, kUnchanged, 2, 1, true, false, true, T, 7000},
        Win{"ecuaciones fourth win at hard resets", 7, 3, 3, 4, 3, false, false, kUnchanged, 3, 1, true, false, true, T, 7000},
        Win{"ecuaciones fourth win raising stars", 7, 2, 1, 4, 2, true, true, 8, 3, 1, true, false, true, T, 7000},
        // sudoku: unlock without nivel; every third win
        Win{"sudoku", 8, 2, 0, 3, 2, true, true, 9, 3, 1, true, false, true, T, 7000},
        // barcas: unlock needs medium
        Win{"barcas easy", 9, 1, 0, 1, 1, true, false, kUnchanged, 1, 2, true, false, true, T, 7000},
        Win{"barcas medium", 9, 2, 0, 1, 2, true, true, 10, 2, 2, true, false, true, T, 7000},
        // parimpar: unlock needs medium only
        Win{"parimpar easy", 10, 1, 0, 1, 1, true, false, kUnchanged, 1, 2, true, false, true, T, 7000},
        Win{"parimpar hard", 10, 3, 1, 3, 3, true, true, 11, 3, 4, true, false, true, T, 7000},
        // bubbles: recorded only above 4 wins; never unlocks 2048
        Win{"bubbles quiet win records nothing", 11, 1, 0, 0, 0, true, true, kUnchanged, 1, 1, false, true, false, T, 3000},
        Win{"bubbles fourth win still quiet", 11, 2, 0, 3, 0, true, true, kUnchanged, 2, 4, false, true, false, T, 3000},
        Win{"bubbles fifth win records", 11, 1, 0, 4, 1, true, false, kUnchanged, 2, 1, true, false, true, T, 7000},
        Win{"bubbles medium: still no unlock", 11, 2, 1, 4, 2, true, false, kUnchanged, 3, 1, true, false, true, T, 7000},
        Win{"bubbles hard: counter not reset", 11, 3, 3, 5, 3, false, false, kUnchanged, 3, 6, true, false, true, T, 7000},
        // 2048 records nothing
        Win{"2048", 12, 2, 0, 0, 0, true, true, kUnchanged, 2, 0, false, false, false, T, 0}), cmtest::ReadableName());

// Several wins in a row: at which wins the overlay shows and nivel rises.
struct RunCase {
  const char* what;
  int game;
  int nivel;
  int wins;
  std::vector<int> overlays;  // win numbers (from 1) that show the overlay
  std::vector<int> raises;    // win numbers that raise nivel
  std::vector<int> toMenu;    // win numbers that return to the main menu
};

std::ostream& operator<<(std::ostream& os, const RunCase& r) { return os << r.what; }

class RecordRun : public RecordFixture, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RecordRun, OverlaysAndRaisesComeAtTheRightWins) {
  const RunCase& r = GetParam();
  cm::G().TablaLEADER = cm::defaultProgress();
  cm::G().nJuego = r.game;
  cm::G().nivel = r.nivel;
  cm::WinsState wins(r.game);
  std::vector<int> overlays, raises, toMenu;
  for (int i = 1; i <= r.wins; ++i) {
    int before = cm::G().nivel;
    cm::RecordOutcome out = cm::recordFinishedGame(wins);
    if (out.showOverlay) overlays.push_back(i);
    if (cm::G().nivel > before) raises.push_back(i);
    if (out.next == AfterWin::MainMenu) toMenu.push_back(i);
    EXPECT_NE(out.showOverlay, out.fireworks) << "win " << i;
  }
  EXPECT_EQ(overlays, r.overlays);
  EXPECT_EQ(raises, r.raises);
  EXPECT_EQ(toMenu, r.toMenu);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RecordRun,
    ::testing::Values(RunCase{"tren4 raises at the 3rd and 6th win", 1, 1, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 6}, {}},
                      RunCase{"whack leaves from the 7th win", 2, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2}, {7, 8}},
                      RunCase{"saltos leaves every time", 6, 1, 2, {1, 2}, {}, {1, 2}},
                      RunCase{"ecuaciones every 4th win", 7, 1, 12, {4, 8, 12}, {4, 8}, {}},
                      RunCase{"bubbles 5th, then every 4th, then every win at hard", 11, 1, 15,
                          {5, 9, 13, 14, 15}, {5, 9}, {}}), cmtest::ReadableName());

TEST_F(RecordFixture, GameNumberOutsideTheTableChangesNoEntry) {
  cm::G().TablaLEADER = cm::defaultProgress();
  const json before = cm::G().TablaLEADER;
  for (int n : {0, 17, -3}) {
    cm::G().nJuego = n;
    cm::G().nivel = 2;
    cm::G().CompletaNivel = true;
    cm::WinsState wins(4);
    cm::RecordOutcome out = cm::recordFinishedGame(wins);
    EXPECT_FALSE(cm::G().CompletaNivel) << n;
    EXPECT_FALSE(cm::G().DesbloqueoNivel) << n;
    EXPECT_TRUE(out.showOverlay) << n;
    EXPECT_EQ(cm::G().TablaLEADER, before) << n;
  }
}

TEST_F(RecordFixture, RecordOnAProgressTableThatWasNeverLoaded) {
  cm::G().TablaLEADER = nullptr;
  cm::G().nJuego = 5;
  cm::G().nivel = 2;
  cm::WinsState wins(5);
  cm::RecordOutcome out = cm::recordFinishedGame(wins);
  EXPECT_TRUE(out.saved);
  EXPECT_EQ(cm::levelEntry(5), 2);
  EXPECT_EQ(cm::G().TablaLEADER["LEVELS"].size(), 16u);
  EXPECT_EQ(cm::G().TablaLEADER["ESCENAS"].size(), 16u);
}

}  // namespace

// Several children on one device: each child's stars, journal, best score and
// pace are kept apart, the first child's files stay as an older build wrote
// them, and removing a child touches nothing of the others.
#include <gtest/gtest.h>

#include <set>

#include "app/globals.h"
#include "app/journal.h"
#include "app/profiles.h"
#include "app/record.h"
#include "app/saved.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "games/2048/tabla2048.h"
#include "games/ecuaciones/ecuaciones_logic.h"
#include "games/saltos/saltos_logic.h"
#include "games/sudoku/puzzle.h"
#include "kit/calc_text.h"
#include "tests/support/test_util.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

class Profiles : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogQuiet(true);
    cm::resetGlobals();
    cm::resetProfiles();
    cm::setStore(std::make_unique<eng::TableStore>(tmp.path()));
    cm::setJournalClock([] { return std::string("2026-12-30"); });
  }
  void TearDown() override {
    cm::setJournalClock(nullptr);
    cm::setStore(nullptr);
    cm::resetProfiles();
    cm::resetGlobals();
    eng::setLogQuiet(false);
  }
  // What start-up loads, in its order.
  void start() {
    cm::loadProfiles();
    cm::loadSavedTables();
    cm::loadJournal();
    cm::G().nivel = cm::chosenNivel();
  }
  std::string file(const std::string& name) { return cmtest::readFile(tmp.path() / (name + ".json")); }
  bool exists(const std::string& name) { return fs::exists(tmp.path() / (name + ".json")); }
  void write(const std::string& name, const std::string& text) { cmtest::writeFile(tmp.path() / (name + ".json"), text); }
  // A won turn of game `game` at the current nivel, as the frame reports it.
  void win(int game, int right = 1, int wrong = 0) {
    cm::G().nJuego = game;
    for (int i = 0; i < right; ++i) cm::journalAnswer(game, true, cm::SumKind::Addition, 5);
    for (int i = 0; i < wrong; ++i) cm::journalAnswer(game, false, cm::SumKind::Addition, 5);
    for (int i = 0; i < right; ++i) cm::paceAnswer(game, true);
    for (int i = 0; i < wrong; ++i) cm::paceAnswer(game, false);
    cm::journalTurnWon(game);
    cm::saveJournal();
    cm::WinsState wins(game);
    cm::recordFinishedGame(wins);
    cm::paceTurnWon(game);
  }
  cmtest::TempDir tmp;
};

// Files as an installed app of today holds them, byte for byte (spacing and
// key order of their own).
const char* kOldSettings = "{\"SoundOn\":false,\"MusicOn\":true,\"nivel\":2}\n";
const char* kOldProgress = "{\"ESCENAS\":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"
                           "\"LEVELS\":[3,2,1,0,0,2,0,0,0,0,0,0,0,0,0,0]}\n";
const char* kOldJournal = "{\"days\":{\"2026-12-29\":{\"1\":{\"won\":4,\"right\":20,\"wrong\":3,\"seconds\":300.0,"
                          "\"kinds\":{\"addition 1-10\":{\"right\":20,\"wrong\":3}}}}},\"totals\":{}}\n";
const char* kOldBest = "{\"record\":[2048]}\n";

TEST_F(Profiles, TodaysFilesAreTheFirstChildsAndStayByteForByte) {
  write("TablaSettings", kOldSettings);
  write("TablaLEADER", kOldProgress);
  write("TablaDiario", kOldJournal);
  write("Tabla2048", kOldBest);
  start();
  cm::g2048::BestScore best;
  best.load();

  ASSERT_EQ(cm::profiles().size(), 1u);
  EXPECT_EQ(cm::currentProfile().id, 1);
  EXPECT_EQ(cm::G().nivel, 2);
  EXPECT_EQ(cm::levelEntry(1), 3);
  EXPECT_EQ(cm::levelEntry(6), 2);
  EXPECT_EQ(cm::figuresFor(1).wonAll, 4);
  EXPECT_EQ(best.best(), 2048);
  // Nothing written, nothing new beside them.
  EXPECT_EQ(file("TablaSettings"), kOldSettings);
  EXPECT_EQ(file("TablaLEADER"), kOldProgress);
  EXPECT_EQ(file("TablaDiario"), kOldJournal);
  EXPECT_EQ(file("Tabla2048"), kOldBest);
  EXPECT_EQ(cmtest::listDir(tmp.path()),
            (std::vector<std::string>{"Tabla2048.json", "TablaDiario.json", "TablaLEADER.json", "TablaSettings.json"}));

  // A win is the first child's, in today's files and format.
  cm::G().nivel = 3;
  win(2);
  EXPECT_EQ(json::parse(file("TablaLEADER"))["LEVELS"][1], 3);
  EXPECT_EQ(json::parse(file("TablaDiario"))["days"]["2026-12-30"]["2"]["won"], 1);
  EXPECT_FALSE(exists(cm::kProfilesTable));
}

TEST_F(Profiles, AWinInOneChildChangesOnlyThatChildsTables) {
  write("TablaLEADER", kOldProgress);
  write("TablaDiario", kOldJournal);
  write("Tabla2048", kOldBest);
  start();
  ASSERT_EQ(cm::addProfile(), 2);
  EXPECT_EQ(cm::currentProfile().id, 2);
  // The new child starts afresh, in files of its own.
  EXPECT_EQ(cm::G().TablaLEADER, cm::defaultProgress());
  EXPECT_TRUE(exists("TablaLEADER_2"));
  EXPECT_TRUE(exists("TablaDiario_2"));

  cm::G().nivel = 2;
  win(1);
  cm::g2048::BestScore best;
  best.load();
  best.offer(512);
  EXPECT_EQ(json::parse(file("TablaLEADER_2"))["LEVELS"][0], 2);
  EXPECT_EQ(json::parse(file("TablaDiario_2"))["days"]["2026-12-30"]["1"]["won"], 1);
  EXPECT_EQ(json::parse(file("Tabla2048_2"))["record"][0], 512);
  // The first child's files are as they were.
  EXPECT_EQ(file("TablaLEADER"), kOldProgress);
  EXPECT_EQ(file("TablaDiario"), kOldJournal);
  EXPECT_EQ(file("Tabla2048"), kOldBest);

  // Back to the first child: its own stars, journal and best score in memory.
  ASSERT_TRUE(cm::switchProfile(1));
  EXPECT_EQ(cm::levelEntry(1), 3);
  EXPECT_EQ(cm::figuresFor(1).wonAll, 4);
  best.load();
  EXPECT_EQ(best.best(), 2048);
  // And the choice, and both children, outlast the run.
  cm::resetProfiles();
  cm::loadProfiles();
  EXPECT_EQ(cm::profiles().size(), 2u);
  EXPECT_EQ(cm::currentProfile().id, 1);
}

TEST_F(Profiles, EachChildKeepsItsOwnDifficulty) {
  write("TablaSettings", kOldSettings);
  start();
  ASSERT_TRUE(cm::addProfile());
  EXPECT_EQ(cm::G().nivel, 1);  // a new child starts at easy
  cm::setChosenNivel(3);
  EXPECT_EQ(file("TablaSettings"), kOldSettings);  // the first child's stays
  cm::switchProfile(1);
  EXPECT_EQ(cm::G().nivel, 2);
  cm::switchProfile(2);
  EXPECT_EQ(cm::G().nivel, 3);
}

TEST_F(Profiles, RemovingAChildKeepsACopyAndLeavesTheOthersIntact) {
  write("TablaLEADER", kOldProgress);
  write("TablaDiario", kOldJournal);
  start();
  ASSERT_EQ(cm::addProfile(), 2);
  cm::G().nivel = 3;
  win(4);
  const json secondStars = json::parse(file("TablaLEADER_2"));
  ASSERT_EQ(cm::addProfile(), 3);
  // The third child takes the first animal and colour not taken.
  EXPECT_EQ(cm::currentProfile().animal, 3);
  EXPECT_EQ(cm::currentProfile().colour, 3);

  cm::switchProfile(2);
  ASSERT_TRUE(cm::removeProfile(2));
  EXPECT_FALSE(exists("TablaLEADER_2"));
  EXPECT_FALSE(exists("TablaDiario_2"));
  EXPECT_NE(cm::currentProfile().id, 2);  // the child on screen went to another first
  EXPECT_EQ(file("TablaLEADER"), kOldProgress);
  EXPECT_EQ(file("TablaDiario"), kOldJournal);
  EXPECT_TRUE(exists("TablaLEADER_3"));
  const json copy = json::parse(file(cm::kRemovedProfileTable));
  EXPECT_EQ(copy["profile"]["id"], 2);
  EXPECT_EQ(copy["tables"]["TablaLEADER_2"], secondStars);

  // The next removal replaces the copy; the last child is never removed.
  ASSERT_TRUE(cm::removeProfile(3));
  EXPECT_EQ(json::parse(file(cm::kRemovedProfileTable))["profile"]["id"], 3);
  EXPECT_FALSE(cm::removeProfile(1));
  EXPECT_TRUE(exists("TablaLEADER"));
  // A child added now gets the freed id and its files start afresh.
  ASSERT_EQ(cm::addProfile(), 2);
  EXPECT_EQ(cm::G().TablaLEADER, cm::defaultProgress());
}

TEST_F(Profiles, AChildsPictureMovesToTheNextFreeAnimal) {
  start();
  ASSERT_TRUE(cm::addProfile());  // animal 2
  ASSERT_TRUE(cm::addProfile());  // animal 3
  ASSERT_TRUE(cm::nextPicture(1));
  EXPECT_EQ(cm::profiles()[0].animal, 4);  // 2 and 3 are taken
  for (int i = 0; i < 3; ++i) cm::nextPicture(1);
  EXPECT_EQ(cm::profiles()[0].animal, 1);  // 5, 6, then round to 1
  std::set<int> animals;
  for (const auto& p : cm::profiles()) animals.insert(p.animal);
  EXPECT_EQ(animals.size(), 3u);
  ASSERT_TRUE(cm::addProfile());
  EXPECT_FALSE(cm::addProfile());  // four at most
}

TEST_F(Profiles, ADamagedListIsKeptAsBadAndTheChildrenOnDiskAreFound) {
  write("TablaLEADER_3", kOldProgress);
  write(cm::kProfilesTable, "{\"current\":3,\"profiles\":[{\"id\":1},{\"id\":3,");
  start();
  EXPECT_TRUE(fs::exists(tmp.path() / "TablaPerfiles.json.bad"));
  ASSERT_EQ(cm::profiles().size(), 2u);
  EXPECT_EQ(cm::profiles()[1].id, 3);
  cm::switchProfile(3);
  EXPECT_EQ(cm::levelEntry(1), 3);
}

TEST_F(Profiles, GrowsWithTheChildMovesOnlyThatGameForThatChild) {
  start();
  ASSERT_TRUE(cm::addProfile());
  cm::switchProfile(1);
  cm::setGrows(true);
  cm::enterGame(3);
  ASSERT_EQ(cm::G().nivel, 1);
  // Two good turns are not yet three.
  win(3, 5, 1);
  win(3, 4, 0);
  EXPECT_EQ(cm::paceLevel(3), 1);
  win(3, 4, 1);  // 80 %
  EXPECT_EQ(cm::paceLevel(3), 2);
  EXPECT_EQ(cm::G().nivel, 2);  // the next turn's level
  EXPECT_EQ(cm::paceLevel(4), 1);
  // The record's own raise does not move it as well.
  EXPECT_EQ(cm::levelEntry(3), 1);
  // A middling turn breaks a streak; two poor turns in a row bring it down.
  win(3, 4, 0);
  win(3, 4, 0);
  win(3, 3, 2);
  win(3, 4, 0);
  EXPECT_EQ(cm::paceLevel(3), 2);
  win(3, 1, 2);
  EXPECT_EQ(cm::paceLevel(3), 2);
  win(3, 2, 3);
  EXPECT_EQ(cm::paceLevel(3), 1);
  win(3, 0, 5);
  win(3, 0, 5);
  EXPECT_EQ(cm::paceLevel(3), 1);  // never below easy
  // The level is saved with the child, and the other child has none.
  cm::resetProfiles();
  cm::loadProfiles();
  EXPECT_TRUE(cm::currentProfile().grows);
  EXPECT_EQ(cm::currentProfile().pace[2].level, 1);
  cm::switchProfile(2);
  EXPECT_FALSE(cm::currentProfile().grows);
  EXPECT_EQ(cm::currentProfile().pace[2].level, 0);
}

TEST_F(Profiles, WithoutGrowingTheRaiseIsTodaysAndNothingIsWritten) {
  start();
  cm::enterGame(2);
  cm::G().nivel = 1;
  for (int i = 0; i < 3; ++i) win(2, 5, 0);
  EXPECT_EQ(cm::G().nivel, 3);  // whack raises at every win, as always
  EXPECT_EQ(cm::currentProfile().pace[1].level, 0);
  EXPECT_FALSE(exists(cm::kProfilesTable));
}

// --- the kinds of sum a child is given

struct KindsCase {
  const char* what;
  bool add, sub, mul;
  std::set<char> expected;  // the signs drawn over 500 draws of the whack and planes draw
};

class KindsFilter : public Profiles, public ::testing::WithParamInterface<KindsCase> {};

TEST_P(KindsFilter, TheDrawsGiveOnlyTheAllowedKinds) {
  const KindsCase& c = GetParam();
  start();
  cm::Profile& p = cm::currentProfileMut();
  p.addition = c.add;
  p.subtraction = c.sub;
  p.product = c.mul;
  eng::seedRandom(7);
  std::set<char> seen;
  for (int i = 0; i < 500; ++i) {
    const int n = 2 + i % 30;
    const cm::Calc calc = cm::drawAnyOperation(n, 1.5);
    EXPECT_EQ(calc.value(), n) << calc.text();
    seen.insert(calc.op);
  }
  EXPECT_EQ(seen, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindsFilter,
    ::testing::Values(KindsCase{"addition only", true, false, false, {'+'}},
                      KindsCase{"subtraction only", false, true, false, {'-'}},
                      KindsCase{"products only", false, false, true, {'x'}},
                      KindsCase{"no subtraction", true, false, true, {'+', 'x'}},
                      KindsCase{"no products", true, true, false, {'+', '-'}},
                      KindsCase{"every kind", true, true, true, {'+', '-', 'x'}}),
    [](const auto& info) {
      std::string s = info.param.what;
      for (char& ch : s)
        if (ch == ' ') ch = '_';
      return s;
    });

TEST_F(Profiles, WithAdditionOnlyTheOtherGamesDrawSumsToo) {
  start();
  ASSERT_TRUE(cm::setKindAllowed(cm::SumKind::Subtraction, false));
  ASSERT_TRUE(cm::setKindAllowed(cm::SumKind::Product, false));
  EXPECT_FALSE(cm::setKindAllowed(cm::SumKind::Addition, false));  // one stays on
  EXPECT_TRUE(cm::kindAllowed(cm::SumKind::Addition));
  eng::seedRandom(11);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(cm::drawSumOrDifference(3 + i % 20, 1.5).op, '+');
    EXPECT_EQ(cm::ecuaciones::makeEquation(3 + i % 20).op, '+');
    EXPECT_TRUE(cm::saltos::expression(3 + i % 20).sum);
    EXPECT_EQ(cm::sudoku::drawPuzzle(1 + i % 3, [](int n) { return eng::random(n); }).op, cm::sudoku::Op::Add);
  }
  // With products only, the games of sums and differences keep to sums.
  ASSERT_TRUE(cm::setKindAllowed(cm::SumKind::Product, true));
  ASSERT_TRUE(cm::setKindAllowed(cm::SumKind::Addition, false));
  for (int i = 0; i < 200; ++i) EXPECT_EQ(cm::drawSumOrDifference(3 + i % 20, 1.5).op, '+');
}

}  // namespace

// The progress journal of the grown-ups' page: counting, the 7-day figures,
// the bound of 90 days, repair and the safety of its file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/globals.h"
#include "app/journal.h"
#include "app/saved.h"
#include "engine/core/log.h"
#include "tests/support/test_util.h"
#include "tests/support/param_names.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Runs the journal on a store in a temporary folder and under a clock the test controls, so the
// dates and the 7-day and 90-day bounds do not depend on the real day.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogQuiet(true);
    cm::resetGlobals();
    cm::setStore(std::make_unique<eng::TableStore>(tmp.path()));
    today = "2026-12-24";
    // The lambda reads the member at each call, so assigning to today moves the journal to another
    // day. It holds a pointer to this fixture, which is why TearDown must detach it before the
    // object goes.
    cm::setJournalClock([this] { return today; });
  }
  void TearDown() override {
    cm::setJournalClock(nullptr);
    cm::clearJournal();
    cm::setStore(nullptr);
    eng::setLogQuiet(false);
  }
  fs::path file() const { return tmp.path() / "TablaDiario.json"; }
  // Parses the file afresh on each call, so the checks see what was saved and not what is in
  // memory.
  json onDisk() const { return json::parse(cmtest::readFile(file())); }
  cmtest::TempDir tmp;
  std::string today;
};

// Answers are also counted by kind and by range of ten: 8 falls under "addition 1-10" and 14 under
// "addition 11-20". Game 0 and the negative time must leave no entry behind, so the day holds just
// games 1 and 10.
TEST_F(JournalTest, CountsAnswersTurnsAndTimePerDayAndGame) {
  cm::loadJournal();
  EXPECT_TRUE(fs::exists(file()));  // started and saved at once
  for (int i = 0; i < 7; ++i) cm::journalAnswer(1, true, cm::SumKind::Addition, 8);
  cm::journalAnswer(1, false, cm::SumKind::Addition, 14);
  cm::journalAnswer(10, false, cm::SumKind::Parity, 7);
  cm::journalTurnWon(1);
  cm::journalPlayTime(1, 90);
  cm::journalAnswer(0, true, cm::SumKind::Addition, 3);  // no such game: ignored
  cm::journalPlayTime(2, -5);                            // nonsense time: ignored
  ASSERT_TRUE(cm::saveJournal());
  const json disk = onDisk();
  const json& d = disk["days"]["2026-12-24"];
  EXPECT_EQ(d["1"]["right"], 7);
  EXPECT_EQ(d["1"]["wrong"], 1);
  EXPECT_EQ(d["1"]["won"], 1);
  EXPECT_DOUBLE_EQ(d["1"]["seconds"].get<double>(), 90);
  EXPECT_EQ(d["1"]["kinds"]["addition 1-10"], (json{{"right", 7}, {"wrong", 0}}));
  EXPECT_EQ(d["1"]["kinds"]["addition 11-20"], (json{{"right", 0}, {"wrong", 1}}));
  EXPECT_EQ(d["10"]["kinds"]["parity 1-10"]["wrong"], 1);
  EXPECT_EQ(d.size(), 2u);
}

// The window counts today, so it runs from the 18th to the 24th; the 10th appears only in the
// figures for the whole history. Each day adds 120 s, which is 2 minutes, and days without play
// stay in the list as 0. Every addition is right and every subtraction wrong, so "subtraction
// 21-30" comes first among the hardest.
TEST_F(JournalTest, FiguresTakeTheLastSevenDaysAndTheWholeHistory) {
  cm::loadJournal();
  for (std::string day : {"2026-12-10", "2026-12-18", "2026-12-20", "2026-12-24"}) {
    today = day;
    cm::journalTurnWon(3);
    cm::journalPlayTime(3, 120);
    cm::journalAnswer(3, true, cm::SumKind::Addition, 5);
    cm::journalAnswer(3, false, cm::SumKind::Subtraction, 25);
  }
  today = "2026-12-24";
  cm::GameFigures f = cm::figuresFor(3);
  EXPECT_EQ(f.wonAll, 4);
  EXPECT_EQ(f.won7, 3);  // the 18th, 20th and 24th are within seven days of the 24th
  EXPECT_EQ(f.right7, 3);
  EXPECT_EQ(f.wrong7, 3);
  EXPECT_EQ(f.rightAll, 4);
  ASSERT_EQ(f.minutes7.size(), 7u);
  EXPECT_EQ(f.minutes7, (std::vector<double>{2, 0, 2, 0, 0, 0, 2}));  // the 18th first, today last
  ASSERT_FALSE(f.hardest.empty());
  EXPECT_EQ(f.hardest.front(), "subtraction 21-30");
  EXPECT_EQ(cm::figuresFor(4).wonAll, 0);
}

// Loading does the folding and saves the result. 1 January is 357 days before the test's today, so
// its 5 wins join the 10 already in the totals: 15 on disk. The whole history is then 15 + 1 = 16,
// the same as before folding.
TEST_F(JournalTest, DaysBeyondTheBoundAreFoldedIntoTotals) {
  json old = json::parse(R"({
    "days": {"2026-01-01": {"2": {"won": 5, "right": 40, "wrong": 4, "seconds": 600, "kinds": {}}},
             "2026-12-20": {"2": {"won": 1, "right": 3, "wrong": 0, "seconds": 30, "kinds": {}}}},
    "totals": {"2": {"won": 10, "right": 1, "wrong": 1, "seconds": 0, "kinds": {}}}})");
  cmtest::writeFile(file(), old.dump());
  cm::loadJournal();
  json disk = onDisk();
  EXPECT_FALSE(disk["days"].contains("2026-01-01"));
  EXPECT_TRUE(disk["days"].contains("2026-12-20"));
  EXPECT_EQ(disk["totals"]["2"]["won"], 15);
  EXPECT_EQ(disk["totals"]["2"]["right"], 41);
  cm::GameFigures f = cm::figuresFor(2);
  EXPECT_EQ(f.wonAll, 16);
  EXPECT_EQ(f.won7, 1);
}

TEST_F(JournalTest, ADamagedFileIsRepairedAndARefusedOneKeptAside) {
  cmtest::writeFile(file(), R"({"days":{"2026-12-23":{"1":{"won":-4,"right":"x","wrong":2.7,"seconds":1e999x)");
  cm::loadJournal();
  EXPECT_TRUE(fs::exists(tmp.path() / "TablaDiario.json.bad"));
  EXPECT_EQ(onDisk(), (json{{"days", json::object()}, {"totals", json::object()}}));

  json bad = json::parse(R"({
    "days": {"2026-12-23": {"1": {"won": -4, "right": "x", "wrong": 2.7,
                                  "kinds": {"nonsense": 1, "addition 1-10": {"right": 2}}},
                            "13": {"won": 1}, "x": 5},
             "2026-02-30": {"1": {"won": 3}},
             "2027-06-01": {"1": {"won": 3}},
             "yesterday": {"1": {"won": 3}}},
    "totals": "many"})");
  cmtest::writeFile(file(), bad.dump());
  cm::loadJournal();
  json disk = onDisk();
  ASSERT_EQ(disk["days"].size(), 2u);
  EXPECT_EQ(disk["days"]["2027-06-01"]["1"]["won"], 3);  // ahead of the clock: kept as it is
  const json& e = disk["days"]["2026-12-23"]["1"];
  EXPECT_EQ(e["won"], 0);
  EXPECT_EQ(e["right"], 0);
  EXPECT_EQ(e["wrong"], 2);
  EXPECT_EQ(e["kinds"], (json{{"addition 1-10", {{"right", 2}, {"wrong", 0}}}}));
  EXPECT_EQ(disk["days"]["2026-12-23"].size(), 1u);
  EXPECT_EQ(disk["totals"], json::object());
}

TEST_F(JournalTest, AFileThatCannotBeReadIsNeverSavedOver) {
  // A named pipe exists under the journal's name but is no regular file, and a plain open for
  // reading would wait for a writer. Saving must report false and leave the pipe in place, because
  // the real content could not be learned and might be lost.
  ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
  cm::loadJournal();
  cm::journalTurnWon(5);
  EXPECT_FALSE(cm::saveJournal());
  EXPECT_TRUE(fs::is_fifo(file()));
  fs::remove(file());
}

// Four days written a week apart; the clock at start-up is wrong in several
// ways. No day is dropped, none is folded: the newest day written is the
// reference, not the clock.
struct WrongClock {
  const char* what;
  std::string today;
};
std::ostream& operator<<(std::ostream& os, const WrongClock& c) { return os << c.what; }

class JournalClock : public JournalTest, public ::testing::WithParamInterface<WrongClock> {};

TEST_P(JournalClock, NoDayIsDroppedOrFoldedBecauseOfTheClock) {
  json days = json::object();
  for (const char* d : {"2026-12-01", "2026-12-08", "2026-12-15", "2026-12-22"})
    days[d] = {{"4", {{"won", 2}, {"right", 5}, {"wrong", 1}, {"seconds", 60}, {"kinds", json::object()}}}};
  const json stored = {{"days", days}, {"totals", json::object()}};
  cmtest::writeFile(file(), stored.dump());
  today = GetParam().today;
  cm::loadJournal();
  EXPECT_EQ(cm::journal(), stored);
  EXPECT_EQ(onDisk(), stored);
  EXPECT_FALSE(fs::exists(tmp.path() / "TablaDiario.json.bad"));
  EXPECT_EQ(cm::figuresFor(4).wonAll, 8);

  // What is played under the wrong clock is kept under its day too, and the
  // next start with the clock set right keeps every day still.
  cm::journalTurnWon(4);
  ASSERT_TRUE(cm::saveJournal());
  today = "2026-12-23";
  cm::loadJournal();
  EXPECT_EQ(cm::figuresFor(4).wonAll, 9);
  for (const char* d : {"2026-12-01", "2026-12-08", "2026-12-15", "2026-12-22"})
    EXPECT_TRUE(cm::journal()["days"].contains(d)) << d;
}

INSTANTIATE_TEST_SUITE_P(Clocks, JournalClock,
                         ::testing::Values(WrongClock{"set back a month", "2026-11-02"},
                                           WrongClock{"set back before 2000", "1995-03-04"},
                                           WrongClock{"at the epoch", "1970-01-01"},
                                           WrongClock{"set forward to 2030", "2030-06-01"},
                                           WrongClock{"no date at all", "garbage"}),
                         cmtest::ReadableName());

TEST_F(JournalTest, DaysFoldOnlyWhenMoreThanTheBoundOlderThanTheNewestDay) {
  json days = json::object();
  for (const char* d : {"2026-09-24", "2026-09-25", "2026-12-24"})
    days[d] = {{"6", {{"won", 1}, {"right", 1}, {"wrong", 0}, {"seconds", 6}, {"kinds", json::object()}}}};
  cmtest::writeFile(file(), json{{"days", days}, {"totals", json::object()}}.dump());
  today = "2026-12-24";
  cm::loadJournal();
  EXPECT_FALSE(cm::journal()["days"].contains("2026-09-24")) << "91 days older than the newest: folded";
  EXPECT_TRUE(cm::journal()["days"].contains("2026-09-25")) << "90 days older: kept";
  EXPECT_EQ(cm::journal()["totals"]["6"]["won"], 1);
  EXPECT_EQ(cm::figuresFor(6).wonAll, 3);
}

// Whatever a repair drops (a day that is no date, a game that is no game, a
// count that is no count), the file as it was is kept first.
TEST_F(JournalTest, ARepairThatDropsAnythingKeepsTheOriginal) {
  const std::string stored =
      R"({"days":{"2026-12-20":{"1":{"won":2,"right":"3","wrong":1,"seconds":5,"kinds":{}}},"2026-13-01":{"1":{"won":4}}},"totals":{}})";
  cmtest::writeFile(file(), stored);
  cm::loadJournal();
  EXPECT_EQ(cmtest::readFile(tmp.path() / "TablaDiario.json.bad"), stored);
  EXPECT_EQ(onDisk()["days"]["2026-12-20"]["1"]["right"], 3) << "a count written as a string is read";
  EXPECT_FALSE(onDisk()["days"].contains("2026-13-01"));
}

// Where the backup cannot be written the file is not replaced: the journal
// plays on in memory and the log says why.
TEST_F(JournalTest, ARepairWhoseBackupCannotBeWrittenLeavesTheFileAlone) {
  const std::string stored = R"({"days":{"2026-12-20":{"1":{"won":2}},"someday":{"1":{"won":4}}},"totals":{}})";
  cmtest::writeFile(file(), stored);
  fs::create_directory(tmp.path() / "TablaDiario.json.bad");
  eng::clearLog();
  cm::loadJournal();
  EXPECT_EQ(cm::figuresFor(1).wonAll, 2);
  cm::journalTurnWon(1);
  EXPECT_FALSE(cm::saveJournal());
  EXPECT_EQ(cmtest::readFile(file()), stored);
  EXPECT_EQ(cmtest::countLogLinesContaining("not saved over it in this run"), 1);
  EXPECT_EQ(cmtest::countLogLinesContaining("kept as"), 0);
}

// A week of counts near a billion, as a damaged file may hold: a day is
// bounded by what a day can hold, and the figures add up without overflow.
TEST_F(JournalTest, HugeCountsAreBoundedAndTheFiguresAddUp) {
  json days = json::object();
  for (int d = 18; d <= 24; ++d)
    days["2026-12-" + std::to_string(d)] = {
        {"7", {{"won", 999999999}, {"right", 999999999}, {"wrong", 1e9}, {"seconds", 1e9},
               {"kinds", {{"addition 1-10", {{"right", 999999999}, {"wrong", 999999999}}}}}}}};
  cmtest::writeFile(file(), json{{"days", days}, {"totals", {{"7", {{"won", 4e18}, {"right", 1}}}}}}.dump());
  cm::loadJournal();
  const cm::GameFigures f = cm::figuresFor(7);
  EXPECT_EQ(f.won7, 7 * cm::kMaxDayCount);
  EXPECT_EQ(f.right7, 7 * cm::kMaxDayCount);
  EXPECT_EQ(f.wrong7, 7 * cm::kMaxDayCount);
  EXPECT_EQ(f.wonAll, 7 * cm::kMaxDayCount + cm::kMaxTotalCount);
  EXPECT_EQ(f.rightAll, 7 * cm::kMaxDayCount + 1);
  EXPECT_DOUBLE_EQ(f.minutes7.back(), cm::kDaySeconds / 60);
  EXPECT_TRUE(fs::exists(tmp.path() / "TablaDiario.json.bad"));
}

// A turn played under a clock that names no day goes to the totals, which
// hold more than a day can: it adds one, it does not cut them down.
TEST_F(JournalTest, ATurnWithoutADayAddsToTheTotals) {
  cmtest::writeFile(file(), R"({"days":{},"totals":{"7":{"won":2000000,"right":0,"wrong":0,"seconds":0,"kinds":{}}}})");
  cm::loadJournal();
  today = "garbage";
  cm::journalTurnWon(7);
  EXPECT_EQ(cm::figuresFor(7).wonAll, 2000001);
}

// Each range ends on a multiple of ten, so 20 still belongs to 11-20. For 2048, 2047 / 10 gives
// 204 full tens and the label starts at 2041. 0 has no range of its own and joins the first.
TEST(JournalRanges, RangeLabels) {
  for (auto [n, want] : std::vector<std::pair<int, std::string>>{
           {0, "1-10"}, {1, "1-10"}, {10, "1-10"}, {11, "11-20"}, {20, "11-20"}, {99, "91-100"}, {2048, "2041-2050"}})
    EXPECT_EQ(cm::rangeOf(n), want) << n;
}

}  // namespace

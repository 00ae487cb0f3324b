#pragma once
// The progress journal: what the child practised, kept on the device for the
// grown-ups' page and nowhere else. Per day and per game it counts the turns
// won, the right and wrong answers (also by kind of sum and range of numbers)
// and the time played. It is the table "TablaDiario", saved like the other
// tables (atomic save, repair of a damaged file) and bounded: the last
// kJournalDays days are kept one by one, older days are folded into totals.
//
// Layout of the file:
//   {"days": {"YYYY-MM-DD": {"<game>": Entry, ...}, ...},
//    "totals": {"<game>": Entry, ...}}            (days folded away)
//   Entry = {"won": n, "right": n, "wrong": n, "seconds": s,
//            "kinds": {"<kind> <range>": {"right": n, "wrong": n}, ...}}
// where <game> is the menu number 1..12, <kind> one of the names of SumKind
// and <range> the tens the largest number of the answer falls in ("1-10",
// "11-20", ...).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cm {

inline constexpr const char* kJournalTable = "TablaDiario";
inline constexpr int kJournalDays = 90;
// What one day of one game can hold: ten answers a second all day long, and
// the day's seconds. The totals hold what a long life of such days can.
inline constexpr std::int64_t kMaxDayCount = 864'000;
inline constexpr double kDaySeconds = 86'400;
inline constexpr std::int64_t kMaxTotalCount = 1'000'000'000'000;
inline constexpr double kMaxTotalSeconds = 1e12;

enum class SumKind { Addition, Subtraction, Product, Parity, Counting };
const char* sumKindName(SumKind k);  // "addition", "subtraction", "product", "parity", "counting"

// The range label of an answer whose largest number is n: "1-10", "11-20", ...
std::string rangeOf(int largest);

// Today's date as "YYYY-MM-DD" in local time; tests replace the clock.
void setJournalClock(std::function<std::string()> today);
std::string journalToday();

// Loads (or starts) the journal; repairs what is damaged and folds days
// beyond the bound into the totals. A repair that changes or drops anything
// keeps the whole file as "TablaDiario.json.bad" first; when it cannot, the
// repaired journal is kept in memory and the file is not saved over in this
// run. Called at start-up.
void loadJournal();
// Saves it now (atomic). False when it could not be written.
bool saveJournal();
// Saves it only when it differs from what its file last held (a switch of
// child leaves an unchanged file as it was, byte for byte).
bool saveJournalIfChanged();
// The journal in memory (for the page and for tests).
const nlohmann::json& journal();
// A table made valid: bad entries dropped, counts made whole, non-negative
// and bounded, days more than kJournalDays older than the newest day written
// (or than today, when the clock is behind it) folded into the totals; days
// ahead of the clock kept as they are. `fixes` gets one line per value
// changed or dropped (folding is not a change).
nlohmann::json repairJournal(const nlohmann::json& loaded, std::vector<std::string>* fixes = nullptr);

// What the games report (through the game frame).
void journalAnswer(int game, bool right, SumKind kind, int largest);
void journalTurnWon(int game);
void journalPlayTime(int game, double seconds);

// Everything forgotten and saved empty (the grown-ups' reset).
void clearJournal();

// Figures for the page, per game.
struct GameFigures {
  std::int64_t won7 = 0, wonAll = 0;
  std::int64_t right7 = 0, wrong7 = 0, rightAll = 0, wrongAll = 0;
  std::vector<double> minutes7;  // the last 7 days, oldest first, today last
  // The kinds with the lowest share of right answers (at least 3 answers), worst first.
  std::vector<std::string> hardest;
};
GameFigures figuresFor(int game);

}  // namespace cm

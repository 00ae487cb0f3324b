/*
 * Keeps the practice counts in one table in memory, loads and repairs it from the saved file, and
 * works out the figures per game. loadJournal comes first; after it the reporting functions add to
 * the entry of the current day and game in memory only, and saveJournal writes the table out.
 * Dates are text keys turned into day numbers, so that ages are simple differences. Loading also
 * folds old days into the totals, and figuresFor adds totals and days together again.
 */
#include "app/journal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include "app/saved.h"
#include "engine/core/log.h"

namespace cm {
using nlohmann::json;

namespace {

json& table() {
  // Both keys are there from the start and after each load or reset; figuresFor indexes them
  // without a check.
  static json t = json{{"days", json::object()}, {"totals", json::object()}};
  return t;
}

// Set while the file was present at start-up but could not be read: nothing
// is saved over it in this run.
bool& held() {
  static bool h = false;
  return h;
}

// While this function is empty, journalToday uses the system clock.
std::function<std::string()>& clockFn() {
  static std::function<std::string()> f;
  return f;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long daysFromCivil(int y, int m, int d) {
  // January and February count as the last months of the year before, so that a leap day falls at
  // the end of a year.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Days before the month, with March as 0: April gives (153 * 1 + 2) / 5 = 31, the length of
  // March.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 era is 4 and doe is 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil. The zero padding matters, since dayNumber compares this text with
// its input.
std::string civilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // The leap days are taken out before dividing by 365; otherwise days late in the 400-year cycle
  // would land in a later year.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y, m, d);
  return buf;
}

// The day number of "YYYY-MM-DD", or nothing for any other text.
std::optional<long> dayNumber(const std::string& s) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The %c must find nothing, hence exactly 3 fields. sscanf skips spaces, so "2026- 1- 5" gets
  // past this line and is refused by the round trip below.
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  if (y < 2000 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  if (civilFromDays(daysFromCivil(y, m, d)) != s) return std::nullopt;  // 2026-02-30 and the like
  return daysFromCivil(y, m, d);
}

// The length limit keeps stoi in range. The last comparison refuses "07", which would otherwise be
// a second key for game 7.
bool validGame(const std::string& key) {
  if (key.empty() || key.size() > 2 || key.find_first_not_of("0123456789") != std::string::npos) return false;
  int n = std::stoi(key);
  return n >= 1 && n <= 12 && std::to_string(n) == key;
}

// Fractions are cut, so 2.7 becomes 2. The cap comes before the cast, so that a huge number still
// fits a long.
long wholeCount(const json& v) {
  if (!v.is_number()) return 0;
  double d = v.get<double>();
  if (!std::isfinite(d) || d < 0) return 0;
  return static_cast<long>(std::min(d, 1e9));
}

double seconds(const json& v) {
  if (!v.is_number()) return 0;
  double d = v.get<double>();
  return std::isfinite(d) && d > 0 ? std::min(d, 1e9) : 0;
}

// Every field is present from the start, so addInto, figuresFor and the reporting functions can
// read them without checks.
json emptyEntry() { return {{"won", 0}, {"right", 0}, {"wrong", 0}, {"seconds", 0.0}, {"kinds", json::object()}}; }

// Checks the kind's name, the space after it and the length; the range text itself is not checked.
bool validKind(const std::string& k) {
  for (SumKind s : {SumKind::Addition, SumKind::Subtraction, SumKind::Product, SumKind::Parity, SumKind::Counting})
    if (k.rfind(std::string(sumKindName(s)) + " ", 0) == 0 && k.size() < 48) return true;
  return false;
}

// Copies known fields into a fresh entry, so unknown ones drop out and missing ones become zero.
json repairEntry(const json& e) {
  json out = emptyEntry();
  if (!e.is_object()) return out;
  for (const char* k : {"won", "right", "wrong"})
    if (e.contains(k)) out[k] = wholeCount(e[k]);
  if (e.contains("seconds")) out["seconds"] = seconds(e["seconds"]);
  if (e.contains("kinds") && e["kinds"].is_object())
    for (auto it = e["kinds"].begin(); it != e["kinds"].end(); ++it)
      if (validKind(it.key()) && it->is_object())
        out["kinds"][it.key()] = {{"right", wholeCount(it->value("right", json(0)))},
                                  {"wrong", wholeCount(it->value("wrong", json(0)))}};
  return out;
}

// Both entries must be complete, as emptyEntry and repairEntry make them, because get throws on a
// null.
void addInto(json& into, const json& e) {
  for (const char* k : {"won", "right", "wrong"}) into[k] = into[k].get<long>() + e[k].get<long>();
  into["seconds"] = into["seconds"].get<double>() + e["seconds"].get<double>();
  for (auto it = e["kinds"].begin(); it != e["kinds"].end(); ++it) {
    json& k = into["kinds"][it.key()];
    if (!k.is_object()) k = {{"right", 0}, {"wrong", 0}};
    k["right"] = k["right"].get<long>() + (*it)["right"].get<long>();
    k["wrong"] = k["wrong"].get<long>() + (*it)["wrong"].get<long>();
  }
}

long todayNumber() {
  auto n = dayNumber(journalToday());
  return n ? *n : 0;
}

// operator[] inserts null for a missing key; the checks turn that into an object or an empty
// entry, so a day and a game appear with their first report.
json& entryFor(int game) {
  json& t = table();
  json& day = t["days"][journalToday()];
  if (!day.is_object()) day = json::object();
  json& e = day[std::to_string(game)];
  if (!e.is_object()) e = emptyEntry();
  return e;
}

}  // namespace

const char* sumKindName(SumKind k) {
  switch (k) {
    case SumKind::Addition: return "addition";
    case SumKind::Subtraction: return "subtraction";
    case SumKind::Product: return "product";
    case SumKind::Parity: return "parity";
    case SumKind::Counting: return "counting";
  }
  return "counting";
}

// Rounds up to a full ten: 10 gives "1-10", 11 gives "11-20", and 0 or less counts as 1.
std::string rangeOf(int largest) {
  int hi = std::max(1, (std::max(largest, 1) + 9) / 10) * 10;
  return std::to_string(hi - 9) + "-" + std::to_string(hi);
}

void setJournalClock(std::function<std::string()> today) { clockFn() = std::move(today); }

std::string journalToday() {
  if (clockFn()) return clockFn()();
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

json repairJournal(const json& loaded) {
  json out{{"days", json::object()}, {"totals", json::object()}};
  if (!loaded.is_object()) return out;
  const long today = todayNumber();
  // Totals are copied before the days are read. The other way round, this assignment would
  // overwrite what the old days had just added.
  if (loaded.contains("totals") && loaded["totals"].is_object())
    for (auto it = loaded["totals"].begin(); it != loaded["totals"].end(); ++it)
      if (validGame(it.key())) out["totals"][it.key()] = repairEntry(*it);
  if (loaded.contains("days") && loaded["days"].is_object()) {
    for (auto d = loaded["days"].begin(); d != loaded["days"].end(); ++d) {
      auto n = dayNumber(d.key());
      if (!n || !d->is_object() || *n > today + 1) continue;  // not a date, or from the future
      // An age of 89 days stays and 90 is folded, so today and the 89 days before it are kept
      // singly.
      const bool fold = today - *n >= kJournalDays;
      for (auto g = d->begin(); g != d->end(); ++g) {
        if (!validGame(g.key())) continue;
        json e = repairEntry(*g);
        if (fold) {
          json& tot = out["totals"][g.key()];
          if (!tot.is_object()) tot = emptyEntry();
          addInto(tot, e);
        } else {
          // The day is created only here, so a date without a valid game disappears.
          out["days"][d.key()][g.key()] = e;
        }
      }
    }
  }
  return out;
}

void loadJournal() {
  held() = false;
  eng::LoadResult r = loadTable(kJournalTable);
  if (r.ok()) {
    json fixed = repairJournal(r.value);
    // A sound file comes back unchanged and is not rewritten. After folding, the new totals and
    // the shortened days are saved together, so no day is counted twice.
    if (fixed != r.value) saveTable(kJournalTable, fixed);
    table() = std::move(fixed);
    return;
  }
  if (r.status == eng::LoadResult::Status::Invalid) {
    // The refused text must be set aside before the save at the end replaces the file.
    if (eng::TableStore* st = tableStore()) st->keepRefused(kJournalTable, r.raw);
    eng::log(kJournalTable, ".json repaired: ", r.error, "; kept as ", kJournalTable, ".json.bad; started afresh");
  }
  table() = repairJournal(json::object());
  if (r.status == eng::LoadResult::Status::Unreadable) {
    // Returning here skips that save, and the flag makes saveJournal return false for the rest of
    // the run.
    held() = true;
    eng::log(kJournalTable, ".json cannot be read (", r.error, "); kept in memory, the file left alone");
    return;
  }
  saveTable(kJournalTable, table());
}

bool saveJournal() { return !held() && saveTable(kJournalTable, table()); }

const json& journal() { return table(); }

void journalAnswer(int game, bool right, SumKind kind, int largest) {
  if (game < 1 || game > 12) return;
  json& e = entryFor(game);
  e[right ? "right" : "wrong"] = e[right ? "right" : "wrong"].get<long>() + 1;
  json& k = e["kinds"][std::string(sumKindName(kind)) + " " + rangeOf(largest)];
  if (!k.is_object()) k = {{"right", 0}, {"wrong", 0}};
  k[right ? "right" : "wrong"] = k[right ? "right" : "wrong"].get<long>() + 1;
}

void journalTurnWon(int game) {
  if (game < 1 || game > 12) return;
  json& e = entryFor(game);
  e["won"] = e["won"].get<long>() + 1;
}

void journalPlayTime(int game, double secs) {
  // Written as !(secs > 0) so that NaN is refused too.
  if (game < 1 || game > 12 || !(secs > 0) || !std::isfinite(secs)) return;
  json& e = entryFor(game);
  e["seconds"] = e["seconds"].get<double>() + secs;
}

void clearJournal() {
  table() = repairJournal(json::object());
  saveJournal();
}

GameFigures figuresFor(int game) {
  GameFigures f;
  f.minutes7.assign(7, 0.0);
  const std::string key = std::to_string(game);
  const json& t = table();
  const long today = todayNumber();
  std::map<std::string, std::pair<long, long>> kinds;  // right, wrong
  // Adds one entry to the all-time figures and, if recent, to those of the last 7 days.
  auto take = [&](const json& e, bool recent) {
    f.wonAll += static_cast<int>(e["won"].get<long>());
    f.rightAll += static_cast<int>(e["right"].get<long>());
    f.wrongAll += static_cast<int>(e["wrong"].get<long>());
    if (recent) {
      f.won7 += static_cast<int>(e["won"].get<long>());
      f.right7 += static_cast<int>(e["right"].get<long>());
      f.wrong7 += static_cast<int>(e["wrong"].get<long>());
    }
    for (auto it = e["kinds"].begin(); it != e["kinds"].end(); ++it) {
      kinds[it.key()].first += (*it)["right"].get<long>();
      kinds[it.key()].second += (*it)["wrong"].get<long>();
    }
  };
  if (t["totals"].contains(key)) take(t["totals"][key], false);
  for (auto d = t["days"].begin(); d != t["days"].end(); ++d) {
    if (!d->contains(key)) continue;
    auto n = dayNumber(d.key());
    // A key that is not a date gets an age outside the week, so it counts only towards the
    // all-time figures.
    long age = n ? today - *n : kJournalDays;
    const json& e = (*d)[key];
    take(e, age >= 0 && age < 7);
    // Today has age 0 and goes to index 6; six days ago goes to index 0.
    if (age >= 0 && age < 7) f.minutes7[static_cast<size_t>(6 - age)] += e["seconds"].get<double>() / 60.0;
  }
  std::vector<std::pair<double, std::string>> shares;
  for (const auto& [k, rw] : kinds)
    if (rw.first + rw.second >= 3) shares.push_back({static_cast<double>(rw.first) / static_cast<double>(rw.first + rw.second), k});
  // Pairs sort by share first and then by name, so equal shares come out in alphabetical order.
  std::sort(shares.begin(), shares.end());
  // At most three kinds are listed, and a share of 1.0 ends the list: shares 0.25, 0.5 and 1.0
  // give two.
  for (size_t i = 0; i < shares.size() && i < 3 && shares[i].first < 1.0; ++i) f.hardest.push_back(shares[i].second);
  return f;
}

}  // namespace cm

#include "app/journal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include "app/profiles.h"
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

// The journal as its file last held it (loaded or saved in this run).
json& written() {
  static json w;
  return w;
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
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  // Any year a device clock can show: a clock set back to 1970 still names a day.
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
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

// A count as stored: a whole number from 0 up to `cap`, a number written as
// a string read as the number; anything else is 0.
std::int64_t wholeCount(const json& v, std::int64_t cap) {
  std::optional<double> n = numberIn(v);
  if (!n || !std::isfinite(*n) || *n < 0) return 0;
  return static_cast<std::int64_t>(std::min(std::floor(*n), static_cast<double>(cap)));
}

double seconds(const json& v, double cap) {
  std::optional<double> n = numberIn(v);
  return n && std::isfinite(*n) && *n > 0 ? std::min(*n, cap) : 0;
}

std::string joinedFixes(const std::vector<std::string>& parts) {
  std::string s;
  for (const auto& p : parts) s += (s.empty() ? "" : "; ") + p;
  return s;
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

// An entry made sound: counts whole and bounded (by what one day can hold,
// or for the totals by what a lifetime of days can), unknown kinds dropped.
json repairEntry(const json& e, bool total) {
  const std::int64_t cap = total ? kMaxTotalCount : kMaxDayCount;
  json out = emptyEntry();
  if (!e.is_object()) return out;
  for (const char* k : {"won", "right", "wrong"})
    if (e.contains(k)) out[k] = wholeCount(e[k], cap);
  if (e.contains("seconds")) out["seconds"] = seconds(e["seconds"], total ? kMaxTotalSeconds : kDaySeconds);
  if (e.contains("kinds") && e["kinds"].is_object())
    for (auto it = e["kinds"].begin(); it != e["kinds"].end(); ++it)
      if (validKind(it.key()) && it->is_object())
        out["kinds"][it.key()] = {{"right", wholeCount(it->value("right", json(0)), cap)},
                                  {"wrong", wholeCount(it->value("wrong", json(0)), cap)}};
  return out;
}

// True when `repaired` holds every value of `original` as it was (keys it
// adds do not count): nothing was changed or dropped.
bool keepsAll(const json& original, const json& repaired) {
  if (original.is_object()) {
    if (!repaired.is_object()) return false;
    for (auto it = original.begin(); it != original.end(); ++it)
      if (!repaired.contains(it.key()) || !keepsAll(*it, repaired[it.key()])) return false;
    return true;
  }
  return original == repaired && original.is_number() == repaired.is_number();
}

std::int64_t count(const json& v) { return v.get<std::int64_t>(); }

std::int64_t bounded(std::int64_t a, std::int64_t b) { return std::min(a + b, kMaxTotalCount); }

void addInto(json& into, const json& e) {
  for (const char* k : {"won", "right", "wrong"}) into[k] = bounded(count(into[k]), count(e[k]));
  into["seconds"] = std::min(into["seconds"].get<double>() + e["seconds"].get<double>(), kMaxTotalSeconds);
  for (auto it = e["kinds"].begin(); it != e["kinds"].end(); ++it) {
    json& k = into["kinds"][it.key()];
    if (!k.is_object()) k = {{"right", 0}, {"wrong", 0}};
    k["right"] = bounded(count(k["right"]), count((*it)["right"]));
    k["wrong"] = bounded(count(k["wrong"]), count((*it)["wrong"]));
  }
}

std::optional<long> todayNumber() { return dayNumber(journalToday()); }

// The entry today's play counts in, and the most each of its counts holds.
json& entryFor(int game, std::int64_t* cap) {
  json& t = table();
  // A clock that names no day: counted in the totals, so nothing is lost.
  const std::string today = journalToday();
  const bool isDay = dayNumber(today).has_value();
  *cap = isDay ? kMaxDayCount : kMaxTotalCount;
  json& day = isDay ? t["days"][today] : t["totals"];
  if (!day.is_object()) day = json::object();
  json& e = day[std::to_string(game)];
  if (!e.is_object()) e = emptyEntry();
  return e;
}

// One more, within the bound (a count already past it is left as it is).
void bump(json& v, std::int64_t cap) { v = std::max(v.get<std::int64_t>(), std::min(v.get<std::int64_t>() + 1, cap)); }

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

json repairJournal(const json& loaded, std::vector<std::string>* fixes) {
  std::vector<std::string> none;
  std::vector<std::string>& notes = fixes ? *fixes : none;
  json out{{"days", json::object()}, {"totals", json::object()}};
  if (!loaded.is_object()) {
    notes.push_back("not an object");
    return out;
  }
  for (auto it = loaded.begin(); it != loaded.end(); ++it)
    if (it.key() != "days" && it.key() != "totals") notes.push_back("unknown key " + it.key());
  if (loaded.contains("totals")) {
    if (!loaded["totals"].is_object()) notes.push_back("totals not an object");
    else
      for (auto it = loaded["totals"].begin(); it != loaded["totals"].end(); ++it) {
        if (!validGame(it.key())) {
          notes.push_back("totals: no game " + it.key());
          continue;
        }
        out["totals"][it.key()] = repairEntry(*it, true);
        if (!keepsAll(*it, out["totals"][it.key()])) notes.push_back("totals " + it.key() + " repaired");
      }
  }
  if (!loaded.contains("days")) return out;
  if (!loaded["days"].is_object()) {
    notes.push_back("days not an object");
    return out;
  }
  // Days are kept one by one until they are more than kJournalDays older than
  // the newest day written, or than today when the clock is behind it, and are
  // then folded into the totals. A day is never dropped for its date: one that
  // lies ahead of the clock is kept as it is.
  std::optional<long> newest;
  for (auto d = loaded["days"].begin(); d != loaded["days"].end(); ++d)
    if (auto n = dayNumber(d.key()); n && d->is_object()) newest = std::max(newest.value_or(*n), *n);
  std::optional<long> reference = newest;
  if (std::optional<long> today = todayNumber(); today && newest) reference = std::min(*newest, *today);
  for (auto d = loaded["days"].begin(); d != loaded["days"].end(); ++d) {
    auto n = dayNumber(d.key());
    if (!n || !d->is_object()) {
      notes.push_back("day " + d.key() + (n ? " not an object" : " is not a date"));
      continue;
    }
    const bool fold = reference && *reference - *n > kJournalDays;
    for (auto g = d->begin(); g != d->end(); ++g) {
      if (!validGame(g.key())) {
        notes.push_back("day " + d.key() + ": no game " + g.key());
        continue;
      }
      json e = repairEntry(*g, false);
      if (!keepsAll(*g, e)) notes.push_back("day " + d.key() + " game " + g.key() + " repaired");
      if (fold) {
        json& tot = out["totals"][g.key()];
        if (!tot.is_object()) tot = emptyEntry();
        addInto(tot, e);
      } else {
        out["days"][d.key()][g.key()] = e;
      }
    }
  }
  return out;
}

// The current child's journal (profile 1: "TablaDiario" itself).
void loadJournal() {
  held() = false;
  const std::string name = profileTable(kJournalTable);
  const std::string file = name + ".json";
  eng::LoadResult r = loadTable(name);
  if (r.status == eng::LoadResult::Status::Unreadable) {
    held() = true;
    table() = repairJournal(json::object());
    eng::log(file, " cannot be read (", r.error, "); kept in memory, the file left alone");
    return;
  }
  std::vector<std::string> fixes;
  json fixed = repairJournal(r.ok() ? r.value : json::object(), &fixes);
  table() = fixed;
  written() = r.ok() ? r.value : json();
  const bool damaged = r.status == eng::LoadResult::Status::Invalid || (r.ok() && !fixes.empty());
  if (damaged) {
    // What is dropped or changed is kept first, whole; without that copy the
    // file is not replaced in this run.
    const std::string what = r.ok() ? joinedFixes(fixes) : r.error + "; started afresh";
    std::string why;
    if (!keepBackup(name, &why)) {
      held() = true;
      eng::log(file, " repaired in memory: ", what, "; not saved over it in this run: ", why);
      return;
    }
    const bool saved = saveTable(name, fixed);
    if (saved) written() = fixed;
    eng::log(file, " repaired: ", what, "; kept as ", file, ".bad", saved ? "" : "; the repair could not be saved");
    return;
  }
  if (r.ok() && fixed == r.value) return;
  if (saveTable(name, fixed)) written() = fixed;  // new, or older days folded into the totals
}

bool saveJournal() {
  if (held() || !saveTable(profileTable(kJournalTable), table())) return false;
  written() = table();
  return true;
}

bool saveJournalIfChanged() { return table() == written() || saveJournal(); }

const json& journal() { return table(); }

void journalAnswer(int game, bool right, SumKind kind, int largest) {
  if (game < 1 || game > 12) return;
  std::int64_t cap = 0;
  json& e = entryFor(game, &cap);
  const char* which = right ? "right" : "wrong";
  bump(e[which], cap);
  json& k = e["kinds"][std::string(sumKindName(kind)) + " " + rangeOf(largest)];
  if (!k.is_object()) k = {{"right", 0}, {"wrong", 0}};
  bump(k[which], cap);
}

void journalTurnWon(int game) {
  if (game < 1 || game > 12) return;
  std::int64_t cap = 0;
  json& e = entryFor(game, &cap);
  bump(e["won"], cap);
}

void journalPlayTime(int game, double secs) {
  if (game < 1 || game > 12 || !(secs > 0) || !std::isfinite(secs)) return;
  std::int64_t cap = 0;
  json& e = entryFor(game, &cap);
  const double most = cap == kMaxDayCount ? kDaySeconds : kMaxTotalSeconds;
  e["seconds"] = std::max(e["seconds"].get<double>(), std::min(e["seconds"].get<double>() + secs, most));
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
  const std::optional<long> today = todayNumber();
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> kinds;  // right, wrong
  auto take = [&](const json& e, bool recent) {
    f.wonAll += count(e["won"]);
    f.rightAll += count(e["right"]);
    f.wrongAll += count(e["wrong"]);
    if (recent) {
      f.won7 += count(e["won"]);
      f.right7 += count(e["right"]);
      f.wrong7 += count(e["wrong"]);
    }
    for (auto it = e["kinds"].begin(); it != e["kinds"].end(); ++it) {
      kinds[it.key()].first += count((*it)["right"]);
      kinds[it.key()].second += count((*it)["wrong"]);
    }
  };
  if (t["totals"].contains(key)) take(t["totals"][key], false);
  for (auto d = t["days"].begin(); d != t["days"].end(); ++d) {
    if (!d->contains(key)) continue;
    auto n = dayNumber(d.key());
    long age = n && today ? *today - *n : kJournalDays;
    const json& e = (*d)[key];
    take(e, age >= 0 && age < 7);
    if (age >= 0 && age < 7) f.minutes7[static_cast<size_t>(6 - age)] += e["seconds"].get<double>() / 60.0;
  }
  std::vector<std::pair<double, std::string>> shares;
  for (const auto& [k, rw] : kinds)
    if (rw.first + rw.second >= 3) shares.push_back({static_cast<double>(rw.first) / static_cast<double>(rw.first + rw.second), k});
  std::sort(shares.begin(), shares.end());
  for (size_t i = 0; i < shares.size() && i < 3 && shares[i].first < 1.0; ++i) f.hardest.push_back(shares[i].second);
  return f;
}

}  // namespace cm

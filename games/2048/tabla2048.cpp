/*
 * Turns whatever the table store hands back into a usable best score, then keeps the copy in
 * memory and the saved file in step. BestScore::load runs the stored value through repairTable, or
 * the raw text through salvage when it does not parse, and takes best_ from the resulting table_.
 * Stored scores pass the same range test in scoreFrom on each of these paths. offer and clear then
 * change best_ and table_ together, and write only while held_ is false.
 */
#include "games/2048/tabla2048.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "app/profiles.h"
#include "app/saved.h"
#include "engine/core/log.h"

namespace cm::g2048 {
using nlohmann::json;

namespace {

// A best score from a stored value: a finite number from 0 up to kMaxBest,
// cut down to a whole number; nothing otherwise.
std::optional<std::int64_t> scoreFrom(const json& v) {
  const std::optional<double> n = cm::numberIn(v);
  if (!n) return std::nullopt;
  const double d = *n;
  // The range is tested before the cast because converting a double that does not fit an integer
  // is undefined. 12.7 gives 12; -1 gives nothing.
  if (!std::isfinite(d) || d < 0 || d > static_cast<double>(kMaxBest)) return std::nullopt;
  return static_cast<std::int64_t>(std::floor(d));
}

// The first number after "record" in text that does not parse as JSON.
std::optional<std::int64_t> salvage(const std::string& text) {
  size_t at = text.find("\"record\"");
  if (at == std::string::npos) return std::nullopt;
  // 8 is the length of "record" with its two quotes, so i starts just behind the key.
  size_t i = at + 8;
  while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ':' || text[i] == '['))
    ++i;
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  size_t j = i;
  while (j < text.size() && j - i < 12 && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
  // At most 12 digits are read. A longer number without leading zeros is still above kMaxBest
  // after the cut, so scoreFrom refuses it instead of taking a shortened score. From
  // {"record":[250 the result is 250.
  return scoreFrom(json(std::strtod(text.substr(i, j - i).c_str(), nullptr)));
}

std::string joined(const std::vector<std::string>& parts) {
  std::string s;
  for (const auto& p : parts) s += (s.empty() ? "" : "; ") + p;
  return s;
}

}  // namespace

json defaultTable() { return {{"record", json::array({0})}}; }

TableRepair repairTable(const json& given) {
  TableRepair r;
  const json& loaded = cm::unwrapTable(given, r.fixes);
  if (!loaded.is_object()) {
    r.table = defaultTable();
    r.fixes.push_back("not an object");
    return r;
  }
  r.table = loaded;
  auto it = r.table.find("record");
  if (it == r.table.end()) {
    r.table["record"] = json::array({0});
    r.fixes.push_back("record missing");
    return r;
  }
  // A reference into r.table: the assignments below repair the table that is returned.
  json& rec = *it;
  if (!rec.is_array()) {
    std::optional<std::int64_t> lone = scoreFrom(rec);
    r.fixes.push_back("record not a list: " + rec.dump());
    rec = json::array({lone.value_or(0)});
    return r;
  }
  if (rec.empty()) {
    rec.push_back(0);
    r.fixes.push_back("record empty");
    return r;
  }
  std::optional<std::int64_t> best = scoreFrom(rec[0]);
  if (!best) {
    r.fixes.push_back("record[1] not a score: " + rec[0].dump());
    rec[0] = 0;
  } else if (!rec[0].is_number_integer() || rec[0].get<std::int64_t>() != *best) {
    // Reached by a fraction such as 12.7, and also by 250.0, which is rewritten as the integer
    // 250. The message counts list entries from one.
    r.fixes.push_back("record[1] " + rec[0].dump() + " -> " + std::to_string(*best));
    rec[0] = *best;
  }
  return r;
}

// Checks the shape itself, so a table that was never repaired gives 0 instead of throwing.
std::int64_t bestOf(const json& table) {
  if (!table.is_object()) return 0;
  auto it = table.find("record");
  if (it == table.end() || !it->is_array() || it->empty()) return 0;
  return scoreFrom((*it)[0]).value_or(0);
}

void BestScore::load() {
  name_ = cm::profileTable(kTable);  // the current child's copy
  const std::string file = name_ + ".json";
  held_ = false;
  eng::LoadResult r = cm::loadTable(name_);
  // A repair replaces the file only once a whole copy of it is kept beside it.
  auto replace = [&](const std::string& what) {
    std::string why;
    if (!cm::keepBackup(name_, &why)) {
      held_ = true;
      eng::log(file, " repaired in memory: ", what, "; not saved over it in this run: ", why);
      return;
    }
    const bool saved = cm::saveTable(name_, table_);
    if (saved) ++saves_;
    eng::log(file, " repaired: ", what, "; kept as ", file, ".bad", saved ? "" : "; the repair could not be saved");
  };
  switch (r.status) {
    case eng::LoadResult::Status::Ok: {
      TableRepair fixed = repairTable(r.value);
      table_ = fixed.table;
      if (!fixed.fixes.empty()) replace(joined(fixed.fixes));
      break;
    }
    case eng::LoadResult::Status::Invalid: {
      table_ = defaultTable();
      const std::optional<std::int64_t> kept = salvage(r.raw);
      if (kept) table_["record"][0] = *kept;
      replace(r.error + (kept ? "; best score salvaged" : "; best score 0"));
      break;
    }
    case eng::LoadResult::Status::Unreadable:
      eng::log(file, " cannot be read (", r.error, "); best score 0 in memory, file left alone");
      table_ = defaultTable();
      held_ = true;
      break;
    case eng::LoadResult::Status::Absent:
    case eng::LoadResult::Status::BadName:
      table_ = defaultTable();
      if (cm::saveTable(name_, table_)) {
        ++saves_;
        eng::log(file, " not found; created");
      } else {
        eng::log(file, " not found; best score 0 in memory, it could not be saved");
      }
      break;
  }
  // Read back from table_ after every case, so the two agree whichever way the load went.
  best_ = bestOf(table_);
}

bool BestScore::offer(std::int64_t score) {
  if (score <= best_) return false;
  // Capped because scoreFrom would refuse a larger number at the next load and the best would fall
  // to 0.
  best_ = std::min(score, kMaxBest);
  table_["record"][0] = best_;
  // While held, the new best lives in memory only; saves_ counts successful writes.
  if (!held_ && cm::saveTable(name_, table_)) ++saves_;
  return true;
}

// Has no comparison like the one in offer, so this is how a loaded best can go down.
void BestScore::clear() {
  best_ = 0;
  table_["record"][0] = 0;
  if (!held_ && cm::saveTable(name_, table_)) ++saves_;
}

}  // namespace cm::g2048

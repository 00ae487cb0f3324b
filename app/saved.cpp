#include "app/saved.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

#include "app/globals.h"
#include "app/profiles.h"
#include "engine/core/log.h"

namespace cm {
using nlohmann::json;

namespace {

std::unique_ptr<eng::TableStore>& storeSlot() {
  static std::unique_ptr<eng::TableStore> s;
  return s;
}

}  // namespace

std::optional<double> numberIn(const json& v) {
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return std::nullopt;
  // Only a plain decimal: an optional sign, digits, an optional fraction.
  const std::string& s = v.get_ref<const std::string&>();
  size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0, digits = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++digits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++digits;
  if (digits == 0 || i != s.size() || s.size() > 32) return std::nullopt;
  return std::strtod(s.c_str(), nullptr);
}

const json& unwrapTable(const json& loaded, std::vector<std::string>& fixes) {
  if (loaded.is_array() && loaded.size() == 1 && loaded[0].is_object()) {
    fixes.push_back("the table was wrapped in an array");
    return loaded[0];
  }
  return loaded;
}

namespace {

// The value as a whole number when it is a finite number without a fraction
// (or such a number written as a string).
std::optional<int> wholeNumber(const json& v) {
  std::optional<double> n = numberIn(v);
  if (!n) return std::nullopt;
  double d = *n;
  if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e9) return std::nullopt;
  return static_cast<int>(d);
}

int clampLevel(double d) { return static_cast<int>(std::clamp(std::floor(d), -1.0, 3.0)); }

// Repairs one key of an object in place: keeps it when `keep` accepts it,
// else puts the default and notes why.
template <class Accept>
void checkKey(json& table, const char* key, const json& fallback, Accept accept,
              const char* wanted, std::vector<std::string>& fixes) {
  auto it = table.find(key);
  if (it == table.end()) {
    table[key] = fallback;
    fixes.push_back(std::string(key) + " missing");
  } else if (!accept(*it)) {
    fixes.push_back(std::string(key) + " not " + wanted + ": " + it->dump());
    *it = fallback;
  }
}

// Repairs a numeric array in place: `entry` maps a value to its repaired
// form (nullopt: use the default), then the array is padded to 16 entries.
template <class Entry>
void checkArray(json& table, const char* key, int fallback, Entry entry,
                std::vector<std::string>& fixes) {
  auto it = table.find(key);
  if (it == table.end() || !it->is_array()) {
    fixes.push_back(std::string(key) + (it == table.end() ? " missing" : " not an array"));
    table[key] = json::array();
    for (int i = 0; i < kProgressEntries; ++i) table[key].push_back(fallback);
    return;
  }
  json& arr = *it;
  for (size_t i = 0; i < arr.size(); ++i) {
    std::optional<json> fixed = entry(arr[i]);
    if (!fixed) {
      fixes.push_back(std::string(key) + "[" + std::to_string(i + 1) + "] " + arr[i].dump() + " -> " +
                      std::to_string(fallback));
      arr[i] = fallback;
    } else if (*fixed != arr[i] || fixed->type() != arr[i].type()) {
      if (*fixed != arr[i])
        fixes.push_back(std::string(key) + "[" + std::to_string(i + 1) + "] " + arr[i].dump() + " -> " +
                        fixed->dump());
      arr[i] = *fixed;
    }
  }
  if (arr.size() < static_cast<size_t>(kProgressEntries)) {
    fixes.push_back(std::string(key) + " had " + std::to_string(arr.size()) + " entries");
    while (arr.size() < static_cast<size_t>(kProgressEntries)) arr.push_back(fallback);
  }
}

std::string joined(const std::vector<std::string>& parts) {
  std::string s;
  for (const auto& p : parts) {
    if (!s.empty()) s += "; ";
    s += p;
  }
  return s;
}

// Tables whose file was present at start-up but could not be read. Saving
// over such a file would destroy what it holds, so it is not written in this
// run unless it has become readable (it is then merged in first).
std::set<std::string>& heldTables() {
  static std::set<std::string> s;
  return s;
}

// --- salvage from a file that does not parse ---
// A lenient scan for `"key" :` followed by a value; enough to pull the
// scalars and the number lists of our own tables out of a damaged file.
size_t findValue(const std::string& text, const std::string& key) {
  const std::string quoted = "\"" + key + "\"";
  for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
    size_t i = at + quoted.size();
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == ':') {
      ++i;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      return i;
    }
  }
  return std::string::npos;
}

// A JSON number at i, finite, or nothing; `end` is set past what was read.
std::optional<double> numberAt(const std::string& text, size_t i, size_t& end) {
  size_t j = i;
  if (j < text.size() && text[j] == '-') ++j;
  const size_t digits = j;
  while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.' || text[j] == 'e' ||
                             text[j] == 'E' || text[j] == '+' || text[j] == '-'))
    ++j;
  end = j;
  if (j == digits || !std::isdigit(static_cast<unsigned char>(text[digits]))) return std::nullopt;
  std::string tok = text.substr(i, j - i);
  char* stop = nullptr;
  double d = std::strtod(tok.c_str(), &stop);
  if (!stop || *stop != '\0' || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<json> salvageScalar(const std::string& text, const std::string& key) {
  size_t i = findValue(text, key);
  if (i == std::string::npos) return std::nullopt;
  if (text.compare(i, 4, "true") == 0) return json(true);
  if (text.compare(i, 5, "false") == 0) return json(false);
  size_t end = 0;
  if (auto d = numberAt(text, i, end)) return json(*d);
  return std::nullopt;
}

// The entries of a number list up to its end or to where the file breaks;
// an entry that is not a finite number becomes null (the repair fills it).
std::optional<json> salvageList(const std::string& text, const std::string& key) {
  size_t i = findValue(text, key);
  if (i == std::string::npos || text[i] != '[') return std::nullopt;
  json list = json::array();
  ++i;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || text[i] == ']') break;
    size_t end = i;
    std::optional<double> d = numberAt(text, i, end);
    if (d && *d == std::floor(*d) && std::fabs(*d) < 1e9) list.push_back(static_cast<long long>(*d));
    else if (d) list.push_back(*d);
    else list.push_back(nullptr);
    // Past this entry to the next comma; a list that breaks off ends here.
    size_t comma = text.find_first_of(",]", std::max(end, i + 1));
    if (comma == std::string::npos || text[comma] == ']') break;
    i = comma + 1;
  }
  return list;
}

json salvage(const std::string& name, const std::string& text) {
  json t = json::object();
  const bool progress = baseTable(name) == kProgressTable;
  for (const char* key : progress ? std::vector<const char*>{"ESCENAS", "LEVELS"}
                                  : std::vector<const char*>{"SoundOn", "MusicOn", "nivel"}) {
    std::optional<json> v = progress ? salvageList(text, key) : salvageScalar(text, key);
    if (v) t[key] = *v;
  }
  return t;
}

// Tables not saved over in this run because no whole backup of what they
// held could be kept before a repair.
std::set<std::string>& unbackedTables() {
  static std::set<std::string> s;
  return s;
}

// Load, repair or create one table; returns the table to keep in memory.
json loadOrCreate(const std::string& name, json (*defaults)(), Repair (*repair)(const json&)) {
  const std::string file = name + ".json";
  eng::LoadResult r = loadTable(name);
  // A repair replaces the file only once a whole copy of it is kept beside it.
  auto replace = [&](const json& table, const std::string& what) {
    std::string why;
    if (!keepBackup(name, &why)) {
      unbackedTables().insert(name);
      eng::log(file, " repaired in memory: ", what, "; not saved over it in this run: ", why);
      return;
    }
    const bool saved = saveTable(name, table);
    eng::log(file, " repaired: ", what, "; kept as ", file, ".bad", saved ? "" : "; the repair could not be saved");
  };
  switch (r.status) {
    case eng::LoadResult::Status::Ok: {
      Repair fixed = repair(r.value);
      if (fixed.changed()) replace(fixed.table, joined(fixed.fixes));
      return fixed.table;
    }
    case eng::LoadResult::Status::Invalid: {
      Repair fixed = repair(salvage(name, r.raw));
      replace(fixed.table, r.error + "; salvaged what parsed, the rest from defaults");
      return fixed.table;
    }
    case eng::LoadResult::Status::Unreadable:
      eng::log(file, " cannot be read (", r.error, "); defaults used in memory, file left alone");
      heldTables().insert(name);
      return defaults();
    case eng::LoadResult::Status::Absent:
    case eng::LoadResult::Status::BadName:
      break;
  }
  if (saveTable(name, defaults())) eng::log(file, " not found; defaults saved");
  else eng::log(file, " not found; defaults used in memory, they could not be saved");
  return defaults();
}

// Makes sure the progress table in memory has both arrays of 16 entries.
void ensureProgress() {
  const json& t = G().TablaLEADER;
  auto levels = t.is_object() ? t.find("LEVELS") : t.end();
  auto escenas = t.is_object() ? t.find("ESCENAS") : t.end();
  if (t.is_object() && levels != t.end() && levels->is_array() && levels->size() >= kProgressEntries &&
      escenas != t.end() && escenas->is_array() && escenas->size() >= kProgressEntries) {
    bool usable = true;
    for (int i = 0; i < kProgressEntries && usable; ++i) {
      const json& v = (*levels)[i];
      usable = v.is_number_integer() && v.get<long long>() >= -1 && v.get<long long>() <= 3;
    }
    if (usable) return;
  }
  Repair fixed = repairProgress(G().TablaLEADER);
  if (fixed.changed()) {
    if (!G().TablaLEADER.is_null()) eng::log("TablaLEADER repaired in memory: ", joined(fixed.fixes));
    G().TablaLEADER = std::move(fixed.table);
  }
}

}  // namespace

void setStore(std::unique_ptr<eng::TableStore> store) { storeSlot() = std::move(store); }

eng::TableStore* tableStore() { return storeSlot().get(); }

eng::LoadResult loadTable(const std::string& name) {
  if (eng::TableStore* s = tableStore()) return s->loadRaw(name);
  return eng::LoadResult{};  // absent
}

bool saveTable(const std::string& name, const json& table) {
  if (eng::TableStore* s = tableStore()) return s->save(name, table);
  return false;
}

std::filesystem::path chooseDocumentsDir(const std::optional<std::filesystem::path>& docsOption) {
  if (docsOption && !docsOption->empty()) return *docsOption;
  return eng::defaultDocumentsDir("CritterMath", "CritterMathPark");
}

json defaultSettings() { return {{"SoundOn", true}, {"MusicOn", true}, {"nivel", 1}}; }

json defaultProgress() {
  json escenas = json::array(), levels = json::array();
  for (int i = 0; i < kProgressEntries; ++i) {
    escenas.push_back(1);
    levels.push_back(0);
  }
  return {{"ESCENAS", escenas}, {"LEVELS", levels}};
}

Repair repairSettings(const json& given) {
  Repair r;
  const json& loaded = unwrapTable(given, r.fixes);
  if (!loaded.is_object()) {
    r.table = defaultSettings();
    r.fixes.push_back("not an object");
    return r;
  }
  r.table = loaded;
  const json d = defaultSettings();
  auto isBool = [](const json& v) { return v.is_boolean(); };
  checkKey(r.table, "SoundOn", d["SoundOn"], isBool, "a boolean", r.fixes);
  checkKey(r.table, "MusicOn", d["MusicOn"], isBool, "a boolean", r.fixes);
  auto isNivel = [](const json& v) {
    std::optional<int> n = wholeNumber(v);
    return n && *n >= 1 && *n <= 3;
  };
  checkKey(r.table, "nivel", d["nivel"], isNivel, "1, 2 or 3", r.fixes);
  if (r.table["nivel"].is_string()) r.fixes.push_back("nivel written as a string: " + r.table["nivel"].dump());
  r.table["nivel"] = *wholeNumber(r.table["nivel"]);  // 2.0 is kept as 2
  return r;
}

Repair repairProgress(const json& given) {
  Repair r;
  const json& loaded = unwrapTable(given, r.fixes);
  if (!loaded.is_object()) {
    r.table = defaultProgress();
    r.fixes.push_back("not an object");
    return r;
  }
  r.table = loaded;
  checkArray(r.table, "ESCENAS", 1,
             [](const json& v) -> std::optional<json> {
               std::optional<double> n = numberIn(v);
               if (!n || !std::isfinite(*n)) return std::nullopt;
               if (v.is_number()) return v;
               if (*n == std::floor(*n) && std::fabs(*n) < 1e9) return json(static_cast<long long>(*n));
               return json(*n);
             },
             r.fixes);
  checkArray(r.table, "LEVELS", 0,
             [](const json& v) -> std::optional<json> {
               std::optional<double> n = numberIn(v);
               if (!n || std::isnan(*n)) return std::nullopt;
               return json(clampLevel(*n));
             },
             r.fixes);
  return r;
}

void loadSettings() {
  G().TablaSettings = loadOrCreate(kSettingsTable, defaultSettings, repairSettings);
  const json& t = G().TablaSettings;
  G().SoundOn = t["SoundOn"].get<bool>();
  G().MusicOn = t["MusicOn"].get<bool>();
  // A newer key: a table written before it (or holding something else) speaks.
  G().VoiceOn = !t.contains("VoiceOn") || !t["VoiceOn"].is_boolean() || t["VoiceOn"].get<bool>();
  G().nivel = t["nivel"].get<int>();
}

// The current child's progress (profile 1: "TablaLEADER" itself).
void loadProgress() {
  G().TablaLEADER = loadOrCreate(profileTable(kProgressTable), defaultProgress, repairProgress);
}

void loadSavedTables() {
  if (eng::TableStore* st = tableStore()) st->sweepTemporaries();
  heldTables().clear();
  unbackedTables().clear();
  loadSettings();
  loadProgress();
}

namespace {

json mergeSettings(const json& file, const json& memory) {
  // What was chosen in this run wins; keys only the file has are kept.
  json merged = repairSettings(file).table;
  for (auto it = memory.begin(); it != memory.end(); ++it) merged[it.key()] = it.value();
  return merged;
}

json mergeProgress(const json& file, const json& memory) {
  // Stars are never taken away: each entry keeps the better of the two.
  json merged = repairProgress(file).table;
  const json mem = repairProgress(memory).table;
  for (auto it = mem.begin(); it != mem.end(); ++it)
    if (it.key() != "LEVELS") merged[it.key()] = it.value();
  json& levels = merged["LEVELS"];
  const json& ml = mem["LEVELS"];
  for (size_t i = 0; i < ml.size(); ++i) {
    if (i >= levels.size()) levels.push_back(ml[i]);
    else levels[i] = std::max(levels[i].get<int>(), ml[i].get<int>());
  }
  return merged;
}

bool saveHeldAware(const std::string& name, json& table, json (*merge)(const json&, const json&)) {
  if (unbackedTables().count(name)) {
    eng::log(name, ".json was repaired without a backup; not saved over it in this run");
    return false;
  }
  auto& held = heldTables();
  if (held.count(name)) {
    eng::LoadResult r = loadTable(name);
    if (r.ok()) {
      table = merge(r.value, table);
      held.erase(name);
      eng::log(name, ".json can be read again; merged before saving");
    } else if (r.status == eng::LoadResult::Status::Absent) {
      held.erase(name);  // nothing left to lose
    } else {
      static std::set<std::string> told;
      if (told.insert(name).second) eng::log(name, ".json could not be read at start-up; not saved over it in this run");
      return false;
    }
  }
  return saveTable(name, table);
}

}  // namespace

bool saveSettings() { return saveHeldAware(kSettingsTable, G().TablaSettings, mergeSettings); }

bool saveProgress() { return saveHeldAware(profileTable(kProgressTable), G().TablaLEADER, mergeProgress); }

bool tableHeld(const std::string& name) { return heldTables().count(name) > 0 || unbackedTables().count(name) > 0; }

bool keepBackup(const std::string& name, std::string* why) {
  eng::TableStore* st = tableStore();
  if (!st) {
    *why = "no store";
    return false;
  }
  if (st->keepOriginal(name)) return true;
  *why = st->lastError();
  return false;
}

int levelEntry(int k) {
  if (k < 1 || k > kProgressEntries) return 0;
  ensureProgress();
  return G().TablaLEADER["LEVELS"][k - 1].get<int>();
}

bool setLevelEntry(int k, int value) {
  if (k < 1 || k > kProgressEntries) return false;
  ensureProgress();
  G().TablaLEADER["LEVELS"][k - 1] = std::clamp(value, -1, 3);
  return true;
}

namespace {
std::function<void()>& gameTablesReset() {
  static std::function<void()> reset;
  return reset;
}
}  // namespace

void setGameTablesReset(std::function<void()> reset) { gameTablesReset() = std::move(reset); }

void resetGameTables() {
  if (gameTablesReset()) gameTablesReset()();
}

}  // namespace cm

/*
 * Keeps the children's profiles and the id of the current one in a single State, loaded from and
 * saved to the profiles table. The current id decides which files the child's progress and journal
 * live in, so loadProfiles has to run before those tables are loaded, and switchProfile saves the
 * old journal, changes the id and only then loads again. Difficulty comes from here too:
 * chosenNivel gives the level set by hand, and for a profile that grows, enterGame, paceAnswer and
 * paceTurnWon keep a level of its own for each game.
 */
#include "app/profiles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "app/globals.h"
#include "app/saved.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace cm {
using nlohmann::json;

namespace {

// Outside loadProfiles the list must hold at least one profile, because currentProfileMut falls
// back on its front.
struct State {
  std::vector<Profile> list{Profile{}};
  int current = 1;
  bool held = false;  // TablaPerfiles could not be read or backed up: not saved over in this run
};

State& state() {
  static State s;
  return s;
}

// Gives a reference to the stored function pointer, so that setGameTablesReload can assign through
// it. It is null until then, and switchProfile skips the call.
void (*&reloadHook())() {
  static void (*hook)() = nullptr;
  return hook;
}

// Tables each child has a copy of.
const std::array<const char*, 3> kChildTables = {kProgressTable, kJournalTable, "Tabla2048"};

// Refuses instead of rounding or clamping: 3.0 gives 3, but 2.5, or 4 with the range 1..3, gives
// nothing and the caller picks the default.
std::optional<int> whole(const json& v, int lo, int hi) {
  std::optional<double> n = numberIn(v);
  if (!n || !std::isfinite(*n) || *n != std::floor(*n) || *n < lo || *n > hi) return std::nullopt;
  return static_cast<int>(*n);
}

bool flag(const json& o, const char* key, bool fallback) {
  auto it = o.find(key);
  return it != o.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

json toJson(const Profile& p) {
  json o = {{"id", p.id},
            {"animal", p.animal},
            {"colour", p.colour},
            {"name", p.name},
            {"grows", p.grows},
            {"kinds", {{"addition", p.addition}, {"subtraction", p.subtraction}, {"product", p.product}}}};
  // The level of profile 1 is kept in TablaSettings, where chosenNivel reads it, so it is not
  // written here.
  if (p.id != 1) o["nivel"] = p.nivel;
  json pace = json::object();
  for (int g = 1; g <= kPaceGames; ++g) {
    const Pace& q = p.pace[static_cast<size_t>(g - 1)];
    // Games with nothing but zeros are left out; fromJson leaves their Pace at its defaults. The
    // right and wrong counts belong to the turn being played and are not saved.
    if (q.level || q.up || q.down) pace[std::to_string(g)] = {{"level", q.level}, {"up", q.up}, {"down", q.down}};
  }
  o["pace"] = pace;
  return o;
}

// A profile read back; anything out of range takes its default.
std::optional<Profile> fromJson(const json& o, std::vector<std::string>& fixes) {
  if (!o.is_object()) {
    fixes.push_back("a profile that is not an object");
    return std::nullopt;
  }
  Profile p;
  // The id ties a profile to its files, so an entry without a valid one is dropped whole. Other
  // bad values cost only themselves.
  auto id = o.contains("id") ? whole(o["id"], 1, kMaxProfiles) : std::nullopt;
  if (!id) {
    fixes.push_back("a profile without a valid id");
    return std::nullopt;
  }
  p.id = *id;
  // A missing key is noted as a fix just like a bad value, which makes loadProfiles back the table
  // up and rewrite it.
  auto pick = [&](const char* key, int lo, int hi, int fallback) {
    auto it = o.find(key);
    std::optional<int> v = it != o.end() ? whole(*it, lo, hi) : std::nullopt;
    if (!v) fixes.push_back(std::string("profile ") + std::to_string(p.id) + " " + key);
    return v.value_or(fallback);
  };
  p.animal = pick("animal", 1, kProfileAnimals, p.id);
  p.colour = pick("colour", 1, kProfileAnimals, p.id);
  if (p.id != 1) p.nivel = pick("nivel", 1, 3, 1);
  if (auto it = o.find("name"); it != o.end() && it->is_string()) p.name = it->get<std::string>().substr(0, 40);
  p.grows = flag(o, "grows", false);
  if (auto k = o.find("kinds"); k != o.end() && k->is_object()) {
    p.addition = flag(*k, "addition", true);
    p.subtraction = flag(*k, "subtraction", true);
    p.product = flag(*k, "product", true);
  }
  // At least one of the three kinds has to stay on, the same rule setKindAllowed keeps.
  if (!p.addition && !p.subtraction && !p.product) {
    fixes.push_back("profile " + std::to_string(p.id) + " had no kind of sum on");
    p.addition = true;
  }
  if (auto pace = o.find("pace"); pace != o.end() && pace->is_object()) {
    for (auto it = pace->begin(); it != pace->end(); ++it) {
      // JSON keys are text, so the game number is read from a string: "3" is game 3, kept at index
      // 2.
      std::optional<int> g = whole(json(it.key()), 1, kPaceGames);
      if (!g || !it->is_object()) continue;
      Pace& q = p.pace[static_cast<size_t>(*g - 1)];
      // Level 0 means the game has no level of its own yet and follows chosenNivel.
      q.level = it->contains("level") ? whole((*it)["level"], 0, 3).value_or(0) : 0;
      q.up = it->contains("up") ? whole((*it)["up"], 0, kPaceUpTurns).value_or(0) : 0;
      q.down = it->contains("down") ? whole((*it)["down"], 0, kPaceDownTurns).value_or(0) : 0;
    }
  }
  return p;
}

json tableOf(const State& s) {
  json list = json::array();
  for (const Profile& p : s.list) list.push_back(toJson(p));
  return {{"current", s.current}, {"profiles", list}};
}

// The profiles whose progress files are in the documents directory: what a
// list that could not be read still tells.
std::vector<Profile> profilesOnDisk() {
  // Profile 1 is taken to exist without looking, so the result is never empty.
  std::vector<Profile> found{Profile{}};
  if (eng::TableStore* st = tableStore())
    for (int id = 2; id <= kMaxProfiles; ++id) {
      // With an error code, exists reports a failed lookup as false instead of throwing; that
      // child is then not listed.
      std::error_code ec;
      if (std::filesystem::exists(st->pathOf(profileTable(kProgressTable, id)), ec)) {
        Profile p;
        // Animal and colour follow the id, the same defaults fromJson uses.
        p.id = p.animal = p.colour = id;
        found.push_back(p);
      }
    }
  return found;
}

// The pointer leads into the list and must not be used after a profile is added or erased or the
// list is replaced.
Profile* find(int id) {
  for (Profile& p : state().list)
    if (p.id == id) return &p;
  return nullptr;
}

void applyNivel() {
  Globals& g = G();
  g.nivel = chosenNivel();
}

}  // namespace

unsigned profileColour(int colour) {
  static constexpr std::array<unsigned, kProfileAnimals> kColours = {0xf7a531, 0x3fb6e8, 0x7cc94a,
                                                                     0xe8607a, 0x9b72d9, 0x2fc4b2};
  return kColours[static_cast<size_t>(std::clamp(colour, 1, kProfileAnimals) - 1)];
}

void resetProfiles() { state() = State{}; }

// Four outcomes: no file keeps the default profile and writes nothing; an unreadable file is held;
// invalid content is replaced by what the disk shows; a readable table is repaired entry by entry.
// The file is rewritten only when something was fixed and a backup was kept.
void loadProfiles() {
  State& s = state();
  s = State{};
  const std::string file = std::string(kProfilesTable) + ".json";
  eng::LoadResult r = loadTable(kProfilesTable);
  if (r.status == eng::LoadResult::Status::Absent || r.status == eng::LoadResult::Status::BadName) return;
  if (r.status == eng::LoadResult::Status::Unreadable) {
    // Holding makes saveProfiles refuse, so a list pieced together from the disk cannot replace a
    // file that may be readable next time.
    s.held = true;
    s.list = profilesOnDisk();
    eng::log(file, " cannot be read (", r.error, "); the children found on disk used in memory, file left alone");
    return;
  }
  std::vector<std::string> fixes;
  if (r.status == eng::LoadResult::Status::Invalid) {
    fixes.push_back(r.error + "; the children found on disk kept");
    s.list = profilesOnDisk();
  } else {
    const json& t = r.value;
    s.list.clear();
    std::set<int> ids;
    const json* list = t.is_object() && t.contains("profiles") && t["profiles"].is_array() ? &t["profiles"] : nullptr;
    if (!list) fixes.push_back("no list of profiles");
    else
      for (const json& o : *list) {
        std::optional<Profile> p = fromJson(o, fixes);
        if (!p) continue;
        // The first profile with an id wins; a second one would share its files.
        if (!ids.insert(p->id).second || s.list.size() >= static_cast<size_t>(kMaxProfiles)) {
          fixes.push_back("profile " + std::to_string(p->id) + " twice or beyond " + std::to_string(kMaxProfiles));
          continue;
        }
        s.list.push_back(*p);
      }
    if (s.list.empty()) s.list = profilesOnDisk();
    const std::optional<int> cur = t.is_object() && t.contains("current") ? whole(t["current"], 1, kMaxProfiles)
                                                                          : std::nullopt;
    // find searches state().list, which is s.list, so the list has to be filled before this check.
    if (cur && find(*cur)) s.current = *cur;
    else {
      fixes.push_back("current profile");
      s.current = s.list.front().id;
    }
  }
  if (s.list.empty()) s.list = {Profile{}};
  if (!find(s.current)) s.current = s.list.front().id;
  if (fixes.empty()) return;
  std::string what;
  for (const auto& f : fixes) what += (what.empty() ? "" : "; ") + f;
  std::string why;
  // What the repair drops survives only in the backup, so without one the file is held as it is.
  if (!keepBackup(kProfilesTable, &why)) {
    s.held = true;
    eng::log(file, " repaired in memory: ", what, "; not saved over it in this run: ", why);
    return;
  }
  const bool saved = saveTable(kProfilesTable, tableOf(s));
  eng::log(file, " repaired: ", what, "; kept as ", file, ".bad", saved ? "" : "; the repair could not be saved");
}

bool saveProfiles() {
  if (state().held) {
    eng::log(kProfilesTable, ".json is held in this run; not saved");
    return false;
  }
  return saveTable(kProfilesTable, tableOf(state()));
}

const std::vector<Profile>& profiles() { return state().list; }

const Profile& currentProfile() { return currentProfileMut(); }

// The reference points into the list, so adding or removing a profile can invalidate it.
Profile& currentProfileMut() {
  Profile* p = find(state().current);
  return p ? *p : state().list.front();
}

// A position counted from 1, not the id: with ids 1 and 3, child 3 is at 2.
int currentIndex() {
  const auto& l = state().list;
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].id == state().current) return static_cast<int>(i) + 1;
  return 1;
}

// Profile 1 keeps the plain name, while for child 3 "Tabla2048" becomes "Tabla2048_3".
std::string profileTable(const std::string& base, int id) {
  return id == 1 ? base : base + "_" + std::to_string(id);
}

std::string profileTable(const std::string& base) { return profileTable(base, currentProfile().id); }

// The reverse of profileTable. Only one digit from 2 to kMaxProfiles after the last underscore is
// cut off: "Tabla2048_3" gives "Tabla2048", while "Tabla2048" and a name ending in "_1" come back
// unchanged. It relies on ids having a single digit.
std::string baseTable(const std::string& name) {
  const size_t us = name.rfind('_');
  if (us == std::string::npos || us + 2 != name.size() || name[us + 1] < '2' ||
      name[us + 1] > '0' + kMaxProfiles)
    return name;
  return name.substr(0, us);
}

bool switchProfile(int id) {
  if (!find(id)) return false;
  // This must come before the id changes: saveJournal takes its file name from the current
  // profile, and afterwards would write these answers into the other child's file.
  saveJournalIfChanged();  // the answers of the child leaving
  state().current = id;
  loadProgress();
  loadJournal();
  // A game's own run-time raise of nivel belonged to the child before.
  applyNivel();
  // Answers of a turn left half played do not count towards the pace.
  for (Pace& q : currentProfileMut().pace) q.right = q.wrong = 0;
  if (reloadHook()) reloadHook()();
  // With a single child there is no choice to remember, so no table is written.
  if (state().list.size() > 1) saveProfiles();
  eng::log("profile ", id, " (", currentIndex(), " of ", state().list.size(), ")");
  return true;
}

std::optional<int> addProfile() {
  State& s = state();
  if (s.list.size() >= static_cast<size_t>(kMaxProfiles)) return std::nullopt;
  Profile p;
  // The lowest free id: with 1 and 3 in use the new child gets 2. The size check above ensures
  // that one is free within kMaxProfiles.
  for (p.id = 1; find(p.id); ++p.id) {}
  auto firstFree = [&](int Profile::*field) {
    for (int v = 1; v <= kProfileAnimals; ++v)
      if (std::none_of(s.list.begin(), s.list.end(), [&](const Profile& o) { return o.*field == v; })) return v;
    return 1;
  };
  p.animal = firstFree(&Profile::animal);
  p.colour = firstFree(&Profile::colour);
  p.nivel = 1;
  s.list.push_back(p);
  // Saved before the switch, so a failure only has to take the new entry off again and the current
  // child stays.
  if (!saveProfiles()) {
    s.list.pop_back();
    return std::nullopt;
  }
  // Its own files from the start, with their defaults.
  switchProfile(p.id);
  return p.id;
}

bool nextPicture(int id) {
  Profile* p = find(id);
  if (!p) return false;
  auto next = [&](int Profile::*field) {
    for (int step = 1; step < kProfileAnimals; ++step) {
      // Steps on from the present value and wraps round: with six pictures, 6 goes to (6 - 1 + 1)
      // % 6 + 1 = 1. Values other children use are passed over, and if none is free the present
      // one stays.
      const int v = (p->*field - 1 + step) % kProfileAnimals + 1;
      if (std::none_of(state().list.begin(), state().list.end(),
                       [&](const Profile& o) { return o.id != id && o.*field == v; }))
        return v;
    }
    return p->*field;
  };
  p->animal = next(&Profile::animal);
  p->colour = next(&Profile::colour);
  return saveProfiles();
}

// Works in an order that loses nothing: first the copy is saved, then the list without the child,
// and the files go last. A failure in either of the first two steps returns with the files still
// there. The last remaining child cannot be removed, nor can anyone while the table is held.
bool removeProfile(int id) {
  State& s = state();
  Profile* p = find(id);
  eng::TableStore* st = tableStore();
  if (!p || s.list.size() < 2 || !st || s.held) return false;
  // The child on screen goes first to another, so that nothing of the child
  // removed is saved again after its files are gone.
  if (id == s.current) {
    for (const Profile& o : s.list)
      if (o.id != id) {
        switchProfile(o.id);
        break;
      }
    p = find(id);
  }
  // One copy of what goes, replacing the copy of the removal before.
  json copy = {{"profile", toJson(*p)}};
  // toJson leaves out the level of profile 1, so the copy takes it from the settings.
  if (id == 1) copy["profile"]["nivel"] = G().TablaSettings.value("nivel", 1);
  for (const char* base : kChildTables) {
    const std::string name = profileTable(base, id);
    eng::LoadResult r = loadTable(name);
    // A table that was read is copied as JSON, one that is present but could not be read as its
    // raw content; an absent one adds nothing.
    if (r.ok()) copy["tables"][name] = r.value;
    else if (r.present()) copy["unreadable"][name] = r.raw;
  }
  if (!saveTable(kRemovedProfileTable, copy)) {
    eng::log("profile ", id, " not removed: its copy could not be kept");
    return false;
  }
  // Copied by value because the erase below makes p invalid.
  const Profile gone = *p;
  s.list.erase(std::find_if(s.list.begin(), s.list.end(), [&](const Profile& o) { return o.id == id; }));
  if (!saveProfiles()) {
    s.list.push_back(gone);
    return false;
  }
  for (const char* base : kChildTables) st->remove(profileTable(base, id));
  eng::log("profile ", id, " removed; a copy kept in ", kRemovedProfileTable, ".json");
  return true;
}

// The level set by hand, not the one being played, which G().nivel holds. For profile 1 a missing
// setting or one outside 1..3 gives 1.
int chosenNivel() {
  const Profile& p = currentProfile();
  if (p.id != 1) return p.nivel;
  const json& t = G().TablaSettings;
  std::optional<int> n = t.is_object() && t.contains("nivel") ? whole(t["nivel"], 1, 3) : std::nullopt;
  return n.value_or(1);
}

// Takes effect at once through G().nivel and is stored where chosenNivel will look. Levels that
// games have already reached by pace are not touched; clearPace does that.
void setChosenNivel(int n) {
  n = std::clamp(n, 1, 3);
  Globals& g = G();
  g.nivel = n;
  Profile& p = currentProfileMut();
  if (p.id == 1) {
    g.TablaSettings["nivel"] = n;
    saveSettings();
  } else {
    p.nivel = n;
    saveProfiles();
  }
}

bool kindAllowed(SumKind k) {
  const Profile& p = currentProfile();
  switch (k) {
    case SumKind::Addition: return p.addition;
    case SumKind::Subtraction: return p.subtraction;
    case SumKind::Product: return p.product;
    default: return true;
  }
}

bool setKindAllowed(SumKind k, bool on) {
  Profile& p = currentProfileMut();
  bool* f = k == SumKind::Addition ? &p.addition : k == SumKind::Subtraction ? &p.subtraction
            : k == SumKind::Product ? &p.product : nullptr;
  // Parity and counting have no switch, so they are refused here; kindAllowed reports them as on.
  if (!f) return false;
  const bool before = *f;
  *f = on;
  // Turning off the last kind is undone and answered with false, so there is still a sum to ask.
  if (!p.addition && !p.subtraction && !p.product) {
    *f = before;
    return false;
  }
  saveProfiles();
  return true;
}

void setGrows(bool on) {
  currentProfileMut().grows = on;
  saveProfiles();
}

// Turn counts are cleared as well, but they are not stored, so the table is saved only if a level
// or run was set.
void clearPace() {
  bool any = false;
  for (Pace& q : currentProfileMut().pace) {
    any = any || q.level || q.up || q.down;
    q = Pace{};
  }
  if (any) saveProfiles();
}

// The coin is tossed only when both kinds are allowed, and 1 picks a. With neither allowed the
// answer is still a, so the caller gets a kind in every case.
SumKind eitherKind(SumKind a, SumKind b, const std::function<int()>& coin) {
  const bool okA = kindAllowed(a), okB = kindAllowed(b);
  if (okA && okB) return (coin ? coin() : eng::random(2)) == 1 ? a : b;
  if (okB && !okA) return b;
  return a;
}

// Looks the level up without changing anything; enterGame is what puts it into G().nivel.
int paceLevel(int game) {
  const Profile& p = currentProfile();
  if (!p.grows || game < 1 || game > kPaceGames) return G().nivel;
  const int level = p.pace[static_cast<size_t>(game - 1)].level;
  return level ? level : chosenNivel();
}

void enterGame(int game) {
  if (game < 1 || game > kPaceGames) return;
  Profile& p = currentProfileMut();
  Pace& q = p.pace[static_cast<size_t>(game - 1)];
  // Counts left from an earlier, unfinished visit would distort the share of the first turn won.
  q.right = q.wrong = 0;
  if (p.grows) G().nivel = q.level ? q.level : chosenNivel();
}

// Counted even when the profile does not grow; paceTurnWon clears the counts either way.
void paceAnswer(int game, bool right) {
  if (game < 1 || game > kPaceGames) return;
  Pace& q = currentProfileMut().pace[static_cast<size_t>(game - 1)];
  (right ? q.right : q.wrong) += 1;
}

void paceTurnWon(int game) {
  if (game < 1 || game > kPaceGames) return;
  Profile& p = currentProfileMut();
  Pace& q = p.pace[static_cast<size_t>(game - 1)];
  const int answers = q.right + q.wrong;
  // 3 right and 1 wrong give 0.75. A turn won without any reported answer counts as all right.
  const double share = answers > 0 ? static_cast<double>(q.right) / answers : 1.0;
  q.right = q.wrong = 0;
  if (!p.grows) return;
  // A game without a level of its own starts from the chosen one. The result is stored below even
  // if unchanged, and from then on the game no longer follows chosenNivel.
  const int before = q.level ? q.level : chosenNivel();
  int level = before;
  // up and down count turns in a row: a good turn ends a run of poor ones and the reverse, and a
  // share between the two limits ends both. A full run moves the level by one within 1..3 and
  // starts again from 0.
  if (share >= kPaceUpShare) {
    q.down = 0;
    if (++q.up >= kPaceUpTurns) {
      q.up = 0;
      level = std::min(level + 1, 3);
    }
  } else if (share < kPaceDownShare) {
    q.up = 0;
    if (++q.down >= kPaceDownTurns) {
      q.down = 0;
      level = std::max(level - 1, 1);
    }
  } else {
    q.up = q.down = 0;
  }
  q.level = level;
  // The level in play changes only if this is the game chosen in the menu.
  if (G().nJuego == game) G().nivel = level;
  if (level != before) eng::log("pace: game ", game, " level ", before, " -> ", level);
  // Saved after each turn won, even at the same level, because the runs have to outlast a restart.
  saveProfiles();
}

void setGameTablesReload(void (*reload)()) { reloadHook() = reload; }

}  // namespace cm

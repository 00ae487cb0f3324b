#pragma once
// The two tables that outlast a run: the settings "TablaSettings" (SoundOn,
// MusicOn, nivel) and the progress "TablaLEADER" (ESCENAS, LEVELS), each kept
// as "<name>.json" in the documents directory.
//
// Loading at start-up never fails:
// - no file: the defaults are used and saved at once;
// - a file that is not an object, lacks a key, holds a key of the wrong type
//   or a short array: it is repaired (valid values and unknown keys kept, a
//   number written as a string read as the number, a table wrapped alone in
//   an array taken out of it, the rest filled from the defaults), logged and
//   saved;
// - a file that is present but does not parse (a bad token, a truncated end,
//   too large, too deep): the values that can still be read (the scalars, the
//   entries of each list up to where it breaks) are salvaged, the rest comes
//   from the defaults, and the result is saved;
// - before any repair is saved the whole file is kept beside it as
//   "<name>.json.bad"; when that copy cannot be made (no space, a directory
//   in its place) the repaired table is used in memory only and the file is
//   not saved over in this run;
// - a file that exists but cannot be read (an I/O error, a directory or FIFO
//   in its place): the defaults are used in memory and the file is left
//   alone: saves of that table write nothing in this run, unless the file has
//   become readable, in which case it is merged in first (stars: the better
//   of the two; settings: this run's choices).
// Values that are repaired:
// - SoundOn, MusicOn: must be booleans.
// - nivel: must be a whole number 1, 2 or 3; anything else becomes 1.
// - ESCENAS: an array; entries that are not finite numbers become 1. Nothing
//   reads it, so other numbers are kept as they are.
// - LEVELS: an array; a numeric entry is rounded down and clamped to -1..3
//   (2.5 -> 2 shows the same two stars; 7 -> 3; -5 -> -1 so it can still be
//   unlocked); an entry that is not a number becomes 0.
// - Both arrays are padded to 16 entries with their defaults; extra entries
//   beyond 16 are kept (and repaired like the others).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/store.h"

namespace cm {

inline constexpr const char* kSettingsTable = "TablaSettings";
inline constexpr const char* kProgressTable = "TablaLEADER";
inline constexpr int kProgressEntries = 16;

// The store every saved table goes through; set once at start-up (tests point
// it at a temporary directory). Without a store, loads find nothing and saves
// return false, so the app runs on its tables in memory.
void setStore(std::unique_ptr<eng::TableStore> store);
eng::TableStore* tableStore();
// Shorthands through the store above.
eng::LoadResult loadTable(const std::string& name);
bool saveTable(const std::string& name, const nlohmann::json& table);

// The --docs directory when given, else the desktop's per-user data directory.
std::filesystem::path chooseDocumentsDir(const std::optional<std::filesystem::path>& docsOption);

nlohmann::json defaultSettings();  // {"SoundOn":true,"MusicOn":true,"nivel":1}
nlohmann::json defaultProgress();  // {"ESCENAS":[1 x16],"LEVELS":[0 x16]}

struct Repair {
  nlohmann::json table;            // the table to use
  std::vector<std::string> fixes;  // one line per repaired value; empty if none
  bool changed() const { return !fixes.empty(); }
};
Repair repairSettings(const nlohmann::json& loaded);
// A stored number: a JSON number, or a plain decimal written as a string ("3").
std::optional<double> numberIn(const nlohmann::json& v);
// A table wrapped alone in an array ([{...}]) is the table; anything else is
// given back as it is. Notes the unwrapping in fixes.
const nlohmann::json& unwrapTable(const nlohmann::json& loaded, std::vector<std::string>& fixes);
Repair repairProgress(const nlohmann::json& loaded);

// Loads (or creates) TablaSettings and copies SoundOn, MusicOn and nivel
// into the globals of the same names.
void loadSettings();
// Loads (or creates) TablaLEADER.
void loadProgress();
// Both, in that order, as start-up does.
void loadSavedTables();

// What a reset of the progress clears beyond the progress and the journal: the
// games' own saved tables (the 2048 best score). The app sets it once at
// start-up; a reset calls it.
void setGameTablesReset(std::function<void()> reset);
void resetGameTables();

// Save the whole table from the globals. False when it could not be written
// (or was held back, see above).
bool saveSettings();
bool saveProgress();
// True while a table is held back because its file could not be read, or
// because it was repaired and no backup of it could be kept.
bool tableHeld(const std::string& name);

// Keeps the file of table `name` whole as "<name>.json.bad", as every repair
// that changes or drops a stored value does before it replaces the file.
// False with the reason when no whole copy could be made: the file must then
// not be replaced in this run.
bool keepBackup(const std::string& name, std::string* why);

// Entry k (1 to 16) of TablaLEADER.LEVELS: -1 locked, 0 open, 1..3 stars.
// Outside 1..16 it reads 0. A progress table damaged in memory is repaired
// first.
int levelEntry(int k);
// Sets entry k (1 to 16); false (nothing changed) outside that range.
bool setLevelEntry(int k, int value);

}  // namespace cm

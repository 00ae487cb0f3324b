#pragma once
// Several children on one device: up to four profiles, each shown as one of
// the six standard animals with a colour, each with its own stars and locks,
// progress journal, 2048 best score and difficulty. Sound and music stay per
// device. Nothing leaves the device and there is no account.
//
// Files. The first profile (id 1) keeps the app's own tables exactly as they
// are ("TablaLEADER", "TablaDiario", "Tabla2048", its difficulty in
// "TablaSettings"), so an installed app's progress is the first child's and
// an older build still reads it. Profile k (2..4) has "TablaLEADER_k",
// "TablaDiario_k" and "Tabla2048_k" beside them, saved the same way (atomic
// saves, repair, backups). The list of profiles is the table "TablaPerfiles":
//   {"current": id, "profiles": [{"id", "animal", "colour", "name", "nivel",
//     "grows", "kinds": {"addition", "subtraction", "product"},
//     "pace": {"<game>": {"level", "up", "down"}}}, ...]}
// It is written only once a grown-up changes something, so an app with one
// untouched profile writes no file that it did not write before. ("nivel" of
// profile 1 is not kept here: its difficulty is TablaSettings' own.)
//
// A removed profile's tables are kept, whole, in "TablaPerfilQuitado" (one
// copy, replaced by the next removal) before its files go.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/journal.h"

namespace cm {

inline constexpr const char* kProfilesTable = "TablaPerfiles";
inline constexpr const char* kRemovedProfileTable = "TablaPerfilQuitado";
inline constexpr int kMaxProfiles = 4;
inline constexpr int kProfileAnimals = 6;  // the standard characters, in their order
inline constexpr int kPaceGames = 12;

// "Grows with the child": a game's level follows the child's recent turns in it.
inline constexpr int kPaceUpTurns = 3;        // won turns in a row with at least
inline constexpr double kPaceUpShare = 0.8;   // this share right: one level up
inline constexpr int kPaceDownTurns = 2;      // turns in a row under
inline constexpr double kPaceDownShare = 0.5; // this share right: one level down

struct Pace {
  int level = 0;  // 1..3; 0: not moved yet, the child's chosen difficulty
  int up = 0;     // won turns in a row at or above kPaceUpShare
  int down = 0;   // won turns in a row under kPaceDownShare
  int right = 0, wrong = 0;  // answers of the turn in play (not saved)
};

struct Profile {
  int id = 1;      // 1..4: names the child's files
  int animal = 1;  // 1..6: kStandardCharacters[animal - 1]
  int colour = 1;  // 1..6: profileColour()
  std::string name;
  int nivel = 1;   // the chosen difficulty (profile 1: TablaSettings' nivel)
  bool grows = false;
  bool addition = true, subtraction = true, product = true;
  std::array<Pace, kPaceGames> pace{};
};

// The colours of the profiles' pictures, 1..6, as 0xRRGGBB.
unsigned profileColour(int colour);

// Loads TablaPerfiles (no file: one profile, as a fresh install has). Called
// at start-up before the settings and the progress are loaded.
void loadProfiles();
// The profiles in the order they were added; never empty.
const std::vector<Profile>& profiles();
const Profile& currentProfile();
Profile& currentProfileMut();
// The position (1..) of the current profile in profiles().
int currentIndex();

// The name the current child's copy of a table goes by: `base` itself for
// profile 1, "<base>_<id>" for the others.
std::string profileTable(const std::string& base);
std::string profileTable(const std::string& base, int id);
// The table a profile file belongs to ("TablaLEADER_3" -> "TablaLEADER").
std::string baseTable(const std::string& name);

// Makes profile `id` the current one: saves the journal in play, loads that
// child's progress and journal, sets nivel to the child's difficulty and
// tells the games' tables (the 2048 best score) to follow. False for an
// unknown id. Saves TablaPerfiles (the choice outlasts the run) when there
// are two or more profiles.
bool switchProfile(int id);
// A new profile with the first free id, the first animal and colour not
// taken, made current; nullopt when there are kMaxProfiles already or the
// list could not be saved.
std::optional<int> addProfile();
// Moves profile `id` to the next animal (and colour) no other profile has.
bool nextPicture(int id);
// Removes profile `id` (never the last one): its tables are kept in
// TablaPerfilQuitado, then its files removed. The first remaining profile
// becomes current if it was. False, with nothing removed, when the copy could
// not be saved.
bool removeProfile(int id);
// Saves the profiles table now.
bool saveProfiles();

// The chosen difficulty of the current child (the options overlay): sets
// nivel and saves it where the child keeps it.
void setChosenNivel(int n);
int chosenNivel();

// The kinds of sum the current child is given.
bool kindAllowed(SumKind k);
// Turns one kind on or off for the current child and saves; at least one of
// addition, subtraction and product stays on (false when refused).
bool setKindAllowed(SumKind k, bool on);
void setGrows(bool on);
// The current child's levels back to the chosen difficulty (a reset of that
// child's progress); saves only when there was something to forget.
void clearPace();

// A draw between two kinds (each with probability 1/2 when both are allowed;
// `coin` is called only then, and gives 1 for `a`): the allowed one when only
// one is, and `a` when neither is (every game that draws from two kinds
// allows its first, addition).
SumKind eitherKind(SumKind a, SumKind b, const std::function<int()>& coin = nullptr);

// "Grows with the child". The level game `game` is played at for the current
// child: its pace level when it grows, else nivel.
int paceLevel(int game);
// Entering game `game`: nivel becomes its pace level (when it grows), and the
// answers of an unfinished turn are forgotten.
void enterGame(int game);
void paceAnswer(int game, bool right);
// A won turn of `game`: moves its level when the turn's share of right
// answers makes a streak, sets nivel for the next turn, saves.
void paceTurnWon(int game);

// What a switch of profile asks of the games' own tables: reload them for
// the new child (set once by the app).
void setGameTablesReload(void (*reload)());

// For tests: forget the profiles in memory (as a fresh start).
void resetProfiles();

}  // namespace cm

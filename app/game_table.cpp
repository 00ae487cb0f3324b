/*
 * Builds one fixed table of twelve rows on first use and answers lookups by number or by scene
 * name from it. Each row starts from the arguments common to all games, and some games then change
 * single rule fields through t.back(), so those lines must stay directly below their own
 * push_back. Lookup by number is plain indexing, so the rows must stay in the order 1 to 12
 * without a gap.
 */
#include "app/game_table.h"

namespace cm {
namespace {

std::string pictureName(int n) { return "levels/level" + std::to_string(n) + ".png"; }

// rule.scene keeps its default here, because the row has yet to move into the table; makeTable
// sets the pointers once all rows are in place.
GameRow row(int n, const char* scene, bool bands, Stars stars, Unlock unlock, Raise raise, int winsStart) {
  GameRow r;
  r.number = n;
  r.scene = scene;
  r.bands = bands;
  r.picture = pictureName(n);
  RecordRule& rule = r.rule;
  rule.game = n;
  rule.stars = stars;
  rule.unlock = unlock;
  rule.raise = raise;
  rule.winsStart = winsStart;
  return r;
}

std::vector<GameRow> makeTable() {
  std::vector<GameRow> t;
  t.reserve(kGameCount);
  t.push_back(row(1, "tren4", false, Stars::IfHigher, Unlock::NotLastAndMedium, Raise::EveryThirdWin, 1));

  t.push_back(row(2, "whack", false, Stars::IfHigher, Unlock::NotLast, Raise::EveryWin, 0));
  t.back().rule.saveAfterRaise = true;
  // The count starts at 0 and EveryWin does not reset it, so the seventh win leads to the menu and
  // so do later ones.
  t.back().rule.menu = MenuReturn::AfterSeventhWin;
  t.back().rule.menuDelayMs = 9000;
  t.back().rule.menuTransition = MenuTransition::ZoomOutInRotate;
  t.back().rule.menuTransitionMs = 400;

  t.push_back(row(3, "barco", true, Stars::IfHigher, Unlock::NotLastAndMedium, Raise::EveryWin, 0));
  t.back().rule.nextTurnMs = 8000;

  t.push_back(row(4, "aviones", false, Stars::IfHigher, Unlock::NotLast, Raise::EveryWin, 0));
  t.push_back(row(5, "globos", false, Stars::IfHigher, Unlock::NotLast, Raise::EveryThirdWin, 1));

  t.push_back(row(6, "saltos", true, Stars::Always, Unlock::NotLast, Raise::Never, 0));
  t.back().rule.menu = MenuReturn::Always;
  t.back().rule.menuDelayMs = 9000;
  t.back().rule.menuTransition = MenuTransition::Fade;
  t.back().rule.menuTransitionMs = 300;

  t.push_back(row(7, "ecuaciones", false, Stars::IfHigher, Unlock::NotLast, Raise::EveryFourthWin, 1));
  t.push_back(row(8, "sudoku", false, Stars::IfHigher, Unlock::NotLast, Raise::EveryThirdWin, 1));
  t.push_back(row(9, "barcas", true, Stars::IfHigher, Unlock::NotLastAndMedium, Raise::EveryThirdWin, 1));
  t.push_back(row(10, "parimpar", false, Stars::IfHigher, Unlock::MediumOnly, Raise::EveryThirdWin, 1));

  t.push_back(row(11, "bubbles", false, Stars::IfHigher, Unlock::NotLastAndMedium, Raise::Bubbles, 0));
  t.back().rule.saveAfterRaise = true;

  t.push_back(row(12, "2048", false, Stars::None, Unlock::NotLast, Raise::Never, 0));
  // The rules point at their row's scene name; the table is never copied.
  for (auto& r : t) r.rule.scene = r.scene.c_str();
  // Returning the vector leaves its elements where they are, so the scene pointers stay valid,
  // even those into short strings held inside the rows.
  return t;
}

}  // namespace

const std::vector<GameRow>& gameTable() {
  static const std::vector<GameRow> t = makeTable();
  return t;
}

const GameRow* gameRow(int number) {
  // Without this check, number 0 would become a huge index in the cast below.
  if (number < 1 || number > kGameCount) return nullptr;
  return &gameTable()[static_cast<size_t>(number - 1)];
}

std::string gamePicture(int number) {
  const GameRow* r = gameRow(number);
  return r ? r->picture : pictureName(number);
}

const GameRow* gameRowByScene(const std::string& scene) {
  for (const auto& r : gameTable())
    if (r.scene == scene) return &r;
  return nullptr;
}

}  // namespace cm

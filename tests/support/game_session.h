#pragma once
// Script lines for a visit to a game through the automation driver: touches,
// waits, the tap on a game's button of the main menu, and a session that
// replays the script so far from the launch at every run (the driver's runs
// repeat to the frame for a given seed and script, so a turn read from one run
// can be answered by a longer run of the same script).
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/app_runner.h"

namespace cmtest {

// The main menu is shown 6300 ms after launch; its first slide to the game
// buttons starts 8000 ms later and takes 2000 ms.
inline constexpr int kMenuReadyMs = 16500;
// A tap on a menu button pops it for 300 ms, then the game fades in over 500 ms.
inline constexpr int kEnterMs = 1000;

// "wait MS".
std::string wait(int ms);
// "VERB X Y" for tap, down, move or up; with `whole`, X and Y rounded to whole units.
std::string at(const std::string& verb, double x, double y, bool whole = false);
// A tap on a point, or on the centre of a dumped node's screen box.
std::string tapAt(std::pair<double, double> p, bool whole = false);
std::string tapOn(const nlohmann::json& node, bool whole = false);

// How a scripted finger drags: its moves, the wait after each, whether it
// waits once it is down, and whether it lifts at the end.
struct DragSteps {
  int moves = 5;
  int waitMs = 20;
  bool waitAfterDown = false;
  bool lift = true;
};
// A finger that goes down at (fromX, fromY) and moves to (x, y) in equal steps.
std::vector<std::string> dragLines(double fromX, double fromY, double x, double y, DragSteps steps = {});

// The tap on game button `game` of the main menu once it has slid, read from a
// dump of the menu in a launch of its own (fresh documents; one launch per
// screen size, language and platform in a test process).
std::string menuTap(int game, const AppOptions& o);
// The launch of a visit: wait for the menu, tap the game's button, wait `enterMs`.
std::vector<std::string> enterGame(int game, const AppOptions& o, int enterMs = kEnterMs);

// A visit to one game: the script so far, replayed from the launch at every run.
class GameSession {
 public:
  explicit GameSession(int game, AppOptions o = {}, int enterMs = kEnterMs);
  GameSession& add(const std::vector<std::string>& more);
  // Drops the k-th line from the end that starts with `cmd` (to join two drags into one touch).
  void erase(const std::string& cmd, int k);
  // Runs the script and a "quit"; a failed expectation when the app does not exit cleanly.
  AppRun run() const;
  const AppOptions& options() const { return o_; }

 protected:
  AppOptions o_;
  std::vector<std::string> lines_;
};

}  // namespace cmtest

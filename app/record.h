#pragma once
// Record a finished game: what every game but 2048 does when the child has
// won. It writes the game's stars into TablaLEADER.LEVELS, sets
// CompletaNivel, DesbloqueoNivel and lastlevelOpen for the level-complete
// overlay, saves the progress, raises nivel by the game's rule (in memory
// only; the settings are not saved) and tells the game what to do next.
// It does not show the overlay itself.
//
// Common steps, for a recorded win:
// 1. CompletaNivel and DesbloqueoNivel become false.
// 2. If LEVELS[nJuego] < nivel: it becomes nivel, CompletaNivel becomes true
//    and, when the game's unlock condition holds, lastlevelOpen becomes
//    nJuego + 1 and DesbloqueoNivel true.
// 3. The progress is saved, whether or not anything changed.
// 4. nivel is raised by the game's rule (never above 3).
//
// The stars are written to the entry of the global nJuego (the game chosen
// in the main menu); the rule comes from the game that calls.
#include <string>

namespace cm {

inline constexpr const char* kOverlayScene = "celebration";
inline constexpr int kOverlayFadeMs = 300;  // the overlay is shown modal with this fade

enum class Stars {
  None,      // records nothing (2048)
  IfHigher,  // the entry only ever grows
  Always,    // the entry becomes nivel at every win, CompletaNivel always true
};

enum class Unlock {
  NotLast,           // nJuego < nTotJuegos - 1
  NotLastAndMedium,  // nJuego < nTotJuegos - 1 and nivel > 1
  MediumOnly,        // nivel > 1
};

enum class Raise {
  Never,
  EveryWin,        // nivel + 1 at every win
  EveryThirdWin,   // counter from 1, +1 per win; above 3 (and nivel < 3): raise, back to 1
  EveryFourthWin,  // counter from 1, +1 per win; above 4: raise if nivel < 3, back to 1,
                   // overlay; other wins: fireworks only
  Bubbles,         // counter from 0, +1 per win; only above 4 is the win recorded, with a
                   // raise and reset to 1 while nivel < 3; other wins: fireworks only
};

enum class AfterWin { NextTurn, MainMenu };
enum class MenuTransition { None, Fade, ZoomOutInRotate };

enum class MenuReturn {
  Never,
  Always,            // after every win
  AfterSeventhWin,   // once the count of wins of the run exceeds 6
};

struct RecordRule {
  int game = 0;               // menu number 1..12 (0: none)
  const char* scene = "";     // scene name
  Stars stars = Stars::None;
  Unlock unlock = Unlock::NotLast;
  Raise raise = Raise::Never;
  int winsStart = 0;          // start value of the game's wins counter
  bool saveAfterRaise = false;
  int nextTurnMs = 7000;      // after a win that shows the overlay
  int quietNextTurnMs = 3000; // after a win without overlay (fireworks)
  MenuReturn menu = MenuReturn::Never;
  int menuDelayMs = 0;
  MenuTransition menuTransition = MenuTransition::None;
  int menuTransitionMs = 0;
};

// The rule of game n (1..12); any other number gives a rule that records
// nothing.
const RecordRule& recordRuleFor(int game);

// A game's wins counter. It is run state: the game keeps one at module level
// so that it survives leaving and re-entering the game, and it restarts only
// with the app. For whack it is the count of levels won in the run.
struct WinsState {
  explicit WinsState(int game);
  int game;
  int count;
};

struct RecordOutcome {
  bool recorded = false;     // steps 1 to 3 ran
  bool saved = false;        // ... and the progress file was written
  bool raised = false;       // nivel was raised
  bool showOverlay = false;  // show kOverlayScene, modal, kOverlayFadeMs fade
  bool fireworks = false;    // a win without overlay: play the game's fireworks
  AfterWin next = AfterWin::NextTurn;
  int delayMs = 0;           // from now to the next turn or the move to the main menu
  MenuTransition transition = MenuTransition::None;  // for the move to the main menu
  int transitionMs = 0;
};

// Records one win of the game whose counter is given, and advances the
// counter by the game's rule. Call it after the game's own per-win updates
// that read nivel, since this may raise it. For a game that records nothing
// it changes nothing and returns an outcome with no overlay and no delay.
RecordOutcome recordFinishedGame(WinsState& wins);

}  // namespace cm

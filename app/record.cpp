#include "app/record.h"

#include <array>

#include "app/globals.h"
#include "app/saved.h"
#include "engine/core/log.h"

namespace cm {
namespace {

RecordRule rule(int game, const char* scene, Stars stars, Unlock unlock, Raise raise, int winsStart) {
  RecordRule r;
  r.game = game;
  r.scene = scene;
  r.stars = stars;
  r.unlock = unlock;
  r.raise = raise;
  r.winsStart = winsStart;
  return r;
}

std::array<RecordRule, 13> makeRules() {
  std::array<RecordRule, 13> t{};  // t[0]: records nothing
  t[1] = rule(1, "tren4", Stars::IfHigher, Unlock::NotLastAndMedium, Raise::EveryThirdWin, 1);

  t[2] = rule(2, "whack", Stars::IfHigher, Unlock::NotLast, Raise::EveryWin, 0);
  t[2].saveAfterRaise = true;
  t[2].menu = MenuReturn::AfterSeventhWin;
  t[2].menuDelayMs = 9000;
  t[2].menuTransition = MenuTransition::ZoomOutInRotate;
  t[2].menuTransitionMs = 400;

  t[3] = rule(3, "barco", Stars::IfHigher, Unlock::NotLastAndMedium, Raise::EveryWin, 0);
  t[3].nextTurnMs = 8000;

  t[4] = rule(4, "aviones", Stars::IfHigher, Unlock::NotLast, Raise::EveryWin, 0);
  t[5] = rule(5, "globos", Stars::IfHigher, Unlock::NotLast, Raise::EveryThirdWin, 1);

  t[6] = rule(6, "saltos", Stars::Always, Unlock::NotLast, Raise::Never, 0);
  t[6].menu = MenuReturn::Always;
  t[6].menuDelayMs = 9000;
  t[6].menuTransition = MenuTransition::Fade;
  t[6].menuTransitionMs = 300;

  t[7] = rule(7, "ecuaciones", Stars::IfHigher, Unlock::NotLast, Raise::EveryFourthWin, 1);
  t[8] = rule(8, "sudoku", Stars::IfHigher, Unlock::NotLast, Raise::EveryThirdWin, 1);
  t[9] = rule(9, "barcas", Stars::IfHigher, Unlock::NotLastAndMedium, Raise::EveryThirdWin, 1);
  t[10] = rule(10, "parimpar", Stars::IfHigher, Unlock::MediumOnly, Raise::EveryThirdWin, 1);

  t[11] = rule(11, "bubbles", Stars::IfHigher, Unlock::NotLastAndMedium, Raise::Bubbles, 0);
  t[11].saveAfterRaise = true;

  t[12] = rule(12, "2048", Stars::None, Unlock::NotLast, Raise::Never, 0);
  return t;
}

const std::array<RecordRule, 13>& rules() {
  static const std::array<RecordRule, 13> t = makeRules();
  return t;
}

bool unlockHolds(Unlock u) {
  const Globals& g = G();
  const bool notLast = g.nJuego < g.nTotJuegos - 1;
  const bool medium = g.nivel > 1;
  switch (u) {
    case Unlock::NotLast: return notLast;
    case Unlock::NotLastAndMedium: return notLast && medium;
    case Unlock::MediumOnly: return medium;
  }
  return false;
}

// Steps 1 and 2: the stars and the unlock.
void writeStars(const RecordRule& r) {
  Globals& g = G();
  const bool always = r.stars == Stars::Always;
  g.CompletaNivel = always;
  g.DesbloqueoNivel = false;
  if (g.nJuego < 1 || g.nJuego > kProgressEntries) {
    eng::log("record: no progress entry for game ", g.nJuego);
    g.CompletaNivel = false;
    return;
  }
  const int before = levelEntry(g.nJuego);
  if (always || before < g.nivel) {
    setLevelEntry(g.nJuego, g.nivel);
    g.CompletaNivel = true;
    if (unlockHolds(r.unlock)) {
      g.lastlevelOpen = g.nJuego + 1;
      g.DesbloqueoNivel = true;
    }
  }
  eng::log("record: game ", g.nJuego, " nivel ", g.nivel, " stars ", before, " -> ", levelEntry(g.nJuego),
           g.DesbloqueoNivel ? " unlock " : "", g.DesbloqueoNivel ? std::to_string(g.lastlevelOpen) : "");
}

bool raiseNivel() {
  if (G().nivel >= 3) return false;
  G().nivel += 1;
  return true;
}

}  // namespace

const RecordRule& recordRuleFor(int game) {
  if (game < 1 || game > 12) return rules()[0];
  return rules()[static_cast<size_t>(game)];
}

WinsState::WinsState(int g) : game(g), count(recordRuleFor(g).winsStart) {}

RecordOutcome recordFinishedGame(WinsState& wins) {
  const RecordRule& r = recordRuleFor(wins.game);
  RecordOutcome out;
  if (r.stars == Stars::None) return out;

  // Counters that count before the record.
  if (r.menu == MenuReturn::AfterSeventhWin) wins.count += 1;
  if (r.raise == Raise::Bubbles) {
    wins.count += 1;
    if (wins.count <= 4) {
      out.fireworks = true;
      out.delayMs = r.quietNextTurnMs;
      return out;
    }
  }

  writeStars(r);
  out.recorded = true;
  if (!r.saveAfterRaise) out.saved = saveProgress();

  bool quiet = false;
  switch (r.raise) {
    case Raise::Never:
      break;
    case Raise::EveryWin:
      out.raised = raiseNivel();
      break;
    case Raise::EveryThirdWin:
      wins.count += 1;
      if (wins.count > 3 && G().nivel < 3) {
        out.raised = raiseNivel();
        wins.count = 1;
      }
      break;
    case Raise::EveryFourthWin:
      wins.count += 1;
      if (wins.count > 4) {
        out.raised = raiseNivel();
        wins.count = 1;
      } else {
        quiet = true;
      }
      break;
    case Raise::Bubbles:
      if (G().nivel < 3) {
        out.raised = raiseNivel();
        wins.count = 1;
      }
      break;
  }
  if (r.saveAfterRaise) out.saved = saveProgress();

  if (quiet) {
    out.fireworks = true;
    out.delayMs = r.quietNextTurnMs;
    return out;
  }
  out.showOverlay = true;
  const bool toMenu = r.menu == MenuReturn::Always ||
                      (r.menu == MenuReturn::AfterSeventhWin && wins.count > 6);
  if (toMenu) {
    out.next = AfterWin::MainMenu;
    out.delayMs = r.menuDelayMs;
    out.transition = r.menuTransition;
    out.transitionMs = r.menuTransitionMs;
  } else {
    out.delayMs = r.nextTurnMs;
  }
  return out;
}

}  // namespace cm

/*
 * Turns a win into stars, a possible unlock, a raise of nivel and a returned plan of what the game
 * shows and when it moves on. The caller's counter is advanced before the stars are written where
 * it decides if the win is recorded or leads to the menu, and after them where it only paces the
 * raise. The stars come before the raise because the entry and the unlock both read nivel: a win
 * played at 1 must store 1, not 2.
 */
#include "app/record.h"

#include "app/game_table.h"
#include "app/globals.h"
#include "app/profiles.h"
#include "app/saved.h"
#include "engine/core/log.h"

namespace cm {
namespace {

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
  // levelEntry gives 0 outside the table, so without this return such a game would look like a
  // first win and could open a level.
  if (g.nJuego < 1 || g.nJuego > kProgressEntries) {
    eng::log("record: no progress entry for game ", g.nJuego);
    g.CompletaNivel = false;
    return;
  }
  const int before = levelEntry(g.nJuego);
  // With Always, a replay at nivel 1 lowers an entry of 3 to 1, and the unlock is tested again.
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
  // A child whose games grow with them has each game's level follow their
  // answers instead (paceTurnWon).
  if (currentProfile().grows) return false;
  if (G().nivel >= 3) return false;
  G().nivel += 1;
  return true;
}

}  // namespace

const RecordRule& recordRuleFor(int game) {
  static const RecordRule none{};
  const GameRow* r = gameRow(game);
  return r ? r->rule : none;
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
    // From 0, wins one to four stop here and the fifth is recorded. The reset to 1 then leaves
    // three quiet wins before the next record; at nivel 3 there is no reset, so each later win is
    // recorded.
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
      // From 1, the third win makes the count 4 and raises.
      if (wins.count > 3 && G().nivel < 3) {
        out.raised = raiseNivel();
        wins.count = 1;
      }
      break;
    case Raise::EveryFourthWin:
      wins.count += 1;
      if (wins.count > 4) {
        // The count restarts even when raiseNivel refuses, so the overlay keeps its rhythm at
        // nivel 3.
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

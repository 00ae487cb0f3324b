// The scene factory of every built game, by scene name. Adding a game: its row
// in app/game_table.cpp, and here its header and one line of the map.
#include "boot/registry.h"

#include <map>

#include "app/game_table.h"
#include "games/2048/scene2048.h"
#include "games/aviones/aviones.h"
#include "games/barcas/barcas.h"
#include "games/barco/barco.h"
#include "games/bubbles/bubbles.h"
#include "games/ecuaciones/ecuaciones.h"
#include "games/globos/globos.h"
#include "games/parimpar/parimpar.h"
#include "games/saltos/saltos.h"
#include "games/sudoku/sudoku.h"
#include "games/tren4/tren4.h"
#include "games/whack/whack.h"

namespace cm {
namespace {

// Pairs scene names with functions that each build a fresh scene. A game number is resolved
// through its table row to a scene name, then looked up in the same map, so a row whose name has
// no entry counts as not built.
template <class S>
SceneFactory make() {
  return [] { return std::make_unique<S>(); };
}

// The map is filled on the first call and shared by later ones, so it needs no set-up step.
const std::map<std::string, SceneFactory>& factories() {
  static const std::map<std::string, SceneFactory> f = {
      {"aviones", make<AvionesScene>()},
      {"barcas", make<BarcasScene>()},
      {"barco", make<BarcoScene>()},
      {"bubbles", make<BubblesScene>()},
      {"tren4", make<Tren4Scene>()},
      {"globos", make<GlobosScene>()},
      {"parimpar", make<ParImparScene>()},
      {"saltos", make<SaltosScene>()},
      {"sudoku", make<SudokuScene>()},
      {"whack", make<WhackScene>()},
      {"2048", make<Scene2048>()},
      {"ecuaciones", make<EcuacionesScene>()},
  };
  return f;
}

}  // namespace

// An unknown name gives an empty function, which throws std::bad_function_call if called; test it
// first, as registerScenes() does.
SceneFactory gameSceneFactory(const std::string& scene) {
  auto it = factories().find(scene);
  return it == factories().end() ? SceneFactory{} : it->second;
}

bool gameBuilt(int number) {
  const GameRow* r = gameRow(number);
  // The null test must come first, since r->scene is read next.
  return r && static_cast<bool>(gameSceneFactory(r->scene));
}

void clearGameTables() { Scene2048::clearBestScore(); }

void reloadGameTables() { Scene2048::reloadBestScore(); }

}  // namespace cm

// The app's scenes by name; the games come from the game table and their
// factories. A scene that is not registered does not exist yet: asking for it
// logs "scene missing" and changes nothing.
#include "boot/scenes.h"

#include "app/game_table.h"
#include "app/profiles.h"
#include "app/saved.h"
#include "boot/registry.h"
#include "classes/calculator_scene.h"
#include "engine/platform/engine.h"
#include "scenes/brivelm.h"
#include "scenes/celebration.h"
#include "scenes/exitmenu.h"
#include "scenes/grownups.h"
#include "scenes/intro.h"
#include "scenes/options.h"
#include "scenes/profile_chooser.h"

namespace cm {

void registerScenes() {
  auto& m = eng::engine().scenes();
  m.registerScene("brivelm", [] { return std::make_unique<BrivelmScene>(); });
  m.registerScene("exitmenu", [] { return std::make_unique<ExitMenuScene>(); });
  m.registerScene("intro", [] { return std::make_unique<IntroScene>(); });
  m.registerScene("options", [] { return std::make_unique<OptionsScene>(); });
  m.registerScene("calculator", [] { return std::make_unique<CalculatorScene>(); });
  m.registerScene("celebration", [] { return std::make_unique<CelebrationScene>(); });
  m.registerScene(GrownUpsScene::kName, [] { return std::make_unique<GrownUpsScene>(); });
  m.registerScene(ProfileChooserScene::kName, [] { return std::make_unique<ProfileChooserScene>(); });
  for (const GameRow& r : gameTable())
    if (auto f = gameSceneFactory(r.scene)) m.registerScene(r.scene, std::move(f));
  setGameTablesReset(clearGameTables);
  setGameTablesReload(reloadGameTables);
}

std::vector<std::string> firstScenePictures() { return BrivelmScene::firstPictures(); }

}  // namespace cm

// The app's scenes by name. A scene that is not listed here does not exist yet:
// asking for it logs "scene missing" and changes nothing.
#include "app/shell.h"
#include "classes/calculator_scene.h"
#include "games/parimpar/parimpar.h"
#include "scenes/brivelm.h"
#include "scenes/celebration.h"
#include "scenes/exitmenu.h"
#include "scenes/intro.h"
#include "scenes/options.h"

namespace cm {

void registerScenes() {
  auto& m = eng::engine().scenes();
  m.registerScene("brivelm", [] { return std::make_unique<BrivelmScene>(); });
  m.registerScene("exitmenu", [] { return std::make_unique<ExitMenuScene>(); });
  m.registerScene("intro", [] { return std::make_unique<IntroScene>(); });
  m.registerScene("options", [] { return std::make_unique<OptionsScene>(); });
  m.registerScene("calculator", [] { return std::make_unique<CalculatorScene>(); });
  m.registerScene("celebration", [] { return std::make_unique<CelebrationScene>(); });
  m.registerScene("parimpar", [] { return std::make_unique<ParImparScene>(); });
}

}  // namespace cm

// The app's scenes by name. A scene that is not listed here does not exist yet:
// asking for it logs "scene missing" and changes nothing.
#include "app/shell.h"
#include "scenes/brivelm.h"
#include "scenes/intro.h"

namespace cm {

void registerScenes() {
  auto& m = eng::engine().scenes();
  m.registerScene("brivelm", [] { return std::make_unique<BrivelmScene>(); });
  m.registerScene("intro", [] { return std::make_unique<IntroScene>(); });
}

}  // namespace cm

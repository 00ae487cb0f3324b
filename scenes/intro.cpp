#include "scenes/intro.h"

#include "app/globals.h"
#include "app/shell.h"
#include "engine/audio/audio.h"
#include "engine/display/shapes.h"

namespace cm {

// A meadow with the app's name while the full menu is not built yet.
void IntroScene::create(eng::Group& view) {
  Globals& g = G();
  auto sky = eng::Rect::create(480, 360, static_cast<float>(g.ANCHOt), static_cast<float>(g.ALTOt));
  sky->gradient = eng::Gradient{eng::Color::rgb(0x8fd3ff), eng::Color::rgb(0xe8f7ff)};
  view.insert(sky);
  auto grass = eng::Rect::create(480, 600, static_cast<float>(g.ANCHOt), 240);
  grass->gradient = eng::Gradient{eng::Color::rgb(0x7cc95a), eng::Color::rgb(0x4e9e3a)};
  view.insert(grass);
  auto title = eng::Text::create("Critter Math Park", 480, 200, "fredoka", 72);
  title->color = eng::Color::rgb(0xf25c54);
  view.insert(title);
}

void IntroScene::show(eng::Phase phase) {
  if (phase == eng::Phase::Will) {
    eng::audio().stopAll();
    showBands(false);
  } else {
    G().MainMenu = true;
  }
}

void IntroScene::hide(eng::Phase phase) {
  if (phase == eng::Phase::Will) G().MainMenu = false;
}

}  // namespace cm

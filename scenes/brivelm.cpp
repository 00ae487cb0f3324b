#include "scenes/brivelm.h"

#include "app/globals.h"
#include "engine/display/shapes.h"

namespace cm {

// A plain sky with the app's name while the animated splash is not built yet.
void BrivelmScene::create(eng::Group& view) {
  Globals& g = G();
  auto sky = eng::Rect::create(480, 360, static_cast<float>(g.ANCHOt), static_cast<float>(g.ALTOt));
  sky->gradient = eng::Gradient{eng::Color::rgb(0x8fd3ff), eng::Color::rgb(0xe8f7ff)};
  view.insert(sky);
  auto title = eng::Text::create("Critter Math Park", 480, 360, "fredoka", 64);
  title->color = eng::Color::rgb(0x1f7fb8);
  view.insert(title);
}

}  // namespace cm

/*
 * Builds the two backing shapes of a menu overlay and inserts each into the caller's group; the
 * veil has to be added before the panel, or it would cover it.
 */
#include "scenes/menu_veil.h"

#include <utility>

#include "engine/input/touch.h"

namespace cm {

std::shared_ptr<eng::Rect> addMenuVeil(eng::Group& view, float cx, float cy, float w, float h,
                                       std::function<void()> close) {
  auto veil = eng::Rect::create(cx, cy, w, h);
  veil->setFillColor(1, 1, 1, 0.8f);
  veil->name = "veil";
  veil->freezesBelow = true;
  // Closing on Began alone runs close once per touch, while returning true for every phase keeps
  // the whole touch from reaching the menu below.
  veil->onTouch = [close = std::move(close)](const eng::TouchEvent& e) {
    if (e.phase == eng::TouchPhase::Began) close();
    return true;
  };
  view.insert(veil);
  return veil;
}

std::shared_ptr<eng::RoundedRect> addMenuPanel(eng::Group& view, float cx, float cy, float w, float h) {
  auto panel = eng::RoundedRect::create(cx, cy, w, h, 50);
  panel->fill = eng::Color::rgb(0xc8f4fa, 0.9f);
  panel->stroke = eng::Color::rgb(0xffffff);
  panel->strokeWidth = 16;
  panel->name = "panel";
  view.insert(panel);
  return panel;
}

}  // namespace cm

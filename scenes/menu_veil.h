#pragma once
// The veil and panel that the main menu's own overlays (the exit menu, the
// children's chooser) open with.
#include <functional>
#include <memory>

#include "engine/display/shapes.h"

namespace cm {

// A white veil of w x h centred on (cx, cy): what lies below is drawn from
// one picture while it is up, and a touch that begins on it calls close.
std::shared_ptr<eng::Rect> addMenuVeil(eng::Group& view, float cx, float cy, float w, float h,
                                       std::function<void()> close);
// The light blue panel with its white rim, w x h centred on (cx, cy).
std::shared_ptr<eng::RoundedRect> addMenuPanel(eng::Group& view, float cx, float cy, float w, float h);

}  // namespace cm

#pragma once
#include "engine/scene/scene.h"

namespace cm {
// The main menu.
class IntroScene : public eng::Scene {
 public:
  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void hide(eng::Phase phase) override;
};
}  // namespace cm

#pragma once
#include "engine/scene/scene.h"

namespace cm {
// The maker's splash.
class BrivelmScene : public eng::Scene {
 public:
  void create(eng::Group& view) override;
};
}  // namespace cm

#pragma once
// The children's picture chooser, over the main menu: one picture per child
// (`profile1` to `profile4`); a tap on one makes that child the one playing
// and the menu shows that child's stars and locks. No gate: children switch
// themselves, and nothing here deletes anything. A tap beside the pictures
// closes it.
#include "engine/scene/scene.h"

namespace cm {

class ProfileChooserScene : public eng::Scene {
 public:
  static constexpr const char* kName = "profiles";
  void create(eng::Group& view) override;

 private:
  void choose(int id);
  void close();
  bool closing_ = false;
};

}  // namespace cm

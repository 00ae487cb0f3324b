#pragma once
// The exit overlay: shown over the main menu by the back key. Quit the app,
// rate it in the store, or see the maker's other apps; labelled by pictures
// only, so it reads the same in every language.
#include "engine/audio/audio.h"
#include "engine/scene/scene.h"

namespace cm {

class ExitMenuScene : public eng::Scene {
 public:
  void create(eng::Group& view) override;

 private:
  void close();
  void quit();
  void rate();
  void moreGames();
  bool opensStorePage(void (ExitMenuScene::*action)()) const;
  eng::SoundPtr click_;
};

}  // namespace cm

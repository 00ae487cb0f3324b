#pragma once
// The options overlay: difficulty slider, sound and music switches, the two store
// buttons and the back button. Meant for the parent; every change is saved at once.
#include <memory>
#include <string>

#include "app/language.h"
#include "engine/display/shapes.h"
#include "engine/scene/scene.h"

namespace cm {

// The difficulty a knob centre at x gives: floor(2.5 + (x - ANCHO/2) / 260), kept in 1..3.
int difficultyAt(double knobX);
// The x of the mark of difficulty n.
double markX(int nivel);

class OptionsScene : public eng::Scene {
 public:
  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void hide(eng::Phase phase) override;

 private:
  bool knobTouch(const eng::TouchEvent& e);
  void soundSwitched(bool wasOn);
  void musicSwitched(bool wasOn);
  void voiceSwitched(bool wasOn);
  void menuSoundBack();
  void rateReleased();
  void moreReleased();
  void grownUpsReleased();
  void rate();
  void moreGames();
  void close();

  std::shared_ptr<eng::Image> knob_;
  float knobOffset_ = 0;
  bool dragging_ = false;
};

}  // namespace cm

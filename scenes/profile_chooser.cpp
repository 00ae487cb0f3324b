/*
 * Builds a row of profile pictures from back to front: veil, panel, then pictures. A touch on the
 * veil goes straight to close(), while one on a picture goes through choose(), which switches the
 * profile if needed and then closes too. Both share closing_, so once the chooser is closing,
 * further touches during the fade change nothing.
 */
#include "scenes/profile_chooser.h"

#include "app/globals.h"
#include "app/profiles.h"
#include "app/shell.h"
#include "engine/audio/audio.h"
#include "engine/display/shapes.h"
#include "engine/input/touch.h"
#include "engine/platform/engine.h"
#include "scenes/intro.h"
#include "scenes/menu_veil.h"
#include "scenes/profile_picture.h"

namespace cm {

namespace {
constexpr double kFadeMs = 200;
constexpr float kPicture = 150, kStep = 190;
}  // namespace

void ProfileChooserScene::create(eng::Group& view) {
  veilsBelow = true;
  closing_ = false;
  const Globals& g = G();
  const float cx = g.ANCHO / 2, cy = g.ALTO / 2;

  addMenuVeil(view, cx, cy, g.ANCHOt + 40, g.ALTOt + 40, [this] { close(); });

  const auto& list = profiles();
  const float n = static_cast<float>(list.size());
  auto panel = addMenuPanel(view, cx, cy, kStep * n + 70, kPicture + 90);
  // Claims touches between the pictures, so that they don't fall through to the veil and close the
  // chooser.
  panel->onTouch = [](const eng::TouchEvent&) { return true; };

  for (size_t i = 0; i < list.size(); ++i) {
    const Profile& p = list[i];
    auto pic = profilePicture(p, kPicture, p.id == currentProfile().id);
    pic->name = "profile" + std::to_string(i + 1);
    // Centres the row on cx: three pictures stand at -190, 0 and +190 from it, two at -95 and +95.
    pic->setPos(cx + kStep * (static_cast<float>(i) - (n - 1) / 2), cy);
    const int id = p.id;
    pic->touchMin = eng::kFingerTouch;
    pic->onTouch = [this, id](const eng::TouchEvent& e) {
      if (e.phase == eng::TouchPhase::Began) choose(id);
      return true;
    };
    view.insert(pic);
  }
}

void ProfileChooserScene::choose(int id) {
  if (closing_) return;
  // The click plays whatever the sound setting, like the menu's corner buttons.
  if (shell().soundButton) eng::audio().play(shell().soundButton);
  if (id != currentProfile().id) {
    switchProfile(id);
    if (auto* menu = dynamic_cast<IntroScene*>(eng::engine().scenes().current())) menu->showProfile();
  }
  close();
}

void ProfileChooserScene::close() {
  if (closing_) return;
  closing_ = true;
  auto& m = eng::engine().scenes();
  // Another overlay may have taken this one's place; that one is left up.
  if (m.overlay() == this) m.hideOverlay(eng::Effect::Fade, kFadeMs);
}

}  // namespace cm

#include "scenes/exitmenu.h"

#include "scenes/menu_veil.h"
#include "scenes/parental_gate.h"

#include "app/globals.h"
#include "app/store_links.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/input/touch.h"
#include "engine/platform/engine.h"
#include "engine/ui/button.h"

namespace cm {

namespace {

constexpr double kFadeMs = 200;

}  // namespace

void ExitMenuScene::create(eng::Group& view) {
  veilsBelow = true;
  const Globals& g = G();
  const float cx = g.ANCHO / 2, cy = g.ALTO / 2;

  // The click plays whatever the sound setting, so it is loaded every time.
  click_ = eng::audio().loadSound("mp3/button1.wav");

  // A white veil over the menu. It covers the whole visible height, so a taller
  // screen shows no unveiled strip and a touch there closes the overlay too.
  addMenuVeil(view, cx, cy, g.ANCHOt * 1.1, g.ALTOt, [this] { close(); });
  addMenuPanel(view, cx, cy, 450, 500);

  struct Choice {
    const char* name;
    float dy;
    const char* image;
    const char* pressed;
    const char* label;
    void (ExitMenuScene::*action)();
  };
  const Choice choices[] = {
      {"exit", -140, "button2.png", "button2p.png", "texto_exit.png", &ExitMenuScene::quit},
      {"rate", 0, "button3.png", "button3p.png", "texto_rate.png", &ExitMenuScene::rate},
      {"more", 140, "button4.png", "button4p.png", "texto_more.png", &ExitMenuScene::moreGames},
  };
  for (const Choice& c : choices) {
    auto action = c.action;
    auto b = eng::ImageButton::create({.defaultFile = c.image,
                                       .overFile = c.pressed,
                                       .id = c.name,
                                       .onRelease =
                                           [this, action](const std::string&) {
                                             // Links that leave the app wait for a grown-up.
                                             if (action == &ExitMenuScene::quit || !opensStorePage(action))
                                               (this->*action)();
                                             else
                                               throughParentalGate([this, action] { (this->*action)(); });
                                           }});
    b->x = cx;
    b->y = cy + c.dy;
    b->xScale = 1.3f;
    b->yScale = 1.1f;
    b->name = std::string("button_") + c.name;
    view.insert(b);
    auto label = eng::Image::create(c.label);
    label->x = cx;
    label->y = cy + c.dy;
    label->yScale = 1.1f;
    label->name = std::string("label_") + c.name;
    view.insert(label);
  }

  auto closeButton = eng::ImageButton::create({.defaultFile = "backx.png",
                                               .id = "close",
                                               .onRelease = [this](const std::string&) {
                                                 eng::audio().play(click_);
                                                 close();
                                               }});
  closeButton->x = cx + 220;
  closeButton->y = cy - 240;
  closeButton->name = "button_close";
  view.insert(closeButton);
}

void ExitMenuScene::close() {
  // Only the overlay that is showing closes itself (a second touch during the
  // closing fade must not close whatever is shown next).
  auto& scenes = eng::engine().scenes();
  if (scenes.overlay() == this) scenes.hideOverlay(eng::Effect::Fade, kFadeMs);
}

void ExitMenuScene::quit() {
  // An app may not end itself on Apple's platform: there the button takes the
  // child back to the menu instead.
  if (eng::device().platform == "iPhone OS") {
    close();
    return;
  }
  eng::device().exitApp();
}

// Rate opens a page only on the two store platforms; more games on every platform.
bool ExitMenuScene::opensStorePage(void (ExitMenuScene::*action)()) const {
  if (action == &ExitMenuScene::moreGames) return true;
  const std::string& platform = eng::device().platform;
  return platform == "iPhone OS" || platform == "Android";
}

void ExitMenuScene::rate() {
  eng::audio().play(click_);
  eng::log("puntuando market");
  close();
  const std::string& platform = eng::device().platform;
  if (platform == "iPhone OS") eng::device().openURL(store::appleAppUrl(store::kAppleAppIdExit));
  else if (platform == "Android") eng::device().openURL(store::androidAppUrl());
}

void ExitMenuScene::moreGames() {
  eng::audio().play(click_);
  close();
  eng::log("abriendo market");
  eng::device().openURL(store::androidPublisherUrl());
}

}  // namespace cm

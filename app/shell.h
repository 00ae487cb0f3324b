#pragma once
// Start-up and the objects it creates for the whole run: the black backdrop,
// the side bands, the button click, the timer that leads from the splash to
// the main menu, and the back-key handler.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"

namespace cm {

struct Shell {
  eng::SoundPtr soundButton;
  std::shared_ptr<eng::Rect> backdrop, banda1, banda2;
  eng::TimerHandle memTimer;
  double launchMs = 0;
};
Shell& shell();

struct StartOptions {
  bool dev = false;  // development build: the development keys are on
};

// Runs the start-up steps once, in order. The engine must be initialised and the
// scenes registered.
void startUp(const StartOptions& opt);

// The global key handler: true when the event is consumed.
bool onKeyEvent(const eng::KeyEvent& ev);

// Shows or hides both side bands.
void showBands(bool shown);

// The global state for the automation driver's dump.
nlohmann::json dumpGlobals();

}  // namespace cm

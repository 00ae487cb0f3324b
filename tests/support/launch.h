#pragma once
// The real app started in the test's own process: the process readied for a
// run, the app launched on the engine, the run ended. The in-process scenario
// fixtures build on these three steps.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/core/store.h"
#include "engine/platform/engine.h"

namespace cmtest {

// Readies the process for a run: the log quiet and emptied, the shared random
// generator seeded, the built assets, a fresh device with the language
// preference given ("" keeps the device's default).
inline void prepareRun(unsigned seed, const std::string& language = "") {
  eng::setLogQuiet(true);
  eng::clearLog();
  eng::seedRandom(seed);
  eng::setAssetRoot(CM_ASSET_DIR);
  eng::device() = eng::Device{};
  if (!language.empty()) eng::device().language = language;
}

// A logic-only screen of w x h pixels: nothing is drawn.
inline eng::EngineConfig logicOnly(int w = 1280, int h = 720) {
  eng::EngineConfig cfg;
  cfg.noRenderer = true;
  cfg.screenW = w;
  cfg.screenH = h;
  return cfg;
}

// Starts the app on the engine, shutting down a run still up: fresh globals,
// the saved tables in docs, every scene registered, then `beforeStart` (stand-in
// scenes, hooks), then the start-up. Late callbacks are counted from the
// engine's start. False when the engine does not start.
inline bool launchApp(const eng::EngineConfig& cfg, const std::filesystem::path& docs,
                      const std::function<void()>& beforeStart = {}) {
  eng::Engine& e = eng::engine();
  if (e.initialized()) e.shutdown();
  if (!e.init(cfg)) return false;
  eng::resetLateCallbacks();
  cm::resetGlobals();
  cm::setStore(std::make_unique<eng::TableStore>(docs));
  cm::registerScenes();
  if (beforeStart) beforeStart();
  cm::startUp({});
  return true;
}

// Ends a run: the engine shut down, the store dropped, the log heard again.
inline void endRun() {
  eng::engine().shutdown();
  cm::setStore(nullptr);
  eng::setLogQuiet(false);
}

}  // namespace cmtest

// Critter Math Park: start the app in a window, or headless under the
// automation driver (--headless --script FILE).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/driver.h"
#include "engine/platform/engine.h"

namespace {

struct Args {
  bool headless = false, dev = false;
  std::string script, lang, platform;
  // Optional, so that an option that was not given differs from one given with an empty or zero
  // value.
  std::optional<std::string> docs;
  std::optional<unsigned> seed;
  int w = 1280, h = 720;
};

void usage() {
  std::fprintf(stderr,
               "usage: crittermath [--size WxH] [--lang TAG] [--platform NAME] [--docs DIR] [--seed N] [--dev]\n"
               "                   [--headless --script FILE]\n");
}

// False for an unknown option, a missing value or a malformed number. Fields read before the
// failure stay set, so main drops the whole result and shows the usage.
bool parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    // Takes the next argument whatever it looks like and moves i past it: "--lang --dev" makes
    // "--dev" the language.
    auto val = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (k == "--headless") a.headless = true;
    else if (k == "--dev") a.dev = true;
    else if (k == "--script") { if (!val(a.script)) return false; }
    else if (k == "--lang") { if (!val(a.lang)) return false; }
    else if (k == "--platform") { if (!val(a.platform)) return false; }
    else if (k == "--docs") { if (!val(v)) return false; a.docs = v; }
    else if (k == "--seed") {
      if (!val(v)) return false;
      char* end = nullptr;
      unsigned long s = std::strtoul(v.c_str(), &end, 10);
      // strtoul stops at the first character that is not part of the number; "12x" leaves end on
      // the x and is refused.
      if (!end || *end) return false;
      a.seed = static_cast<unsigned>(s);
    } else if (k == "--size") {
      if (!val(v)) return false;
      int w = 0, h = 0;
      // Both numbers must be read and lie in 64..8192, so the geometry never gets a zero or
      // negative size from here.
      if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192) return false;
      a.w = w;
      a.h = h;
    } else return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!parse(argc, argv, a)) {
    usage();
    return 2;
  }
  // Seeded before the engine starts and the scenes are registered, so that a run with --seed uses
  // that seed from its beginning.
  if (a.seed) eng::seedRandom(*a.seed);
  else eng::seedRandomFromClock();

  eng::Device& dev = eng::device();
  dev.language = a.lang.empty() ? eng::systemLanguage() : a.lang;
  if (!a.platform.empty()) dev.platform = a.platform;
  if (a.dev) dev.environment = "simulator";

  eng::EngineConfig cfg;
  cfg.screenW = a.w;
  cfg.screenH = a.h;
  cfg.headless = a.headless;
  cfg.title = "Critter Math Park";
  eng::Engine& e = eng::engine();
  if (!e.init(cfg)) return 1;
  // An explicit --platform wins. Otherwise a windowed run takes SDL's name, and a headless run
  // keeps the one dev already holds.
  if (a.platform.empty() && !a.headless) dev.platform = SDL_GetPlatform();

  // The table store and the scenes are in place before startUp runs.
  cm::setStore(std::make_unique<eng::TableStore>(cm::chooseDocumentsDir(a.docs ? std::optional<std::filesystem::path>(*a.docs) : std::nullopt)));
  cm::registerScenes();
  cm::startUp({a.dev});

  // The exit code: 0 for a normal end, 2 for a script that cannot be opened, 3 for one that
  // failed. Above, 2 also stands for bad arguments and 1 for an engine that did not start.
  int rc = 0;
  if (a.headless) {
    // Without a script a headless run only starts the app, shuts it down and returns 0.
    if (!a.script.empty()) {
      std::ifstream in(a.script);
      if (!in) {
        std::fprintf(stderr, "cannot open script %s\n", a.script.c_str());
        rc = 2;
      } else {
        bool ended = false;
        // Here onExit merely raises the flag, which runScript can read through hooks.stopped.
        dev.onExit = [&ended] { ended = true; };
        eng::DriverHooks hooks;
        hooks.globals = cm::dumpGlobals;
        hooks.stopped = [&ended] { return ended; };
        auto r = eng::runScript(in, hooks);
        if (!r.ok) {
          std::fprintf(stderr, "%s\n", r.error.c_str());
          rc = 3;
        }
      }
    }
  } else {
    e.run();
  }
  e.shutdown();
  // A windowed run hands the display back to the system. A headless run ends here
  // anyway; it keeps SDL's video state, and with it the GL driver loaded for the
  // process, so leak checkers see the driver's own allocations as reachable.
  if (!a.headless) SDL_Quit();
  return rc;
}

// Critter Math Park: start the app in a window, or headless under the
// automation driver (--headless --script FILE).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "kit/show_me.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/store.h"
#include "engine/platform/driver.h"
#include "engine/platform/engine.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace {

struct Args {
  bool headless = false, dev = false, renderFrames = false, longScript = false;
  bool noShowMe = false;
  std::string script, lang, platform;
  std::optional<std::string> docs;
  std::optional<unsigned> seed;
  int w = 1280, h = 720;
};

void usage() {
  std::fprintf(stderr,
               "usage: crittermath [--size WxH] [--lang TAG] [--platform NAME] [--docs DIR] [--seed N] [--dev] [--no-show-me]\n"
               "                   [--headless --script FILE [--render-frames] [--long-script]]\n");
}

// A whole number made of digits only, within 0..max.
std::optional<unsigned long> digitsOnly(const std::string& v, unsigned long max) {
  if (v.empty() || v.size() > 10 || v.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  unsigned long n = std::stoul(v);
  if (n > max) return std::nullopt;
  return n;
}

// Parses the command line strictly; on error says which option was wrong and why.
// The longest --lang or --platform taken: a language tag or a platform name.
constexpr size_t kMaxNameLength = 64;

bool parse(int argc, char** argv, Args& a, std::string& why) {
  std::set<std::string> seen;
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    std::string v;
    if (!seen.insert(k).second) {
      why = k + " is given twice";
      return false;
    }
    auto val = [&]() {
      if (i + 1 >= argc) {
        why = k + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    if (k == "--headless") a.headless = true;
    else if (k == "--dev") a.dev = true;
    else if (k == "--render-frames") a.renderFrames = true;
    else if (k == "--long-script") a.longScript = true;
    else if (k == "--no-show-me") a.noShowMe = true;
    else if (k == "--script" || k == "--lang" || k == "--platform" || k == "--docs") {
      if (!val()) return false;
      if (v.empty()) {
        why = k + " needs a value, got an empty one";
        return false;
      }
      if ((k == "--lang" || k == "--platform") && v.size() > kMaxNameLength) {
        why = k + " is longer than " + std::to_string(kMaxNameLength) + " characters";
        return false;
      }
      if (k == "--script") a.script = v;
      else if (k == "--lang") a.lang = v;
      else if (k == "--platform") a.platform = v;
      else a.docs = v;
    } else if (k == "--seed") {
      if (!val()) return false;
      auto s = digitsOnly(v, 4294967295UL);
      if (!s) {
        why = "--seed wants a whole number from 0 to 4294967295, got \"" + v + "\"";
        return false;
      }
      a.seed = static_cast<unsigned>(*s);
    } else if (k == "--size") {
      if (!val()) return false;
      size_t x = v.find('x');
      auto w = x == std::string::npos ? std::nullopt : digitsOnly(v.substr(0, x), 8192);
      auto h = x == std::string::npos ? std::nullopt : digitsOnly(v.substr(x + 1), 8192);
      if (!w || !h || *w < 64 || *h < 64) {
        why = "--size wants WIDTHxHEIGHT, each 64 to 8192, got \"" + v + "\"";
        return false;
      }
      a.w = static_cast<int>(*w);
      a.h = static_cast<int>(*h);
    } else {
      why = "unknown option \"" + k + "\"";
      return false;
    }
  }
  if (a.headless && a.script.empty()) {
    why = "--headless needs --script FILE";
    return false;
  }
  if (a.script.empty() && (a.renderFrames || a.longScript)) {
    why = std::string(a.renderFrames ? "--render-frames" : "--long-script") + " goes with --headless --script";
    return false;
  }
  return true;
}

#if defined(__EMSCRIPTEN__)
eng::DriverHooks gWebHooks;
std::function<void()> gHeldChange;  // a scene change waiting for its files
extern "C" void cm_web_keep();  // tools/web/keep.js
#endif

}  // namespace

#if defined(__EMSCRIPTEN__)
// What the page calls: the display tree as a dump (window.cm.dump()), and a key
// pressed and let go (the browser's back gesture arrives as "back").
extern "C" EMSCRIPTEN_KEEPALIVE const char* cm_web_dump() {
  static std::string text;
  if (!eng::engine().initialized()) return "";
  text = eng::dumpState(gWebHooks).dump(1);
  return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* cm_web_screen() {
  static std::string text;
  text = std::to_string(eng::engine().screenW()) + "x" + std::to_string(eng::engine().screenH());
  return text.c_str();
}

// The page has fetched the files of the scene a change waits for.
extern "C" EMSCRIPTEN_KEEPALIVE void cm_web_files_ready() {
  auto resume = std::move(gHeldChange);
  gHeldChange = nullptr;
  if (resume) resume();
}

extern "C" EMSCRIPTEN_KEEPALIVE void cm_web_key(const char* name) {
  if (!eng::engine().initialized() || !name) return;
  eng::engine().key(name, "down");
  eng::engine().key(name, "up");
}
#endif

int main(int argc, char** argv) {
  Args a;
  std::string why;
  if (!parse(argc, argv, a, why)) {
    std::fprintf(stderr, "crittermath: %s\n", eng::printable(why).c_str());
    usage();
    return 2;
  }
  // The script is read and checked whole before anything starts, so a script
  // that cannot be used leaves no trace in the documents directory.
  std::string script;
  const size_t cap = a.longScript ? eng::kMaxLongScriptBytes : eng::kMaxScriptBytes;
  if (!a.script.empty() && !eng::readScript(a.script, &script, &why, cap)) {
    std::fprintf(stderr, "crittermath: %s\n", eng::printable(why).c_str());
    return 2;
  }
  if (!a.script.empty()) {
    eng::DriverResult checked = eng::checkScript(script);
    if (!checked.ok) {
      std::fprintf(stderr, "%s\n", checked.error.c_str());  // already printable
      return 3;
    }
  }
  // A documents directory given on the command line must take the tables:
  // a run that could save nothing would look like one that did.
  if (a.docs) {
    eng::TableStore probe(*a.docs);
    if (!probe.writable(&why)) {
      std::fprintf(stderr, "crittermath: --docs: %s\n", eng::printable(why).c_str());
      return 2;
    }
  }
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
  cfg.decodeAhead = cm::firstScenePictures();
  eng::Engine& e = eng::engine();
  if (!e.init(cfg)) return 1;
  if (a.platform.empty() && !a.headless) dev.platform = SDL_GetPlatform();

  cm::setStore(std::make_unique<eng::TableStore>(cm::chooseDocumentsDir(a.docs ? std::optional<std::filesystem::path>(*a.docs) : std::nullopt)));
  cm::registerScenes();
  cm::showMeOn() = !a.noShowMe;
  cm::startUp({a.dev});
#if defined(__EMSCRIPTEN__)
  gWebHooks.globals = cm::dumpGlobals;
  cm_web_keep();
#endif

  int rc = 0;
  if (a.headless) {
    if (!a.script.empty()) {
      std::istringstream in(script);
      {
        bool ended = false;
        dev.onExit = [&ended] { ended = true; };
        eng::DriverHooks hooks;
        hooks.globals = cm::dumpGlobals;
        hooks.stopped = [&ended] { return ended; };
        hooks.renderFrames = a.renderFrames;
        auto r = eng::runScript(in, hooks);
        if (!r.ok) {
          std::fprintf(stderr, "%s\n", r.error.c_str());
          rc = 3;
        }
      }
    }
#if defined(__EMSCRIPTEN__)
    // The page keeps what the script wrote for window.cm.files() and read().
    EM_ASM({ if (Module.cmScriptDone) Module.cmScriptDone($0); }, rc);
    return rc;
#endif
  } else {
#if defined(__EMSCRIPTEN__)
    // A live page enters a scene once its files are here: the page fetches
    // what is missing (the scene on screen stays, touches blocked) and then
    // calls cm_web_files_ready. A scripted run opens files as it goes, so its
    // virtual clock never waits.
    e.scenes().holdChange = [](const std::string& name, std::function<void()> resume) {
      const int fetching = EM_ASM_INT({ return Module.cmSceneFiles ? Module.cmSceneFiles(UTF8ToString($0)) : 0; },
                                      name.c_str());
      if (!fetching) return false;
      gHeldChange = std::move(resume);
      return true;
    };
#endif
    e.run();
  }
  e.shutdown();
  // A windowed run hands the display back to the system. A headless run ends here
  // anyway; it keeps SDL's video state, and with it the GL driver loaded for the
  // process, so leak checkers see the driver's own allocations as reachable.
  if (!a.headless) SDL_Quit();
  return rc;
}

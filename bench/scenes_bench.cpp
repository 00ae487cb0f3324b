// Every scene and overlay of the app, played headless at 1280 x 720 with the
// real renderer by a scripted child, and one table of what each costs: logic
// and render time per frame, draw calls, scene change time (cold: first entry
// of the run, warm: a later one), start-up time, peak memory and textures.
//
// A frame here is one tick of the fixed clock followed by one render, so the
// logic time is the time of Engine::tick(). The render is given twice: submit
// (until the commands are handed to the driver) and frame (until the GPU has
// drawn them: headless runs wait for each frame). A scene change is timed from the end of the frame before
// the new view existed to the end of the first frame that drew it.
//
//   scenes_bench [--seed N] [--seconds S] [--size WxH] [--no-renderer] [--json FILE] [--startup-only]
// Each row also gives the screens of pixels it lays and the floor: what a
// frame laying as many costs on this renderer, measured in the same run.
// --startup-only: stops after the first splash frame and prints the start-up
// time alone (for repeated runs of the start-up).
// Assets come from $CM_ASSETS, else the build tree's assets.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "bench/scene_list.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "engine/render/textures.h"
#include "scenes/celebration.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Bucket {
  std::vector<double> logic, render, submit;  // render: the whole frame, rasterising included
  std::vector<int> draws;
  int drawsRestMax = 0;  // the most draw calls of a frame outside scene changes
  std::vector<double> blended, opaque;  // screens of pixels laid on per frame
  std::vector<double> warm, warmBuild;  // whole change; its part before the first render
  double cold = -1, coldBuild = -1;
  size_t texPeak = 0;
  long rssPeakKB = 0;  // resident memory, sampled
  int slow = 0, slowLoading = 0;  // frames over 8 ms; of them, frames that loaded a texture
  bool physics = false;
};

double pct(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size()))) ;
  return v[std::min(v.size() - 1, i == 0 ? 0 : i - 1)];
}

long statusKB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

std::string fmt1(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

long vmHWMkB() {
  if (long v = statusKB("VmHWM:")) return v;
  struct rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

class Bench {
 public:
  std::map<std::string, Bucket> buckets;
  std::vector<std::string> order;  // buckets in the order first seen
  std::set<std::string> entered;
  Clock::time_point lastFrameEnd = Clock::now();
  std::map<std::string, bool> hadView;
  long frames = 0;
  std::vector<double> changeRender;  // render time of frames drawn while a transition runs
  long hwmLastKB = 0;
  std::set<std::string> everLoaded;  // texture keys loaded at some frame of the run
  std::vector<std::pair<double, std::string>> slowFrames;  // frames of 8 ms or more, and where
  std::vector<std::string> hwmRises;  // each rise of the resident peak by 2 MB or more

  // The label of what is on top: the overlay (with the party effect for the
  // level-complete overlay) or else the current scene.
  static std::string label() {
    auto& m = eng::engine().scenes();
    if (m.overlay()) {
      std::string n = m.overlayName();
      if (n == cm::CelebrationScene::kName)
      {
        // The effect is drawn when the entering fade ends; until then the first showing counts as "celebration".
        int fx = static_cast<cm::CelebrationScene*>(m.overlay())->effect();
        if (fx > 0) n += ":" + std::to_string(fx);
      }
      return n;
    }
    return m.currentName();
  }

  Bucket& bucket(const std::string& l) {
    if (!buckets.count(l)) order.push_back(l);
    return buckets[l];
  }

  void frame() {
    eng::Engine& e = eng::engine();
    const size_t texBefore = e.textures()->bytes(), texCount = e.textures()->count();
    auto t0 = Clock::now();
    e.tick();
    auto t1 = Clock::now();
    e.render(true);
    auto t2 = Clock::now();
    std::string l = label();
    Bucket& b = bucket(l);
    b.logic.push_back(msSince(t0, t1));
    b.render.push_back(msSince(t1, t2));
    b.submit.push_back(e.stats().submitMs);
    b.draws.push_back(e.stats().drawCalls);
    if (!e.scenes().transitioning()) b.drawsRestMax = std::max(b.drawsRestMax, e.stats().drawCalls);
    b.blended.push_back(e.stats().blendedScreens);
    b.opaque.push_back(e.stats().opaqueScreens);
    if (e.scenes().transitioning()) changeRender.push_back(msSince(t1, t2));
    if (msSince(t0, t2) >= 8.0) {
      // What the frame loaded that no frame before it had.
      std::string loaded;
      for (const auto& r : e.textures()->residents())
        if (everLoaded.insert(r.key).second) loaded += " " + r.key;
      char logic[96];
      std::snprintf(logic, sizeof logic, " (frame %ld, logic %.1f ms, submit %.1f ms)", frames, msSince(t0, t1), e.stats().submitMs);
      slowFrames.push_back({msSince(t0, t2), l + (e.scenes().transitioning() ? " changing" : "") + logic +
                                                 (loaded.empty() ? "" : ", first loads:" + loaded)});
    } else if (e.textures()->count() != texCount) {
      for (const auto& r : e.textures()->residents()) everLoaded.insert(r.key);
    }
    if (msSince(t0, t2) >= 8.0) {
      ++b.slow;
      if (e.textures()->bytes() != texBefore || e.textures()->count() != texCount) ++b.slowLoading;
    }
    b.texPeak = std::max(b.texPeak, e.textures()->bytes());
    // Where the peak of resident memory rose, with the largest textures then.
    if (long h = vmHWMkB(); h >= hwmLastKB + 2048) {
      hwmLastKB = h;
      std::string pages;
      auto res = e.textures()->residents();
      std::sort(res.begin(), res.end(), [](const auto& a, const auto& x) { return a.bytes > x.bytes; });
      for (size_t i = 0; i < res.size() && i < 4; ++i)
        pages += " " + res[i].key + " " + fmt1(static_cast<double>(res[i].bytes) / 1048576.0) + (res[i].kept ? " (kept)" : "");
      hwmRises.push_back(fmt1(static_cast<double>(h) / 1024.0) + " MB in " + l + (e.scenes().transitioning() ? " (changing)" : "") +
                         ", textures " + fmt1(static_cast<double>(e.textures()->bytes()) / 1048576.0) + " MB:" + pages);
    }
    if (++frames % 30 == 0) b.rssPeakKB = std::max(b.rssPeakKB, statusKB("VmRSS:"));
    if (auto* c = dynamic_cast<cm::CelebrationScene*>(e.scenes().overlay()); c && c->world()) b.physics = true;
    // Views that appeared since the previous frame's end were drawn for the first time now.
    for (const auto& entry : scenelist::scenes()) {
      eng::Scene* s = e.scenes().find(entry.name);
      bool has = s && s->view();
      if (has && !hadView[entry.name]) {
        double ms = msSince(lastFrameEnd, t2);
        // Changes are kept under the scene's own name (the level-complete
        // overlay draws its effect only after its entering fade).
        Bucket& target = bucket(entry.name);
        double build = msSince(lastFrameEnd, t1);
        if (entered.insert(entry.name).second) {
          target.cold = ms;
          target.coldBuild = build;
        } else {
          target.warm.push_back(ms);
          target.warmBuild.push_back(build);
        }
      }
      hadView[entry.name] = has;
    }
    lastFrameEnd = t2;
  }
};

Bench* gBench = nullptr;

// The route into the even-and-odd game, where the level-complete overlay is won.
const scenelist::SceneEntry& gameEntry() {
  for (const auto& s : scenelist::scenes())
    if (s.name == "parimpar") return s;
  return scenelist::scenes().front();
}

// The scripted child's play in each scene, for `ms` of simulated time.
void play(scenelist::Child& child, const std::string& scene, double ms) {
  using scenelist::findOnScreen;
  eng::Engine& e = eng::engine();
  const double end = e.now() + ms;
  auto named = [](const std::string& prefix) {
    std::vector<eng::Node*> out;
    std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
      if (n->name.rfind(prefix, 0) == 0 && scenelist::onScreen(*n)) out.push_back(n);
      if (auto* g = dynamic_cast<eng::Group*>(n))
        for (const auto& c : g->children()) walk(c.get());
    };
    auto& m = eng::engine().scenes();
    eng::Scene* top = m.overlay() ? m.overlay() : m.current();
    if (top && top->view()) walk(top->view());
    return out;
  };
  auto tapOne = [&](const std::vector<eng::Node*>& v) {
    if (v.empty()) return false;
    eng::Vec2 c = scenelist::centreOf(*v[static_cast<size_t>(eng::random(static_cast<int>(v.size())) - 1)]);
    child.tapAt(c.x, c.y);
    return true;
  };
  int step = 0;
  float knobHome = 0;
  if (auto* k = findOnScreen("knob")) knobHome = k->x;
  while (e.now() < end) {
    ++step;
    if (scene == "intro") {
      // Butterflies, balloons and the dove answer a touch. One flying over a
      // game or corner button is left alone: the touch would open that button
      // and the menu's row would time another scene's play.
      std::vector<eng::Node*> buttons = named("game"), v;
      for (const char* n : {"buttonOptions", "buttonCALC"})
        if (auto* x = findOnScreen(n)) buttons.push_back(x);
      auto overButton = [&](const eng::Node& n) {
        const eng::Vec2 c = scenelist::centreOf(n);
        for (const eng::Node* b : buttons)
          if (b->touchBounds().contains(c.x, c.y)) return true;
        return false;
      };
      for (eng::Node* x : named("mariposa"))
        if (!overButton(*x)) v.push_back(x);
      for (const char* n : {"globo01", "globo02", "paloma"})
        if (auto* x = findOnScreen(n); x && scenelist::onScreen(*x) && !overButton(*x)) v.push_back(x);
      tapOne(v);
      child.wait(700);
      if (e.scenes().currentName() != "intro" || e.scenes().overlay()) {
        // Still a way out (a button moved under the finger): back home, and say so.
        std::printf("note: the menu's child left the menu (%s); back home\n", e.scenes().currentName().c_str());
        child.goHome();
      }
    } else if (scene == "exitmenu") {
      // The store buttons wait behind the grown-ups' gate: try it, press a few keys, close it.
      auto* gate = findOnScreen("parentalGate");
      if (gate && gate->effectivelyVisible()) {
        if (step % 4 == 0) child.tap("gateClose", 0);
        else tapOne(named("gateKey"));
      } else {
        // Looks at the pictures: the labels and the panel do nothing; once in a
        // while "more apps", which waits behind the gate.
        if (step % 4 == 0) {
          child.tap("button_more", 0);
        } else if (auto* p = findOnScreen("panel")) {
          eng::Bounds b = p->contentBounds();
          child.tapAt(step % 2 ? b.xMin + 90 : b.xMax - 90, step % 3 ? b.yMin + 90 : b.yMax - 90);
        }
      }
      child.wait(800);
    } else if (scene == "options") {
      auto* gate = findOnScreen("parentalGate");
      if (gate && gate->effectivelyVisible()) {
        if (step % 4 == 0) child.tap("gateClose", 0);
        else tapOne(named("gateKey"));
        child.wait(600);
      } else if (step % 3 == 0) {
        // Drag the difficulty knob somewhere and back where it was.
        if (auto* k = findOnScreen("knob")) {
          eng::Vec2 c = scenelist::centreOf(*k);
          e.touch(eng::TouchPhase::Began, c.x, c.y);
          float to = static_cast<float>(eng::random(200, 760));
          for (int i = 1; i <= 20; ++i) {
            child.frame();
            e.touch(eng::TouchPhase::Moved, c.x + (to - c.x) * i / 20.f, c.y);
          }
          for (int i = 1; i <= 20; ++i) {
            child.frame();
            e.touch(eng::TouchPhase::Moved, to + (knobHome - to) * i / 20.f, c.y);
          }
          e.touch(eng::TouchPhase::Ended, knobHome, c.y);
        }
        child.wait(500);
      } else if (step % 3 == 1) {
        // A switch flipped twice, so the settings end as they began.
        const char* sw = step % 2 ? "soundOnOffSwitch" : "musicOnOffSwitch";
        child.tap(sw, 0);
        child.wait(600);
        child.tap(sw, 0);
        child.wait(600);
      } else {
        child.tap("moreGamesButton", 0);  // behind the grown-ups' gate (rating at once leaves the overlay)
        child.wait(600);
      }
    } else if (scene == "calculator") {
      tapOne(named("key:"));
      child.wait(300);
    } else if (scene == "parimpar") {
      // Mostly right, now and then the wrong arrow.
      if (eng::random(5) == 1) child.tap(eng::random(2) == 1 ? "buttonLeft" : "buttonRight", 0);
      else child.answerFront();
      child.wait(450);
    } else if (scene == "bubbles") {
      // Drags one addend bubble onto another (or, now and then, onto empty space).
      std::vector<eng::Node*> v = named("addend");
      if (v.size() >= 2) {
        eng::Node* a = v[static_cast<size_t>(eng::random(static_cast<int>(v.size())) - 1)];
        eng::Node* b = v[static_cast<size_t>(eng::random(static_cast<int>(v.size())) - 1)];
        const eng::Vec2 from{a->x, a->y};
        const eng::Vec2 to = eng::random(4) == 1 ? eng::Vec2{static_cast<float>(eng::random(100, 860)), 150}
                                                 : eng::Vec2{b->x, b->y};
        e.touch(eng::TouchPhase::Began, from.x, from.y);
        for (int i = 1; i <= 20; ++i) {
          child.frame();
          e.touch(eng::TouchPhase::Moved, from.x + (to.x - from.x) * i / 20.f, from.y + (to.y - from.y) * i / 20.f);
        }
        child.wait(150);
        e.touch(eng::TouchPhase::Ended, to.x, to.y);
      }
      child.wait(900);
    } else if (scene == "celebration") {
      // Pop what floats by; tap the sky for fireworks.
      std::vector<eng::Node*> v = named("pop");
      auto d = named("duck");
      v.insert(v.end(), d.begin(), d.end());
      if (!tapOne(v)) child.tapAt(static_cast<float>(eng::random(100, 860)), static_cast<float>(eng::random(100, 600)));
      child.wait(300);
      if (e.scenes().overlayName() != scene) return;
    } else {
      child.wait(500);  // the splash takes no touches
    }
  }
}

// The floor of the rasterizer in this run: what a frame costs that only
// clears, that lays one or two blended screen-sized pictures after the clear,
// and that lays one opaque one. A scene's frame is judged against the frame
// laying as many screens of pixels as it does.
struct Floor {
  double clear = 0, blended1 = 0, blended2 = 0, opaque1 = 0;
  double perBlended() const { return std::max(0.0, (blended2 - clear) / 2); }
  double perOpaque() const { return std::max(0.0, opaque1 - clear); }
  // A frame laying `blended` and `opaque` screens (the clear counts as one opaque screen).
  double ms(double blended, double opaque) const { return clear + blended * perBlended() + std::max(0.0, opaque - 1) * perOpaque(); }
};

void waitForFrame(SDL_Renderer* r) {
  using GlFinish = void (*)();
  static GlFinish glFinish = reinterpret_cast<GlFinish>(SDL_GL_GetProcAddress("glFinish"));
  if (glFinish && SDL_GL_GetCurrentContext()) {
    glFinish();
    return;
  }
  Uint32 px = 0;
  SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &px, 4);
}

Floor measureFloor(SDL_Renderer* r) {
  Floor f;
  if (!r) return f;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  // A half-transparent picture with some detail, so no stage can skip it.
  SDL_Texture* pic = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!pic) return f;
  std::vector<Uint32> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = 0x80000000u | ((x * 7u) & 255u) << 16 | ((y * 5u) & 255u) << 8 | ((x ^ y) & 255u);
  SDL_UpdateTexture(pic, nullptr, px.data(), w * 4);
  // One frame: the clear, then `pictures` copies of the picture.
  auto frame = [&](int pictures, SDL_BlendMode mode) {
    SDL_SetTextureBlendMode(pic, mode);
    auto t0 = Clock::now();
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (int k = 0; k < pictures; ++k) SDL_RenderCopy(r, pic, nullptr, nullptr);
    SDL_RenderPresent(r);
    waitForFrame(r);
    return msSince(t0, Clock::now());
  };
  // The four kinds in turn, so that a drift of the machine's speed touches
  // each alike; the first rounds warm the picture and the driver up.
  std::vector<double> clear, one, two, opaque;
  for (int i = 0; i < 50; ++i) {
    const double c = frame(0, SDL_BLENDMODE_BLEND), b1 = frame(1, SDL_BLENDMODE_BLEND), b2 = frame(2, SDL_BLENDMODE_BLEND),
                 o1 = frame(1, SDL_BLENDMODE_NONE);
    if (i < 5) continue;
    clear.push_back(c);
    one.push_back(b1);
    two.push_back(b2);
    opaque.push_back(o1);
  }
  f.clear = pct(clear, 50);
  f.blended1 = pct(one, 50);
  f.blended2 = pct(two, 50);
  f.opaque1 = pct(opaque, 50);
  SDL_DestroyTexture(pic);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const auto launch = Clock::now();
  unsigned seed = 7;
  double seconds = 20;
  int screenW = 1280, screenH = 720;
  bool noRenderer = false, startupOnly = false;
  std::string jsonPath;
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    if (k == "--no-renderer") {
      noRenderer = true;  // logic only: the app's own memory, without a GL driver's
      continue;
    }
    if (k == "--startup-only") {
      startupOnly = true;
      continue;
    }
    if (i + 1 >= argc) break;
    if (k == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (k == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (k == "--json") jsonPath = argv[i + 1];
    else if (k == "--size") std::sscanf(argv[i + 1], "%dx%d", &screenW, &screenH);
    ++i;
  }
  const char* assets = std::getenv("CM_ASSETS");
  eng::setAssetRoot(assets && *assets ? assets : CM_ASSET_DIR);
  eng::setLogQuiet(std::getenv("CM_BENCH_VERBOSE") == nullptr);
  eng::seedRandom(seed);
  std::filesystem::path docs = std::filesystem::temp_directory_path() / ("cm-scenes-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(docs);
  eng::device().language = "en-US";
  eng::device().platform = "Linux";

  eng::EngineConfig cfg;
  cfg.headless = !noRenderer;
  cfg.noRenderer = noRenderer;
  cfg.screenW = screenW;
  cfg.screenH = screenH;
  cfg.decodeAhead = cm::firstScenePictures();  // as the app does
  eng::Engine& e = eng::engine();
  if (!e.init(cfg)) {
    std::fprintf(stderr, "engine init failed\n");
    return 1;
  }
  const long hwmInit = vmHWMkB();
  cm::setStore(std::make_unique<eng::TableStore>(docs));
  cm::registerScenes();
  cm::startUp({});

  Bench bench;
  gBench = &bench;
  bench.lastFrameEnd = launch;
  // Start-up: from the top of main to the end of the first frame that drew the splash.
  double startupMs = -1;
  for (int i = 0; i < 600 && startupMs < 0; ++i) {
    bench.frame();
    if (bench.entered.count("brivelm")) startupMs = msSince(launch, bench.lastFrameEnd);
  }
  const long hwmSplash = vmHWMkB();
  if (startupOnly) {
    std::printf("start-up to the first splash frame: %.1f ms\n", startupMs);
    e.shutdown();
    cm::setStore(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(docs, ec);
    return startupMs < 0 ? 1 : 0;
  }
  scenelist::Child child([&bench] { bench.frame(); });
  std::vector<std::string> missing;

  // The splash until the menu comes.
  play(child, "brivelm", 5600);
  if (!child.goHome()) missing.push_back("intro (menu never came)");
  play(child, "intro", seconds * 1000);

  // Each scene once for the full time, then each again briefly for warm entries.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& entry : scenelist::scenes()) {
      if (entry.atLaunch || entry.name == "intro") continue;
      if (!child.goHome()) {
        missing.push_back(entry.name + " (no way home)");
        continue;
      }
      if (entry.name == cm::CelebrationScene::kName) {
        // The six party effects, one win each, played out until the overlay has gone.
        for (int k = 1; k <= (pass == 0 ? 6 : 1); ++k) {
          if (k == 1 && !child.reach(gameEntry())) break;  // into the game
          cm::CelebrationScene::forceNextEffect(k);
          if (!child.winTurn()) {
            missing.push_back("celebration:" + std::to_string(k));
            continue;
          }
          play(child, entry.name, 8000);
          child.wait(1500);
        }
        continue;
      }
      if (!child.reach(entry)) {
        missing.push_back(entry.name);
        continue;
      }
      play(child, entry.name, pass == 0 ? seconds * 1000 : 2000);
    }
  }
  child.goHome();
  child.wait(2000);

  // ---- the table
  const long hwm = vmHWMkB();
  const Floor floor = measureFloor(e.renderer());
  // The targets: a frame inside 8 ms in every scene; memory and textures by
  // the screen's density (the 2x pictures at 2340 x 1080).
  const bool wide = screenW >= 2000;
  const double rssTargetMB = wide ? 260 : 200, texTargetMB = wide ? 80 : 64, startupTargetMs = 120;
  size_t texPeak = 0;
  for (auto& [k, b] : bench.buckets) texPeak = std::max(texPeak, b.texPeak);
  std::printf("\nscene benchmark: %dx%d headless (%s renderer), seed %u, %.0f s per scene\n", screenW, screenH,
              e.renderer() ? "SDL" : "no", seed, seconds);
  std::printf("%-14s %7s %6s | %7s %7s | %7s %7s %7s | %5s %5s %5s | %12s %7s %12s | %7s %7s | %9s\n", "scene", "sim s", "frames",
              "logic50", "logic99", "subm50", "frame50", "frame99", "draw50", "drawMx", "rest", "cold/build", "warm50", "warmMx/build", "tex MB", "rss MB",
              ">8ms(ld)");
  std::vector<std::string> misses;
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& l : bench.order) {
    Bucket& b = bench.buckets[l];
    if (l.empty() || b.logic.empty()) continue;
    std::vector<double> both(b.logic.size());
    for (size_t i = 0; i < both.size(); ++i) both[i] = b.logic[i] + b.render[i];
    std::vector<double> dr(b.draws.begin(), b.draws.end());
    double l99 = pct(b.logic, 99), both99 = pct(both, 99), warmMax = b.warm.empty() ? -1 : *std::max_element(b.warm.begin(), b.warm.end());
    char warm50[16] = "-", warmMx[24] = "-", cold[24] = "-";
    if (!b.warm.empty()) {
      std::snprintf(warm50, sizeof warm50, "%.1f", pct(b.warm, 50));
      std::snprintf(warmMx, sizeof warmMx, "%.1f/%.1f", warmMax,
                    *std::max_element(b.warmBuild.begin(), b.warmBuild.end()));
    }
    if (b.cold >= 0) std::snprintf(cold, sizeof cold, "%.1f/%.1f", b.cold, b.coldBuild);
    std::printf("%-14s %7.1f %6zu | %7.3f %7.3f | %7.3f %7.3f %7.3f | %5.0f %5.0f %5d | %12s %7s %12s | %7.1f %7.1f | %4d (%3d)\n", l.c_str(),
                static_cast<double>(b.logic.size()) * eng::kTickMs / 1000.0, b.logic.size(), pct(b.logic, 50), l99,
                pct(b.submit, 50), pct(b.render, 50), pct(b.render, 99), pct(dr, 50), pct(dr, 100), b.drawsRestMax, cold, warm50, warmMx,
                static_cast<double>(b.texPeak) / 1048576.0, static_cast<double>(b.rssPeakKB) / 1024.0, b.slow, b.slowLoading);
    double logicTarget = b.physics ? 2.0 : 1.0;
    if (l99 >= logicTarget) misses.push_back(l + ": logic p99 " + std::to_string(l99) + " ms");
    if (pct(b.render, 99) >= 8.0) misses.push_back(l + ": frame p99 " + fmt1(pct(b.render, 99)) + " ms");
    else if (both99 >= 8.0) misses.push_back(l + ": logic+render p99 " + fmt1(both99) + " ms");
    if (warmMax >= 50.0) misses.push_back(l + ": warm change " + std::to_string(warmMax) + " ms");
    rows.push_back({{"scene", l}, {"logic_p99_ms", l99}, {"submit_p50_ms", pct(b.submit, 50)},
                    {"frame_p50_ms", pct(b.render, 50)}, {"frame_p99_ms", pct(b.render, 99)},
                    {"draws_max", pct(dr, 100)}, {"draws_max_at_rest", b.drawsRestMax},
                    {"blended_screens_p99", pct(b.blended, 99)}, {"blended_p99", pct(b.blended, 99)},
                    {"opaque_p99", pct(b.opaque, 99)}, {"floor_ms", floor.ms(pct(b.blended, 99), pct(b.opaque, 99))}});
  }
  // Fill: what the rasterizer lays on per frame, in screens of pixels; on a
  // software renderer a blended screen costs more than an unblended one.
  std::printf("\nthe floor in this run: a clear %.2f ms, one blended screen-sized picture %.2f ms, two %.2f ms, one opaque %.2f ms"
              " (a blended screen %.2f ms, an opaque one %.2f ms)\n",
              floor.clear, floor.blended1, floor.blended2, floor.opaque1, floor.perBlended(), floor.perOpaque());
  std::printf("pixels laid on per frame, in screens: blended p50 p99 max | unblended p50 p99 | floor of the p99 screens, frame p99 / floor\n");
  for (const auto& l : bench.order) {
    Bucket& b = bench.buckets[l];
    if (l.empty() || b.blended.empty()) continue;
    const double fl = floor.ms(pct(b.blended, 99), pct(b.opaque, 99));
    std::printf("%-14s %6.2f %6.2f %6.2f | %6.2f %6.2f | %6.2f ms %5.2f\n", l.c_str(), pct(b.blended, 50), pct(b.blended, 99),
                pct(b.blended, 100), pct(b.opaque, 50), pct(b.opaque, 99), fl, fl > 0 ? pct(b.render, 99) / fl : 0.0);
  }
  if (!bench.changeRender.empty()) {
    const auto& v = bench.changeRender;
    std::printf("frames drawn during scene and overlay transitions: %zu, render p50 %.3f p99 %.3f max %.3f ms\n",
                v.size(), pct(v, 50), pct(v, 99), *std::max_element(v.begin(), v.end()));
  }
  std::printf("start-up to the first splash frame: %.1f ms\n", startupMs);
  std::printf("peak resident memory (VmHWM): %.1f MB (%.1f MB after the engine's init, %.1f MB at the first splash frame)\n",
              static_cast<double>(hwm) / 1024.0, static_cast<double>(hwmInit) / 1024.0, static_cast<double>(hwmSplash) / 1024.0);
  {
    auto& v = bench.slowFrames;
    double sum = 0;
    for (const auto& f : v) sum += f.first;
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::printf("frames of 8 ms or more: %zu, %.0f ms in all; the slowest:\n", v.size(), sum);
    for (size_t i = 0; i < v.size() && i < 8; ++i) std::printf("  %.1f ms in %s\n", v[i].first, v[i].second.c_str());
  }
  std::printf("where the resident peak rose (the last five rises, with the largest textures then):\n");
  for (size_t i = bench.hwmRises.size() > 5 ? bench.hwmRises.size() - 5 : 0; i < bench.hwmRises.size(); ++i)
    std::printf("  %s\n", bench.hwmRises[i].c_str());
  {
    struct mallinfo2 mi = mallinfo2();
    std::printf("heap in use at the end: %.1f MB (%.1f MB of it in mmapped blocks)\n",
                static_cast<double>(mi.uordblks + mi.hblkhd) / 1048576.0, static_cast<double>(mi.hblkhd) / 1048576.0);
  }
  std::printf("texture memory: peak %.1f MB, at the end %.1f MB\n", static_cast<double>(texPeak) / 1048576.0,
              static_cast<double>(e.textures()->bytes()) / 1048576.0);
  if (startupMs < 0 || startupMs >= startupTargetMs)
    misses.push_back("start-up " + fmt1(startupMs) + " ms (target under " + fmt1(startupTargetMs) + ")");
  if (hwm / 1024.0 >= rssTargetMB)
    misses.push_back("peak resident memory " + fmt1(hwm / 1024.0) + " MB (target under " + fmt1(rssTargetMB) + ")");
  if (static_cast<double>(texPeak) / 1048576.0 >= texTargetMB)
    misses.push_back("textures " + fmt1(static_cast<double>(texPeak) / 1048576.0) + " MB (target under " + fmt1(texTargetMB) + ")");
  if (!jsonPath.empty()) {
    nlohmann::json out{{"scenes", rows},
                       {"startup_ms", startupMs},
                       {"peak_rss_mb", static_cast<double>(hwm) / 1024.0},
                       {"textures_peak_mb", static_cast<double>(texPeak) / 1048576.0},
                       {"floor", {{"clear", floor.clear}, {"blended1", floor.blended1}, {"blended2", floor.blended2},
                                     {"opaque1", floor.opaque1}}}};
    std::ofstream f(jsonPath);
    f << out.dump(2) << "\n";
    f.close();
    if (!f) {
      std::fprintf(stderr, "could not write %s\n", jsonPath.c_str());
      return 2;
    }
  }
  for (const auto& m : missing) std::printf("NOT REACHED: %s\n", m.c_str());
  for (const auto& m : misses) std::printf("TARGET MISSED: %s\n", m.c_str());
  if (misses.empty() && missing.empty()) std::printf("all targets met\n");

  e.shutdown();
  cm::setStore(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(docs, ec);
  return missing.empty() ? 0 : 1;
}

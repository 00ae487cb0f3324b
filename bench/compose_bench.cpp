// What drawing a group as one picture costs: the main menu (the busiest view)
// at rest, posed halfway through a zoom as the screen shows it (composed
// through a screen-sized target), and posed the old way (each picture scaled
// and faded on its own); and a character opaque and fading as one figure.
// Each case is timed with the GPU work finished (a pixel read back after the
// frames), in turns, so that the machine's load falls on all cases alike.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "engine/skeleton/skeleton.h"

namespace {

constexpr int kFrames = 120;
constexpr int kRounds = 5;

void sync(SDL_Renderer* r) {
  Uint32 px;
  SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &px, 4);
}

// CPU time of the whole process (the software rasterizer's threads included).
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// CPU milliseconds per frame of kFrames frames drawn after `setup`.
double timeFrames(const std::function<void()>& setup) {
  eng::Engine& e = eng::engine();
  setup();
  e.render(true);
  sync(e.renderer());
  const double c0 = cpuMs();
  for (int f = 0; f < kFrames; ++f) e.render(true);
  sync(e.renderer());
  return (cpuMs() - c0) / kFrames;
}

struct Case {
  std::string name;
  std::function<void()> setup;
  std::vector<double> ms;
  int draws = 0;
};

void pose(eng::Group& v, float s, float alpha) {
  // About the content's centre, as the scene manager poses a view.
  v.xScale = v.yScale = s;
  v.x = 480 - 480 * s;
  v.y = 360 - 360 * s;
  v.alpha = alpha;
}

}  // namespace

int main(int argc, char** argv) {
  const char* assets = std::getenv("CM_ASSETS");
  eng::setAssetRoot(assets && *assets ? assets : CM_ASSET_DIR);
  eng::setLogQuiet(true);
  std::string size = argc > 1 ? argv[1] : "1280x720";
  eng::EngineConfig cfg;
  cfg.headless = true;
  std::sscanf(size.c_str(), "%dx%d", &cfg.screenW, &cfg.screenH);
  auto docs = std::filesystem::temp_directory_path() / ("compose_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(docs);
  eng::device().language = "en-US";
  eng::Engine& e = eng::engine();
  if (!e.init(cfg)) return 1;
  cm::setStore(std::make_unique<eng::TableStore>(docs));
  cm::registerScenes();
  cm::startUp({});
  // The menu at rest (its title has slid away); nothing moves while timed.
  e.advance(6000 + 300 + 11000);
  eng::Group* menu = e.scenes().current() ? e.scenes().current()->view() : nullptr;
  if (!menu || e.scenes().currentName() != "intro") {
    std::fprintf(stderr, "the menu did not come\n");
    return 1;
  }
  auto data = eng::readSkeletonData("koala/koala.json", 1.f);
  std::unique_ptr<eng::Skeleton> koala;
  if (data) {
    koala = std::make_unique<eng::Skeleton>(data);
    koala->setToSetupPose();
    koala->updateWorldTransform();
    koala->group()->setPos(300, 600);
    e.overlayLayer()->insert(koala->group());
  }
  auto atRest = [&] {
    menu->compose = eng::Group::Compose::Screen;
    pose(*menu, 1, 1);
    if (koala) koala->group()->alpha = 1;
  };
  std::vector<Case> cases = {
      {"menu at rest", atRest},
      {"menu mid-zoom, composed", [&] {
         atRest();
         pose(*menu, 0.5f, 0.5f);
       }},
      {"menu mid-zoom, each picture", [&] {
         atRest();
         menu->compose = eng::Group::Compose::None;
         pose(*menu, 0.5f, 0.5f);
       }},
  };
  if (koala) {
    cases.push_back({"menu + koala fading, one figure", [&] {
                       atRest();
                       koala->group()->alpha = 0.5f;
                     }});
    cases.push_back({"menu + koala fading, each part", [&] {
                       atRest();
                       koala->group()->compose = eng::Group::Compose::None;
                       koala->group()->alpha = 0.5f;
                     }});
  }
  auto dot = eng::Group::create();
  dot->insert(eng::Rect::create(100, 100, 10, 10));
  dot->compose = eng::Group::Compose::Whole;
  dot->isVisible = false;
  e.overlayLayer()->insert(dot);
  cases.push_back({"menu + a 10-unit square fading", [&] {
                     atRest();
                     dot->isVisible = true;
                     dot->alpha = 0.5f;
                   }});
  for (int r = 0; r < kRounds; ++r)
    for (auto& c : cases) {
      if (koala) koala->group()->compose = eng::Group::Compose::Whole;
      dot->isVisible = false;
      c.ms.push_back(timeFrames(c.setup));
      c.draws = e.stats().drawCalls;
    }
  std::printf("composed pictures at %s, %d frames x %d rounds, CPU time per frame with the software renderer's work (median of rounds)\n", size.c_str(),
              kFrames, kRounds);
  std::printf("%-34s %10s %10s %8s\n", "", "ms/frame", "min", "draws");
  for (auto& c : cases) {
    std::vector<double> v = c.ms;
    std::sort(v.begin(), v.end());
    std::printf("%-34s %10.3f %10.3f %8d\n", c.name.c_str(), v[v.size() / 2], v.front(), c.draws);
  }
  e.shutdown();
  cm::setStore(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(docs, ec);
  return 0;
}

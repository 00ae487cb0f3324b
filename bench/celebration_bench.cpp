// The level-complete overlay's heaviest effect, the bubbles to pop: 300 bodies
// in a walled world, the star display's sparkles and the cheering animal, over
// a game scene. Reports the logic time of one engine tick (no drawing).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/globals.h"
#include "app/saved.h"
#include "engine/core/assets.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "scenes/celebration.h"

namespace {

class Backdrop : public eng::Scene {
 public:
  void create(eng::Group& view) override { view.insert(eng::Rect::create(480, 360, 1280, 720)); }
};

struct Stage {
  std::filesystem::path docs;
  double shownAt = 0;

  Stage() {
    eng::setAssetRoot(CM_ASSET_DIR);
    eng::EngineConfig cfg;
    cfg.noRenderer = true;
    cfg.screenW = 1280;
    cfg.screenH = 720;
    eng::engine().init(cfg);
    cm::resetGlobals();
    cm::computeGeometry(1280, 720);
    docs = std::filesystem::temp_directory_path() / ("celebration-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(docs);
    cm::setStore(std::make_unique<eng::TableStore>(docs));
    cm::loadSavedTables();
    auto& m = eng::engine().scenes();
    m.registerScene("game", [] { return std::make_unique<Backdrop>(); });
    m.registerScene(cm::CelebrationScene::kName, [] { return std::make_unique<cm::CelebrationScene>(); });
    m.gotoScene("game");
  }
  ~Stage() {
    eng::engine().shutdown();
    std::filesystem::remove_all(docs);
  }
  // Shows the overlay with the bubbles and, as after a first win, the stars.
  void show() {
    cm::G().nJuego = 1;
    cm::G().CompletaNivel = true;
    cm::setLevelEntry(1, 1);
    cm::CelebrationScene::forceNextEffect(1);
    eng::engine().scenes().showOverlay(cm::CelebrationScene::kName, true, eng::Effect::Fade, 300);
    shownAt = eng::engine().now();
  }
  double sinceShown() const { return eng::engine().now() - shownAt; }
  void runOut() { eng::engine().advance(7500 - sinceShown()); }
};

// One tick once every bubble is in (4500 ms on screen) until just before they clear.
void BM_CelebrationBubblesTick(benchmark::State& state) {
  Stage stage;
  stage.show();
  eng::engine().advance(300 + 4600);
  for (auto _ : state) {
    if (stage.sinceShown() > 300 + 5400) {
      state.PauseTiming();
      stage.runOut();
      stage.show();
      eng::engine().advance(300 + 4600);
      state.ResumeTiming();
    }
    eng::engine().tick();
  }
}
BENCHMARK(BM_CelebrationBubblesTick)->Unit(benchmark::kMillisecond);

// Every tick of a whole showing, from the request to the end of the leaving fade.
void BM_CelebrationBubblesWholeShowing(benchmark::State& state) {
  Stage stage;
  long ticks = 0;
  for (auto _ : state) {
    stage.show();
    long t0 = eng::engine().ticks();
    eng::engine().advance(7500);
    ticks += eng::engine().ticks() - t0;
  }
  // Seconds of logic per tick, averaged over every tick of the showings.
  state.counters["s_per_tick"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CelebrationBubblesWholeShowing)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

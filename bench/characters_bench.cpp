// Logic cost per frame of animated characters, on the engine without a window:
// 30 characters (five of each standard animal) advanced by their set's frame
// listener, with reactions handing over to the idle loop now and then, plus
// 100 live particles kept topped up as a running burst does. One iteration is
// one 60-per-second tick and the top-up. Also: the same characters alone, and
// the cost of loading the six (what a scene pays at a new turn).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/anim/timer.h"
#include "engine/core/assets.h"
#include "engine/core/random.h"
#include "engine/display/node.h"
#include "engine/platform/engine.h"
#include "kit/characters.h"
#include "kit/emitters.h"

namespace {

constexpr int kCharacters = 30;
constexpr int kParticles = 100;

void startEngine() {
  eng::setAssetRoot(CM_ASSET_DIR);
  eng::EngineConfig cfg;
  cfg.noRenderer = true;
  eng::engine().init(cfg);
}

void loadThirty(cm::CharacterSet& set, eng::Group& layer) {
  for (int i = 0; i < kCharacters; ++i) {
    const char* name = cm::kStandardCharacters[i % cm::kStandardCharacters.size()];
    set.load(layer, name, 60.f + (i % 10) * 95.f, 200.f + (i / 10) * 220.f);
  }
}

void emitOne(eng::Group& layer, const cm::Emitter& e) {
  cm::emitter::emit(e, layer, static_cast<float>(eng::random(960)), static_cast<float>(eng::random(720)),
                    "brillo2.png");
}

void report(benchmark::State& state, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  state.counters["max_ms"] = ms.back();
}

void frames(benchmark::State& state, bool particles) {
  startEngine();
  {
    auto layer = eng::engine().scenesLayer()->add(eng::Group::create());
    auto sparks = eng::engine().scenesLayer()->add(eng::Group::create());
    cm::CharacterSet set(0.5f, 0.7f, true);
    loadThirty(set, *layer);
    set.start();
    const cm::Emitter burst = cm::Emitter{.radiusRange = 300,
                                          .particleRotation = 720,
                                          .initScale = 0.4f,
                                          .endScale = 1.5f,
                                          .initAlpha = 0.8f,
                                          .endAlpha = 0,
                                          .particleDuration = 2000};
    if (particles)
      for (int i = 0; i < kParticles; ++i) emitOne(*sparks, burst);
    std::vector<double> ms;
    long frame = 0;
    size_t live = 0;
    for (auto _ : state) {
      auto t0 = std::chrono::steady_clock::now();
      // Every half second one character reacts, by turns joy and disappointment.
      if (frame % 30 == 0) set.react(static_cast<int>(frame / 30 % kCharacters) + 1, frame % 60 ? "error" : "alegria");
      eng::engine().tick();
      if (particles)
        while (sparks->numChildren() < kParticles) emitOne(*sparks, burst);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      live += sparks->numChildren();
      ++frame;
    }
    report(state, std::move(ms));
    state.counters["live_particles"] = frame ? static_cast<double>(live) / frame : 0;
    state.counters["characters"] = static_cast<double>(set.size());
    state.counters["anim_s"] = set.at(kCharacters)->trackTime();  // proof that they were animated
    set.stop();
  }
  eng::engine().shutdown();
}

void BM_ThirtyCharactersAndHundredParticles(benchmark::State& state) { frames(state, true); }
void BM_ThirtyCharacters(benchmark::State& state) { frames(state, false); }

void BM_LoadSixCharacters(benchmark::State& state) {
  startEngine();
  {
    cm::CharacterSet set(0.6f, 0.7f, true);
    for (auto _ : state) {
      auto view = eng::engine().scenesLayer()->add(eng::Group::create());
      set.clear();
      for (const char* n : cm::kStandardCharacters) set.load(*view, n, 0, 0);
      view->removeSelf();
    }
  }
  eng::engine().shutdown();
}

}  // namespace

BENCHMARK(BM_ThirtyCharactersAndHundredParticles)->Unit(benchmark::kMicrosecond)->Iterations(6000);
BENCHMARK(BM_ThirtyCharacters)->Unit(benchmark::kMicrosecond)->Iterations(6000);
BENCHMARK(BM_LoadSixCharacters)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

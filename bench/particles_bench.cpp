// Logic cost of 100 live particles at 60 ticks per second, on the engine
// without a window: a quarter each of plain sparkles, hearts, balloons and
// smoke puffs. Two runs: "flight" keeps one set of long flights alive and times
// the ticks alone; "churn" tops the set back up to 100 after every tick, as a
// running burst or trail does, and times the emits with the tick.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/core/assets.h"
#include "engine/core/random.h"
#include "engine/display/node.h"
#include "engine/platform/engine.h"
#include "kit/emitters.h"
#include "kit/humo.h"

namespace {

constexpr int kLive = 100;
constexpr int kTicks = 6000;  // 100 s of play

using Clock = std::chrono::steady_clock;

struct Stats {
  double mean, p50, p99, max;
};

Stats summarize(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  return {sum / ms.size(), ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back()};
}

void emitOne(eng::Group& layer, int i, const cm::Emitter& burst, const cm::TrailEmitter& trail) {
  const float x = static_cast<float>(eng::random(960)), y = static_cast<float>(eng::random(720));
  cm::Emitter e = burst;
  switch (i % 4) {
    case 0: cm::emitter::emit(e, layer, x, y, "brillo2.png"); break;
    case 1: e.kind = cm::Emitter::Hearts, cm::emitter::emit(e, layer, x, y, "images/corazon.png"); break;
    case 2: e.kind = cm::Emitter::Balloons, cm::emitter::emit(e, layer, x, y, "globos/globo1.png"); break;
    default: cm::humo::emit(trail, layer, x, y, "images/particle1.png"); break;
  }
}

Stats run(bool churn) {
  eng::EngineConfig cfg;
  cfg.noRenderer = true;
  eng::engine().init(cfg);
  auto layer = eng::engine().scenesLayer()->add(eng::Group::create());
  // Flights long enough that nothing ends in the "flight" run.
  const float duration = churn ? 2000.f : 1e9f;
  const cm::Emitter burst = cm::Emitter{.radiusRange = 300,
                                        .particleRotation = 720,
                                        .initScale = 0.4f,
                                        .endScale = 1.5f,
                                        .initAlpha = 0.8f,
                                        .endAlpha = 0,
                                        .particleDuration = duration};
  const cm::TrailEmitter trail = cm::TrailEmitter{.initAngle = 220,
                                                  .endAngle = 300,
                                                  .radiusRange = 500,
                                                  .particleRotation = 190,
                                                  .initScale = 0.3f,
                                                  .endScale = 0.8f,
                                                  .initAlpha = 1,
                                                  .endAlpha = 0.6f,
                                                  .particleDuration = duration};
  int next = 0;
  for (; next < kLive; ++next) emitOne(*layer, next, burst, trail);

  std::vector<double> ms;
  ms.reserve(kTicks);
  size_t live = 0;
  for (int t = 0; t < kTicks; ++t) {
    auto t0 = Clock::now();
    eng::engine().tick();
    if (churn)
      while (layer->numChildren() < kLive) emitOne(*layer, next++, burst, trail);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    live += layer->numChildren();
  }
  std::printf("  %-6s live particles on average %.1f, live tweens at the end %zu, emitted %d\n",
              churn ? "churn" : "flight", static_cast<double>(live) / kTicks, eng::tweenCount(), next);
  eng::engine().shutdown();
  return summarize(std::move(ms));
}

}  // namespace

int main() {
  eng::setAssetRoot(CM_ASSET_DIR);
  eng::seedRandom(1);
  std::printf("particles: %d live, %d ticks at 60 per second\n", kLive, kTicks);
  for (bool churn : {false, true}) {
    Stats s = run(churn);
    std::printf("  %-6s ms per tick: mean %.4f  median %.4f  p99 %.4f  max %.4f\n", churn ? "churn" : "flight",
                s.mean, s.p50, s.p99, s.max);
  }
  return 0;
}

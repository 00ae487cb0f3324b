// The physics world under load: 300 dynamic circles in a walled box, stepped at
// 60 Hz with their nodes following. Reports the time of one step.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/physics/physics.h"

namespace {

struct Box {
  eng::GroupPtr layer = eng::Group::create();
  std::unique_ptr<eng::PhysicsWorld> world;

  Box(int balls, bool sleep) {
    world = std::make_unique<eng::PhysicsWorld>(
        eng::PhysicsConfig{.gravity = {0, 9.8f}, .scale = 60, .allowSleeping = sleep});
    auto wall = [&](float x, float y, float w, float h) {
      auto r = eng::Rect::create(x, y, w, h);
      layer->insert(r);
      world->addBody(
          r, {.type = eng::BodyType::Static, .shape = eng::BodyShape::box(w, h), .friction = 0.1f, .bounce = 0});
    };
    wall(0, 360, 40, 720);    // left
    wall(960, 360, 40, 720);  // right
    wall(480, 720, 960, 40);  // floor
    wall(480, 0, 960, 40);    // lid
    for (int i = 0; i < balls; ++i) {
      auto c = eng::Circle::create(float(eng::random(40, 920)), float(eng::random(40, 680)), 15);
      layer->insert(c);
      world->addBody(c, {.shape = eng::BodyShape::circle(15), .density = 0.8f, .friction = 0, .bounce = 0.1f});
      world->applyForce(c, float(eng::random(-160, 160)), float(eng::random(-300, -60)));
    }
  }
};

// Steady state: the circles have settled into a pile that never sleeps (the worst case).
void BM_Step300Circles(benchmark::State& state) {
  Box box(300, false);
  for (int i = 0; i < 120; ++i) box.world->step(1.f / 60.f);  // let the overlaps resolve
  for (auto _ : state) box.world->step(1.f / 60.f);
  state.counters["bodies"] = double(box.world->bodyCount());
}
BENCHMARK(BM_Step300Circles)->Unit(benchmark::kMillisecond);

// Filling up: one circle dropped in per step, each with a push, until 300 are in and
// one more second has passed (the way a celebration pours bubbles in).
void BM_Fill300Circles(benchmark::State& state) {
  constexpr int kSteps = 360;
  for (auto _ : state) {
    state.PauseTiming();
    Box box(0, false);
    std::vector<std::shared_ptr<eng::Circle>> pool;
    for (int i = 0; i < 300; ++i) {
      auto c = eng::Circle::create(float(eng::random(100, 860)), float(eng::random(360, 660)), 15);
      box.layer->insert(c);
      pool.push_back(c);
    }
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) {
      if (i < 300) {
        box.world->addBody(pool[i],
                           {.shape = eng::BodyShape::circle(15), .density = 0.8f, .friction = 0, .bounce = 0.1f});
        box.world->applyForce(pool[i], float(eng::random(-160, 160)), float(eng::random(-300, -60)));
      }
      box.world->step(1.f / 60.f);
    }
    state.PauseTiming();
    box.world.reset();
    state.ResumeTiming();
  }
  state.counters["per_step"] =
      benchmark::Counter(kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Fill300Circles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Pause in the background: while the app has lost focus or is in the
// background the clock stands still, and with it timers, tweens, frame
// listeners, sprites and the simulated ends of sounds; on return everything
// goes on from where it stood. The window and app events that pause and
// resume come through SDL's own queue.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"

namespace {

class PauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setAssetRoot(CM_ASSET_DIR);
    eng::EngineConfig cfg;
    cfg.headless = true;  // SDL's event queue needs the (offscreen) video subsystem
    cfg.screenW = 1280;
    cfg.screenH = 720;
    ASSERT_TRUE(eng::engine().init(cfg));
    eng::clearLog();
    eng::audio().clearLog();
  }
  void TearDown() override {
    eng::engine().setPaused(false);
    eng::engine().shutdown();
  }
  static eng::Engine& e() { return eng::engine(); }
  static int logged(const std::string& line) {
    const auto& l = eng::logLines();
    return static_cast<int>(std::count(l.begin(), l.end(), line));
  }
};

TEST_F(PauseTest, NothingMovesWhilePausedAndAllGoesOnWhereItStood) {
  auto box = eng::Rect::create(0, 100, 20, 20);
  e().scenesLayer()->insert(box);
  eng::tweenTo(box, {.time = 1200, .ease = eng::Ease::Linear, .props = {{eng::Prop::X, 600}}});
  int fired = 0, frames = 0;
  eng::timerAfter(1000, [&](int) { ++fired; });
  eng::addFrameListener([&](double) { ++frames; });
  auto sprite = eng::Sprite::create({"images/paloma.png", 97, 73, 5},
                                    {{.name = "vuela", .start = 1, .count = 5, .timeMs = 1000}});
  e().scenesLayer()->insert(sprite);
  sprite->play();

  e().advance(500);
  const double now0 = e().now();
  const long ticks0 = e().ticks();
  const float x0 = box->x;
  const int frames0 = frames, frame0 = sprite->frame();
  EXPECT_NEAR(x0, 250, 6);
  EXPECT_EQ(frame0, 3);  // 500 ms into a 1000 ms pass of five frames

  e().setPaused(true);
  EXPECT_TRUE(e().paused());
  EXPECT_EQ(logged("paused"), 1);
  e().advance(10000);
  EXPECT_EQ(e().now(), now0);
  EXPECT_EQ(e().ticks(), ticks0);
  EXPECT_FLOAT_EQ(box->x, x0);
  EXPECT_EQ(frames, frames0);
  EXPECT_EQ(sprite->frame(), frame0);
  EXPECT_EQ(fired, 0);

  e().setPaused(false);
  EXPECT_EQ(logged("resumed"), 1);
  e().advance(400);  // 900 ms of the timer's 1000 have run
  EXPECT_EQ(fired, 0);
  EXPECT_NEAR(box->x, 450, 6) << "the tween goes on from where it stood";
  EXPECT_EQ(frames, frames0 + 24);
  EXPECT_EQ(sprite->frame(), 5);
  e().advance(150);
  EXPECT_EQ(fired, 1);
  e().advance(300);
  EXPECT_FLOAT_EQ(box->x, 600);
  EXPECT_EQ(fired, 1);
}

TEST_F(PauseTest, ASoundDoesNotEndWhilePausedAndEndsOnTimeAfter) {
  auto s = eng::audio().loadSound("mp3/button.mp3");
  ASSERT_GT(s->durationMs, 40) << "needs a sound long enough to pause in the middle";
  int ended = 0;
  const double start = e().now();
  ASSERT_GT(eng::audio().play(s, {.onComplete = [&](bool completed) { ended += completed; }}), 0);
  const double half = std::max(eng::kTickMs, std::floor(s->durationMs / 2 / eng::kTickMs) * eng::kTickMs);
  e().advance(half);
  e().setPaused(true);
  e().advance(60000);
  EXPECT_EQ(ended, 0);
  e().setPaused(false);
  // What is left of it, less a tick: still playing.
  while (e().now() + eng::kTickMs < start + s->durationMs - eng::kTickMs) e().tick();
  EXPECT_EQ(ended, 0);
  e().advance(3 * eng::kTickMs);
  EXPECT_EQ(ended, 1);
}

// The system's events, pushed into SDL's queue and handled by the engine's event loop.
struct EventCase {
  const char* what;
  SDL_Event pause, resume;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.what; }

SDL_Event windowEvent(Uint8 which) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = which;
  return ev;
}
SDL_Event appEvent(Uint32 type) {
  SDL_Event ev{};
  ev.type = type;
  return ev;
}

class PauseEvents : public PauseTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(PauseEvents, PauseAndResumeThroughTheEventLoop) {
  const EventCase& c = GetParam();
  int fired = 0;
  eng::timerAfter(200, [&](int) { ++fired; });
  e().pumpEvents();  // whatever the window itself queued at start-up
  e().setPaused(false);
  e().advance(100);

  SDL_Event p = c.pause;
  ASSERT_EQ(SDL_PushEvent(&p), 1) << SDL_GetError();
  e().pumpEvents();
  EXPECT_TRUE(e().paused()) << c.what;
  const double now0 = e().now();
  e().advance(5000);
  EXPECT_EQ(e().now(), now0);
  EXPECT_EQ(fired, 0);

  SDL_Event r = c.resume;
  ASSERT_EQ(SDL_PushEvent(&r), 1) << SDL_GetError();
  e().pumpEvents();
  EXPECT_FALSE(e().paused()) << c.what;
  e().advance(84);
  EXPECT_EQ(fired, 0) << "the timer has 100 ms left after the pause";
  e().advance(34);
  EXPECT_EQ(fired, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Events, PauseEvents,
    ::testing::Values(EventCase{"focus", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
                      EventCase{"minimize", windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_RESTORED)},
                      EventCase{"background", appEvent(SDL_APP_WILLENTERBACKGROUND),
                                appEvent(SDL_APP_DIDENTERFOREGROUND)}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace

namespace {

// The engine can be started again in the same process (tests do, and so does
// an app that is relaunched without its process dying): a pause or a late
// clock of the previous run must not carry over into the new one.
TEST(PauseRestart, ANewStartRunsUnpausedAndSoundsEndOnItsOwnClock) {
  eng::setAssetRoot(CM_ASSET_DIR);
  eng::EngineConfig cfg;
  cfg.noRenderer = true;
  ASSERT_TRUE(eng::engine().init(cfg));
  eng::engine().advance(30000);
  eng::engine().setPaused(true);
  eng::engine().shutdown();

  ASSERT_TRUE(eng::engine().init(cfg));
  EXPECT_FALSE(eng::engine().paused());
  int fired = 0, ended = 0;
  eng::timerAfter(100, [&](int) { ++fired; });
  auto s = eng::audio().loadSound("mp3/button.mp3");
  ASSERT_GT(s->durationMs, 0);
  ASSERT_GT(eng::audio().play(s, {.onComplete = [&](bool completed) { ended += completed; }}), 0);
  eng::engine().advance(s->durationMs + 2 * eng::kTickMs);
  EXPECT_EQ(ended, 1) << "a sound of " << s->durationMs << " ms ends on the new clock";
  eng::engine().advance(120);
  EXPECT_EQ(fired, 1);
  eng::engine().shutdown();
}

}  // namespace

#include "scenes/celebration.h"

#include <algorithm>
#include <string>

#include "app/game_table.h"
#include "app/globals.h"
#include "app/saved.h"
#include "engine/anim/tween.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/input/touch.h"
#include "engine/platform/engine.h"
#include "kit/emitters.h"
#include "kit/pieces.h"

namespace cm {

int CelebrationScene::forced_ = 0;

namespace {

std::string num(int n) { return std::to_string(n); }
float f(double v) { return static_cast<float>(v); }

std::string sparkleImage() { return "brillo" + num(eng::random(3)) + ".png"; }

// Sparkles and coloured pictures (stars, hearts, flowers, gems, confetti) fade
// bright: they keep their own colours over the dimmer and every game's
// backdrop, light or dark, and thin out late instead of turning olive or tan
// half way. (Added light would tint a white and gold sparkle with the grass or
// the water below and wash it out over a pale sky.)
Emitter bright(Emitter e) {
  e.fade = eng::Fade::Bright;
  return e;
}

// A random point of the visible area: the content area on a 4:3 screen, and
// the margins beside (or above and below) it on wider (or taller) ones, so a
// burst fills the screen instead of bunching in its middle.
float randomX() { return f(eng::random(G().LEFT + 1, G().RIGHT)); }
float randomY() { return f(eng::random(G().TOP + 1, G().BOTTOM)); }

// Where each star is drawn on the 140 x 140 game picture (the star pictures
// are drawn over the whole picture, each at its own place), as fractions of
// the picture: the stars pop in about their own centres.
constexpr float kPicture = 140;
constexpr float kStarAt[3][2] = {{39, 117}, {70, 118}, {101, 117}};

// Firework sheet: 25 frames of 350 x 332, played once over a second.
std::shared_ptr<eng::Sprite> makeFirework() {
  return eng::Sprite::create({"images/fireworks.png", 350, 332, 25},
                             {{.name = "burst", .start = 1, .count = 25, .timeMs = 1000, .loopCount = 1}});
}

}  // namespace

void CelebrationScene::forceNextEffect(int r) { forced_ = r; }

void CelebrationScene::create(eng::Group& view) {
  const Globals& g = G();
  // Everything of the last showing is gone with its view; start afresh.
  timers_.clear();
  stars_.clear();
  poured_.clear();
  starGroup_.reset();
  wallB_.reset();
  world_.reset();
  chars_.clear();

  auto dimmer = eng::Rect::create(g.ANCHO / 2, g.ALTO / 2, f(g.ANCHOt * 1.1), g.ALTO);
  dimmer->setFillColor(0, 0, 0, 0.2f);
  dimmer->name = "dimmer";
  dimmer->alpha = 0;
  view.insert(dimmer);
  eng::tweenTo(dimmer, {.time = 1500, .props = {{eng::Prop::Alpha, 1}}});

  effects_ = eng::Group::create();
  effects_->name = "effects";
  view.insert(effects_);

  // The party effect is chosen now, so that the pages of its pictures and of
  // the cheering animals are decoded during the entering fade; the pictures
  // of the other effects are on the pages every scene keeps. The effect's own
  // page (the balloons' or the fireworks') is loaded on the effect's first
  // frame: loaded during the fade, it made one of its frames miss the budget.
  next_ = forced_ >= 1 && forced_ <= 6 ? forced_ : eng::random(6);
  forced_ = 0;
  picturesHeld = {"conejo/images/arm_l.png"};
  picturesDecoded.clear();
  if (next_ == static_cast<int>(CelebrationEffect::BalloonParty))
    picturesDecoded = {"globos/globo1.png", "globos/confeti1.png"};
  if (next_ == static_cast<int>(CelebrationEffect::Fireworks)) picturesDecoded = {"images/fireworks.png#1"};
}

void CelebrationScene::show(eng::Phase phase) {
  if (phase != eng::Phase::Did || !view()) return;
  const Globals& g = G();

  // 1. The party effect.
  const int r = next_;
  effect_ = r;
  eng::log("celebration effect ", r);
  startEffect(r);

  // 2. The close timer.
  timers_.push_back(eng::timerAfter(kOnScreenMs, [this](int) {
    auto& scenes = eng::engine().scenes();
    if (scenes.overlay() == this) scenes.hideOverlay(eng::Effect::Fade, kCloseFadeMs);
  }));

  // 3. The stars, if the win raised them.
  if (g.CompletaNivel) starDisplay();

  // 4. The cheering animal: "alegria" once, then its idle loop.
  const char* who = kStandardCharacters[eng::random(6) - 1];
  auto body = chars_.loadSingle(*view(), who, g.LEFT + 200, g.ALTO - 2);
  body->name = std::string("character_") + who;
  chars_.queue(1, kStandby, true);

  // 5. The cheer.
  if (g.SoundOn) {
    play(load("mp3/mapache.mp3"));
    if (eng::random(3) == 1) play(load("mp3/yeah.mp3"));
  }

  // 6. Keep the animal moving.
  chars_.start();
}

void CelebrationScene::hide(eng::Phase phase) {
  if (phase == eng::Phase::Will) {
    // Before the leaving fade: nothing of the overlay moves on. Only the
    // overlay's own tweens stop; the game beneath keeps its animations.
    for (auto t : timers_) eng::cancel(t);
    timers_.clear();
    eng::cancelTweensOwnedBy(name());
    chars_.stop();
    // The world goes with the overlay: its bodies are removed here, so none
    // is left behind once the view is gone.
    if (world_) world_->stop();
  } else {
    world_.reset();
    wallB_.reset();
    chars_.clear();
  }
}

void CelebrationScene::destroy() {
  if (world_) world_->stop();
  world_.reset();
  chars_.clear();
  effects_.reset();
  starGroup_.reset();
  stars_.clear();
  poured_.clear();
  starSound_.reset();
}

eng::SoundPtr CelebrationScene::load(const std::string& name) {
  // A sound effect is loaded only while sound is on; one that was not loaded plays nothing.
  return effectSound(name);
}

void CelebrationScene::play(const eng::SoundPtr& s, int channel) {
  playEffect(s, {.channel = channel});
}

void CelebrationScene::every(double ms, int times, std::function<void()> burst) {
  timers_.push_back(eng::timerAfter(ms, [burst = std::move(burst)](int) { burst(); }, times));
}

void CelebrationScene::startEffect(int r) {
  const Globals& g = G();
  eng::Group* fx = effects_.get();
  auto sparkles = [fx] {
    auto e = bright(Emitter{.radiusRange = 15,
                            .particleRotation = f(eng::random(1, 720)),
                            .initScale = 0.1f,
                            .endScale = 0.7f,
                            .initAlpha = 1,
                            .endAlpha = 0,
                            .particleDuration = 2300});
    for (int i = 0; i < 12; ++i) emitter::emit(e, *fx, randomX(), randomY(), sparkleImage());
  };
  auto particles = [fx, &g] {
    auto e = bright(Emitter{.radiusRange = g.ALTO,
                            .particleRotation = 720,
                            .initScale = 0.4f,
                            .endScale = 2,
                            .initAlpha = 1,
                            .endAlpha = 0,
                            .particleDuration = 2200});
    for (int i = 0; i < 10; ++i)
      emitter::emit(e, *fx, randomX(), randomY(), "particle" + num(eng::random(0, 4)) + ".png");
  };
  auto confetti = [fx, &g] {
    auto e = bright(Emitter{.radiusRange = g.ALTO,
                            .particleRotation = 120,
                            .initScale = 0.6f,
                            .endScale = 1.5f,
                            .initAlpha = 0.9f,
                            .endAlpha = 0.5f,
                            .particleDuration = 4000});
    for (int i = 0; i < 10; ++i)
      emitter::emit(e, *fx, randomX(), randomY(), "globos/confeti" + num(eng::random(1, 6)) + ".png");
  };
  // Balloons and hearts float alike, each kind over its own spread.
  auto floating = [](float radius, Emitter::Kind kind) {
    return Emitter{.radiusRange = radius,
                   .particleRotation = 20,
                   .initScale = 0.6f,
                   .endScale = 1.2f,
                   .initAlpha = 0.9f,
                   .endAlpha = 1,
                   .particleDuration = 5000,
                   .kind = kind};
  };
  auto balloons = [fx, &g, floating] {
    const Emitter e = floating(g.ALTO, Emitter::Balloons);
    for (int i = 0; i < 10; ++i)
      emitter::emit(e, *fx, randomX(), randomY(), "globos/globo" + num(eng::random(1, 8)) + ".png");
  };
  auto hearts = [fx, &g, floating] {
    const Emitter e = floating(g.ALTO / 4, Emitter::Hearts);
    for (int i = 0; i < 30; ++i)
      emitter::emit(e, *fx, randomX(), f(eng::random(g.TOP + 100, g.BOTTOM - 100)), "images/corazon.png");
  };
  auto soap = [fx, &g] {
    auto e = Emitter{.radiusRange = g.ALTO,
                     .particleRotation = 1,
                     .initScale = 0.6f,
                     .endScale = 1,
                     .initAlpha = 0.4f,
                     .endAlpha = 0.9f,
                     .particleDuration = 5000,
                     .kind = Emitter::Bubbles};
    for (int i = 0; i < 10; ++i) emitter::emit(e, *fx, randomX(), randomY(), "pomp.png");
  };

  switch (static_cast<CelebrationEffect>(r)) {
    case CelebrationEffect::Bubbles:
      play(load("mp3/pops.mp3"));
      startWorld();
      bubbles();
      break;
    case CelebrationEffect::BalloonParty:
      play(load("mp3/balloon_infla.mp3"));
      every(100, 30, sparkles);
      every(300, 4, particles);
      every(200, 5, confetti);
      every(500, 2, balloons);
      break;
    case CelebrationEffect::Hearts:
      play(load("mp3/balloon_infla.mp3"));
      every(100, 30, sparkles);
      every(500, 1, hearts);
      break;
    case CelebrationEffect::SoapBubbles:
      every(130, 20, sparkles);
      every(200, 10, particles);
      every(100, 8, soap);
      play(load("mp3/pompas.mp3"));
      break;
    case CelebrationEffect::Fireworks:
      fireworks();
      break;
    case CelebrationEffect::Ducks:
      play(load("mp3/toys1.mp3"));
      startWorld();
      ducks();
      break;
  }
}

void CelebrationScene::startWorld() {
  const Globals& g = G();
  world_ = std::make_unique<eng::PhysicsWorld>(
      eng::PhysicsConfig{.gravity = {0, 9.8f}, .scale = 60, .allowSleeping = false, .continuous = false});
  world_->start();
  // Invisible walls at the edges of the visible area, above the effects.
  auto wall = [&](const char* name, double x, double y, double w, double h) {
    auto r = eng::Rect::create(f(x), f(y), f(w), f(h));
    r->name = name;
    r->isVisible = false;
    view()->insert(r);
    world_->addBody(r, {.type = eng::BodyType::Static,
                        .shape = eng::BodyShape::box(f(w), f(h)),
                        .friction = 0.1f,
                        .bounce = 0});
    return r;
  };
  const double midY = (g.TOP + g.BOTTOM) / 2;
  // At the visible edges, which over a band game are the bands' inner edges:
  // nothing piles up under a band.
  const double across = g.RIGHT - g.LEFT;
  wall("wallL", g.LEFT, midY, 40, g.ALTOt);
  wall("wallR", g.RIGHT, midY, 40, g.ALTOt);
  wallB_ = wall("wallB", g.LEFT + across / 2, g.BOTTOM, across, 40);
}

void CelebrationScene::pour(const Poured& p) {
  auto img = eng::Image::create(p.image);
  img->x = p.x;
  img->y = p.y;
  img->rotation = p.rotation;
  img->alpha = 0;
  img->name = p.image == "images/pato.png" ? "duck" : "pop";
  effects_->insert(img);
  poured_.push_back(img);
  std::weak_ptr<eng::Image> weak = img;
  eng::tweenTo(img, {.time = 20, .delay = p.fadeInAt, .props = {{eng::Prop::Alpha, 1}}, .onComplete = [this, weak, p] {
    auto self = weak.lock();
    if (!self || !world_) return;
    world_->addBody(self, {.shape = eng::BodyShape::circle(p.radius),
                           .density = p.density,
                           .friction = 0,
                           .bounce = p.bounce,
                           .sleepingAllowed = false});
    world_->applyForce(self, p.fx, p.fy);
    // Touchable from now on; a touch that ends on it pops it, once.
    auto live = std::make_shared<bool>(true);
    self->touchMin = eng::kFingerTouch;
    self->onTouch = [this, weak, live, p](const eng::TouchEvent& e) {
      if (!*live) return false;
      if (e.phase != eng::TouchPhase::Ended) return true;
      auto n = weak.lock();
      if (!n) return true;
      *live = false;
      const float s = n->xScale * p.popScale;
      eng::cancelTweensOf(n.get());
      eng::tweenTo(n, {.time = 300,
                       .props = {{eng::Prop::XScale, s}, {eng::Prop::YScale, s}, {eng::Prop::Alpha, 0}},
                       .onComplete = [this, weak] {
                         // Gone for good: its body no longer pushes the others about.
                         if (auto gone = weak.lock()) {
                           if (world_) world_->removeBody(gone);
                           gone->removeSelf();
                         }
                       }});
      play(p.popSound);
      return true;
    };
  }});
}

void CelebrationScene::clearPoured(float scaleFactor) {
  // Things that swell as they fade (the bubbles, to eight times their size)
  // would cover the screen dozens of times over at full resolution. Past twice
  // their size they are soft and faint, so from there on they are drawn into a
  // layer at a quarter of the resolution; the swell and the fade run on
  // unchanged (linear, one 200 ms course).
  constexpr double kMs = 200;
  constexpr float kSharpUpTo = 2;
  eng::GroupPtr soft;
  if (scaleFactor > kSharpUpTo) {
    soft = eng::Group::create();
    soft->name = "swell";
    soft->resolution = 0.25f;
    effects_->insert(soft);
  }
  std::weak_ptr<eng::Group> softWeak = soft;
  for (auto& w : poured_) {
    auto n = w.lock();
    if (!n || n->removed()) continue;
    n->onTouch = nullptr;
    eng::cancelTweensOf(n.get());
    // From here on it only swells (or shrinks) and fades where it is: out of
    // the world, so that the last frames do not also step the whole pile.
    if (world_) world_->removeBody(n);
    const float s = n->xScale * scaleFactor;
    std::weak_ptr<eng::Node> weak = n;
    auto gone = [weak] {
      if (auto g = weak.lock()) g->removeSelf();
    };
    if (!soft) {
      eng::tweenTo(n, {.time = kMs,
                       .props = {{eng::Prop::XScale, s}, {eng::Prop::YScale, s}, {eng::Prop::Alpha, 0}},
                       .onComplete = gone});
      continue;
    }
    const float k = (kSharpUpTo - 1) / (scaleFactor - 1);  // share of the course drawn sharp
    const float mid = n->xScale * kSharpUpTo, midAlpha = n->alpha * (1 - k);
    eng::tweenTo(n, {.time = kMs * k,
                     .props = {{eng::Prop::XScale, mid}, {eng::Prop::YScale, mid}, {eng::Prop::Alpha, midAlpha}},
                     .onComplete = [weak, softWeak, s, k, gone] {
                       auto node = weak.lock();
                       auto layer = softWeak.lock();
                       if (!node || !layer || node->removed()) return;
                       layer->insert(node);
                       eng::tweenTo(node, {.time = kMs * (1 - k),
                                           .props = {{eng::Prop::XScale, s}, {eng::Prop::YScale, s}, {eng::Prop::Alpha, 0}},
                                           .onComplete = gone});
                     }});
  }
  poured_.clear();
  play(load("mp3/pop3.mp3"), 10);
}

void CelebrationScene::bubbles() {
  const Globals& g = G();
  auto pop = load("mp3/pop2.mp3");
  for (int i = 1; i <= 300; ++i) {
    Poured p;
    p.image = "images/pop" + num(eng::random(1, 5)) + ".png";
    p.x = f(eng::random(g.LEFT + 100, g.RIGHT - 100));
    p.y = f(eng::random(g.TOP + g.ALTOt / 2, g.BOTTOM - 60));
    p.rotation = f(eng::random(1, 360));
    p.fadeInAt = 15.0 * i;
    p.radius = 30;
    p.density = 0.8f;
    p.bounce = 0.1f;
    p.fx = f(eng::random(-160, 160));
    p.fy = f(eng::random(-300, -60));
    p.popScale = 5;
    p.popSound = pop;
    pour(p);
  }
  timers_.push_back(eng::timerAfter(kClearMs, [this](int) { clearPoured(8); }));
}

void CelebrationScene::ducks() {
  const Globals& g = G();
  auto squeak = load("mp3/toy.mp3");
  for (int i = 1; i <= 50; ++i) {
    Poured p;
    p.image = "images/pato.png";
    p.x = f(eng::random(g.LEFT - 100, g.RIGHT - 100));
    p.y = f(eng::random(g.TOP - 100, g.TOP - 60));
    p.rotation = f(eng::random(-160, 160));
    p.fadeInAt = 25.0 * i;
    p.radius = 60;
    p.density = 1;
    p.bounce = 0.9f;
    p.fx = f(eng::random(-160, 160));
    p.fy = 200;
    p.popScale = 0.05f;
    p.popSound = squeak;
    pour(p);
  }
  timers_.push_back(eng::timerAfter(kClearMs, [this](int) { clearPoured(0.1f); }));
}

void CelebrationScene::firework(float x, float y, bool fades) {
  auto fw = makeFirework();
  fw->x = x;
  fw->y = y;
  fw->setScale(eng::random(6, 16) / 10.0f);
  fw->blend = eng::Blend::Add;
  fw->tint = {eng::random(1, 255) / 255.0f, eng::random(1, 255) / 255.0f, eng::random(1, 255) / 255.0f, 1};
  fw->name = "firework";
  effects_->insert(fw);
  std::weak_ptr<eng::Sprite> weak = fw;
  if (fades) {
    eng::tweenTo(fw, {.time = 200, .delay = 300, .props = {{eng::Prop::Alpha, 0}}});
  }
  // Its last frame is the burnt-out burst: once played it leaves the screen.
  fw->onSprite = [weak](const std::string& phase) {
    if (phase != "ended") return;
    if (auto self = weak.lock()) self->isVisible = false;
  };
  fw->play();
}

void CelebrationScene::fireworks() {
  const Globals& g = G();
  auto bang = load("mp3/firework.mp3");
  auto layer = eng::Rect::create(g.ANCHO / 2, g.ALTO / 2, f(g.ANCHOt * 1.1), g.ALTO);
  layer->setFillColor(0, 0, 0, 0.4f);
  layer->name = "touchlayer";
  layer->onTouch = [this, bang](const eng::TouchEvent& e) {
    if (e.phase == eng::TouchPhase::Began) {
      play(bang);
      firework(e.x, e.y, true);
    }
    return true;
  };
  effects_->insert(layer);

  auto show = load("mp3/fireworks.mp3");
  play(show);
  timers_.push_back(eng::timerAfter(2000, [this, show](int) { play(show); }));
  timers_.push_back(eng::timerAfter(2700, [this, show](int) { play(show); }));
  const double across = g.RIGHT - g.LEFT;
  const int x0 = static_cast<int>(g.LEFT + across / 9), x1 = static_cast<int>(g.LEFT + 8 * across / 9);
  every(120, 40, [this, x0, x1, &g] {
    // One draw a statement (height first): argument order is each compiler's
    // own, and a seed must place the fireworks alike in every build.
    const int y = eng::random(g.TOP + 100, g.BOTTOM - 100);
    firework(f(eng::random(x0, x1)), f(y), false);
  });
}

void CelebrationScene::starDisplay() {
  const Globals& g = G();
  // A game number outside the menu has no picture to show.
  if (g.nJuego < 1 || g.nJuego > g.nTotJuegos) return;
  eng::log("MuestraCompletaNivel");
  sparkleRotation_ = f(eng::random(1, 720));
  starSound_ = load("mp3/estrellas.mp3");

  starGroup_ = eng::Group::create();
  starGroup_->name = "stars";
  auto picture = eng::Image::create(gamePicture(g.nJuego));
  picture->name = "level";
  starGroup_->insert(picture);
  const int earned = levelEntry(g.nJuego);
  for (int k = 1; k <= 3; ++k) {
    auto star = eng::Image::create("levels/star" + num(k) + ".png");
    star->setAnchor(kStarAt[k - 1][0] / kPicture, kStarAt[k - 1][1] / kPicture);
    star->x = kStarAt[k - 1][0] - kPicture / 2;
    star->y = kStarAt[k - 1][1] - kPicture / 2;
    star->isVisible = earned >= k;
    star->alpha = 0;
    star->name = "star" + num(k);
    starGroup_->insert(star);
    stars_.push_back(star);
  }
  starGroup_->x = g.RIGHT - 150;
  starGroup_->y = 150;
  starGroup_->setScale(4.5f);
  starGroup_->alpha = 0;
  view()->insert(starGroup_);
  eng::tweenTo(starGroup_, {.time = 500,
                            .delay = 500,
                            .ease = eng::Ease::OutElastic,
                            .props = {{eng::Prop::XScale, 1.5f}, {eng::Prop::YScale, 1.5f}, {eng::Prop::Alpha, 1}}});
  for (int k = 1; k <= 3; ++k) {
    auto& star = stars_[k - 1];
    star->setScale(3);
    eng::tweenTo(star, {.time = 500,
                        .delay = 500.0 + 500.0 * k,
                        .ease = eng::Ease::OutElastic,
                        .props = {{eng::Prop::XScale, 1}, {eng::Prop::YScale, 1}, {eng::Prop::Alpha, 1}},
                        .onStart = [this, k] { starStarts(k); }});
  }
}

void CelebrationScene::starStarts(int k) {
  play(starSound_);
  if (starGroup_ && view()) {
    const auto& star = stars_[k - 1];
    eng::Vec2 at = starGroup_->contentTransform().apply(star->x, star->y);
    auto e = bright(Emitter{.radiusRange = 230,
                            .particleRotation = sparkleRotation_,
                            .initScale = 0.1f,
                            .endScale = 1,
                            .initAlpha = 1,
                            .endAlpha = 0,
                            .particleDuration = 2300});
    for (int i = 0; i < 12; ++i) emitter::emit(e, *view(), at.x, at.y, sparkleImage());
  }
  if (k == 3) {
    const Globals& g = G();
    if (g.DesbloqueoNivel && g.lastlevelOpen >= 1 && g.lastlevelOpen <= g.nTotJuegos &&
        levelEntry(g.lastlevelOpen) == -1)
      unlock();
  }
}

void CelebrationScene::unlock() {
  const Globals& g = G();
  const int open = g.lastlevelOpen;
  setLevelEntry(open, 0);
  saveProgress();
  eng::log("desbloqueado ", open);
  play(load("mp3/estrellas2.mp3"));

  const float cx = g.ANCHO / 2, cy = g.ALTO / 2;
  auto e = bright(Emitter{.radiusRange = 150,
                          .particleRotation = f(eng::random(1, 720)),
                          .initScale = 0.2f,
                          .endScale = 1.5f,
                          .initAlpha = 1,
                          .endAlpha = 0,
                          .particleDuration = 2800});
  for (int i = 0; i < 22; ++i) emitter::emit(e, *view(), cx, cy, sparkleImage());

  auto picture = eng::Image::create(gamePicture(open));
  picture->name = "unlocked";
  picture->x = cx;
  picture->y = cy;
  picture->rotation = 360;
  picture->alpha = 0;
  view()->insert(picture);
  eng::tweenTo(picture, {.time = 500, .props = {{eng::Prop::Rotation, 0}, {eng::Prop::Alpha, 1}}});
  eng::tweenTo(
      picture,
      {.time = 2500, .ease = eng::Ease::OutElastic, .props = {{eng::Prop::XScale, 2}, {eng::Prop::YScale, 2}}});

  auto badge = eng::Image::create("levels/unlock.png");
  badge->name = "unlock";
  badge->x = cx + 130;
  badge->y = cy + 30;
  badge->setScale(1.3f);
  badge->alpha = 0;
  view()->insert(badge);
  eng::tweenTo(badge, {.time = 700, .props = {{eng::Prop::Alpha, 1}}});
}

}  // namespace cm

#include "games/aviones/aviones.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/globals.h"
#include "engine/anim/sequence.h"
#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "games/aviones/aviones_logic.h"
#include "kit/drag.h"
#include "kit/emitters.h"
#include "kit/pieces.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// ---- the game's values ----

constexpr int kStars = 12;
constexpr double kCloudEveryMs = 3000;

// The backdrop: green ground, a soft glow turning on the bottom edge.
const eng::Color kGround{0.698f, 0.792f, 0.2f, 1};
constexpr float kGlowAlpha = 0.3f, kGlowScale = 4, kGlowTurn = 0.3f;

// The home button sits in the top-right corner: the child's plane, 1.2 times
// the size of the others, fills the bottom of the screen from edge to edge
// (its pictures reach 156 units below its centre at y 620, its shadow 264),
// so a button in a bottom corner would lie under the plane steered that way.
// Up there the plane stays clear of it while a turn is played (its box's top
// comes down to 112 with eleven stars; the button's bottom is at 95).
constexpr float kHomeAlpha = 0.9f, kHomeScale = 1.1f;

// Scenery: 15 flowers and 15 trees, moving down one unit per frame and coming
// back above the top with a new size.
constexpr int kSceneryCount = 15;
constexpr float kSceneryFall = 1, kSceneryBelow = 100, kSceneryBackAbove = 100;
constexpr int kSceneryBackRandom = 500, kSceneryFromAbove = 200;

// Five far clouds drifting down for ever, each cycle with fresh values.
constexpr int kFarClouds = 5;
constexpr float kFarTo = 1080, kFarFromAbove = 300;
constexpr double kFarMs = 30000, kFarRandomMs = 20000;

// Planes: the shadow, the propeller ahead of the centre, the child's plane larger.
constexpr std::array<float, 3> kPlaneX{0, 230, 460};
constexpr float kPlaneY = 620, kPlayerScale = 1.2f;
constexpr float kShadowAlpha = 0.6f, kShadowOffset = 90, kPropellerAhead = 120;
constexpr float kPropellerW = 106, kPropellerH = 57;
constexpr double kPropellerMs = 100;
constexpr double kPilotMs = 4000, kPilotRandomMs = 2000;
constexpr double kClimbMs = 1000;
// The game planes' pictures are 260 square; their drawn body about 240 across
// and 220 from nose to tail.
constexpr float kGamePlanesApart = 240, kGamePlanesClearY = 220, kGamePlaneHalf = 120;
// The child's plane keeps its centre this far inside the visible edges, so it
// can always be touched again.
constexpr float kPlayerMargin = 60;
// A plane the finger holds still flies straight again after this long.
constexpr double kStraightAfterMs = 250;

// Number clouds: where they start, how they fall, their calculation.
constexpr float kCloudScale = 0.4f, kCloudAlpha = 0.9f, kCloudTo = 1000;
constexpr int kCloudFromMin = 30, kCloudFromMax = 300;
constexpr double kCloudMs = 10000, kCloudRandomMs = 20000;
constexpr double kDifferenceUpper = 2;  // x - y with x up to twice the value
constexpr float kTextSize = 60, kTextAlpha = 1, kTextMaxWidth = 230;
// A pale cyan, solid: it reads on the blue and the violet clouds alike.
const eng::Color kTextColor = eng::Color::rgb(0xdcffff);
// A hit cloud shows its value, grows and fades.
constexpr float kHitGrow = 2;
constexpr double kHitFadeMs = 300;
// The goal: the clouds fade, and the win follows.
constexpr double kGoalFadeMs = 500, kWinDelayMs = 1500;

// The bursts at a hit cloud: sparkles for a right one, lightning for a wrong one.
const Emitter kSparks{.radiusRange = 190,
                      .particleRotation = 360,
                      .initScale = 0.1f,
                      .endScale = 0.5f,
                      .initAlpha = 1,
                      .endAlpha = 0,
                      .particleDuration = 2200};
constexpr int kSparkCount = 32;
const Emitter kLightning{.radiusRange = 120,
                         .particleRotation = 1,
                         .initScale = 0.4f,
                         .endScale = 0.8f,
                         .initAlpha = 1,
                         .endAlpha = 0,
                         .particleDuration = 1200};
constexpr int kLightningCount = 22;

const BadgeValues kBadge{.shadowRadius = 120.f,
                         .discRadius = 110.f,
                         .discFill = eng::Color{0.9f, 1, 1, 0.95f},
                         .stars = kStars,
                         .starScale = 0.7f,
                         .ringRadius = 96.f,
                         .startIndex = 7,
                         .numberSize = 170.f,
                         .numberColor = eng::Color::rgb(0x8d6d00),  // a deep gold: the disc is pale
                         .pulseTo = 1.05f,
                         .pulseBack = 1.f,
                         .pulseMs = 700.0};
// Far enough in from the corner that the whole ring of stars shows.
constexpr float kBadgeX = 125, kBadgeY = 125;

const char* const kRight = "mp3/estrellas2.mp3";
const char* const kThunder = "mp3/trueno.mp3";
const char* const kNewTurn = "mp3/pop2.mp3";
const char* const kDrone = "mp3/avioneta.mp3";

GameValues makeValues() {
  GameValues v;
  v.scene = "aviones";  // its number (4) comes from its row of the game table
  v.say = {"Vuela hacia las nubes que dan el número.",
           "Fly into the clouds that make the number.",
           "Vole dans les nuages qui font le nombre.",
           "Vola nelle nuvole che fanno il numero.",
           "Voe até as nuvens que dão o número.",
           "Лети в облака, где получается это число.",
           "Flieg in die Wolken, die die Zahl ergeben."};
  v.home.alpha = kHomeAlpha;
  v.home.scale = kHomeScale;
  v.home.corner = HomeCorner::TopRight;
  v.turn.jingle = true;
  v.turn.music = true;
  v.stopAudio = StopAudioWhen::HideWill;
  v.effects = {kRight,         kThunder,       "mp3/aplausos1.mp3", "mp3/win4.mp3",
               "mp3/positive1.mp3", kNewTurn, "mp3/button.mp3"};
  return v;
}

std::string planePicture(int k, int j) { return "aviones/avion" + std::to_string(k) + "_" + std::to_string(j) + ".png"; }

SumKind kindOf(const Calc& c) {
  return c.op == '+' ? SumKind::Addition : c.op == '-' ? SumKind::Subtraction : SumKind::Product;
}

}  // namespace

AvionesScene::AvionesScene() : GameScene(makeValues()) {}

void AvionesScene::startRun() {
  // The run starts with the target 4; every turn adds to it before it starts.
  target_ = 4;
  column_ = 0;
}

void AvionesScene::buildBackdrop(eng::Group& backdrop) {
  const Globals& g = G();
  auto ground = eng::Rect::create((g.LEFT + g.RIGHT) / 2, (g.TOP + g.BOTTOM) / 2, g.RIGHT - g.LEFT, g.BOTTOM - g.TOP);
  ground->name = "suelo";
  ground->fill = kGround;
  backdrop.insert(ground);

  v_.scenery = addGroup(backdrop, "paisaje");
  v_.farClouds = addGroup(backdrop, "nubesLejanas");

  // The glow turns about the middle of the bottom edge.
  v_.glow = eng::Group::create();
  v_.glow->setPos(g.ANCHO / 2, g.ALTO);
  auto glow = eng::Image::create("images/fondobrillo.png");
  glow->name = "brillo";
  glow->alpha = kGlowAlpha;
  glow->setScale(kGlowScale);
  v_.glow->name = "brilloGiro";
  v_.glow->insert(glow);
  backdrop.insert(v_.glow);
}

void AvionesScene::buildFixed(eng::Group& scenery) {
  for (int k = 1; k <= 3; ++k) buildPlane(k, kPlaneX[static_cast<size_t>(k - 1)]);
  for (auto& p : v_.planes) scenery.insert(p.group);
  const Globals& g = G();
  // The badge stands above the clouds.
  v_.badge.emplace(items(), g.LEFT + kBadgeX, kBadgeY, kBadge);
  makePlayerDraggable();
}

void AvionesScene::buildPlane(int k, float x) {
  Plane& p = v_.planes[static_cast<size_t>(k - 1)];
  p.group = eng::Group::create();
  p.group->name = "avion" + std::to_string(k);
  // A game plane starts where it flies without a hit, its picture on the bottom edge.
  const Globals& g = G();
  p.group->setPos(x, k == 3 ? kPlaneY : aviones::pilotYInView(g.TOP, g.BOTTOM, 0));
  auto shadow = eng::Image::create("aviones/sombra.png");
  shadow->name = "sombra";
  shadow->alpha = kShadowAlpha;
  shadow->setPos(kShadowOffset, kShadowOffset);
  p.group->insert(shadow);
  for (int j = 1; j <= 3; ++j) {
    auto pic = eng::Image::create(planePicture(k, j));
    pic->name = "avion";
    pic->isVisible = j == 3;
    p.group->insert(pic);
    p.pictures[static_cast<size_t>(j - 1)] = pic;
  }
  auto propeller = eng::Sprite::create({"aviones/helice.png", kPropellerW, kPropellerH, 2},
                                       {{.name = "gira", .start = 1, .count = 2, .timeMs = kPropellerMs * 2}});
  propeller->name = "helice";
  propeller->y = -kPropellerAhead;
  propeller->play();
  p.group->insert(propeller);
  if (k == 3) p.group->setScale(kPlayerScale);
}

void AvionesScene::show(Plane& p, int heading) {
  for (int j = 1; j <= 3; ++j) p.pictures[static_cast<size_t>(j - 1)]->isVisible = j == heading;
}

void AvionesScene::makePlayerDraggable() {
  auto plane = v_.planes[2].group;
  // Every release leaves the plane where the finger let it go: the drop test
  // always "places" it, and it keeps listening for the next touch.
  makeDraggable(plane, {.drop = [](const eng::Node&) { return 1; },
                        .focus = false,
                        .keepListening = true,
                        .onBegin =
                            [this](eng::Node& n) {
                              // Over the other planes and the clouds, under the home
                              // button, which stays touchable wherever the plane flies.
                              items().insert(n.shared_from_this());
                              v_.lastX = n.x;
                            },
                        .onMove =
                            [this](eng::Node& n) {
                              const Globals& g = G();
                              // The finger steers sideways only; the height is the game's.
                              n.y = v_.planes[2].group ? v_.planes[2].group->y : n.y;
                              n.x = aviones::keepOnScreen(n.x, g.LEFT, g.RIGHT, kPlayerMargin);
                              if (n.x != v_.lastX) {
                                show(v_.planes[2], n.x > v_.lastX ? static_cast<int>(aviones::Heading::Right)
                                                              : static_cast<int>(aviones::Heading::Left));
                                v_.lastMove = eng::now();
                              }
                              v_.lastX = n.x;
                            },
                        .onPlace = [this](eng::Node&, int) { show(v_.planes[2], static_cast<int>(aviones::Heading::Straight)); }});
}

void AvionesScene::newTurn() { nuevoturno(); }

void AvionesScene::nuevoturno() {
  Globals& g = G();
  turnAudio();
  if (g.SoundOn) {
    auto& a = eng::audio();
    a.play(a.loadStream(kDrone), {.loops = eng::kForever});
  }
  buildScenery();

  v_.score = 0;
  if (!replayingTurn()) target_ = aviones::grownTarget(target_, g.nivel);
  const float y = aviones::playerY(g.ALTO, 0);
  if (v_.planes[2].group) v_.planes[2].group->y = y;
  v_.climb = {y, y, eng::now()};
  for (auto& p : v_.planes) p.aciertos = 0;
  v_.badge->actualizaMarcador(0, false);

  // A fresh, empty cloud group above the planes, the cloud timer for ever.
  v_.cloudInfo.clear();
  v_.clouds = std::static_pointer_cast<eng::Group>(newPlayfield().shared_from_this());
  v_.clouds->name = "nubes";
  v_.cloudTimer.start(kCloudEveryMs, [this] { nuevacosa(); });

  v_.badge->setNumber(target_);
  v_.badge->actualizaMarcador(v_.score, true);
  inPlay = true;

  eng::log("nuevoturno");
  playNow(kNewTurn);
  setFrameStep([this](double) { frameStep(); });
  steerGamePlanes();
}

void AvionesScene::buildScenery() {
  const Globals& g = G();
  v_.scenery->clear();
  v_.farClouds->clear();
  for (int i = 1; i <= kSceneryCount; ++i) {
    const float x = g.LEFT + static_cast<float>(i) * g.ANCHOt / kSceneryCount;
    auto flower = eng::Image::create("aviones/flor.png");
    flower->name = "flor";
    // The height is drawn before the offset, one draw a statement: the order of
    // a call's arguments is each compiler's own, and a seed must place them
    // alike in every build.
    const int flowerY = eng::random(-kSceneryFromAbove, static_cast<int>(g.ALTO));
    flower->setPos(x + eng::random(10), flowerY);
    v_.scenery->insert(flower);
    auto tree = eng::Image::create("aviones/arbol" + std::to_string(eng::random(3)) + ".png");
    tree->name = "arbol";
    const int treeY = eng::random(-kSceneryFromAbove, static_cast<int>(g.ALTO));
    tree->setPos(x + eng::random(10), treeY);
    v_.scenery->insert(tree);
  }
  for (int i = 1; i <= kFarClouds; ++i) {
    auto cloud = eng::Image::create("aviones/nubes" + std::to_string(i) + ".png");
    cloud->name = "nubeLejana";
    v_.farClouds->insert(cloud);
    const float anchot = g.ANCHOt, alto = g.ALTO;
    eng::Anim(cloud)
        .loop()
        .then([anchot, alto](eng::Node& n) {
          n.alpha = std::min(1.f, 0.7f + static_cast<float>(eng::random(10)) / 20);
          n.setScale(static_cast<float>(eng::random(5)) / 10 + 0.7f);
          n.x = static_cast<float>(eng::random(static_cast<int>(anchot)));
          n.y = -kFarFromAbove - static_cast<float>(eng::random(static_cast<int>(alto)));
          return eng::TweenSpec{.time = kFarMs + eng::random(static_cast<int>(kFarRandomMs)),
                                .props = {{Prop::Y, kFarTo}}};
        })
        .start();
  }
}

void AvionesScene::nuevacosa() {
  if (!v_.clouds || v_.clouds->removed()) return;
  const Globals& g = G();
  column_ = aviones::nextColumn(column_, g.LEFT, g.RIGHT);
  const int v = aviones::cloudValue(target_);

  auto cloud = eng::Group::create();
  cloud->name = "nube";
  cloud->setPos(column_, -static_cast<float>(eng::random(kCloudFromMin, kCloudFromMax)));
  auto pic = eng::Image::create("aviones/nube" + std::to_string(eng::random(4)) + ".png");
  pic->name = "nubeFondo";
  pic->setScale(kCloudScale);
  pic->alpha = kCloudAlpha;
  cloud->insert(pic);
  const Calc calc = drawAnyOperation(v, kDifferenceUpper);
  auto text = label(calc.text(), 0, 0, {.size = kTextSize, .color = kTextColor, .maxWidth = kTextMaxWidth});
  text->name = "calculo";
  text->alpha = kTextAlpha;
  cloud->insert(text);
  v_.clouds->insert(cloud);

  auto fall = eng::Anim(cloud)
                  .then({.time = kCloudMs + eng::random(static_cast<int>(kCloudRandomMs)), .props = {{Prop::Y, kCloudTo}}})
                  .removeWhenDone()
                  .start();
  auto& info = v_.cloudInfo;
  std::erase_if(info, [](const CloudInfo& c) { return c.node.expired(); });
  info.push_back({cloud, v, false, calc, fall});
  if (v_.badge) v_.badge->group().toFront();
}

void AvionesScene::steerGamePlanes() {
  pilotoAutomatico(1);
  pilotoAutomatico(2);
}

void AvionesScene::pilotoAutomatico(int k) {
  Plane& p = v_.planes[static_cast<size_t>(k - 1)];
  if (!p.group) return;
  eng::cancelTweensOf(p.group.get());
  if (!inPlay) return;
  const Globals& g = G();
  const float noseX = p.group->x, noseY = aviones::noseY(p.group->y, p.group->xScale);
  // The right cloud nearest to the nose, else anywhere across the visible width.
  float tx = g.LEFT + static_cast<float>(eng::random(static_cast<int>(g.ANCHOt)));
  float best = std::numeric_limits<float>::max();
  if (v_.clouds && !v_.clouds->removed())
    for (auto& c : v_.cloudInfo) {
      auto n = c.node.lock();
      if (!n || n->parent() != v_.clouds.get() || c.tipo != target_) continue;
      const float d = std::hypot(n->x - noseX, n->y - noseY);
      if (d < best) {
        best = d;
        tx = n->x;
      }
    }
  const float ty = aviones::pilotYInView(g.TOP, g.BOTTOM, p.aciertos);
  show(p, static_cast<int>(aviones::headingFor(tx - p.group->x)));
  eng::tweenTo(p.group, {.time = kPilotMs + eng::random(static_cast<int>(kPilotRandomMs)),
                         .props = {{Prop::X, tx}, {Prop::Y, ty}},
                         .onComplete = [this, k] { pilotoAutomatico(k); }});
}

void AvionesScene::climbTo(float y) {
  Plane& p = v_.planes[2];
  v_.climb = {p.group ? p.group->y : y, y, eng::now()};
}

void AvionesScene::frameStep() {
  const Globals& g = G();
  // The child's plane: its height from the game, its picture straight when it stops.
  if (Plane& me = v_.planes[2]; me.group) {
    const double t = std::clamp((eng::now() - v_.climb.start) / kClimbMs, 0.0, 1.0);
    me.group->y = v_.climb.from + (v_.climb.to - v_.climb.from) * static_cast<float>(t);
    if (!me.pictures[2]->isVisible && eng::now() - v_.lastMove > kStraightAfterMs)
      show(me, static_cast<int>(aviones::Heading::Straight));
  }
  // The two game planes never fly through each other: side by side at one
  // height they keep a plane's width between their centres.
  if (v_.planes[0].group && v_.planes[1].group) {
    eng::Node& a = *v_.planes[0].group;
    eng::Node& b = *v_.planes[1].group;
    aviones::keepApart(a.x, a.y, b.x, b.y, kGamePlanesApart, kGamePlanesClearY, g.LEFT + kGamePlaneHalf,
                       g.LEFT + g.ANCHOt - kGamePlaneHalf);
  }
  // Hits: at most one cloud per plane in a frame.
  for (int k = 1; k <= 3; ++k) {
    if (!v_.clouds || v_.clouds->removed()) break;
    Plane& p = v_.planes[static_cast<size_t>(k - 1)];
    if (!p.group) continue;
    const float nx = p.group->x, ny = aviones::noseY(p.group->y, p.group->xScale);
    for (auto& c : v_.cloudInfo) {
      auto n = c.node.lock();
      if (!n || c.tocado || n->parent() != v_.clouds.get()) continue;
      if (!aviones::touches(n->x, n->y, nx, ny)) continue;
      c.tocado = true;
      hit(k, n);
      break;
    }
  }
  // The fields move down; what passes the bottom comes back above the top.
  if (v_.scenery)
    for (const auto& n : v_.scenery->children()) {
      n->y += kSceneryFall;
      if (n->y > g.ALTO + kSceneryBelow) {
        n->y = -kSceneryBackAbove - static_cast<float>(eng::random(kSceneryBackRandom));
        const float s = static_cast<float>(eng::random(5)) / 10 + 0.5f;
        n->xScale = s + 0.1f;
        n->yScale = s;
      }
    }
  if (v_.glow) v_.glow->rotation += kGlowTurn;
}

void AvionesScene::hit(int k, const eng::GroupPtr& cloud) {
  const Globals& g = G();
  Plane& p = v_.planes[static_cast<size_t>(k - 1)];
  int tipo = 0;
  Calc calc;
  for (auto& c : v_.cloudInfo)
    if (c.node.lock() == cloud) {
      tipo = c.tipo;
      calc = c.calc;
      c.fall.cancel();
    }
  eng::Group& layer = effects();
  const float cx = cloud->x, cy = cloud->y;
  if (tipo == target_) {
    ++p.aciertos;
    for (int i = 0; i < kSparkCount; ++i)
      emitter::emit(kSparks, layer, cx, cy, "particle" + std::to_string(eng::random(0, 4)) + ".png");
    if (k == 3) {
      answered(true, kindOf(calc), aviones::largestOf(calc));
      voice::sayCalc(calc.text() + "=" + std::to_string(tipo));
      playNow(kRight);
      v_.score = std::min(v_.score + 1, kStars);
      const bool reached = v_.badge->actualizaMarcador(v_.score, true);
      climbTo(aviones::playerY(g.ALTO, v_.score));
      if (reached && inPlay) goal();
    }
  } else {
    p.aciertos = aviones::afterWrong(p.aciertos);
    if (k == 3) {
      answered(false, kindOf(calc), aviones::largestOf(calc));
      voice::sayCalc(calc.text() + "=" + std::to_string(tipo));
      if (v_.score > 0) {
        playNow(kThunder);
        v_.score = aviones::scoreAfterWrong(v_.score);
        v_.badge->actualizaMarcador(v_.score, false);
        climbTo(aviones::playerY(g.ALTO, v_.score));
      }
    }
    for (int i = 0; i < kLightningCount; ++i) emitter::emit(kLightning, layer, cx, cy, "aviones/rayo.png");
  }
  steerGamePlanes();

  // The cloud leaves the group, on top of the view, shows its value, grows and fades.
  cloud->removeSelf();
  layer.insert(cloud);
  for (const auto& c : cloud->children())
    if (c->name == "calculo")
      if (auto* t = dynamic_cast<eng::Text*>(c.get())) {
        t->setText(std::to_string(tipo));
        fitWidth(*t, kTextMaxWidth);
      }
  eng::Anim(cloud)
      .then({.time = kHitFadeMs, .props = {{Prop::Scale, kHitGrow}, {Prop::Alpha, 0}}})
      .removeWhenDone()
      .start();
}

void AvionesScene::goal() {
  inPlay = false;
  playNow("mp3/aplausos1.mp3");
  v_.cloudTimer.stop();
  if (v_.clouds) {
    auto group = v_.clouds;
    eng::tweenTo(group, {.time = kGoalFadeMs,
                         .props = {{Prop::Alpha, 0}},
                         .onComplete =
                             [this, group] {
                               group->removeSelf();
                               if (v_.clouds == group) v_.clouds.reset();
                             }});
  }
  later(kWinDelayMs, [this] {
    clearFrameStep();
    victoria();
  });
}

void AvionesScene::onLeave() { v_.cloudTimer.stop(); }

// The child's plane steered under a falling cloud whose sum makes the target.
ShowMove AvionesScene::showMove() {
  const Plane& me = v_.planes[2];
  if (!inPlay || !me.group || !v_.clouds || v_.clouds->removed()) return {};
  const eng::Vec2 plane = centreOnScreen(*me.group);
  const Globals& g = G();
  for (const auto& c : v_.cloudInfo) {
    auto n = c.node.lock();
    if (!n || c.tocado || c.tipo != target_ || n->parent() != v_.clouds.get()) continue;
    const eng::Vec2 cloud = centreOnScreen(*n);
    // Only a cloud that has come into sight and is still well above the plane.
    if (cloud.y < g.TOP + 60 || cloud.y > plane.y - 200) continue;
    const float x = aviones::keepOnScreen(cloud.x, g.LEFT, g.RIGHT, kPlayerMargin);
    return ShowMove::dragFrom(plane, {x, plane.y}, me.group, 60);
  }
  return {};
}

}  // namespace cm

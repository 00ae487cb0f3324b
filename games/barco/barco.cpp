#include "games/barco/barco.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/globals.h"
#include "engine/anim/sequence.h"
#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/input/touch.h"
#include "games/barco/barco_logic.h"
#include "kit/calc_text.h"
#include "kit/humo.h"
#include "kit/pieces.h"
#include "kit/star_burst.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// ---- the game's values ----
// Backdrop: the sky hangs from the top edge, the forest stands behind the water.
constexpr float kForestY = 222;
constexpr float kWideSkyExtra = 1.06f;  // beyond 16:9 the sky is stretched by ANCHOt / 1280 x this
constexpr float kWaveBottom = 830, kWaveAlpha = 0.8f;
constexpr float kGroundAlpha = 0.8f;
constexpr float kCrestY = 419, kCrestAlpha = 0.7f;
constexpr float kClearY = 620, kClearAlpha = 0.6f;
constexpr double kCrestScrollMs = 18000, kClearScrollMs = 15000;

// The boat group and what it holds, in its own coordinates.
constexpr float kBoatX = 200;
constexpr float kChimneyX = 550, kChimneyBottom = 250;
constexpr float kChimneyTopX = 550, kChimneyTopY = 120;  // where the smoke leaves
constexpr float kDeckX = 545, kDeckY = 300;
constexpr float kFlagX = 668, kFlagY = 282;
constexpr float kHullX = 420, kHullY = 400;
constexpr float kRodX = 272, kRodY = 345;  // the beaver's feet, the rod group's pivot
constexpr float kBeaverAnchorY = 0.8f;
constexpr float kFirstSegmentX = -44, kFirstSegmentY = -58;  // in the beaver's paws
constexpr float kRest[4] = {30, 20, 10, 0};                  // rest angles of segments 2..5
constexpr float kChainX = 54, kChainY = 62;                   // a segment's reach from its pivot
constexpr float kTipX = 6, kTipSin = 12, kTipUp = 32;          // the tip within the last segment's box

// The endless motions: there and back, repeated this many times.
constexpr int kCycles = 1110;
constexpr float kWaveRise = 1.02f;
constexpr double kWaveMs = 6000;
constexpr float kDrift = 200, kSink = 10, kRoll = -4;
constexpr double kDriftMs = 23000, kSinkMs = 7000, kRollMs = 9000;
constexpr float kGroundRise = 1.05f;
constexpr double kGroundMs = 4000;
constexpr float kCrestSquash = 0.95f, kClearSquash = 0.9f;
constexpr double kCrestMs = 3000, kClearMs = 5500;
constexpr float kChimneyPulse = 1.03f;
constexpr double kChimneyMs = 600;
constexpr double kBlinkAfterMs = 1000, kBlinkAfterRandomMs = 200, kBlinkRandomMs = 400;

// The hook.
constexpr float kHookRestX = 200, kHookRestY = 460;
constexpr float kSwayX = 20, kSwayY = 10, kSwayAtY = 470;
constexpr double kSwayMs = 6000;
constexpr float kEyeAbove = 18;  // the line ties on this far above the hook's centre
const eng::Color kLineColor{0.1f, 0.1f, 0.1f, 0.4f};
constexpr float kLineWidth = 3;

// The cast.
constexpr float kWhipTo = 40, kWhipRod = 6, kRodBack = -6;
constexpr double kWhipMs = 250, kSpringMs = 3000, kRodTurnMs = 300;
// Added to rodEnd(), not a fixed place: y grows downwards, so the hook first swings 100 left of
// the rod's end and 150 above it.
constexpr float kWindUpX = -100, kWindUpY = -150;
constexpr double kWindUpMs = 400, kFlightMs = 400;
// Nothing caught: the hook drifts from where it landed.
constexpr float kDriftToX = 300, kDriftToY = 470;
constexpr double kDriftDownMs = 8000, kDriftAcrossMs = 10000;
// A catch.
constexpr float kBendTo = 50, kBendRod = 13;
constexpr float kValueScale = 2;
constexpr double kValueMs = 800;
constexpr float kOnHookTurn = 90;
constexpr float kHang = 100;  // a hooked fish's centre below the hook's
constexpr double kOnHookTurnMs = 150;
constexpr float kSinkTo = 1000;
constexpr double kSinkAwayMs = 1400;
// Also relative to rodEnd(): a catch is pulled 350 to the right of it and 100 above.
constexpr float kPullX = 350, kPullY = -100;
constexpr double kPullMs = 500, kFishGoneMs = 200, kReturnMs = 1200;

// Fish.
constexpr double kFishEveryMs = 2000;
constexpr int kFishPictures = 10;
constexpr float kFishScale = 1.2f, kFishFrom = 1000;
// Fish swim on three depth lanes, the deepest wholly above the bottom edge
// (a fish is 204 x 120 at its scale); a new fish takes a lane where it meets
// no other fish while either is in view, so no fish hides another's sum. When
// every lane is taken, no fish comes this time.
constexpr std::array<float, 3> kLaneY = {480, 565, 650};
constexpr float kFishWidth = 204, kFishGap = kFishWidth + 16;
constexpr double kSwimMs = 10000;
constexpr int kSwimRandomMs = 40000;
constexpr double kDifferenceUpper = 2;  // x - y with x up to twice the value
constexpr float kFishTextSize = 50, kFishTextAlpha = 0.9f, kFishTextWidth = 170;
const eng::Color kFishTextColor{0.11f, 0.16f, 0.24f, 1};

// The splash rings.
constexpr float kSplashY = 420, kRingRadius = 30, kRingStep = 20, kRingFlat = 0.1f;
const eng::Color kRingFill{1, 1, 1, 0.3f}, kRingOutline{0.45f, 0.78f, 1, 1};
constexpr float kRingStroke = 3, kRingWiden = 3, kRingWidenFlat = 0.2f;
constexpr double kRingInAfterMs = 200, kRingInMs = 100, kRingWidenAfterMs = 300, kRingOutMs = 1200,
                 kRingOutStepMs = 100;

// The goal.
constexpr double kFishFadeMs = 500, kWinAfterMs = 1500;

// The badge in the top-left corner, 15 units further in than 100, 100 so that
// the ring's shadow and outer stars are not cut by the screen's edges.
constexpr float kBadgeX = 115, kBadgeY = 115;
const BadgeValues kBadge{.shadowRadius = 110.f,
                         .discRadius = 100.f,
                         .discFill = eng::Color{1, 1, 1, 0.9f},
                         .stars = barco::kStarsToWin,
                         .starScale = 0.8f,
                         .ringRadius = 92.f,
                         .startIndex = 5,
                         .numberSize = 170.f,
                         .numberColor = eng::Color{1, 0.6f, 0, 1},
                         .pulseTo = 1.05f,
                         .pulseBack = 1.f,
                         .pulseMs = 800.0,
                         .starTurns = true,
                         .numberMaxWidth = 170};
const StarBurstValues kBurst{.form = StarBurstValues::Burst,
                             .radiusRange = 60.f,
                             .initScale = 0.2f,
                             .endScale = 0.6f,
                             .initAlpha = 0.8f,
                             .endAlpha = 0.f,
                             .durationBase = 1200.f,
                             .imagePrefix = std::string("brillo")};

// The funnel's smoke, made once for the run.
const TrailEmitter& smokeTrail() {
  static const TrailEmitter e = TrailEmitter{.initAngle = 270,
                                             .endAngle = 300,
                                             .radiusRange = 200,
                                             .particleRotation = 10,
                                             .initScale = 1,
                                             .endScale = 0.8f,
                                             .initAlpha = 0.9f,
                                             .endAlpha = 0.6f,
                                             .particleDuration = 3000};
  return e;
}

const char* const kWhoosh = "mp3/whoosh.mp3";
const char* const kSplash = "mp3/watersplash.mp3";
const char* const kRight = "mp3/pesca.mp3";
const char* const kWrong = "mp3/wrong5.mp3";
const char* const kApplause = "mp3/aplausos1.mp3";

GameValues makeValues() {
  GameValues v;
  v.scene = "barco";  // its number (3) and the bands come from its row of the game table
  v.speaker = SpeakerPlace::TopRight;  // the fish swim down to the bottom edge
  v.say = {"Pesca los peces que dan el número.",
           "Catch the fish that make the number.",
           "Pêche les poissons qui font le nombre.",
           "Pesca i pesci che fanno il numero.",
           "Pesque os peixes que dão o número.",
           "Поймай рыбок, где получается это число.",
           "Fang die Fische, die die Zahl ergeben."};
  v.home.at = eng::Vec2{62, 720 - 42};
  v.home.scale = 1.1f;
  v.home.alpha = 1;
  v.turn.birds = true;
  v.turn.jingle = true;
  v.turn.music = true;
  v.stopAudio = StopAudioWhen::Never;  // the main menu stops it
  v.effects = {kWhoosh, kSplash, kRight, kWrong, "mp3/positive1.mp3", kApplause, "mp3/win4.mp3", "mp3/button.mp3"};
  return v;
}

// A there-and-back loop of one property list, repeated kCycles times.
void endless(const eng::NodePtr& n, eng::PropList props, double ms) {
  eng::tweenTo(n, {.time = ms, .iterations = kCycles, .ease = Ease::ContinuousLoop, .props = std::move(props)});
}

// Node rotations are in degrees, while std::sin and std::cos take radians.
float deg(float a) { return a * std::numbers::pi_v<float> / 180.f; }

}  // namespace

// The first target is never shown as it stands, because nuevaPartida moves it on before the badge
// gets it. No build or leave method resets target_, so it keeps growing from visit to visit.
BarcoScene::BarcoScene() : GameScene(makeValues()), target_(barco::kFirstTarget) {}

void BarcoScene::buildBackdrop(eng::Group& backdrop) {
  const Globals& g = G();
  const float midX = g.ANCHO / 2;

  // The whole visible area takes the taps.
  v_.water = eng::Rect::create(midX, g.ALTO / 2, g.ANCHOt, g.ALTOt);
  v_.water->name = "tapArea";
  v_.water->setFillColor(1, 1, 1);
  v_.water->onTouch = [this](const eng::TouchEvent& e) { return onWaterTouch(e); };
  backdrop.insert(v_.water);

  auto sky = eng::Image::create("barco/cielo.png");
  sky->name = "cielo";
  sky->anchorY = 0;
  sky->setPos(midX, g.TOP);
  // Beyond 16:9 the bands frame the screen; the sky still reaches under them.
  if (g.ANCHOt > kSceneryWidth) sky->xScale = g.ANCHOt / kSceneryWidth * kWideSkyExtra;
  backdrop.insert(sky);

  auto forest = eng::Image::create("barco/bosque.png");
  forest->name = "bosque";
  forest->setPos(midX, kForestY);
  backdrop.insert(forest);

  v_.ola2 = eng::Image::create("barco/ola2.png");
  v_.ola2->name = "ola2";
  v_.ola2->anchorY = 1;
  v_.ola2->setPos(midX, kWaveBottom);
  v_.ola2->alpha = kWaveAlpha;
  backdrop.insert(v_.ola2);

  v_.smoke = addGroup(backdrop, "humo");

  // The boat: chimney, deck, flag, the beaver with its rod, the hull in front.
  v_.boat = eng::Group::create();
  v_.boat->name = "barcoGrupo";
  v_.boat->x = kBoatX;
  backdrop.insert(v_.boat);
  v_.chimney = eng::Image::create("barco/chimenea.png");
  v_.chimney->name = "chimenea";
  v_.chimney->anchorY = 1;
  v_.chimney->setPos(kChimneyX, kChimneyBottom);
  v_.boat->insert(v_.chimney);
  auto deck = eng::Image::create("barco/barco2.png");
  deck->name = "cubierta";
  deck->setPos(kDeckX, kDeckY);
  v_.boat->insert(deck);
  auto flag = eng::Image::create("barco/bandera.png");
  flag->name = "bandera";
  flag->setPos(kFlagX, kFlagY);
  v_.boat->insert(flag);

  v_.rod = eng::Group::create();
  v_.rod->name = "cana";
  v_.rod->setPos(kRodX, kRodY);
  v_.boat->insert(v_.rod);
  auto beaver = addGroup(*v_.rod, "castor");
  auto body = eng::Image::create("barco/castor.png");
  body->anchorY = kBeaverAnchorY;
  beaver->insert(body);
  v_.eyelids = eng::Image::create("barco/ojos.png");
  v_.eyelids->name = "ojos";
  v_.eyelids->anchorY = kBeaverAnchorY;
  v_.eyelids->isVisible = false;
  beaver->insert(v_.eyelids);
  v_.segments.clear();
  for (int i = 0; i < 4; ++i) {
    auto s = eng::Image::create("barco/cana.png");
    s->name = "segmento" + std::to_string(i + 2);
    s->anchorX = 1;  // each turns about its right end
    s->rotation = kRest[i];
    v_.rod->insert(s);
    v_.segments.push_back(s);
  }
  v_.segments[0]->setPos(kFirstSegmentX, kFirstSegmentY);

  auto hull = eng::Image::create("barco/barco1.png");
  hull->name = "casco";
  hull->setPos(kHullX, kHullY);
  v_.boat->insert(hull);

  v_.fondo = eng::Image::create("barco/fondo.png");
  v_.fondo->name = "fondo";
  v_.fondo->anchorY = 1;
  v_.fondo->setPos(midX, g.BOTTOM);
  v_.fondo->alpha = kGroundAlpha;
  backdrop.insert(v_.fondo);

  // Two copies of each band 1280 apart, scrolled right by the frame step.
  auto pair = [&](const char* image, const char* name, float y, float alpha) {
    WrapPair p;
    p.span = kSceneryWidth;
    for (int k = 0; k < 2; ++k) {
      auto n = eng::Image::create(image);
      n->name = name;
      n->setPos(midX - kSceneryWidth * k, y);
      n->alpha = alpha;
      backdrop.insert(n);
      (k == 0 ? p.a : p.b) = n;
    }
    return p;
  };
  v_.crests = pair("barco/ola1.png", "ola1", kCrestY, kCrestAlpha);
  v_.clearWater = pair("barco/agua_trans.png", "agua_trans", kClearY, kClearAlpha);

  v_.splashes = addGroup(backdrop, "salpicaduras");
}

void BarcoScene::buildFixed(eng::Group&) {
  const Globals& g = G();
  // The line, the hook and the badge stand above the fish, the bursts above them.
  v_.line = eng::Line::create(0, 0, 0, 0);
  v_.line->name = "sedal";
  v_.line->color = kLineColor;
  v_.line->strokeWidth = kLineWidth;
  items().insert(v_.line);
  v_.hook = eng::Image::create("barco/anzuelo.png");
  v_.hook->name = "anzuelo";
  v_.hook->setPos(kHookRestX, kHookRestY);
  items().insert(v_.hook);
  v_.badge = std::make_unique<TargetBadge>(items(), g.LEFT + kBadgeX, kBadgeY, kBadge);
  v_.bursts = addGroup(effects(), "brillos");
  setFrameStep([this](double) { frameStep(); });
}

// ---------------------------------------------------------------- the turn

void BarcoScene::nuevaPartida() {
  Globals& g = G();
  // What the last turn left running: the hook, the rod, the splashes.
  for (eng::Node* n : {static_cast<eng::Node*>(v_.hook.get()), static_cast<eng::Node*>(v_.rod.get())}) eng::cancelTweensOf(n);
  for (auto& s : v_.segments) {
    eng::cancelTweensOf(s.get());
    s->rotation = kRest[&s - &v_.segments[0]];
  }
  if (v_.busy) {
    // A hook stopped in mid-cast would never come free.
    v_.busy = false;
    v_.hook->setPos(kHookRestX, kHookRestY);
  }
  v_.onHook.reset();
  v_.splashes->clear();
  v_.badge->actualizaMarcador(0, false);
  v_.fish.clear();
  v_.crossings.clear();
  v_.fishGroup = addGroup(newPlayfield(), "peces");

  v_.fishTimer.start(kFishEveryMs, [this] { NuevoPEZ(); });
  v_.score = 0;

  if (!replayingTurn()) target_ = barco::nextTarget(target_, g.nivel);
  v_.badge->setNumber(target_);
  actualizaMarcador(true);
  inPlay = true;

  startEndlessMotions();
  swayHook();
  turnAudio();
}

void BarcoScene::startEndlessMotions() {
  // Started once a visit; the next turns keep them going where they are.
  if (v_.motions) return;
  v_.motions = true;
  endless(v_.ola2, {{Prop::YScale, kWaveRise}}, kWaveMs);
  endless(v_.boat, {{Prop::X, v_.boat->x + kDrift}}, kDriftMs);
  endless(v_.boat, {{Prop::Y, v_.boat->y + kSink}}, kSinkMs);
  endless(v_.boat, {{Prop::Rotation, kRoll}}, kRollMs);
  endless(v_.fondo, {{Prop::YScale, kGroundRise}}, kGroundMs);
  for (auto& n : {v_.crests.a, v_.crests.b}) endless(n, {{Prop::YScale, kCrestSquash}}, kCrestMs);
  for (auto& n : {v_.clearWater.a, v_.clearWater.b}) endless(n, {{Prop::YScale, kClearSquash}}, kClearMs);
  eng::Anim(v_.chimney)
      .loop(kCycles)
      .then({.time = kChimneyMs, .ease = Ease::ContinuousLoop, .props = {{Prop::YScale, kChimneyPulse}}})
      .call([this] { puff(); })
      .start();
  // The beaver blinks.
  eng::Anim(v_.eyelids)
      .loop()
      .then([](eng::Node& n) {
        n.isVisible = false;
        return eng::TweenSpec{.time = kBlinkAfterMs + eng::random(static_cast<int>(kBlinkAfterRandomMs)),
                              .props = {{Prop::Alpha, 1}}};
      })
      .then([](eng::Node& n) {
        n.isVisible = true;
        return eng::TweenSpec{.time = static_cast<double>(eng::random(static_cast<int>(kBlinkRandomMs))),
                              .props = {{Prop::Alpha, 1}}};
      })
      .start();
}

void BarcoScene::swayHook() {
  const float rx = v_.lastTapX ? *v_.lastTapX : kHookRestX, ry = v_.lastTapX ? kSwayAtY : kHookRestY;
  endless(v_.hook, {{Prop::X, rx + kSwayX}, {Prop::Y, ry + kSwayY}}, kSwayMs);
}

void BarcoScene::puff() {
  if (!inPlay || !v_.smoke || !v_.boat) return;
  const eng::Vec2 top = v_.smoke->contentToLocal(v_.boat->localToContent(kChimneyTopX, kChimneyTopY).x,
                                               v_.boat->localToContent(kChimneyTopX, kChimneyTopY).y);
  humo::emit(smokeTrail(), *v_.smoke, top.x, top.y, "barco/humo1.png");
  humo::emit(smokeTrail(), *v_.smoke, top.x, top.y, "barco/humo2.png");
}

void BarcoScene::NuevoPEZ() {
  if (!v_.fishGroup) return;
  std::erase_if(v_.fish, [](const Fish& f) { return f.node.expired(); });
  const Globals& g = G();
  const float midX = g.ANCHO / 2;
  Fish f;
  f.value = barco::fishValue(target_);
  const std::string picture = "barco/peces" + std::to_string(eng::random(kFishPictures)) + "_2" + ".png";
  f.leftwards = eng::random(2) == 1;
  const float from = f.leftwards ? midX + kFishFrom : midX - kFishFrom;
  const float to = f.leftwards ? midX - kFishFrom : midX + kFishFrom;
  const double ms = kSwimMs + eng::random(kSwimRandomMs);
  const double now = eng::now();
  std::erase_if(v_.crossings, [now](const Crossing& c) { return now >= c.startMs + c.ms; });
  std::vector<barco::Swim> others;
  for (const Crossing& c : v_.crossings)
    others.push_back({c.from + c.v * static_cast<float>(now - c.startMs), c.v, c.ms - (now - c.startMs), c.lane});
  const barco::Swim fresh{from, (to - from) / static_cast<float>(ms), ms, 0};
  const std::vector<int> lanes = barco::freeLanes(others, fresh, static_cast<int>(kLaneY.size()), kFishGap,
                                                  g.LEFT - kFishWidth / 2, g.LEFT + g.ANCHOt + kFishWidth / 2);
  if (lanes.empty()) return;
  const int lane = lanes[static_cast<size_t>(eng::random(static_cast<int>(lanes.size())) - 1)];
  v_.crossings.push_back({from, fresh.v, now, ms, lane});
  const float depth = kLaneY[static_cast<size_t>(lane)];

  auto fish = eng::Group::create();
  fish->name = "pez";
  fish->setPos(from, depth);
  auto pic = eng::Image::create(picture);
  pic->name = "pezImagen";
  pic->xScale = f.leftwards ? -kFishScale : kFishScale;
  pic->yScale = kFishScale;
  fish->insert(pic);
  f.calc = drawSumOrDifference(f.value, kDifferenceUpper);
  auto text = label(f.calc.text(), 0, 0,
                    {.size = kFishTextSize, .color = kFishTextColor, .maxWidth = kFishTextWidth});
  text->name = "texto";
  text->alpha = kFishTextAlpha;
  fish->insert(text);
  v_.fishGroup->insert(fish);
  // A caught fish still hanging or sinking stays in front of the new one.
  for (const Fish& o : v_.fish)
    if (auto n = o.node.lock(); o.caught && n && n->parent() == v_.fishGroup.get()) n->toFront();
  f.node = fish;
  f.text = text;
  v_.fish.push_back(f);
  // Across to the mirror position on the other side, and gone there.
  eng::Anim(fish).then({.time = ms, .props = {{Prop::X, to}}}).removeWhenDone().start();
  // The hook stays in front of every fish: the fish group lies under it.
}

// ---------------------------------------------------------------- every frame

void BarcoScene::frameStep() {
  // Segments 3..5 hang on the end of the one before.
  for (size_t i = 1; i < v_.segments.size(); ++i) {
    const eng::Image& p = *v_.segments[i - 1];
    const float a = deg(p.rotation);
    v_.segments[i]->setPos(p.x - kChainX * std::cos(a), p.y - kChainY * std::sin(a));
  }
  // The fish on the hook goes where the hook goes, its mouth sliding onto the point.
  if (auto f = v_.onHook.lock()) {
    const float t = static_cast<float>(std::clamp((eng::now() - v_.hangStart) / kOnHookTurnMs, 0.0, 1.0));
    f->setPos(v_.hook->x + v_.hangFrom.x * (1 - t), v_.hook->y + v_.hangFrom.y + (kHang - v_.hangFrom.y) * t);
  }
  const eng::Vec2 tip = rodTip();
  const eng::Vec2 from = v_.line->contentToLocal(tip.x, tip.y);
  const eng::Vec2 eye = v_.hook->localToContent(0, -kEyeAbove);
  const eng::Vec2 to = v_.line->contentToLocal(eye.x, eye.y);
  v_.line->setPoints({from, to});
  // The wave crests and the clear water scroll right for ever.
  const float midX = G().ANCHO / 2;
  v_.crests.step(static_cast<float>(kSceneryWidth * eng::kTickMs / kCrestScrollMs), midX);
  v_.clearWater.step(static_cast<float>(kSceneryWidth * eng::kTickMs / kClearScrollMs), midX);
}

eng::Vec2 BarcoScene::rodEnd() const { return v_.segments.back()->localToContent(0, 0); }

eng::Vec2 BarcoScene::rodTip() const {
  const eng::Image& last = *v_.segments.back();
  const eng::Bounds b = last.contentBounds();
  const float s = std::sin(deg(last.rotation));
  return {b.xMin + kTipX + kTipSin * s, (b.yMin + b.yMax) / 2 - kTipUp * s};
}

// ---------------------------------------------------------------- the touches

bool BarcoScene::onWaterTouch(const eng::TouchEvent& e) {
  if (e.phase != eng::TouchPhase::Began) return true;
  // Beyond 16:9 the black bands cover the sides: a tap there is not in the water.
  const Globals& g = G();
  if (e.x < g.LEFT || e.x > g.ANCHO - g.LEFT) return true;
  if (barco::castsAt(e.y, v_.busy)) cast(e.x, e.y);
  return true;
}

void BarcoScene::bendRod(float segmentsTo, float rodTo) {
  for (size_t i = 0; i < v_.segments.size(); ++i) {
    eng::cancelTweensOf(v_.segments[i].get());
    eng::Anim(v_.segments[i])
        .then({.time = kWhipMs, .props = {{Prop::Rotation, segmentsTo}}})
        .then({.time = kSpringMs, .ease = Ease::OutElastic, .props = {{Prop::Rotation, kRest[i]}}})
        .start();
  }
  eng::cancelTweensOf(v_.rod.get());
  eng::Anim(v_.rod)
      .then({.time = kRodTurnMs, .ease = Ease::OutQuad, .props = {{Prop::Rotation, rodTo}}})
      .then({.time = kRodTurnMs, .ease = Ease::OutQuad, .props = {{Prop::Rotation, kRodBack}}})
      .start();
}

void BarcoScene::cast(float x, float y) {
  const eng::Vec2 at = v_.hook->parent()->contentToLocal(x, y);
  playNow(kWhoosh);
  eng::cancelTweensOf(v_.hook.get());
  bendRod(kWhipTo, kWhipRod);
  v_.busy = true;
  v_.lastTapX = at.x;
  const eng::Vec2 p = v_.hook->parent()->contentToLocal(rodEnd().x, rodEnd().y);
  eng::Anim(v_.hook)
      .then({.time = kWindUpMs, .props = {{Prop::X, p.x + kWindUpX}, {Prop::Y, p.y + kWindUpY}}})
      .then({.time = kFlightMs,
             .ease = Ease::OutQuad,
             .props = {{Prop::X, at.x}, {Prop::Y, at.y}},
             .onStart =
                 [this, p, at] {
                   salpicadura((p.x + at.x) / 2);
                   playNow(kSplash);
                 }})
      .onComplete([this, at] { checkCatch(at.x, at.y); })
      .start();
}

void BarcoScene::checkCatch(float x, float y) {
  std::vector<barco::FishSpot> spots;
  std::vector<Fish*> live;
  if (v_.fishGroup && !v_.fishGroup->removed())
    for (auto& f : v_.fish) {
      auto n = f.node.lock();
      if (!n || n->removed() || f.caught) continue;
      spots.push_back({n->x, n->y});
      live.push_back(&f);
    }
  const int i = barco::caughtFish(spots, x, y);
  if (i < 0) {
    hookDrifts();
    return;
  }
  caught(*live[static_cast<size_t>(i)]);
}

void BarcoScene::hookDrifts() {
  v_.busy = false;
  eng::tweenTo(v_.hook, {.time = kDriftDownMs, .ease = Ease::OutElastic, .props = {{Prop::Y, kDriftToY}}});
  eng::tweenTo(v_.hook, {.time = kDriftAcrossMs, .ease = Ease::InOutBack, .props = {{Prop::X, kDriftToX}}});
}

void BarcoScene::caught(Fish& fish) {
  fish.caught = true;
  auto node = fish.node.lock();
  auto text = fish.text.lock();
  // In front of every other fish, so its value reads on the hook.
  node->toFront();
  const bool right = fish.value == target_;
  const int value = fish.value;
  answered(right, fish.calc.op == '+' ? SumKind::Addition : SumKind::Subtraction, barco::largestOf(fish.calc));
  voice::sayCalc(fish.calc.text() + "=" + std::to_string(value));
  if (text) {
    text->setText(std::to_string(value));
    fitWidth(*text, kFishTextWidth);
    eng::tweenTo(text, {.time = kValueMs, .props = {{Prop::XScale, text->xScale * kValueScale}, {Prop::YScale, kValueScale}}});
  }
  if (right) {
    // Onto the hook: it stops swimming and hangs head up, its value upright.
    eng::cancelTweensOf(node.get());
    const float turn = fish.leftwards ? kOnHookTurn : -kOnHookTurn;
    eng::tweenTo(node, {.time = kOnHookTurnMs, .props = {{Prop::Rotation, turn}}});
    if (text) eng::tweenTo(text, {.time = kOnHookTurnMs, .props = {{Prop::Rotation, -turn}}});
    v_.onHook = node;
    v_.hangFrom = {node->x - v_.hook->x, node->y - v_.hook->y};
    v_.hangStart = eng::now();
  } else {
    eng::tweenTo(node, {.time = kSinkAwayMs, .props = {{Prop::Y, kSinkTo}, {Prop::Alpha, 0}}});
    if (v_.score > 0) {
      v_.score = barco::scoreAfter(v_.score, false);
      actualizaMarcador(false);
    }
  }
  eng::cancelTweensOf(v_.hook.get());
  bendRod(kBendTo, kBendRod);
  const eng::Vec2 p = v_.hook->parent()->contentToLocal(rodEnd().x, rodEnd().y);
  playNow(right ? kRight : kWrong);

  std::weak_ptr<eng::Group> weak = node;
  eng::Anim(v_.hook)
      .then({.time = kPullMs, .props = {{Prop::X, p.x + kPullX}, {Prop::Y, p.y + kPullY}}})
      .call([this, weak, right] {
        if (right) {
          v_.score = barco::scoreAfter(v_.score, true);
          actualizaMarcador(true);
          const eng::Group& b = v_.badge->group();
          CirculoEstrellas(*v_.bursts, b.x, b.y, kBurst);
          playNow("mp3/confirm" + std::to_string(eng::random(4)) + ".mp3");
        }
        if (auto f = weak.lock()) {
          eng::cancelTweensOf(f.get());
          eng::Anim(f).then({.time = kFishGoneMs, .props = {{Prop::Alpha, 0}}}).removeWhenDone().start();
        }
      })
      .then({.time = kReturnMs,
             .ease = Ease::OutBack,
             .props = {{Prop::X, kHookRestX}, {Prop::Y, kHookRestY}},
             .onStart =
                 [this, p] {
                   salpicadura((p.x + kHookRestX) / 2);
                   playNow(kSplash);
                 }})
      .onComplete([this] { v_.busy = false; })
      .start();
}

void BarcoScene::salpicadura(float x) {
  for (int i = 1; i <= 3; ++i) {
    auto ring = eng::Circle::create(x, kSplashY, kRingRadius + kRingStep * static_cast<float>(i));
    ring->name = "anillo";
    ring->fill = kRingFill;
    ring->stroke = kRingOutline;
    ring->strokeWidth = kRingStroke;
    ring->yScale = kRingFlat;
    ring->alpha = 0;
    v_.splashes->insert(ring);
    eng::Anim(ring)
        .then({.time = kRingInMs, .delay = kRingInAfterMs, .props = {{Prop::Alpha, 1}}})
        .then({.time = kRingOutMs + kRingOutStepMs * i,
               .delay = kRingWidenAfterMs,
               .props = {{Prop::XScale, kRingWiden}, {Prop::YScale, kRingWidenFlat}, {Prop::Alpha, 0}}})
        .removeWhenDone()
        .start();
  }
}

// ---------------------------------------------------------------- the score and the win

void BarcoScene::actualizaMarcador(bool bounce) {
  if (v_.badge->actualizaMarcador(v_.score, bounce) && inPlay) goal();
}

void BarcoScene::goal() {
  inPlay = false;
  playNow(kApplause);
  v_.fishTimer.stop();
  if (v_.fishGroup) {
    auto group = v_.fishGroup;
    v_.fishGroup.reset();
    v_.fish.clear();
  v_.crossings.clear();
    v_.onHook.reset();
    eng::Anim(group).then({.time = kFishFadeMs, .props = {{Prop::Alpha, 0}}}).removeWhenDone().start();
  }
  later(kWinAfterMs, [this] { win(); });
}

void BarcoScene::win() {
  // Must come before victoria(), or it would cut off any sound started there.
  eng::audio().stopAll();
  victoria();
}

void BarcoScene::onLeave() { v_.fishTimer.stop(); }

// A cast at a fish in sight whose sum makes the target, while the hook is free.
ShowMove BarcoScene::showMove() {
  if (!inPlay || v_.busy || !v_.fishGroup) return {};
  const Globals& g = G();
  for (const Fish& f : v_.fish) {
    auto n = f.node.lock();
    if (!n || f.caught || f.value != target_ || n->parent() != v_.fishGroup.get()) continue;
    const eng::Vec2 c = centreOnScreen(*n);
    if (c.x < std::max(g.LEFT, -160.f) + 80 || c.x > std::min(g.RIGHT, g.ANCHO + 160) - 80) continue;
    if (!barco::castsAt(c.y, v_.busy)) continue;
    return ShowMove::tap(c, 50);
  }
  return {};
}

}  // namespace cm

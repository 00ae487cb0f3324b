#include "games/globos/globos.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "engine/anim/sequence.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "kit/calc_text.h"
#include "kit/drag.h"
#include "kit/looks.h"
#include "kit/pieces.h"
#include "kit/scenery.h"
#include "kit/star_burst.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// ---- the game's values ----
// Sky, answer ring and cloud scenery.
const char* const kSky = "barcas/cielo2.png";
constexpr float kRingRadius = 100, kRingUp = 100;  // the ring's centre: ALTO - kRingUp
constexpr float kGripSlack = 16;  // room around the ring's edge that still takes the sum
const eng::Color kRingFill{1, 1, 1, 0.85f};
const eng::Color kRingStroke = eng::Color::rgb(0x9fd8f5);
constexpr float kRingStrokeWidth = 6;

const char* const kBand = "barcas/nubes0.png";
// The second copy starts 1279 to the left but the band travels 1280, so the two overlap by one
// unit and no seam opens between them.
constexpr float kBandY = 600, kBandGap = -1279, kBandMove = 1280;
constexpr double kBandMs = 90000;
constexpr int kClouds = 5;
constexpr float kCloudStepX = -200, kCloudStepY = 70, kCloudTo = 2080, kCloudAlpha = 0.8f;
constexpr double kCrossMs = 20000;  // + random(50000) for each crossing
constexpr int kCrossExtraMs = 50000;
const char* const kDove = "images/paloma.png";
constexpr float kDoveW = 97, kDoveH = 73, kDoveX = 2920, kDoveY = 98, kDoveTo = -1080;
constexpr int kDoveFrames = 5;
constexpr double kDoveFrameMs = 500;  // one pass of the five frames

// Balloons.
const char* const kBasket = "barcas/cesta.png";
constexpr float kBasketDown = 213;
constexpr float kRiderDown = 230;
constexpr float kRiderScale = 0.5f, kRiderSpeed = 0.7f;
constexpr float kNumberUp = 30, kNumberSize = 110, kNumberMaxWidth = 200;
constexpr float kStartY = -500;
constexpr double kDescentMs = 2800, kDescentStepMs = 500;
// The bob is relative to where the balloon is when it begins, so kBobFromMs must lie after the
// last landing: 2800 + 2 * 500 = 3800 ms, before 4000. The cycles last 4000, 5000 and 6000 ms,
// which keeps the balloons out of step.
constexpr double kBobFromMs = 4000, kBobMs = 3000, kBobStepMs = 1000;  // cycle 3000 + 1000 i
constexpr float kBob = 10;
// The numbers: dark on a white outline, so that they read on every envelope.
const eng::Color kNumberColor = eng::Color::rgb(0x1f2a5c);
const eng::Color kNumberOutline = eng::Color::rgb(0xffffff);
constexpr float kNumberOutlineWidth = 6;

// The sum to place.
constexpr float kSumSize = 90;
// In the white ring a deep gold with a pale rim; on its balloon the bright
// yellow with a brown rim, which reads on every envelope.
const eng::Color kSumColor = eng::Color::rgb(0x8a6f00);
const eng::Color kSumOutline = eng::Color::rgb(0xfff3a6);
const eng::Color kPlacedColor{1, 1, 0, 1};
const eng::Color kPlacedOutline = eng::Color::rgb(0x7a4300);
constexpr float kSumOutlineWidth = 5;
constexpr float kGrowFrom = 2;
constexpr double kGrowMs = 1800;
constexpr float kWobble = 1.03f;
constexpr double kWobbleWideMs = 400, kWobbleHighMs = 600;
constexpr double kHomeMs = 500;
// A placed sum: above the number, shrunk, and never wider than the envelope there.
constexpr float kPlacedUp = 100, kPlacedScale = 0.7f, kPlacedMaxWidth = 230;
constexpr double kPlaceMs = 500;

constexpr double kNextSumMs = 1400, kWinMs = 1000;

GameValues makeValues() {
  GameValues v;
  v.scene = "globos";  // its number (5) comes from its row of the game table
  v.say = {"Pon cada suma en su globo.",
           "Put each sum on its balloon.",
           "Mets chaque addition sur sa montgolfière.",
           "Metti ogni somma sulla sua mongolfiera.",
           "Coloque cada soma no seu balão.",
           "Поставь каждую сумму на свой шар.",
           "Setze jede Rechnung auf ihren Ballon."};
  v.home.alpha = 0.8f;
  v.turn.jingle = true;
  v.turn.music = true;
  v.stopAudio = StopAudioWhen::HideDid;
  v.winJingle = "mp3/win4.mp3";
  v.effects = {looks::kPop,   looks::kNewItem,     looks::kTake,   looks::kDrop,    looks::kRight,
               looks::kWrong, "mp3/aplausos1.mp3", "mp3/win4.mp3", "mp3/button.mp3"};
  return v;
}

std::shared_ptr<eng::Text> outlinedText(const std::string& s, float x, float y, float size, eng::Color fill,
                                        eng::Color outline, float width) {
  auto t = eng::Text::create(s, x, y, "fredoka", size);
  t->embossed = true;
  t->color = fill;
  t->outline = width;
  t->outlineColor = outline;
  return t;
}

}  // namespace

GlobosScene::GlobosScene() : GameScene(makeValues()), riders_(kRiderScale, kRiderSpeed, true) {}

void GlobosScene::buildBackdrop(eng::Group& backdrop) {
  const Globals& g = G();
  auto sky = eng::Image::create(kSky);
  sky->name = "cielo";
  sky->setPos(g.ANCHO / 2, g.ALTO / 2);
  stretchToVisible(*sky);
  backdrop.insert(sky);
}

void GlobosScene::buildFixed(eng::Group&) {
  const Globals& g = G();
  // The ring stands above the turn's balloons, under the number asked.
  v_.ring = answerRing(items(), {.x = g.ANCHO / 2,
                                 .y = g.ALTO - kRingUp,
                                 .radius = kRingRadius,
                                 .fill = kRingFill,
                                 .stroke = kRingStroke,
                                 .strokeWidth = kRingStrokeWidth});
}

// The range starts from nivel as it is at the first entry of the run.
void GlobosScene::startRun() { range_ = globos::firstRange(G().nivel); }

void GlobosScene::newTurn() { nuevoturno(); }

void GlobosScene::nuevoturno() {
  Globals& g = G();
  riders_.stop();
  riders_.clear();
  if (!replayingTurn()) range_ = globos::nextRange(range_, g.nivel);
  v_.pool = globos::numberPool(range_);

  eng::Group& field = newPlayfield();
  buildScenery(field);

  turnAudio();
  eng::log("nuevoturno");

  v_.iconos = newItemLayer(items());
  buildBalloons(field);

  v_.asked = 0;
  v_.order = {1, 2, 3};
  shuffleTable(&v_.order);
  riders_.start();
  inPlay = true;
}

void GlobosScene::buildScenery(eng::Group& field) {
  const Globals& g = G();
  // The cloud band: two copies that scroll right and wrap. On screens wider than
  // 16:9 both are widened alike, so that the band never shows a gap.
  const float f = wideStretch();
  auto a = eng::Image::create(kBand);
  auto b = eng::Image::create(kBand);
  a->name = b->name = "nubes0";
  a->setPos(g.ANCHO / 2, kBandY);
  b->setPos(a->x + kBandGap * f, kBandY);
  a->xScale = b->xScale = f;
  field.insert(a);
  field.insert(b);
  scrollBand(a, b, kBandMove * f, kBandMs);

  auto crossing = [] { return kCrossMs + eng::random(kCrossExtraMs); };
  for (int i = 1; i <= kClouds; ++i) {
    auto c = eng::Image::create("barcas/nube" + std::to_string(i) + ".png");
    c->name = "nube";
    c->alpha = kCloudAlpha;
    c->setPos(kCloudStepX * i, kCloudStepY * i);
    field.insert(c);
    drift(c, {.toX = kCloudTo, .ms = crossing});
  }

  auto dove = eng::Sprite::create({kDove, kDoveW, kDoveH, kDoveFrames},
                                  {{.name = "vuela", .start = 1, .count = kDoveFrames, .timeMs = kDoveFrameMs}});
  dove->name = "paloma";
  dove->setPos(kDoveX, kDoveY);
  dove->play();
  field.insert(dove);
  drift(dove, {.toX = kDoveTo, .ms = crossing});
}

void GlobosScene::buildBalloons(eng::Group& field) {
  const Globals& g = G();
  const int offset = globos::drawRiderOffset();
  for (int i = 1; i <= 3; ++i) {
    Balloon& b = v_.balloons[static_cast<size_t>(i - 1)];
    const globos::Point rest = globos::restOf(i, g.ANCHO, g.LEFT);
    b.number = v_.pool[static_cast<size_t>(i - 1)];
    b.node = eng::Group::create();
    b.node->name = "globo" + std::to_string(i);
    b.node->setPos(rest.x, kStartY);

    auto pic = eng::Image::create(globos::drawBalloonPicture(i));
    pic->name = "picture";
    b.node->insert(pic);
    riders_.load(*b.node, globos::riderOf(i, offset), 0, kRiderDown);
    auto basket = eng::Image::create(kBasket);
    basket->name = "cesta";
    basket->setPos(0, kBasketDown);
    b.node->insert(basket);
    auto number = outlinedText(std::to_string(b.number), 0, -kNumberUp, kNumberSize, kNumberColor, kNumberOutline,
                               kNumberOutlineWidth);
    number->name = "number";
    fitWidth(*number, kNumberMaxWidth);
    b.node->insert(number);
    field.insert(b.node);

    // Down one after another, each with its pop; the third's arrival offers the first sum.
    const bool last = i == 3;
    eng::tweenTo(b.node, {.time = kDescentMs,
                          .delay = kDescentStepMs * (i - 1),
                          .ease = Ease::OutQuad,
                          .props = {{Prop::Y, rest.y}},
                          .onStart = [this] { playNow(looks::kPop); },
                          .onComplete =
                              [this, last] {
                                if (last) nuevacosa();
                              }});
    // From 4000 ms on it bobs down and back, for ever.
    eng::tweenTo(b.node, {.time = kBobMs + kBobStepMs * i,
                          .delay = kBobFromMs,
                          .iterations = eng::kForever,
                          .ease = Ease::ContinuousLoop,
                          .props = {{Prop::Y, kBob}},
                          .delta = true});
  }
}

void GlobosScene::nuevacosa() {
  ++v_.asked;
  if (v_.asked < 4) {
    playNow(looks::kNewItem);
    offerSum(v_.order[static_cast<size_t>(v_.asked - 1)]);
    return;
  }
  // All three placed: the riders stand still, and the win follows.
  riders_.stop();
  later(kWinMs, [this] { win(); });
}

void GlobosScene::offerSum(int balloon) {
  if (!v_.iconos) return;
  const Globals& g = G();
  const float x = g.ANCHO / 2, y = g.ALTO - kRingUp;
  const int number = v_.balloons[static_cast<size_t>(balloon - 1)].number;
  auto item = outlinedText(textoSuma(number), x, y, kSumSize, kSumColor, kSumOutline, kSumOutlineWidth);
  item->name = "item";
  item->setScale(kGrowFrom);
  v_.iconos->insert(item);
  v_.item = item;
  v_.itemBalloon = balloon;
  eng::Anim(item)
      .then({.time = kGrowMs, .ease = Ease::OutBounce, .props = {{Prop::Scale, 1}}})
      .loop()
      .then({.time = kWobbleWideMs, .props = {{Prop::XScale, kWobble}, {Prop::YScale, 1}}})
      .then({.time = kWobbleHighMs, .props = {{Prop::XScale, 1}, {Prop::YScale, kWobble}}})
      .start();

  DragSpec d;
  d.click = looks::kTake;
  d.onBegin = [text = item->textValue()](eng::Node&) { voice::sayCalc(text); };
  d.homeMs = kHomeMs;
  d.home = eng::Vec2{x, y};
  // A sum caught during its grow-in is dragged at its own size.
  d.onMove = [](eng::Node& it) {
    if (it.yScale > kWobble + 0.01f) it.setScale(1);
  };
  d.drop = [this, balloon](const eng::Node& it) {
    const eng::GroupPtr& b = v_.balloons[static_cast<size_t>(balloon - 1)].node;
    return b && globos::dropHits(it.x, it.y, b->x, b->y) ? 1 : 0;
  };
  d.onPlace = [this, balloon](eng::Node& it, int) { rightDrop(it, balloon); };
  d.onMiss = [this, balloon](eng::Node& it) { wrongDrop(it, balloon); };
  // The whole ring takes the touch, not only the sum's glyphs.
  d.grip = 2 * kRingRadius + kGripSlack;
  makeDraggable(item, std::move(d));
}

void GlobosScene::rightDrop(eng::Node& item, int balloon) {
  const eng::GroupPtr b = v_.balloons[static_cast<size_t>(balloon - 1)].node;
  if (v_.iconos) CirculoEstrellas(*v_.iconos, item.x, item.y, looks::sparkleRing());
  auto keep = item.shared_from_this();
  eng::cancelTweensOf(keep.get());
  if (b) {
    keep->removeSelf();
    keep->setPos(0, -kPlacedUp);
    b->insert(keep);
  }
  auto* text = dynamic_cast<eng::Text*>(keep.get());
  float sx = kPlacedScale;
  if (text) {
    text->setText(text->text() + "=");
    text->color = kPlacedColor;
    text->outlineColor = kPlacedOutline;
    const float w = text->width();
    if (w * sx > kPlacedMaxWidth) sx = kPlacedMaxWidth / w;
  }
  eng::tweenTo(
      keep, {.time = kPlaceMs, .ease = Ease::OutElastic, .props = {{Prop::XScale, sx}, {Prop::YScale, kPlacedScale}}});
  answered(true, SumKind::Addition, v_.balloons[static_cast<size_t>(balloon - 1)].number);
  playNow(looks::kDrop);
  playNow(looks::kRight);
  riders_.react(balloon, kAlegria);
  later(kNextSumMs, [this] { nuevacosa(); });
}

void GlobosScene::wrongDrop(eng::Node& item, int balloon) {
  // The sum's own balloon's rider shakes its head; the sum goes back to the ring
  // at its own size (a drag that began during the grow-in stopped it half-way).
  answered(false, SumKind::Addition, v_.balloons[static_cast<size_t>(balloon - 1)].number);
  riders_.react(balloon, kError);
  playNow(looks::kWrong);
  eng::tweenTo(item.shared_from_this(),
               {.time = kHomeMs, .ease = Ease::OutElastic, .props = {{Prop::XScale, 1}, {Prop::YScale, 1}}});
}

void GlobosScene::win() {
  // The stop comes first, since victoria's own sounds would be cut off if the order were reversed.
  eng::audio().stopAll();
  victoria();
}

void GlobosScene::onLeave() {
  riders_.stop();
  riders_.clear();
}

// The sum on offer goes to its own balloon.
ShowMove GlobosScene::showMove() {
  auto item = v_.item.lock();
  if (!inPlay || !item || !v_.iconos || item->parent() != v_.iconos.get() || v_.itemBalloon < 1) return {};
  const eng::GroupPtr& b = v_.balloons[static_cast<size_t>(v_.itemBalloon - 1)].node;
  if (!b || !b->parent()) return {};
  const Globals& g = G();
  const eng::Vec2 home = v_.iconos->localToContent(g.ANCHO / 2, g.ALTO - kRingUp);
  return ShowMove::dragFrom(home, b->parent()->localToContent(b->x, b->y - globos::kDropAbove), item,
                            std::max(item->width(), item->height()) / 2);
}

}  // namespace cm

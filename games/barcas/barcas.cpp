#include "games/barcas/barcas.h"

#include <algorithm>

#include "app/globals.h"
#include "engine/anim/sequence.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "games/barcas/barcas_logic.h"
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

// The home button: 62 in from the visible left edge, 42 above the bottom of the content.
constexpr float kHomeX = 62, kHomeY = 720 - 42, kHomeScale = 1.1f;

// Backdrop.
constexpr float kCloudsY = 150, kStillCloudsY = 80, kStillCloudsScale = 0.8f, kStillCloudsAlpha = 0.6f;
constexpr double kCloudsMs = 80000;
constexpr float kLandY = 266;        // the landscape's band, from the hills' tops down to the bank
// The far water: the first strip squeezed in height (far waves look flatter),
// its crest on the bank at y 355, reaching down under the first moving strip.
constexpr float kStillRiverTop = 352, kStillRiverScale = 0.3f;
constexpr float kWideSkyExtra = 1.06f;  // the sky's stretch beyond 16:9: ANCHOt / 1280 x this

// The disc where the calculations appear, in the visible bottom-right corner.
constexpr float kDiscInset = 140, kDiscRadius = 110, kDiscStroke = 6;
constexpr float kGripSlack = 16;  // room around the disc's edge that still takes the sum
const eng::Color kDiscFill{1, 1, 1, 1}, kDiscOutline{0.5f, 0.7f, 1, 0.4f};

// River strips 1..5: left-anchored at y = 520 + 35 i, two copies 1280 apart
// (less 1 of overlap), drifting 1280 right in 38000 - 5000 i ms, nearer faster.
constexpr float kRiverY = 520, kRiverStep = 35, kRiverOverlap = 1;
constexpr double kRiverMs = 38000, kRiverMsStep = 5000;

// Boats: sail in from far left one after another, then bob for ever.
constexpr float kSailFrom = -5000;
constexpr double kSailMs = 3800, kSailStepMs = 100;
constexpr float kBob = 10;
constexpr double kBobMs = 3000, kBobMsStep = 1000;
constexpr float kPassengerX = -70, kPassengerY = 90, kFrontY = 103;
constexpr float kNumberX = 70, kNumberSize = 80, kNumberMaxWidth = 200;
const eng::Color kNumberColor{0, 1, 1, 1};

// Characters: load scale, speed factor, with the per-frame drift.
constexpr float kCharacterScale = 0.6f, kCharacterSpeed = 0.7f;

// Leaping fish: each turns about a point below the screen, its anchor three
// picture heights below its top, from out of sight across the river and down.
constexpr float kFishPivotBelow = 100, kFishAnchorY = 3;
constexpr int kFishFromMin = 90, kFishFromMax = 270, kFishToMin = 90, kFishToMax = 120;
constexpr double kFishWaitMs = 4000, kFishWaitRandomMs = 4000, kFishLeapMs = 4000;

// The calculation to place.
constexpr float kItemSize = 90;
// A deep magenta on the white disc; once on the boat's dark plaque, a pale one.
const eng::Color kItemColor = eng::Color::rgb(0xc000c0);
const eng::Color kPlacedColor = eng::Color::rgb(0xffb3ff);
// Kept inside the visible area however long the calculation grows.
constexpr float kItemMaxWidth = 250;
constexpr float kItemFrom = 2;
constexpr double kItemInMs = 1800;
constexpr float kBreathe = 1.03f;
constexpr double kBreatheUpMs = 400, kBreatheBackMs = 600;
constexpr double kBackToDiscMs = 500;
// A delivered calculation sits just above the boat's number.
constexpr float kPlacedX = 70, kPlacedY = -50, kPlacedScale = 0.4f;
constexpr double kPlacedMs = 500;

constexpr double kNextItemMs = 1600, kWinDelayMs = 1000;

// The sparkle ring, added to what lies below: it glows on the boats' dark plaques.
const StarBurstValues kBurst = [] {
  StarBurstValues v = looks::sparkleRing();
  v.blend = eng::Blend::Add;
  return v;
}();

GameValues makeValues() {
  GameValues v;
  v.scene = "barcas";  // its number (9) and the bands come from its row of the game table
  v.speaker = SpeakerPlace::TopLeft;  // the first boat sails by the home button
  v.say = {"Pon cada cuenta en su barca.",
           "Put each sum on its boat.",
           "Mets chaque calcul sur son bateau.",
           "Metti ogni conto sulla sua barca.",
           "Coloque cada conta no seu barco.",
           "Поставь каждый пример на свою лодку.",
           "Setze jede Rechnung auf ihr Boot."};
  v.home.at = eng::Vec2{kHomeX, kHomeY};
  v.home.scale = kHomeScale;
  v.turn.birds = true;
  v.turn.jingle = true;
  v.turn.music = true;
  v.stopAudio = StopAudioWhen::HideDid;
  v.effects = {looks::kPop,   looks::kNewItem,     looks::kTake,   looks::kDrop,    looks::kRight,
               looks::kWrong, "mp3/aplausos1.mp3", "mp3/win4.mp3", "mp3/button.mp3"};
  return v;
}

std::string river(int i) { return "barcas/rio" + std::to_string(i) + ".png"; }
std::string fish(int k) { return "barcas/peces" + std::to_string(k) + ".png"; }

}  // namespace

BarcasScene::BarcasScene()
    : GameScene(makeValues()), characters_(kCharacterScale, kCharacterSpeed, /*withDrift=*/true) {}

eng::Vec2 BarcasScene::discCentre() const {
  const Globals& g = G();
  return {g.ANCHO - g.LEFT - kDiscInset, g.ALTO - kDiscInset};
}

// The run state starts with the difficulty of the first entry.
void BarcasScene::startRun() { count_ = barcas::firstCount(G().nivel); }

void BarcasScene::buildBackdrop(eng::Group& backdrop) {
  const Globals& g = G();
  const float midX = g.ANCHO / 2, midY = g.ALTO / 2;

  auto sky = eng::Image::create("barcas/cielo.png");
  sky->name = "cielo";
  sky->setPos(midX, midY);
  // Beyond 16:9 the bands frame the screen; the sky still reaches under them.
  if (g.ANCHOt > kSceneryWidth) sky->xScale = g.ANCHOt / kSceneryWidth * kWideSkyExtra;
  backdrop.insert(sky);

  // A farther strip of clouds that stands still, and one that drifts for ever.
  auto still = eng::Image::create("barcas/nubes.png");
  still->name = "nubes";
  still->setPos(midX, kStillCloudsY);
  still->xScale = -kStillCloudsScale;
  still->yScale = kStillCloudsScale;
  still->alpha = kStillCloudsAlpha;
  backdrop.insert(still);
  ScrollBand clouds = scrollBand(backdrop, "barcas/nubes.png", midX, kCloudsY, -kSceneryWidth, kSceneryWidth, kCloudsMs);
  clouds.a->name = clouds.b->name = "nubes";

  auto land = eng::Image::create("barcas/escenario.png");
  land->name = "escenario";
  land->setPos(midX, kLandY);
  backdrop.insert(land);

  auto water = eng::Image::create("barcas/rio1.png");
  water->name = "rio";
  water->yScale = kStillRiverScale;
  water->setPos(midX, kStillRiverTop + water->height() * kStillRiverScale / 2);
  backdrop.insert(water);
}

void BarcasScene::buildFixed(eng::Group&) {
  const eng::Vec2 c = discCentre();
  // The disc stands above the boats, under the numbers the child moves.
  v_.disc = answerRing(items(), {.x = c.x,
                            .y = c.y,
                            .radius = kDiscRadius,
                            .fill = kDiscFill,
                            .stroke = kDiscOutline,
                            .strokeWidth = kDiscStroke});
  v_.disc->name = "disco";
}

void BarcasScene::newTurn() {
  eng::log("nuevoturno");
  Globals& g = G();
  characters_.stop();
  characters_.clear();
  if (!replayingTurn()) count_ = barcas::grownCount(count_, g.nivel);
  const std::vector<int> numbers = barcas::numberList(count_);
  turnAudio();

  eng::Group& field = newPlayfield();
  v_.iconos = newItemLayer(items());

  const std::array<std::string, 3> riders = barcas::passengers(barcas::drawFirstPassenger());
  for (int i = 0; i < 3; ++i) v_.boats[static_cast<size_t>(i)].number = numbers[static_cast<size_t>(i)];

  // The passengers load in boat order, so character i rides boat i.
  for (int i = 1; i <= 3; ++i) buildBoat(i, riders[static_cast<size_t>(i - 1)]);

  // Bottom to top: strip 1, boat 3, strips 2 and 3, boat 2, strip 4, boat 1,
  // the fish, strip 5: each boat rides between the strips of its distance.
  buildRiver(field, 1);
  field.insert(v_.boats[2].group);
  buildRiver(field, 2);
  buildRiver(field, 3);
  field.insert(v_.boats[1].group);
  buildRiver(field, 4);
  field.insert(v_.boats[0].group);
  for (int k = 1; k <= 3; ++k) buildFish(field, k);
  buildRiver(field, 5);

  v_.served = 0;
  order_ = barcas::servingOrder();
  inPlay = true;
  characters_.start();
  // The first calculation comes when the last boat has arrived.
  later(kSailStepMs * 3 + kSailMs, [this] { nuevacosa(); });
}

void BarcasScene::buildRiver(eng::Group& field, int strip) {
  const Globals& g = G();
  const float y = kRiverY + kRiverStep * strip;
  auto a = eng::Image::create(river(strip));
  auto b = eng::Image::create(river(strip));
  for (auto* n : {a.get(), b.get()}) {
    n->name = "rio" + std::to_string(strip);
    n->anchorX = 0;
    n->y = y;
  }
  a->x = g.LEFT;
  b->x = g.LEFT - kSceneryWidth + kRiverOverlap;
  field.insert(a);
  field.insert(b);
  scrollBand(a, b, kSceneryWidth, kRiverMs - kRiverMsStep * strip);
}

void BarcasScene::buildBoat(int i, const std::string& passenger) {
  const Globals& g = G();
  Boat& boat = v_.boats[static_cast<size_t>(i - 1)];
  boat.group = eng::Group::create();
  boat.group->name = "barca" + std::to_string(i);

  auto hull = eng::Image::create("barcas/barco2.png");
  hull->name = "casco";
  boat.group->insert(hull);
  auto rider = characters_.load(*boat.group, passenger, kPassengerX, kPassengerY);
  rider->name = "pasajero";
  boat.passenger = rider;
  auto front = eng::Image::create("barcas/barco2_2.png");
  front->name = "proa";
  front->setPos(0, kFrontY);
  boat.group->insert(front);
  boat.front = front;
  auto number = label(std::to_string(boat.number), kNumberX, 0,
                      {.size = kNumberSize, .color = kNumberColor, .maxWidth = kNumberMaxWidth});
  number->name = "numero";
  boat.group->insert(number);

  // Sails in from far left, then bobs for ever.
  const float x = barcas::boatX(i, g.ANCHO, g.LEFT), y = barcas::boatY(i);
  boat.group->setPos(kSailFrom, y);
  eng::tweenTo(
      boat.group,
      {.time = kSailMs, .delay = kSailStepMs * i, .ease = Ease::OutQuad, .props = {{Prop::X, x}}, .onStart = [this] {
         playNow(looks::kPop);
       }});
  eng::tweenTo(boat.group, {.time = kBobMs + kBobMsStep * i,
                            .iterations = eng::kForever,
                            .ease = Ease::ContinuousLoop,
                            .props = {{Prop::Y, y + kBob}}});
}

void BarcasScene::buildFish(eng::Group& field, int k) {
  const Globals& g = G();
  auto f = eng::Image::create(fish(k));
  f->name = "pez";
  f->anchorY = kFishAnchorY;
  f->setPos(g.ANCHO / 2, g.ALTO + kFishPivotBelow);
  f->rotation = static_cast<float>(eng::random(kFishFromMin, kFishFromMax));
  field.insert(f);
  // Each leap draws its own start, wait and end.
  eng::Anim(f)
      .loop()
      .then([](eng::Node& n) {
        n.rotation = static_cast<float>(eng::random(kFishFromMin, kFishFromMax));
        return eng::TweenSpec{
            .time = kFishLeapMs,
            .delay = kFishWaitMs + eng::random(static_cast<int>(kFishWaitRandomMs)),
            .props = {{Prop::Rotation, -static_cast<float>(eng::random(kFishToMin, kFishToMax))}}};
      })
      .start();
}

void BarcasScene::nuevacosa() {
  ++v_.served;
  if (v_.served > 3) {
    // Every boat is served: the passengers hold their pose, and the win follows.
    inPlay = false;
    characters_.stop();
    later(kWinDelayMs, [this] {
      eng::audio().stopAll();
      victoria();
    });
    return;
  }
  playNow(looks::kNewItem);
  const int b = order_[static_cast<size_t>(v_.served - 1)];
  const int n = v_.boats[static_cast<size_t>(b - 1)].number;
  const eng::Vec2 home = discCentre();

  const Calc calc = barcas::calculation(n);
  auto item = label(calc.text(), home.x, home.y, {.size = kItemSize, .color = kItemColor, .maxWidth = kItemMaxWidth});
  item->name = "item";
  v_.iconos->insert(item);
  v_.item = item;
  v_.itemBoat = b;
  const float sx = item->xScale;  // below 1 only for a calculation too long for the corner
  item->xScale = sx * kItemFrom;
  item->yScale = kItemFrom;
  eng::Anim(item)
      .then({.time = kItemInMs, .ease = Ease::OutBounce, .props = {{Prop::XScale, sx}, {Prop::YScale, 1}}})
      .loop()
      .then({.time = kBreatheUpMs, .props = {{Prop::XScale, sx * kBreathe}, {Prop::YScale, kBreathe}}})
      .then({.time = kBreatheBackMs, .props = {{Prop::XScale, sx}, {Prop::YScale, 1}}})
      .start();

  makeDraggable(item, {.drop =
                           [this, b](const eng::Node& it) {
                             const Boat& boat = v_.boats[static_cast<size_t>(b - 1)];
                             if (!boat.group) return 0;
                             return barcas::delivered(it.x, it.y, boat.group->x, boat.group->y) ? 1 : 0;
                           },
                       .click = looks::kTake,
                       .home = home,
                       .homeMs = kBackToDiscMs,
                       .homeEase = Ease::OutElastic,
                       // The whole disc takes the touch, not only the sum's glyphs.
                       .grip = 2 * kDiscRadius + kGripSlack,
                       .onBegin = [calc](eng::Node&) { voice::sayCalc(calc); },
                       .onMove =
                           [sx](eng::Node& it) {
                             // Its breathing has stopped for good: it keeps its own size.
                             it.xScale = sx;
                             it.yScale = 1;
                           },
                       .onPlace =
                           [this, b, calc](eng::Node& it, int) {
                             reportAnswer(true, calc);
                             placed(it, b);
                           },
                       .onMiss =
                           [this, b, calc](eng::Node&) {
                             reportAnswer(false, calc);
                             missed(b);
                           }});
}

void BarcasScene::placed(eng::Node& itemNode, int b) {
  Boat& boat = v_.boats[static_cast<size_t>(b - 1)];
  auto item = std::static_pointer_cast<eng::Text>(itemNode.shared_from_this());
  if (v_.iconos) CirculoEstrellas(*v_.iconos, item->x, item->y, kBurst);

  // Into the boat, just above its number, with "=" after the calculation.
  eng::cancelTweensOf(item.get());
  item->removeSelf();
  item->setPos(kPlacedX, kPlacedY);
  item->setText(item->text() + "=");
  item->color = kPlacedColor;
  boat.group->insert(item);
  eng::tweenTo(item, {.time = kPlacedMs,
                      .ease = Ease::OutElastic,
                      .props = {{Prop::XScale, kPlacedScale}, {Prop::YScale, kPlacedScale}}});
  if (boat.passenger) boat.passenger->toFront();
  if (boat.front) boat.front->toFront();

  playNow(looks::kDrop);
  playNow(looks::kRight);
  characters_.react(b, kAlegria);
  later(kNextItemMs, [this] { nuevacosa(); });
}

void BarcasScene::reportAnswer(bool right, const Calc& calc) {
  answered(right, calc.op == '+' ? SumKind::Addition : SumKind::Subtraction, barcas::largestOf(calc));
}

void BarcasScene::missed(int b) {
  playNow(looks::kWrong);
  characters_.react(b, kError);
}

void BarcasScene::onLeave() { characters_.stop(); }

// The calculation on offer goes to its own boat's number.
ShowMove BarcasScene::showMove() {
  auto item = v_.item.lock();
  if (!inPlay || !item || !v_.iconos || item->parent() != v_.iconos.get() || v_.itemBoat < 1) return {};
  const Boat& boat = v_.boats[static_cast<size_t>(v_.itemBoat - 1)];
  if (!boat.group || !boat.group->parent()) return {};
  const eng::Vec2 home = v_.iconos->localToContent(discCentre().x, discCentre().y);
  return ShowMove::dragFrom(home, boat.group->parent()->localToContent(boat.group->x + kNumberX, boat.group->y),
                            item, std::max(item->width(), item->height()) / 2);
}

}  // namespace cm

#include "games/tren4/tren4.h"

#include <algorithm>
#include <array>

#include "app/globals.h"
#include "engine/anim/sequence.h"
#include "engine/core/log.h"
#include "games/tren4/tren4_logic.h"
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

// The backdrop sits 130 units above the centre; the track 192 units above the
// bottom, twice at 0.6 scale, one copy reaching left and one right from the centre.
constexpr float kBackdropUp = 130;
constexpr float kTrackUp = 192, kTrackScale = 0.6f;
constexpr float kBallastY = 590, kBallastLowY = 688;  // the two gravel strips
constexpr float kBallastLowSX = 1.3f, kBallastLowSY = 1.2f;

// The answer ring at (ANCHO/2, ALTO - 90) and the number in it.
constexpr float kRingUp = 90, kRingRadius = 80, kRingAlpha = 0.5f, kRingStroke = 6;
const eng::Color kRingStrokeColor = eng::Color::rgb(0x8fd3ff);
constexpr float kItemUp = 85, kItemSize = 110;
// Room around the ring's edge that still takes the number.
constexpr float kGripSlack = 16;
constexpr float kItemFrom = 2;           // grows in from this scale
constexpr double kItemInMs = 1800;
constexpr float kItemPulse = 0.03f;      // breathing: up by this over 400 ms, back over 600
constexpr double kItemPulseUpMs = 400, kItemPulseBackMs = 600;
const eng::Color kItemColor = eng::Color::rgb(0x2b3a67);
// The number is carried on a white token of its own, so that it reads over
// the wagons' dark windows as well as in the ring.
constexpr float kTokenRadius = 64, kTokenStroke = 4;
constexpr float kDropRadius = 90;        // a drop this close to its sum is right
constexpr double kReturnMs = 500;

// The train as built; the whole of it is placed 263 units lower.
constexpr float kTrainDrop = 263;
constexpr std::array<float, 4> kSlotX = {110, 300, 490, 680};
constexpr float kSlotY = 190, kSumUp = 50;
constexpr float kSumSize = 70, kSumMaxWidth = 200;
const eng::Color kSumColor = eng::Color::rgb(0xffd93d);
constexpr float kDiscRadius = 106, kDiscAlpha = 0.6f;
constexpr float kDiscTall = 1.1f, kDiscNarrow = 0.95f;
constexpr double kDiscMs = 2000, kDiscStepMs = 1000;  // disc i breathes over 2000 + 1000 i ms
constexpr float kWagonY = 150;
constexpr float kLocoX = 870, kLocoBottom = 232;
constexpr float kLocoPuff = 1.04f;
constexpr double kLocoPuffMs = 1300;
constexpr float kRiderX = 870, kRiderY = 170;
constexpr float kChimneyRight = 70, kChimneyUp = 210;
constexpr int kSmokeEveryFrames = 5;
constexpr float kWheelY = 233, kWheelSpread = 52;  // wagon wheels at slot x +- this
struct Piece {
  const char* image;
  float x, y;
};
const Piece kLocoWheels[] = {{"tren/rueda11.png", 818, 219}, {"tren/rueda12.png", 884, 227}, {"tren/rueda13.png", 934, 233}};
const Piece kChains[] = {{"tren/cadena2.png", 205, 211}, {"tren/cadena2.png", 395, 211}, {"tren/cadena2.png", 585, 211},
                         {"tren/cadena3.png", 775, 211}};
const Piece kSprocket = {"tren/cadena1.png", 775, 211};

constexpr float kSlideFrom = -1500;
constexpr double kArriveMs = 4800, kArriveDelayMs = 500;
constexpr double kLeaveMs = 5800, kLeaveDelayMs = 300;
constexpr float kSpinTurns = 2880;  // eight turns
constexpr double kWinDelayMs = 2300, kNextItemMs = 1600;

// Characters: one of the six at each turn, riding in the cab.
constexpr float kCharScale = 0.4f, kCharSpeed = 0.7f;

// The smoke trail from the chimney.
const TrailEmitter kSmoke = TrailEmitter{.initAngle = 220,
                                         .endAngle = 300,
                                         .radiusRange = 500,
                                         .particleRotation = 190,
                                         .initScale = 0.3f,
                                         .endScale = 0.8f,
                                         .initAlpha = 1,
                                         .endAlpha = 0.6f,
                                         .particleDuration = 3000};

// The sparkle ring, its sparkles a little smaller: the wagons stand close together.
const StarBurstValues kBurst = [] {
  StarBurstValues v = looks::sparkleRing();
  v.endScale = 0.7f;
  return v;
}();

const char* const kArrive = "mp3/tren1.mp3";
const char* const kWhistle = "mp3/tren2.mp3";
const char* const kChug = "mp3/tren3.mp3";
const char* const kPlaced = "mp3/tren4.mp3";
constexpr int kConfirms = 4;  // "mp3/confirm1..4.mp3"

GameValues makeValues() {
  GameValues v;
  v.scene = "tren4";  // its number (1) comes from its row of the game table
  v.say = {"Pon cada número en su vagón.",
           "Put each number on its wagon.",
           "Mets chaque nombre sur son wagon.",
           "Metti ogni numero sul suo vagone.",
           "Coloque cada número no seu vagão.",
           "Поставь каждое число на свой вагон.",
           "Setze jede Zahl auf ihren Wagen."};
  v.home.alpha = 0.8f;
  v.home.scale = 1.1f;
  v.turn.jingle = true;
  v.turn.music = true;
  v.stopAudio = StopAudioWhen::HideDid;
  v.effects = {kArrive,        kWhistle,        kChug,           kPlaced,
               looks::kTake,   looks::kWrong,   looks::kNewItem, "mp3/aplausos1.mp3",
               "mp3/win4.mp3", "mp3/button.mp3"};
  return v;
}

std::shared_ptr<eng::Image> image(eng::Group& parent, const std::string& name, float x, float y) {
  auto im = eng::Image::create(name);
  im->setPos(x, y);
  parent.insert(im);
  return im;
}

// The sums on the wagons, and the numbers once placed there: yellow on the
// wagon's dark plaque, with a soft relief.
LabelValues wagonLabel(float size) {
  LabelValues v;
  v.size = size;
  v.color = kSumColor;
  v.highlight = eng::Color::rgb(0xffffff, 0.35f);
  v.shadow = eng::Color::rgb(0x000000, 0.6f);
  return v;
}

}  // namespace

Tren4Scene::Tren4Scene() : GameScene(makeValues()), chars_(kCharScale, kCharSpeed, true), smoke_(kSmoke) {}

// The run state starts with the nivel of the first entry.
void Tren4Scene::startRun() { range_ = tren::firstRange(G().nivel); }

void Tren4Scene::buildBackdrop(eng::Group& backdrop) {
  const Globals& g = G();

  const float cx = g.ANCHO / 2;
  const float wide = wideStretch();
  auto fondo = image(backdrop, "tren/fondo.png", cx, g.ALTO / 2 - kBackdropUp);
  fondo->name = "fondo";
  fondo->xScale = wide;
  // The sun and the clouds spread with the stretch but stay round.
  placeSkyPieces(backdrop, *fondo, kHillsSky);
  auto ballast = image(backdrop, "tren/balasto.png", cx, kBallastY);
  ballast->name = "balasto";
  ballast->xScale = wide;
  auto low = image(backdrop, "tren/balasto.png", cx, kBallastLowY);
  low->name = "balasto";
  low->xScale = kBallastLowSX * wide;
  low->yScale = kBallastLowSY;
  const float trackY = g.ALTO - kTrackUp;
  for (int side = -1; side <= 1; side += 2) {
    auto vias = image(backdrop, "tren/vias.png", cx, trackY);
    vias->name = "vias";
    vias->setScale(kTrackScale);
    vias->anchorX = side < 0 ? 1.f : 0.f;
  }
}

void Tren4Scene::buildFixed(eng::Group&) {
  const Globals& g = G();
  // The ring stands in front of the train, under the number it asks.
  answerRing(items(), {.x = g.ANCHO / 2,
                       .y = g.ALTO - kRingUp,
                       .radius = kRingRadius,
                       .fill = {1, 1, 1, kRingAlpha},
                       .stroke = kRingStrokeColor,
                       .strokeWidth = kRingStroke});
}

// ---- the turn ----

void Tren4Scene::newTurn() {
  Globals& g = G();
  chars_.clear();
  if (!replayingTurn()) range_ = tren::nextRange(range_, g.nivel);
  v_.pool = tren::drawPool(range_);

  turnAudio();
  eng::log("nuevoturno");

  eng::Group& field = newPlayfield();
  v_.smokeLayer = addGroup(field, "humo");
  v_.train = addGroup(field, "train");
  buildTrain(*v_.train);

  // The number asked stands above the ring.
  v_.iconos = newItemLayer(items());
  v_.item.reset();

  // Per-frame work: the rider and the smoke.
  v_.frames = 0;
  chars_.restartClock();
  setFrameStep([this](double ms) { frameStep(ms); });

  // Wheels and sprocket spin down as the train slides in from the left.
  for (auto& s : v_.spinners) {
    const float rest = s->rotation;
    eng::tweenFrom(s, {.time = kArriveMs,
                       .delay = kArriveDelayMs,
                       .ease = Ease::OutQuad,
                       .props = {{Prop::Rotation, rest - kSpinTurns}}});
  }
  v_.train->setPos(kSlideFrom, kTrainDrop);
  eng::tweenTo(v_.train, {.time = kArriveMs,
                          .delay = kArriveDelayMs,
                          .ease = Ease::OutQuad,
                          .props = {{Prop::X, 0}},
                          .onComplete = [this] { nuevacosa(); }});

  playNow(kArrive);
  v_.placed = 0;
  shuffleTable(&order_);
  inPlay = true;
}

void Tren4Scene::buildTrain(eng::Group& train) {
  v_.spinners.clear();
  // Breathing discs behind the wagons, around the sums.
  for (int i = 0; i < 4; ++i) {
    auto d = eng::Circle::create(kSlotX[i], kSlotY - kSumUp, kDiscRadius);
    d->name = "disc";
    d->fill = {1, 1, 1, kDiscAlpha};
    train.insert(d);
    const double ms = kDiscMs + kDiscStepMs * (i + 1);
    eng::Anim(d)
        .together({{.time = ms,
                    .iterations = eng::kForever,
                    .ease = Ease::ContinuousLoop,
                    .props = {{Prop::YScale, kDiscTall}}},
                   {.time = ms,
                    .iterations = eng::kForever,
                    .ease = Ease::ContinuousLoop,
                    .props = {{Prop::XScale, kDiscNarrow}}}})
        .start();
  }

  // The rider, behind the locomotive's cab.
  const char* who = kStandardCharacters[static_cast<size_t>(eng::random(6) - 1)];
  auto rider = chars_.load(train, who, kRiderX, kRiderY);
  rider->name = "rider";

  const std::string wagon = "tren/tren" + std::to_string(eng::random(2, 5)) + ".png";
  for (float x : kSlotX) image(train, wagon, x, kWagonY)->name = "wagon";

  v_.loco = image(train, "tren/tren1.png", kLocoX, kLocoBottom);
  v_.loco->name = "locomotive";
  v_.loco->xScale = -1;  // drawn facing left
  v_.loco->anchorY = 1;
  eng::tweenTo(v_.loco, {.time = kLocoPuffMs,
                         .iterations = eng::kForever,
                         .ease = Ease::ContinuousLoop,
                         .props = {{Prop::YScale, kLocoPuff}}});

  for (const Piece& p : kChains) image(train, p.image, p.x, p.y)->name = "coupling";
  auto sprocket = image(train, kSprocket.image, kSprocket.x, kSprocket.y);
  sprocket->name = "sprocket";
  v_.spinners.push_back(sprocket);
  for (float x : kSlotX)
    for (int side = -1; side <= 1; side += 2) {
      auto w = image(train, "tren/rueda41.png", x + side * kWheelSpread, kWheelY);
      w->name = "wheel";
      v_.spinners.push_back(w);
    }
  for (const Piece& p : kLocoWheels) {
    auto w = image(train, p.image, p.x, p.y);
    w->name = "wheel";
    v_.spinners.push_back(w);
  }

  // The slots with their sums.
  for (size_t i = 0; i < 4; ++i) {
    Slot& s = v_.slots[i];
    s.value = v_.pool[i];
    s.group = eng::Group::create();
    s.group->name = "slot";
    s.group->setPos(kSlotX[i], kSlotY);
    train.insert(s.group);
    LabelValues look = wagonLabel(kSumSize);
    look.maxWidth = kSumMaxWidth;
    s.sum = label(textoSuma(s.value), 0, -kSumUp, look);
    s.sum->name = "sum";
    s.group->insert(s.sum);
  }
}

void Tren4Scene::frameStep(double frameMs) {
  chars_.update(frameMs);
  if (++v_.frames % kSmokeEveryFrames != 0 || !v_.train || !v_.smokeLayer || !v_.loco) return;
  // From the chimney top, wherever the train is now.
  const float x = v_.train->x + v_.loco->x + kChimneyRight;
  const float y = v_.train->y + v_.loco->y - kChimneyUp;
  humo::emit(smoke_, *v_.smokeLayer, x, y, "tren/pompa.png");
}

void Tren4Scene::nuevacosa() {
  ++v_.placed;
  if (v_.placed >= 5) {
    leave();
    return;
  }
  playNow(looks::kNewItem);
  const Globals& g = G();
  v_.itemSlot = order_[static_cast<size_t>(v_.placed - 1)] - 1;
  v_.item = eng::Group::create();
  v_.item->name = "item";
  v_.itemStart = {g.ANCHO / 2, g.ALTO - kItemUp};
  v_.item->setPos(v_.itemStart.x, v_.itemStart.y);
  auto token = eng::Circle::create(0, 0, kTokenRadius);
  token->name = "token";
  token->fill = {1, 1, 1, 1};
  token->stroke = kRingStrokeColor;
  token->strokeWidth = kTokenStroke;
  v_.item->insert(token);
  LabelValues look;
  look.size = kItemSize;
  look.color = kItemColor;
  auto t = label(std::to_string(v_.slots[static_cast<size_t>(v_.itemSlot)].value), 0, 0, look);
  t->name = "number";
  v_.item->insert(t);
  v_.iconos->insert(v_.item);

  // It grows in, then breathes until a finger moves it.
  v_.item->setScale(kItemFrom);
  eng::Anim(v_.item)
      .then({.time = kItemInMs, .ease = Ease::OutElastic, .props = {{Prop::Scale, 1}}})
      .loop()
      .thereAndBack({{Prop::Scale, 1 + kItemPulse}}, kItemPulseUpMs, kItemPulseBackMs)
      .start();

  // Its own wagon's sum, in the item layer's space (the train stands still while it asks).
  const Slot& slot = v_.slots[static_cast<size_t>(v_.itemSlot)];
  const eng::Vec2 c = slot.group->localToContent(0, -kSumUp);
  const eng::Vec2 sum = v_.iconos->contentToLocal(c.x, c.y);
  DragSpec drag;
  drag.drop = dropWithin(sum.x, sum.y, kDropRadius);
  drag.click = looks::kTake;
  drag.home = v_.itemStart;
  drag.homeMs = kReturnMs;
  drag.homeEase = Ease::OutElastic;
  // The whole ring takes the touch, not only the digits (the number stands a
  // little below the ring's centre).
  drag.grip = 2 * (kRingRadius + (kRingUp - kItemUp)) + kGripSlack;
  drag.onBegin = [n = slot.value](eng::Node& item) {
    item.setScale(1);
    voice::sayNumber(n);
  };
  // Its tweens end with the first move; whatever size they had reached, it is
  // carried at its own size.
  drag.onMove = [](eng::Node& item) { item.setScale(1); };
  drag.onPlace = [this](eng::Node&, int) { placeItem(); };
  drag.onMiss = [this](eng::Node&) {
    answered(false, SumKind::Addition, v_.slots[static_cast<size_t>(v_.itemSlot)].value);
    chars_.react(1, kError);
    playNow(looks::kWrong);
  };
  makeDraggable(v_.item, std::move(drag));
}

void Tren4Scene::leave() {
  playNow(kWhistle);
  playNow(kChug);
  later(kWinDelayMs, [this] { victoria(); });
  // Smoke and rider stand still; what is in the air flies on.
  clearFrameStep();
  for (auto& s : v_.spinners)
    eng::tweenTo(s, {.time = kLeaveMs,
                     .delay = kLeaveDelayMs,
                     .ease = Ease::InQuad,
                     .props = {{Prop::Rotation, s->rotation + kSpinTurns}}});
  eng::tweenTo(
      v_.train,
      {.time = kLeaveMs, .delay = kLeaveDelayMs, .ease = Ease::InQuad, .props = {{Prop::X, v_.train->x - kSlideFrom}}});
}

// ---- the touches ----

// A right drop: the wagon now shows the number in the place of its sum.
void Tren4Scene::placeItem() {
  if (!v_.item) return;
  Slot& s = v_.slots[static_cast<size_t>(v_.itemSlot)];
  answered(true, SumKind::Addition, s.value);
  playNow(kPlaced);
  eng::GroupPtr item = std::move(v_.item);
  v_.item.reset();
  eng::cancelTweensOf(item.get());
  CirculoEstrellas(*v_.iconos, item->x, item->y, kBurst);
  s.sum->isVisible = false;
  item->removeSelf();
  item->name = "placed";
  item->setPos(0, -kSumUp);
  item->setScale(1);
  item->clear();
  auto t = label(std::to_string(s.value), 0, 0, wagonLabel(kItemSize));
  t->name = "number";
  item->insert(t);
  s.group->insert(item);
  playNow("mp3/confirm" + std::to_string(eng::random(kConfirms)) + ".mp3");
  chars_.react(1, kAlegria);
  later(kNextItemMs, [this] { nuevacosa(); });
}

void Tren4Scene::onLeave() {
  chars_.clear();
  if (v_.item) stopDragging(*v_.item);
}

// The item waiting in the ring goes to its own wagon's sum.
ShowMove Tren4Scene::showMove() {
  if (!v_.item || !v_.iconos || v_.item->parent() != v_.iconos.get()) return {};
  const Slot& slot = v_.slots[static_cast<size_t>(v_.itemSlot)];
  if (!slot.group) return {};
  return ShowMove::dragFrom(v_.iconos->localToContent(v_.itemStart.x, v_.itemStart.y), slot.group->localToContent(0, -kSumUp),
                            v_.item, kTokenRadius);
}

}  // namespace cm

#include "games/tren4/tren4.h"

#include <algorithm>
#include <array>

#include "app/globals.h"
#include "engine/anim/sequence.h"
#include "engine/core/log.h"
#include "games/tren4/tren4_logic.h"
#include "kit/calc_text.h"
#include "kit/drag.h"
#include "kit/pieces.h"
#include "kit/scenery.h"
#include "kit/star_burst.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// ---- the game's values ----
constexpr int kGame = 1;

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
const TrailEmitter kSmoke = humo::createEmitter(220, 300, 500, 190, 0.3f, 0.8f, 1, 0.6f, 3000);

const StarBurstValues kBurst{.form = StarBurstValues::Ring,
                             .radiusRange = 10.f,
                             .initScale = 0.1f,
                             .endScale = 0.7f,
                             .initAlpha = 1.f,
                             .endAlpha = 0.f,
                             .durationBase = 10.f,
                             .imagePrefix = std::string("brillo"),
                             .count = 30,
                             .distance = 50,
                             .step = 7.2f,
                             .durationPerIndex = 30};

const char* const kArrive = "mp3/tren1.mp3";
const char* const kWhistle = "mp3/tren2.mp3";
const char* const kChug = "mp3/tren3.mp3";
const char* const kPlaced = "mp3/tren4.mp3";
const char* const kClick = "mp3/click10.mp3";
const char* const kWrong = "mp3/wrong5.mp3";
const char* const kNewItem = "mp3/positive1.mp3";
constexpr int kConfirms = 4;  // "mp3/confirm1..4.mp3"

GameValues makeValues() {
  GameValues v;
  v.scene = "tren4";
  v.say = {"Pon cada número en su vagón.",
           "Put each number on its wagon.",
           "Mets chaque nombre sur son wagon.",
           "Metti ogni numero sul suo vagone.",
           "Coloque cada número no seu vagão.",
           "Поставь каждое число на свой вагон.",
           "Setze jede Zahl auf ihren Wagen."};
  v.game = kGame;
  v.home.alpha = 0.8f;
  v.home.scale = 1.1f;
  v.turn.jingle = true;
  v.turn.music = true;
  v.stopAudio = StopAudioWhen::HideDid;
  v.effects = {kArrive, kWhistle, kChug, kPlaced, kClick, kWrong, kNewItem, "mp3/aplausos1.mp3", "mp3/win4.mp3",
               "mp3/button.mp3"};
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

eng::Node* childNamed(eng::Group& g, const std::string& name) {
  for (const auto& c : g.children())
    if (c->name == name) return c.get();
  return nullptr;
}

}  // namespace

Tren4Scene::Tren4Scene() : GameScene(makeValues()), chars_(kCharScale, kCharSpeed, true), smoke_(kSmoke) {}

void Tren4Scene::buildBackdrop(eng::Group& view) {
  const Globals& g = G();
  // Run state starts with the nivel of the first entry.
  if (range_ < 0) range_ = tren::firstRange(g.nivel);
  train_.reset();
  smokeLayer_.reset();
  iconos_.reset();
  item_.reset();
  loco_.reset();
  spinners_.clear();
  slots_ = {};
  placed_ = 0;

  const float cx = static_cast<float>(g.ANCHO / 2);
  const float wide = wideStretch();
  auto fondo = image(view, "tren/fondo.png", cx, static_cast<float>(g.ALTO / 2) - kBackdropUp);
  fondo->name = "fondo";
  fondo->xScale = wide;
  // The sun and the clouds spread with the stretch but stay round.
  placeSkyPieces(view, *fondo, kHillsSky);
  auto ballast = image(view, "tren/balasto.png", cx, kBallastY);
  ballast->name = "balasto";
  ballast->xScale = wide;
  auto low = image(view, "tren/balasto.png", cx, kBallastLowY);
  low->name = "balasto";
  low->xScale = kBallastLowSX * wide;
  low->yScale = kBallastLowSY;
  const float trackY = static_cast<float>(g.ALTO) - kTrackUp;
  for (int side = -1; side <= 1; side += 2) {
    auto vias = image(view, "tren/vias.png", cx, trackY);
    vias->name = "vias";
    vias->setScale(kTrackScale);
    vias->anchorX = side < 0 ? 1.f : 0.f;
  }
}

void Tren4Scene::buildFixed(eng::Group& view) {
  const Globals& g = G();
  ring_ = answerRing(view, {.x = static_cast<float>(g.ANCHO / 2),
                            .y = static_cast<float>(g.ALTO) - kRingUp,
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
  pool_ = tren::drawPool(range_);

  turnAudio();
  eng::log("nuevoturno");

  eng::Group& field = newPlayfield();
  smokeLayer_ = eng::Group::create();
  smokeLayer_->name = "humo";
  field.insert(smokeLayer_);
  train_ = eng::Group::create();
  train_->name = "train";
  field.insert(train_);
  buildTrain(*train_);

  // The ring in front of the train, the item layer above it, the home button on top.
  view().moveToFront(ring_.get());
  iconos_ = newItemLayer(view());
  item_.reset();

  // Per-frame work: the rider and the smoke.
  frames_ = 0;
  chars_.restartClock();
  setFrameStep([this](double ms) { frameStep(ms); });

  // Wheels and sprocket spin down as the train slides in from the left.
  for (auto& s : spinners_) {
    const float rest = s->rotation;
    eng::tweenFrom(s, {.time = kArriveMs,
                       .delay = kArriveDelayMs,
                       .transition = Ease::OutQuad,
                       .props = {{Prop::Rotation, rest - kSpinTurns}}});
  }
  train_->setPos(kSlideFrom, kTrainDrop);
  eng::tweenTo(train_, {.time = kArriveMs,
                        .delay = kArriveDelayMs,
                        .transition = Ease::OutQuad,
                        .props = {{Prop::X, 0}},
                        .onComplete = [this] { nuevacosa(); }});

  playNow(kArrive);
  placed_ = 0;
  shuffleTable(&order_);
  inPlay = true;
  if (auto* home = childNamed(view(), "home")) home->toFront();
}

void Tren4Scene::buildTrain(eng::Group& train) {
  spinners_.clear();
  // Breathing discs behind the wagons, around the sums.
  for (int i = 0; i < 4; ++i) {
    auto d = eng::Circle::create(kSlotX[i], kSlotY - kSumUp, kDiscRadius);
    d->name = "disc";
    d->fill = {1, 1, 1, kDiscAlpha};
    train.insert(d);
    const double ms = kDiscMs + kDiscStepMs * (i + 1);
    eng::tweenTo(d, {.time = ms, .iterations = 0, .transition = Ease::ContinuousLoop, .props = {{Prop::YScale, kDiscTall}}});
    eng::tweenTo(d, {.time = ms, .iterations = 0, .transition = Ease::ContinuousLoop, .props = {{Prop::XScale, kDiscNarrow}}});
  }

  // The rider, behind the locomotive's cab.
  const char* who = kStandardCharacters[static_cast<size_t>(eng::random(6) - 1)];
  auto rider = chars_.load(train, who, kRiderX, kRiderY);
  rider->name = "rider";

  const std::string wagon = "tren/tren" + std::to_string(eng::random(2, 5)) + ".png";
  for (float x : kSlotX) image(train, wagon, x, kWagonY)->name = "wagon";

  loco_ = image(train, "tren/tren1.png", kLocoX, kLocoBottom);
  loco_->name = "locomotive";
  loco_->xScale = -1;  // drawn facing left
  loco_->anchorY = 1;
  eng::tweenTo(loco_, {.time = kLocoPuffMs,
                       .iterations = 0,
                       .transition = Ease::ContinuousLoop,
                       .props = {{Prop::YScale, kLocoPuff}}});

  for (const Piece& p : kChains) image(train, p.image, p.x, p.y)->name = "coupling";
  auto sprocket = image(train, kSprocket.image, kSprocket.x, kSprocket.y);
  sprocket->name = "sprocket";
  spinners_.push_back(sprocket);
  for (float x : kSlotX)
    for (int side = -1; side <= 1; side += 2) {
      auto w = image(train, "tren/rueda41.png", x + side * kWheelSpread, kWheelY);
      w->name = "wheel";
      spinners_.push_back(w);
    }
  for (const Piece& p : kLocoWheels) {
    auto w = image(train, p.image, p.x, p.y);
    w->name = "wheel";
    spinners_.push_back(w);
  }

  // The slots with their sums.
  for (size_t i = 0; i < 4; ++i) {
    Slot& s = slots_[i];
    s.value = pool_[i];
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
  if (++frames_ % kSmokeEveryFrames != 0 || !train_ || !smokeLayer_ || !loco_) return;
  // From the chimney top, wherever the train is now.
  const float x = train_->x + loco_->x + kChimneyRight;
  const float y = train_->y + loco_->y - kChimneyUp;
  humo::emit(smoke_, *smokeLayer_, x, y, "tren/pompa.png");
}

void Tren4Scene::nuevacosa() {
  ++placed_;
  if (placed_ >= 5) {
    leave();
    return;
  }
  playNow(kNewItem);
  const Globals& g = G();
  itemSlot_ = order_[static_cast<size_t>(placed_ - 1)] - 1;
  item_ = eng::Group::create();
  item_->name = "item";
  itemStart_ = {static_cast<float>(g.ANCHO / 2), static_cast<float>(g.ALTO) - kItemUp};
  item_->setPos(itemStart_.x, itemStart_.y);
  auto token = eng::Circle::create(0, 0, kTokenRadius);
  token->name = "token";
  token->fill = {1, 1, 1, 1};
  token->stroke = kRingStrokeColor;
  token->strokeWidth = kTokenStroke;
  item_->insert(token);
  LabelValues look;
  look.size = kItemSize;
  look.color = kItemColor;
  auto t = label(std::to_string(slots_[static_cast<size_t>(itemSlot_)].value), 0, 0, look);
  t->name = "number";
  item_->insert(t);
  iconos_->insert(item_);

  // It grows in, then breathes until a finger moves it.
  item_->setScale(kItemFrom);
  eng::Anim(item_)
      .then({.time = kItemInMs, .transition = Ease::OutElastic, .props = {{Prop::Scale, 1}}})
      .loop()
      .thereAndBack({{Prop::Scale, 1 + kItemPulse}}, kItemPulseUpMs, kItemPulseBackMs)
      .start();

  // Its own wagon's sum, in the item layer's space (the train stands still while it asks).
  const Slot& slot = slots_[static_cast<size_t>(itemSlot_)];
  const eng::Vec2 c = slot.group->localToContent(0, -kSumUp);
  const eng::Vec2 sum = iconos_->contentToLocal(c.x, c.y);
  DragSpec drag;
  drag.drop = dropWithin(sum.x, sum.y, kDropRadius);
  drag.click = kClick;
  drag.home = itemStart_;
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
    answered(false, SumKind::Addition, slots_[static_cast<size_t>(itemSlot_)].value);
    chars_.react(1, kError);
    playNow(kWrong);
  };
  makeDraggable(item_, std::move(drag));
}

void Tren4Scene::leave() {
  playNow(kWhistle);
  playNow(kChug);
  later(kWinDelayMs, [this] { victoria(); });
  // Smoke and rider stand still; what is in the air flies on.
  clearFrameStep();
  for (auto& s : spinners_)
    eng::tweenTo(s, {.time = kLeaveMs,
                     .delay = kLeaveDelayMs,
                     .transition = Ease::InQuad,
                     .props = {{Prop::Rotation, s->rotation + kSpinTurns}}});
  eng::tweenTo(train_, {.time = kLeaveMs,
                        .delay = kLeaveDelayMs,
                        .transition = Ease::InQuad,
                        .props = {{Prop::X, train_->x - kSlideFrom}}});
}

// ---- the touches ----

// A right drop: the wagon now shows the number in the place of its sum.
void Tren4Scene::placeItem() {
  if (!item_) return;
  Slot& s = slots_[static_cast<size_t>(itemSlot_)];
  answered(true, SumKind::Addition, s.value);
  playNow(kPlaced);
  eng::GroupPtr item = std::move(item_);
  item_.reset();
  eng::cancelTweensOf(item.get());
  CirculoEstrellas(*iconos_, item->x, item->y, kBurst);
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
  if (item_) stopDragging(*item_);
  item_.reset();
  train_.reset();
  smokeLayer_.reset();
  iconos_.reset();
  loco_.reset();
  spinners_.clear();
  slots_ = {};
}

}  // namespace cm

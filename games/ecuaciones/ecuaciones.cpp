/*
 * Runs a game of finding the missing number in an equation: three discs offer values, and the one
 * that fits is dragged onto the empty cell. Each new turn switches between a pond and a sea floor,
 * builds that stage, then the equation, then the discs, which depend on the equation and on its
 * hidden cell. A right drop marks the turn solved, moves the disc into the cell and calls the win
 * after a delay; a miss sounds an error and may be recorded as a wrong answer. The result list,
 * the position in it, the stage and the hidden cell carry over between turns, while the v_ members
 * describe the current one.
 */
#include "games/ecuaciones/ecuaciones.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "engine/anim/sequence.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "kit/drag.h"
#include "kit/fuegos.h"
#include "kit/looks.h"
#include "kit/pieces.h"
#include "kit/scenery.h"
#include "kit/star_burst.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// ---- the game's values ----
// The stage plane: 1280 units wide, centred on the content area.
constexpr float kPlaneWidth = 1280, kPlaneHeight = 720;

// Pond.
constexpr float kStillCloudsY = 90, kStillCloudsScale = 0.8f, kStillCloudsAlpha = 0.7f;
constexpr float kCloudsY = 150, kHighCloudsY = 60, kHighCloudsScale = 0.6f;
constexpr double kCloudsMs = 80000;
constexpr float kPondWaterY = 530;
struct Plant {
  float x, y, degrees;
  double ms;
};
constexpr std::array<Plant, 4> kPlants = {
    {{70, 720, 9, 15000}, {1215, 720, 8, 16000}, {205, 420, 4, 6000}, {1075, 415, 3, 4000}}};
struct Swimmer {
  const char* image;
  float x, y;
};
constexpr std::array<Swimmer, 3> kDucks = {
    {{"ecuaciones/pato.png", 880, 395}, {"ecuaciones/patito1.png", 985, 410}, {"ecuaciones/patito2.png", 1060, 414}}};
constexpr float kSwimTo = -280, kSwimFromVisible = 1.5f;
constexpr double kSwimMs = 80000;
struct Ripple {
  float x, y;
  double ms;
};
constexpr std::array<Ripple, 3> kRipples = {{{348, 668, 8000}, {653, 668, 7000}, {960, 668, 6000}}};
constexpr float kRippleStretch = 1.2f;
constexpr std::array<float, 3> kFrogX = {348, 653, 960};
constexpr float kFrogY = 551, kFrogScale = 1.2f;

// Sea floor: the layers, each stretching slowly and back.
struct Layer {
  const char* image;
  const char* name;
  float y;
  // True when y is the picture's lower edge instead of its centre, so the slow stretch grows
  // upwards and the foot stays put.
  bool bottom;
  double ms;
};
constexpr std::array<Layer, 4> kSeaLayers = {{{"ecuaciones/agua.png", "agua", 360, false, 16000},
                                              {"ecuaciones/fondo.png", "fondo", 720, true, 10000},
                                              {"ecuaciones/coralesfondo.png", "corales", 720, true, 8000},
                                              {"ecuaciones/algasfondo.png", "algas", 720, true, 9000}}};
constexpr float kLayerStretch = 1.04f;
constexpr int kFish = 20;
constexpr float kFishW = 71, kFishH = 38, kFishAlpha = 0.9f;
constexpr float kFishFromX = 1600, kFishFromY = 200, kFishToX = -280, kFishToY = 500;
constexpr double kFishMs = 70000, kFishRandomMs = 20000, kFishFlapMs = 300, kFishFlapStep = 20;
constexpr float kPlantsX = 95, kRocksLeftX = 150, kRocksRightX = 1130;
struct Diver {
  const char* name;
  float x, y;
  double ms;
};
constexpr std::array<Diver, 2> kDivers = {{{"zorro", 948, 281, 16000}, {"conejo", 283, 231, 18000}}};
constexpr float kDiverBob = 16, kDiverScale = 1;

// Characters: frogs at 1.2, the others at 1; speed 0.8, drifting apart.
constexpr float kCharacterSpeed = 0.8f;
const char* const kCrab = "cangrejo";
const char* const kWalk = "caminando";
// The crabs at three quarters of their size, 270 apart: three whole crabs
// (255 units each) fit side by side, apart, on a 960-wide screen, clear of
// the home button.
constexpr float kCrabX = 0, kCrabY = 90, kCrabScale = 0.76f;

// The equation: cell i at ANCHO/2 + 150 (i - 3), y 250 on the pond, 350 on the sea floor.
constexpr float kCellStep = 150, kPondCellsY = 250, kSeaCellsY = 350;
constexpr float kBackdropW = 800, kBackdropH = 180, kBackdropRadius = 42, kBackdropAbove = 22;
const eng::Color kPondBackdrop{0, 0.5f, 0, 0.8f}, kSeaBackdrop{0, 0, 0.5f, 0.1f};
constexpr double kBackdropInMs = 2000;
constexpr float kCircleScale = 0.7f;
constexpr float kNumberSize = 110, kSignSize = 200, kDiscNumberSize = 100;
// A light pink: it reads on the navy, the violet and the teal circles alike.
const eng::Color kNumberColor{1, 0.72f, 1, 0.95f}, kSignColor{1, 1, 0, 0.95f}, kDiscNumberColor{1, 1, 1, 1};
// Numbers are kept inside their circle however many digits they have.
constexpr float kNumberMaxWidth = 120;
constexpr float kCellFrom = 0.2f;
// Cell i waits 400 i ms, so the five start between 400 and 2000 ms and the last has settled at
// 3800 ms.
constexpr double kCellStepMs = 400, kCellInMs = 1800;
constexpr float kCellBreathe = 1.05f;
constexpr double kCellBreatheMs = 800;

// The discs: on the pond at ANCHO/2 + 10 + 310 (i - 2), y 630, on the frogs;
// on the sea floor at ANCHO/2 + 270 (i - 2), y 600, on the crabs.
constexpr float kPondDiscStep = 310, kPondDiscShift = 10, kPondDiscY = 630;
constexpr float kSeaDiscStep = 270, kSeaDiscY = 600;
constexpr float kDiscFrom = 0.1f;
// Disc i on the pond waits 1900 + 500 i ms: the first starts at 2400 ms, after the last cell has
// begun to appear, and the third has settled at 6200 ms.
constexpr double kDiscDelayMs = 1900, kDiscStepMs = 500, kDiscInMs = 2800;
constexpr float kWalkFrom = 1000;
constexpr double kWalkStepMs = 500, kWalkMs = 3800;
constexpr float kDiscWide = 0.75f, kDiscBase = 0.7f;
constexpr double kDiscBreatheMs = 900;
constexpr double kHomeMs = 500;
constexpr float kPlaceWithin = 50;
// A wrong disc let go this near the placeholder is a wrong answer for the journal.
constexpr float kOverPlaceholder = 100;
constexpr float kPlacedFrom = 2;
// The win waits 1300 ms so that the placed disc's landing, 1200 ms long, ends first.
constexpr double kPlacedMs = 1200, kPlaceholderOutMs = 200, kWinDelayMs = 1300;

// Fireworks after a win without overlay: ten bursts, 100 ms apart.
constexpr int kFireworks = 10;
constexpr double kFireworksEveryMs = 100;

const char* const kBubbles = "mp3/pompas.mp3";
const char* const kDiscPop = "mp3/pop3.mp3";

// The home button: 150 units in from the visible left edge, but never further
// right than 40 units into the content area, where on a 4:3 screen it would
// cover the first frog's disc.
constexpr float kHomeFromLeft = 150, kHomeMaxX = 40;

GameValues makeValues() {
  GameValues v;
  v.scene = "ecuaciones";
  v.speaker = SpeakerPlace::TopLeft;  // the first frog stands by the home button
  v.say = {"Encuentra el número que falta.",
           "Find the missing number.",
           "Trouve le nombre qui manque.",
           "Trova il numero che manca.",
           "Encontre o número que falta.",
           "Найди пропущенное число.",
           "Finde die fehlende Zahl."};
  v.home.at = eng::Vec2{kHomeFromLeft, 720 - 42};
  v.home.maxX = kHomeMaxX;
  v.home.scale = 1.1f;
  v.turn.birds = false;  // the pond plays its birds itself, after the jingle
  v.turn.jingle = true;
  v.turn.music = true;
  v.stopAudio = StopAudioWhen::HideDid;
  v.effects = {kBubbles,     looks::kNewItem, looks::kPop,         kDiscPop,       looks::kTake,    looks::kWrong,
               looks::kDrop, looks::kRight,   "mp3/aplausos1.mp3", "mp3/win4.mp3", "mp3/button.mp3"};
  return v;
}

// Pictures are numbered from 1: the stem "ecuaciones/planta" with 1 gives
// "ecuaciones/planta1.png".
std::string numbered(const char* stem, int i) { return std::string(stem) + std::to_string(i) + ".png"; }

// A picture of the stage; the plane-wide ones are stretched to the visible width.
enum class Fit { Natural, Wide };
// Places an image by its centre, or by its lower edge when bottom is set. Fit::Wide is the
// default, so a small picture that should keep its own width has to ask for Fit::Natural.
eng::NodePtr picture(eng::Group& parent, const std::string& image, const std::string& name, float x, float y,
                     bool bottom = false, Fit fit = Fit::Wide) {
  auto p = eng::Image::create(image);
  p->name = name;
  if (bottom) p->anchorY = 1;
  p->setPos(x, y);
  if (fit == Fit::Wide) stretchToVisible(*p);
  parent.insert(p);
  return p;
}

}  // namespace

EcuacionesScene::EcuacionesScene() : GameScene(makeValues()) {
  characters_.speedFactor = kCharacterSpeed;
  characters_.drift = true;
  characters_.touchable = true;
  characters_.folder = "ecuaciones/";
  // Each turn builds its stage, the pond or the sea, when it starts (the first
  // as the game has faded in): the pages of both stay loaded for the game.
  picturesHeld = {"barcas/cielo.png", "ecuaciones/fondo1.png", "ecuaciones/suelo.png"};
}

void EcuacionesScene::buildFixed(eng::Group&) {
  // Holds the star ring of a right answer and the fireworks, apart from the playfield that each
  // turn asks for anew.
  v_.efectos = addGroup(effects(), "efectos");
}

// Recomputes the count from the current nivel, then rebuilds and reshuffles the whole list. It
// runs on entering and after a win that shows the overlay, so index_ may meet a list of another
// length; newEquation() clamps it for that reason.
void EcuacionesScene::growResults() {
  count_ = ecuaciones::grownCount(count_, G().nivel);
  results_ = ecuaciones::resultList(count_);
  shuffleTable(&results_);
}

// The run state starts with the difficulty of the first entry.
void EcuacionesScene::startRun() { count_ = ecuaciones::firstCount(G().nivel); }

void EcuacionesScene::onEnter() { growResults(); }

// Builds a whole turn. The old characters are stopped and cleared before anything is loaded,
// because buildDiscs() takes a crab's number from the size of the character list.
void EcuacionesScene::newTurn() {
  eng::log("nuevoturno");
  const Globals& g = G();
  characters_.stop();
  characters_.clear();
  turnAudio();
  // A replayed turn keeps its result and its stage. The hidden cell still moves on, since
  // newEquation() advances it on every call.
  if (!replayingTurn()) {
    index_ = ecuaciones::nextIndex(index_, count_);
    stage_ = stage_ == Stage::Pond ? Stage::Sea : Stage::Pond;
  }
  // The last turn's state is dropped before the new one is built: an old solved flag would make
  // placed() ignore the right disc, and an old arrived flag would keep a new disc from breathing.
  v_.solved = false;
  v_.placeholder.reset();
  v_.discs = {};

  eng::Group& field = newPlayfield();
  // Scenery uses plane coordinates, 1280 wide, while the equation and the discs go straight into
  // the field in content coordinates. The shift at the end joins the two: with ANCHO 960 it is
  // -160, so plane x 640 lands on 480, the middle of the content.
  auto plane = addGroup(field, stage_ == Stage::Pond ? "estanque" : "fondomar");
  if (stage_ == Stage::Pond) {
    birdsong();
    buildPond(*plane);
  } else {
    playNow(kBubbles);
    buildSea(*plane);
  }
  // The equation has to come first: buildDiscs() reads its hidden number for the values and the
  // placeholder's position for the drop test.
  newEquation();
  buildDiscs();

  // The plane is centred on the content area.
  plane->x = -(kPlaneWidth - g.ANCHO) / 2;
  // Until this is set, showMove() offers no move.
  inPlay = true;
  characters_.start();
}

// Builds the pond from back to front, with the sky first and the frogs last. Sizes and places are
// in plane coordinates; newTurn() shifts the finished plane.
void EcuacionesScene::buildPond(eng::Group& plane) {
  const Globals& g = G();
  const float midX = kPlaneWidth / 2, midY = kPlaneHeight / 2;
  picture(plane, "barcas/cielo.png", "cielo", midX, midY);

  // Three strips of clouds: one still, two drifting right for ever.
  auto still = picture(plane, "barcas/nubes.png", "nubes", midX, kStillCloudsY);
  // Multiplied, not assigned, so the stretch to the visible width is kept; the minus sign mirrors
  // the strip so that it does not look like the drifting copies of the same picture.
  still->xScale *= -kStillCloudsScale;
  still->yScale = kStillCloudsScale;
  still->alpha = kStillCloudsAlpha;
  ScrollBand high =
      scrollBand(plane, "barcas/nubes.png", midX, kHighCloudsY, -kPlaneWidth, kPlaneWidth, kCloudsMs);
  // The band consists of two copies of the strip, and both need the same scale and alpha or the
  // seam between them would show.
  for (auto* n : {high.a.get(), high.b.get()}) {
    n->name = "nubes";
    n->setScale(kHighCloudsScale);
    n->alpha = kStillCloudsAlpha;
  }
  ScrollBand low = scrollBand(plane, "barcas/nubes.png", midX, kCloudsY, -kPlaneWidth, kPlaneWidth, kCloudsMs);
  low.a->name = low.b->name = "nubes";

  picture(plane, "barcas/escenario.png", "escenario", midX, midY);
  // The pond's water: one copy at its size, one stretched to the visible width.
  auto water = eng::Image::create("ecuaciones/fondo1.png");
  water->name = "agua";
  water->setPos(midX, kPondWaterY);
  plane.insert(water);
  picture(plane, "ecuaciones/fondo1.png", "agua", midX, kPondWaterY);

  // The duck family swims left across the pond and comes back from far right.
  for (const Swimmer& s : kDucks) {
    auto duck = eng::Image::create(s.image);
    duck->name = "pato";
    duck->setPos(s.x, s.y);
    plane.insert(duck);
    // The first swim starts part of the way along, so its time is cut in proportion to its
    // distance and the speed matches later laps. With ANCHOt 1280 the restart is at 1920 and a
    // full lap is 2200 units; the duck at 880 has 1160 to go and takes about 42180 ms of the
    // 80000.
    const float restart = kSwimFromVisible * g.ANCHOt;
    eng::Anim(duck)
        .then({.time = kSwimMs * (s.x - kSwimTo) / (restart - kSwimTo), .props = {{Prop::X, kSwimTo}}})
        .loop()
        .then([restart](eng::Node& n) {
          // The jump back happens as the step begins, before its tween runs, so every lap starts
          // from the far right.
          n.x = restart;
          return eng::TweenSpec{.time = kSwimMs, .props = {{Prop::X, kSwimTo}}};
        })
        .start();
  }

  // Plants sway about their feet.
  for (size_t k = 0; k < kPlants.size(); ++k) {
    const Plant& p = kPlants[k];
    auto plant = eng::Image::create(numbered("ecuaciones/planta", static_cast<int>(k) + 1));
    plant->name = "planta";
    plant->anchorY = 1;
    plant->setPos(p.x, p.y);
    // Starting at minus half the angle and turning to plus half makes the whole sweep equal to
    // degrees: 9 gives -4.5 to 4.5.
    plant->rotation = -p.degrees / 2;
    plane.insert(plant);
    eng::tweenTo(plant, {.time = p.ms,
                         .iterations = eng::kForever,
                         .ease = Ease::ContinuousLoop,
                         .props = {{Prop::Rotation, p.degrees / 2}}});
  }

  // Ripples round the frogs' leaves, stretching up and back.
  for (size_t k = 0; k < kRipples.size(); ++k) {
    const Ripple& r = kRipples[k];
    auto ripple = eng::Image::create(numbered("ecuaciones/mascagua", static_cast<int>(k) + 1));
    ripple->name = "mascagua";
    ripple->setPos(r.x, r.y);
    plane.insert(ripple);
    eng::tweenTo(ripple, {.time = r.ms,
                          .iterations = eng::kForever,
                          .ease = Ease::ContinuousLoop,
                          .props = {{Prop::YScale, kRippleStretch}}});
  }

  // loadScale stays in force for later loads, so each set of characters sets its own before
  // loading.
  characters_.loadScale = kFrogScale;
  for (int i = 1; i <= 3; ++i) {
    auto frog = characters_.load(plane, "ranita" + std::to_string(i), kFrogX[static_cast<size_t>(i - 1)], kFrogY);
    frog->name = "ranita" + std::to_string(i);
  }
}

// Builds the sea floor from the water layers forwards: ground, fish, plants and rocks, then the
// divers. The crabs are not made here but in buildDiscs(), each together with the disc it carries.
void EcuacionesScene::buildSea(eng::Group& plane) {
  const float midX = kPlaneWidth / 2;
  for (const Layer& l : kSeaLayers) {
    auto p = picture(plane, l.image, l.name, midX, l.y, l.bottom);
    eng::tweenTo(p, {.time = l.ms,
                     .iterations = eng::kForever,
                     .ease = Ease::ContinuousLoop,
                     .props = {{Prop::YScale, kLayerStretch}}});
  }
  picture(plane, "ecuaciones/suelo.png", "suelo", midX, kPlaneHeight, true);
  for (int i = 1; i <= kFish; ++i) buildFish(plane, i);

  picture(plane, "ecuaciones/plantas.png", "plantas", kPlantsX, kPlaneHeight, true, Fit::Natural);
  auto right = picture(plane, "ecuaciones/plantas.png", "plantas", kPlaneWidth - kPlantsX, kPlaneHeight, true, Fit::Natural);
  // The same plants as on the left, mirrored, at plane x 1280 - 95 = 1185.
  right->xScale = -1;
  picture(plane, "ecuaciones/rocasizquierda.png", "rocas", kRocksLeftX, kPlaneHeight, true, Fit::Natural);
  picture(plane, "ecuaciones/rocasderecha.png", "rocas", kRocksRightX, kPlaneHeight, true, Fit::Natural);

  // The fox and the rabbit dive, drifting slowly up and down.
  characters_.loadScale = kDiverScale;
  for (const Diver& d : kDivers) {
    auto diver = characters_.load(plane, d.name, d.x, d.y);
    diver->name = d.name;
    // The y of the table is one end of the drift, not its middle: the fox moves between 281 and
    // 297.
    eng::tweenTo(diver, {.time = d.ms,
                         .iterations = eng::kForever,
                         .ease = Ease::ContinuousLoop,
                         .props = {{Prop::Y, d.y + kDiverBob}}});
  }
}

// Spreads the fish by the sine and cosine of their number, so the shoal looks irregular yet has
// the same sizes and starting points each time. Fish 1 gets a scale of about 1.17, starts near
// (1617, 281) and flaps in 320 ms; scales stay between 0.8 and 1.2.
void EcuacionesScene::buildFish(eng::Group& plane, int i) {
  const double s = std::sin(static_cast<double>(i)), c = std::cos(static_cast<double>(i));
  auto fish = eng::Sprite::create({.image = "ecuaciones/peces.png", .frameW = kFishW, .frameH = kFishH, .numFrames = 2},
                                  {{.name = "nadar", .start = 1, .count = 2, .timeMs = static_cast<float>(kFishFlapMs + kFishFlapStep * i)}});
  fish->name = "pez";
  fish->setScale(static_cast<float>(1 + s / 5));
  fish->alpha = kFishAlpha;
  const float fromX = static_cast<float>(kFishFromX + 20 * i * s), fromY = static_cast<float>(kFishFromY + 150 * c);
  fish->setPos(fromX, fromY);
  plane.insert(fish);
  fish->play();
  eng::Anim(fish)
      .loop()
      .then([fromX, fromY](eng::Node& n) {
        // Each lap puts the fish back at its own start and draws a new random part for its time,
        // so the fish drift out of step with one another.
        n.setPos(fromX, fromY);
        return eng::TweenSpec{.time = kFishMs + eng::random(static_cast<int>(kFishRandomMs)),
                              .props = {{Prop::X, kFishToX}, {Prop::Y, kFishToY}}};
      })
      .start();
}

// Lays out five cells: numbers in the odd ones, signs in the even ones, and an empty circle in
// place of the hidden number. It sets the equation, the height of the cells and the placeholder,
// which the discs need next.
void EcuacionesScene::newEquation() {
  const Globals& g = G();
  hidden_ = ecuaciones::nextHidden(hidden_);
  // index_ counts from 1 and is clamped to the list, so 0 takes the first result and 9 in a list
  // of six takes the sixth. An empty list falls back to 4.
  const int r = results_.empty() ? 4 : results_[static_cast<size_t>(std::clamp(index_, 1, static_cast<int>(results_.size())) - 1)];
  v_.equation = ecuaciones::makeEquation(r);
  v_.cellsY = stage_ == Stage::Pond ? kPondCellsY : kSeaCellsY;
  playNow(looks::kNewItem);

  eng::Group& field = *playfield();
  // Its centre lies 22 above that of the cells: on the pond at y 228, covering 138 to 318.
  auto backdrop = eng::RoundedRect::create(g.ANCHO / 2, v_.cellsY - kBackdropAbove, kBackdropW, kBackdropH, kBackdropRadius);
  backdrop->name = "pizarra";
  const eng::Color& fill = stage_ == Stage::Pond ? kPondBackdrop : kSeaBackdrop;
  backdrop->setFillColor(fill.r, fill.g, fill.b, fill.a);
  field.insert(backdrop);
  eng::tweenFrom(backdrop, {.time = kBackdropInMs, .props = {{Prop::Alpha, 0}}});

  auto equation = addGroup(field, "ecuacion");
  // With ANCHO 960 the cells stand at x 180, 330, 480, 630 and 780.
  for (int i = 1; i <= 5; ++i) {
    auto cell = eng::Group::create();
    cell->name = "celda" + std::to_string(i);
    cell->setPos(g.ANCHO / 2 + kCellStep * static_cast<float>(i - 3), v_.cellsY);
    if (i == hidden_) {
      auto slot = eng::Image::create(numbered("ecuaciones/circp", eng::random(3)));
      slot->name = "hueco";
      slot->setScale(kCircleScale);
      cell->insert(slot);
      // The whole cell is kept, not just the circle in it, because the cell carries the position
      // that the drop test, placed() and showMove() read.
      v_.placeholder = cell;
    } else if (i % 2 == 1) {
      // Cells 1, 3 and 5 take circle pictures 1, 2 and 3.
      auto circle = eng::Image::create(numbered("ecuaciones/circulonum", (i + 1) / 2));
      circle->name = "circulo";
      circle->setScale(kCircleScale);
      cell->insert(circle);
      auto n = label(v_.equation.cellText(i), 0, 0, {.size = kNumberSize, .color = kNumberColor, .maxWidth = kNumberMaxWidth});
      n->name = "numero";
      cell->insert(n);
    } else {
      // Only the drawn text becomes the typographic minus, U+2212; the equation's op stays '-',
      // and sumKind() goes by op.
      auto sign = label(v_.equation.op == '-' && i == 2 ? "\u2212" : v_.equation.cellText(i), 0, 0,
                        {.size = kSignSize, .color = kSignColor});
      sign->name = "signo";
      cell->insert(sign);
    }
    equation->insert(cell);
    // Each cell pops in after the one before it, then breathes.
    cell->alpha = 0;
    // Start values for the entrance below, which brings alpha and both scales to 1 before the
    // breathing loop takes over.
    cell->setScale(kCellFrom);
    eng::Anim(cell)
        .then({.time = kCellInMs,
               .delay = kCellStepMs * i,
               .ease = Ease::OutElastic,
               .props = {{Prop::Alpha, 1}, {Prop::XScale, 1}, {Prop::YScale, 1}},
               .onStart = [this] { playNow(looks::kPop); }})
        .loop()
        .then({.time = kCellBreatheMs, .props = {{Prop::XScale, kCellBreathe}, {Prop::YScale, 1}}})
        .then({.time = kCellBreatheMs, .props = {{Prop::XScale, 1}, {Prop::YScale, kCellBreathe}}})
        .start();
  }
}

// Offers three shuffled values, one per disc, and wires up their dragging. On the pond the discs
// pop up above the frogs; on the sea floor each walks in with a crab. Either way homeX and homeY
// are the resting place, which is where a missed disc returns and where showMove() starts.
void EcuacionesScene::buildDiscs() {
  const Globals& g = G();
  const int x = v_.equation.number(hidden_);
  std::array<int, 3> values = ecuaciones::answerValues(x);
  std::vector<int> shuffled(values.begin(), values.end());
  shuffleTable(&shuffled);

  eng::Group& field = *playfield();
  // Crabs and discs have groups of their own, so bringing a held disc to the front reorders it
  // among the discs only.
  auto crabs = addGroup(field, "cangrejos");
  auto layer = addGroup(field, "discos");

  if (stage_ == Stage::Sea) characters_.loadScale = kCrabScale;
  for (int i = 1; i <= 3; ++i) {
    Disc& d = v_.discs[static_cast<size_t>(i - 1)];
    d.value = shuffled[static_cast<size_t>(i - 1)];
    // Rightness goes by value, not by position, so it survives the shuffle.
    d.correcta = d.value == x;
    d.group = eng::Group::create();
    d.group->name = "disco" + std::to_string(i);
    d.circle = eng::Image::create(numbered("ecuaciones/circulonum", i));
    d.circle->name = "circulo";
    d.circle->setScale(kCircleScale);
    d.group->insert(d.circle);
    d.number = label(std::to_string(d.value), 0, 0,
                     {.size = kDiscNumberSize, .color = kDiscNumberColor, .maxWidth = kNumberMaxWidth});
    d.number->name = "numero";
    d.group->insert(d.number);
    layer->insert(d.group);

    if (stage_ == Stage::Pond) {
      // With ANCHO 960 the discs rest at 180, 490 and 800, close to the frogs, whose plane
      // positions 348, 653 and 960 become 188, 493 and 800 after the shift.
      d.homeX = g.ANCHO / 2 + kPondDiscShift + kPondDiscStep * static_cast<float>(i - 2);
      d.homeY = kPondDiscY;
      d.group->setPos(d.homeX, d.homeY);
      d.group->alpha = 0;
      d.group->setScale(kDiscFrom);
      eng::tweenTo(d.group, {.time = kDiscInMs,
                             .delay = kDiscDelayMs + kDiscStepMs * i,
                             .ease = Ease::OutElastic,
                             .props = {{Prop::Alpha, 1}, {Prop::XScale, 1}, {Prop::YScale, 1}},
                             .onStart = [this] { playNow(kDiscPop); },
                             .onComplete = [this, i] { discArrived(i); }});
    } else {
      d.homeX = g.ANCHO / 2 + kSeaDiscStep * static_cast<float>(i - 2);
      d.homeY = kSeaDiscY;
      auto crab = eng::Group::create();
      crab->name = "cangrejo" + std::to_string(i);
      // Crab i and its disc both start at x 1000 i, so the three come in one after another from
      // the right.
      crab->setPos(kWalkFrom * i, d.homeY);
      crabs->insert(crab);
      auto body = characters_.load(*crab, kCrab, kCrabX, kCrabY);
      body->name = kCrab;
      // The character just loaded is the last in the list, so the size is its number. The two
      // divers come first, which makes the crabs 3, 4 and 5.
      const int number = static_cast<int>(characters_.size());
      characters_.play(number, kWalk, true);
      d.group->setPos(kWalkFrom * i, d.homeY);
      // Crab and disc share delay, time, easing and target so that they move as one although they
      // are separate nodes; only what happens on arrival differs. The first arrives at 4300 ms,
      // the third at 5300 ms. A disc grabbed on the way leaves its crab walking on to the same
      // homeX, where the disc returns after a miss.
      const eng::TweenSpec walk{
          .time = kWalkMs, .delay = kWalkStepMs * i, .ease = Ease::OutQuad, .props = {{Prop::X, d.homeX}}};
      eng::TweenSpec crabWalk = walk;
      crabWalk.onComplete = [this, number] {
        playNow(kDiscPop);
        characters_.play(number, kStandby, true);
      };
      eng::tweenTo(crab, crabWalk);
      eng::TweenSpec discWalk = walk;
      discWalk.onComplete = [this, i] { discArrived(i); };
      eng::tweenTo(d.group, discWalk);
    }

    // Copied as plain numbers for the drop test. They can be compared with the disc's own x and y
    // because the equation's group and the discs' group are both left unmoved in the field.
    const float hx = v_.placeholder ? v_.placeholder->x : 0, hy = v_.placeholder ? v_.placeholder->y : 0;
    const bool right = d.correcta;
    makeDraggable(d.group, {.drop =
                                [right, hx, hy](const eng::Node& item) {
                                  // Only the right disc can be accepted, and only less than 50
                                  // units from the hidden cell; 0 means no place, so a wrong disc
                                  // misses wherever it is let go.
                                  return right && std::hypot(item.x - hx, item.y - hy) < kPlaceWithin ? 1 : 0;
                                },
                            .click = looks::kTake,
                            .placeWhileDown = true,
                            .home = eng::Vec2{d.homeX, d.homeY},
                            .homeMs = kHomeMs,
                            .homeEase = Ease::OutElastic,
                            .onBegin =
                                [this, i](eng::Node& item) {
                                  item.toFront();
                                  voice::sayNumber(v_.discs[static_cast<size_t>(i - 1)].value);
                                  // Taken before it has fully come: it is there at once.
                                  if (!v_.discs[static_cast<size_t>(i - 1)].arrived) {
                                    // An entrance still running would pull the disc away from the
                                    // finger. Since it is cut short, alpha and scale get their
                                    // final values here and the arrival is reported by hand.
                                    eng::cancelTweensOf(&item);
                                    item.alpha = 1;
                                    item.setScale(1);
                                    discArrived(i);
                                  }
                                },
                            .onPlace = [this, i](eng::Node&, int) { placed(i); },
                            .onMiss = [this, i](eng::Node&) { missed(i); }});
  }
}

// Reached from the end of the entrance or from an early grab, whichever comes first; the arrived
// flag keeps a second call from starting another breathing loop.
void EcuacionesScene::discArrived(int i) {
  Disc& d = v_.discs[static_cast<size_t>(i - 1)];
  if (d.arrived || !d.circle) return;
  d.arrived = true;
  // The circle breathes, not the group, so the number stays still and the group's scale remains
  // free for the entrance and the landing.
  eng::Anim(d.circle)
      .loop()
      .then({.time = kDiscBreatheMs, .props = {{Prop::XScale, kDiscWide}, {Prop::YScale, kDiscBase}}})
      .then({.time = kDiscBreatheMs, .props = {{Prop::XScale, kDiscBase}, {Prop::YScale, kDiscWide}}})
      .start();
}

// Completes the turn with the right disc. The solved flag is set before anything else, so a second
// placement does nothing and no later miss is recorded as a wrong answer.
void EcuacionesScene::placed(int i) {
  Disc& d = v_.discs[static_cast<size_t>(i - 1)];
  if (v_.solved || !d.group) return;
  v_.solved = true;
  // Drawn where the disc is at this moment, so it has to come before the disc is moved onto the
  // cell.
  if (v_.efectos) CirculoEstrellas(*v_.efectos, d.group->x, d.group->y, looks::sparkleRing());

  // Onto the hidden cell, in the equation's pink, shrinking into place.
  eng::cancelTweensOf(d.group.get());
  if (v_.placeholder) d.group->setPos(v_.placeholder->x, v_.placeholder->y);
  d.number->color = kNumberColor;
  // tweenFrom runs from the given scale back to the current one, so the scale must be 1 first; the
  // disc then shrinks from 2 to 1.
  d.group->setScale(1);
  eng::tweenFrom(d.group, {.time = kPlacedMs,
                           .ease = Ease::OutElastic,
                           .props = {{Prop::XScale, kPlacedFrom}, {Prop::YScale, kPlacedFrom}}});
  // The empty circle is the cell's only child. It grows from 0.7 to 1.4 while fading out under the
  // landing disc, and the cell itself stays.
  if (v_.placeholder && v_.placeholder->numChildren() > 0) {
    auto slot = v_.placeholder->children().front();
    eng::Anim(slot)
        .then({.time = kPlaceholderOutMs,
               .props = {{Prop::XScale, kCircleScale * 2}, {Prop::YScale, kCircleScale * 2}, {Prop::Alpha, 0}}})
        .removeWhenDone()
        .start();
  }
  playNow(looks::kDrop);
  playNow(looks::kRight);
  answered(true, sumKind(), largest());
  characters_.playAll(kAlegria, true);
  later(kWinDelayMs, [this] { win(); });
}

// Every miss sounds the error, even the right disc let go too far off. A wrong answer is recorded
// only for a wrong disc less than 100 units from the hidden cell in an unsolved turn, so a disc
// dropped elsewhere does not count against the child.
void EcuacionesScene::missed(int i) {
  playNow(looks::kWrong);
  const Disc& d = v_.discs[static_cast<size_t>(i - 1)];
  if (!d.correcta && d.group && v_.placeholder && !v_.solved &&
      std::hypot(d.group->x - v_.placeholder->x, d.group->y - v_.placeholder->y) < kOverPlaceholder)
    answered(false, sumKind(), largest());
}

SumKind EcuacionesScene::sumKind() const {
  return v_.equation.op == '+' ? SumKind::Addition : SumKind::Subtraction;
}

// Takes the maximum of all three, as the largest number is the result in a sum but the first
// number in a subtraction: 3 + 4 = 7 gives 7, and 9 - 4 = 5 gives 9.
int EcuacionesScene::largest() const { return std::max({v_.equation.a, v_.equation.b, v_.equation.r}); }

void EcuacionesScene::win() {
  // The characters hold their pose until the next turn.
  characters_.stop();
  // Comes before victoria(), since stopping everything afterwards would also cut off any sound
  // started there.
  eng::audio().stopAll();
  const RecordOutcome out = victoria();
  // Every fourth win widens the results, with the raised nivel.
  if (out.showOverlay) growResults();
}

void EcuacionesScene::quietWin() {
  if (v_.efectos) fuegosRepeated(v_.efectos, fuegosEmitter(G().ALTO / 2), kFireworks, kFireworksEveryMs);
}

void EcuacionesScene::onLeave() { characters_.stop(); }

// The disc with the missing number goes onto the hidden cell.
ShowMove EcuacionesScene::showMove() {
  // An empty move means there is nothing to show: before the turn is built, or once it is solved.
  if (!inPlay || v_.solved || !v_.placeholder) return {};
  for (const Disc& d : v_.discs) {
    // Until the right disc has arrived no move is shown, as it is not yet at the home position
    // where the shown drag begins.
    if (!d.correcta || !d.arrived || !d.group || !d.group->parent()) continue;
    const eng::Group& layer = *d.group->parent();
    // Both ends are converted from the discs' layer to content coordinates. The placeholder's
    // position can go through the same layer because its own group is unmoved as well. The last
    // argument is half the disc's larger side.
    return ShowMove::dragFrom(layer.localToContent(d.homeX, d.homeY),
                              layer.localToContent(v_.placeholder->x, v_.placeholder->y), d.group,
                              std::max(d.group->width(), d.group->height()) / 2);
  }
  return {};
}

}  // namespace cm

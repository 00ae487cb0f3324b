#include "games/sudoku/sudoku.h"

#include <cmath>

#include "app/globals.h"
#include "engine/anim/sequence.h"
#include "engine/anim/tween.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "kit/drag.h"
#include "kit/emitters.h"
#include "kit/pieces.h"
#include "kit/scenery.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// ---- the game's values ----

// The grid: 5 x 5 cells of 100 units around (ANCHO / 2, ALTO / 2.5).
constexpr float kCell = 100;
constexpr float kGridCentreDiv = 2.5f;
// The cells are opaque raised squares on a wooden board; the barn behind does
// not show through them. Each picture is centred on its cell.
const char* const kBoard = "sudoku/board.png";
constexpr float kBoardDy = 4;  // the board's shadow hangs below its square
const char* const kCellPicture = "sudoku/cell.png";
const char* const kDarkPicture = "sudoku/dark.png";
const char* const kHiddenPicture = "sudoku/hidden.png";
const char* const kTilePicture = "sudoku/tile.png";
// The cells' faces stand a little above their pictures' centres (their shadow
// lies below): the numbers sit on the faces.
constexpr float kCellFaceDy = -1, kTileFaceDy = -6;
// Dark green, about 5:1 on the pale cell.
const eng::Color kCellInk{0.08f, 0.44f, 0.08f, 1};
constexpr float kFontSize = 62;
// The font's "x", "+" and "=" are drawn lower than its digits: the signs get a
// larger size so that they stand as tall and bold as the numbers beside them.
constexpr float kSignSize = 84;
// A long number is made smaller, not cut off, to stay on its cell's face.
constexpr float kNumberRoom = 80;
// A hidden cell waits with a soft slot inside it that glows in and out.
constexpr float kSlotSize = 74, kSlotRadius = 14, kSlotWidth = 4;
const eng::Color kSlotInk{0.3f, 0.72f, 0.3f, 1};
constexpr float kSlotAlphaLow = 0.3f, kSlotAlphaHigh = 0.9f;
constexpr double kSlotPulseMs = 900;

// Each cell grows in from a thin tall sliver; row r starts 100 r ms into the turn.
constexpr double kCellInMs = 1000, kCellRowStepMs = 100;
constexpr float kCellInXScale = 0.1f, kCellInYScale = 1.2f;

// The tiles: a row under the grid, tile i (1..4) at ANCHO / 2 + 150 (i - 2.5).
constexpr float kTileY = 630, kTileSpacing = 150;
// Dark enough green to read clearly on the pale tile.
const eng::Color kTileInk{0, 0.45f, 0, 1};
constexpr double kTileInMs = 800, kTileInFirstMs = 200, kTileInStepMs = 500;
constexpr float kTileInScale = 0.1f;
// Once it has appeared, the number on a waiting tile breathes: wide and low, then
// narrow and tall.
const eng::BreatheApart kPulse{.wide = 1.06f, .high = 1.06f, .base = 0.95f, .toWideMs = 900, .toHighMs = 900,
                               .ease = eng::Ease::InOutQuad};

// A cell takes a tile whose centre is less than 40 units from its own.
constexpr float kAcceptDist2 = 40 * 40;
constexpr double kPlaceMs = 1200;
constexpr float kPlaceFrom = 1.2f;
constexpr double kHomeMs = 500;
constexpr double kWinDelayMs = 300;

// The sparkle ring where a tile lands.
constexpr int kSparkles = 20;
constexpr float kSparkleRadius = 20, kSparkleStep = 7.2f;  // radians between particles
constexpr float kSparkleRange = 40;
constexpr int kSparkleRotation = 720;
constexpr float kSparkleScaleFrom = 0.1f, kSparkleScaleTo = 0.5f;
constexpr float kSparkleDurationBase = 100, kSparkleDurationStep = 30;
constexpr int kParticleImages = 7, kBrilloImages = 3;

const char* const kBackground = "tren/fondo.png";
const char* const kPop = "mp3/pop2.mp3";
const char* const kTouch = "mp3/click10.mp3";
const char* const kPlaced = "mp3/click6.mp3";
const char* const kPlacedChime = "mp3/confirm2.mp3";
const char* const kWrong = "mp3/wrong5.mp3";

GameValues makeValues() {
  GameValues v;
  v.scene = "sudoku";
  v.say = {"Pon cada ficha donde va su número.",
           "Put each tile where its number goes.",
           "Place chaque tuile là où va son nombre.",
           "Metti ogni tessera dove va il suo numero.",
           "Coloque cada peça onde vai o seu número.",
           "Поставь каждую плитку туда, где её число.",
           "Leg jedes Plättchen an seinen Platz."};
  v.home.scale = 1.1f;
  v.home.at = eng::Vec2{150, 720 - 42};
  v.turn.birds = true;
  v.turn.jingle = true;
  v.turn.music = true;
  v.stopAudio = StopAudioWhen::HideDid;
  v.effects = {kPop, kTouch, kPlaced, kPlacedChime, kWrong, "mp3/aplausos1.mp3", "mp3/win4.mp3", "mp3/button.mp3"};
  return v;
}

size_t at(int cell) { return static_cast<size_t>(cell - 1); }

eng::Vec2 cellCentre(int cell) {
  const Globals& g = G();
  const int r = (cell - 1) / 5 + 1, c = (cell - 1) % 5 + 1;
  return {g.ANCHO / 2 + kCell * static_cast<float>(c - 3),
          g.ALTO / kGridCentreDiv + kCell * static_cast<float>(r - 3)};
}

// Shrinks a number about its centre to at most the face's room.
void fitNumber(eng::Node& t) {
  const float w = t.width();
  t.setScale(w > kNumberRoom ? kNumberRoom / w : 1.f);
}

// The slot of a hidden cell glows in and out, for ever.
void glow(const std::shared_ptr<eng::Node>& node) {
  eng::tweenTo(node, {.time = kSlotPulseMs,
                      .iterations = eng::kForever,
                      .ease = Ease::ContinuousLoop,
                      .props = {{Prop::Alpha, kSlotAlphaHigh}}});
}

}  // namespace

SudokuScene::SudokuScene() : GameScene(makeValues()) {}

void SudokuScene::buildBackdrop(eng::Group& backdrop) {
  const Globals& g = G();
  auto bg = eng::Image::create(kBackground);
  bg->name = "fondo";
  bg->setPos(g.ANCHO / 2, g.ALTO / 2);
  // Centred, and stretched sideways on screens wider than the picture.
  if (bg->width() > 0 && bg->width() < g.ANCHOt) bg->xScale = g.ANCHOt / bg->width();
  backdrop.insert(bg);
  // Its sun and clouds follow the stretch but stay round.
  placeSkyPieces(backdrop, *bg, kHillsSky);
  auto board = eng::Image::create(kBoard);
  board->name = "board";
  board->setPos(g.ANCHO / 2, g.ALTO / kGridCentreDiv + kBoardDy);
  backdrop.insert(board);
}

void SudokuScene::newTurn() {
  eng::log("nuevoturno");
  v_.placed = 0;
  v_.tiles.clear();
  v_.cells = {};
  eng::Group& field = newPlayfield();

  puzzle_ = sudoku::drawPuzzle(G().nivel, [](int n) { return eng::random(n); });
  for (int cell = 1; cell <= 25; ++cell) {
    v_.cells[at(cell)].cifra = sudoku::cellText(puzzle_, cell);
    buildCell(field, cell);
  }

  // The first four of the shuffled number cells are hidden, each waiting for its tile.
  std::vector<int> numberCells(sudoku::kNumberCells.begin(), sudoku::kNumberCells.end());
  shuffleTable(&numberCells);
  v_.filling = sudoku::startFilling(puzzle_, {numberCells.begin(), numberCells.begin() + 4});
  for (size_t i = 0; i < 4; ++i) buildTile(field, i, numberCells[i]);

  turnAudio();
  inPlay = true;
}

void SudokuScene::buildCell(eng::Group& field, int cell) {
  Cell& c = v_.cells[at(cell)];
  const eng::Vec2 p = cellCentre(cell);
  auto group = eng::Group::create();
  group->name = "cell" + std::to_string(cell);
  group->setPos(p.x, p.y);
  const sudoku::CellKind kind = puzzle_.kind[at(cell)];
  auto r = eng::Image::create(kind == sudoku::CellKind::Dark ? kDarkPicture : kCellPicture);
  r->name = kind == sudoku::CellKind::Dark ? "dark" : "box";
  group->insert(r);
  const bool sign = kind == sudoku::CellKind::Operator || kind == sudoku::CellKind::Equals;
  auto t = eng::Text::create(c.cifra, 0, kCellFaceDy, "fredoka", sign ? kSignSize : kFontSize);
  t->name = "cifra";
  t->color = kCellInk;
  if (!sign) fitNumber(*t);
  group->insert(t);
  c.node = group;

  const int row = (cell - 1) / 5 + 1;
  group->alpha = 0;
  group->xScale = kCellInXScale;
  group->yScale = kCellInYScale;
  eng::tweenTo(group, {.time = kCellInMs,
                       .delay = kCellRowStepMs * row,
                       .ease = Ease::OutElastic,
                       .props = {{Prop::XScale, 1}, {Prop::YScale, 1}, {Prop::Alpha, 1}}});
  field.insert(group);
}

void SudokuScene::buildTile(eng::Group& field, size_t i, int cell) {
  // The hidden cell: pale green, no number, a glowing slot.
  Cell& c = v_.cells[at(cell)];
  c.hidden = true;
  c.node->remove(c.node->children().front().get());
  auto well = eng::Image::create(kHiddenPicture);
  well->name = "hidden";
  c.node->insertAt(0, well);
  if (auto t = std::dynamic_pointer_cast<eng::Text>(c.node->children().back())) t->setText("");
  auto slot = eng::RoundedRect::create(0, kCellFaceDy + 2, kSlotSize, kSlotSize, kSlotRadius);
  slot->name = "slot";
  slot->hasFill = false;
  slot->stroke = kSlotInk;
  slot->strokeWidth = kSlotWidth;
  slot->alpha = kSlotAlphaLow;
  c.node->insert(slot);
  glow(slot);

  const Globals& g = G();
  Tile tile;
  tile.cifra = c.cifra;
  tile.value = puzzle_.value[at(cell)];
  tile.homeX = g.ANCHO / 2 + kTileSpacing * (static_cast<float>(i + 1) - 2.5f);
  tile.homeY = kTileY;
  auto group = eng::Group::create();
  group->name = "tile" + std::to_string(i + 1);
  group->setPos(tile.homeX, tile.homeY);
  auto r = eng::Image::create(kTilePicture);
  r->name = "box";
  group->insert(r);
  auto t = label(tile.cifra, 0, kTileFaceDy,
                 {.size = kFontSize, .color = kTileInk, .highlight = eng::Color{1, 1, 1, 0.9f},
                  .shadow = eng::Color{0, 0.2f, 0, 0.45f}});
  t->name = "cifra";
  fitNumber(*t);
  group->insert(t);
  tile.node = group;
  tile.label = t;
  makeDraggable(group, {.drop = [this, i](const eng::Node& n) { return fittingCell(i, n); },
                        .click = kTouch,
                        .home = eng::Vec2{tile.homeX, tile.homeY},
                        .homeMs = kHomeMs,
                        .homeEase = Ease::Linear,
                        .homeEaseY = Ease::OutBounce,
                        .onBegin = [this, i](eng::Node& n) { grabbed(i, n); },
                        .onPlace = [this, i](eng::Node&, int cell) { place(i, cell); },
                        .onMiss = [this, i](eng::Node&) {
                          answered(false, kind(), std::atoi(v_.tiles[i].cifra.c_str()));
                          playNow(kWrong);
                        }});

  group->alpha = 0;
  group->setScale(kTileInScale);
  eng::tweenTo(group, {.time = kTileInMs,
                       .delay = kTileInFirstMs + kTileInStepMs * static_cast<double>(i + 1),
                       .ease = Ease::OutElastic,
                       .props = {{Prop::XScale, 1}, {Prop::YScale, 1}, {Prop::Alpha, 1}},
                       .onComplete = [this, i] {
                         playNow(kPop);
                         appeared(i);
                       }});
  field.insert(group);
  v_.tiles.push_back(std::move(tile));
}

// The tile is at its full size and waits: its number starts to pulse.
void SudokuScene::appeared(size_t i) {
  if (i >= v_.tiles.size() || v_.tiles[i].appeared) return;
  v_.tiles[i].appeared = true;
  // About the number's own size: a long number made smaller stays on its face.
  fitNumber(*v_.tiles[i].label);
  const float k = v_.tiles[i].label->xScale;
  eng::BreatheApart pulse = kPulse;
  pulse.wide *= k;
  pulse.high *= k;
  pulse.base *= k;
  eng::breatheApart(v_.tiles[i].label, pulse);
}

// Raised above the other tiles and the cells; a tile caught while it grows in is
// finished at once, not left frozen half-grown by the drag.
void SudokuScene::grabbed(size_t i, eng::Node& n) {
  n.toFront();
  if (i < v_.tiles.size()) voice::sayNumber(std::atoi(v_.tiles[i].cifra.c_str()));
  if (i < v_.tiles.size() && !v_.tiles[i].appeared) {
    eng::cancelTweensOf(&n);
    n.setScale(1);
    n.alpha = 1;
    appeared(i);
  }
}

// The first cell, 1 to 25, that takes the tile where it is: its centre less than
// 40 units away, a hidden cell with no tile on it yet, and one where the tile
// lets the tiles still to place complete the grid. A cell that shows its number
// takes nothing, so the puzzle is only won by its sums. 0 for none.
int SudokuScene::fittingCell(size_t i, const eng::Node& n) const {
  if (i >= v_.tiles.size()) return 0;
  std::vector<long> others;
  for (size_t k = 0; k < v_.tiles.size(); ++k)
    if (k != i && !v_.tiles[k].placed) others.push_back(v_.tiles[k].value);
  for (int cell = 1; cell <= 25; ++cell) {
    const Cell& c = v_.cells[at(cell)];
    const eng::Vec2 p = cellCentre(cell);
    const float dx = n.x - p.x, dy = n.y - p.y;
    if (dx * dx + dy * dy >= kAcceptDist2 || !c.hidden || c.ocupada) continue;
    if (sudoku::fits(puzzle_.op, v_.filling, cell, v_.tiles[i].value, others)) return cell;
  }
  return 0;
}

void SudokuScene::place(size_t i, int cell) {
  if (i >= v_.tiles.size()) return;
  Tile& t = v_.tiles[i];
  Cell& c = v_.cells[at(cell)];
  c.ocupada = true;
  t.placed = true;
  v_.filling[at(cell)] = t.value;
  // The waiting slot of a hidden cell goes under the tile that fills it.
  for (const auto& k : c.node->children())
    if (k->name == "slot") {
      eng::cancelTweensOf(k.get());
      k->isVisible = false;
    }
  answered(true, kind(), std::atoi(t.cifra.c_str()));
  sparkleRing(t.node->x, t.node->y);
  const eng::Vec2 p = cellCentre(cell);
  t.node->setPos(p.x, p.y);
  eng::cancelTweensOf(t.node.get());
  t.node->setScale(1);
  eng::tweenFrom(
      t.node,
      {.time = kPlaceMs, .ease = Ease::OutElastic, .props = {{Prop::XScale, kPlaceFrom}, {Prop::YScale, kPlaceFrom}}});
  // The number has found its place: it stops pulsing.
  eng::cancelTweensOf(t.label.get());
  fitNumber(*t.label);
  playNow(kPlaced);
  playNow(kPlacedChime);
  // Won when the grid is full and every row and column holds.
  if (++v_.placed == 4 && sudoku::holds(puzzle_.op, v_.filling)) later(kWinDelayMs, [this] { victoria(); });
}

void SudokuScene::sparkleRing(float x, float y) {
  view().toFront();
  eng::Group* layer = playfield();
  if (!layer) return;
  for (int i = 1; i <= kSparkles; ++i) {
    const Emitter e = Emitter{.radiusRange = kSparkleRange,
                              .particleRotation = static_cast<float>(eng::random(kSparkleRotation)),
                              .initScale = kSparkleScaleFrom,
                              .endScale = kSparkleScaleTo,
                              .initAlpha = 1,
                              .endAlpha = 0,
                              .particleDuration = kSparkleDurationBase + kSparkleDurationStep * static_cast<float>(i)};
    const float a = kSparkleStep * static_cast<float>(i);
    const float px = x + kSparkleRadius * std::sin(a), py = y + kSparkleRadius * std::cos(a);
    emitter::emit(e, *layer, px, py, "particle" + std::to_string(eng::random(kParticleImages)) + ".png");
    emitter::emit(e, *layer, px, py, "brillo" + std::to_string(eng::random(kBrilloImages)) + ".png");
  }
}

// A tile that has come and a free cell it fits.
ShowMove SudokuScene::showMove() {
  if (!inPlay) return {};
  for (size_t i = 0; i < v_.tiles.size(); ++i) {
    const Tile& t = v_.tiles[i];
    if (!t.appeared || t.placed || !t.node || !t.node->parent()) continue;
    std::vector<long> others;
    for (size_t k = 0; k < v_.tiles.size(); ++k)
      if (k != i && !v_.tiles[k].placed) others.push_back(v_.tiles[k].value);
    for (int cell = 1; cell <= 25; ++cell) {
      const Cell& c = v_.cells[at(cell)];
      if (!c.hidden || c.ocupada || !sudoku::fits(puzzle_.op, v_.filling, cell, t.value, others)) continue;
      const eng::Group& field = *t.node->parent();
      const eng::Vec2 p = cellCentre(cell);
      return ShowMove::dragFrom(field.localToContent(t.homeX, t.homeY), field.localToContent(p.x, p.y), t.node,
                                std::max(t.node->width(), t.node->height()) / 2);
    }
  }
  return {};
}

}  // namespace cm

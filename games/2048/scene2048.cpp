#include "games/2048/scene2048.h"

#include <cmath>
#include <string>

#include "app/globals.h"
#include "app/language.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/platform/engine.h"

namespace cm {

using eng::Ease;
using eng::Prop;
using g2048::Cell;
using g2048::Dir;

namespace {

// ---- the game's values ----
const char* const kScene = "2048";
const char* const kClick = "mp3/button.mp3";
const char* const kMergeSound = "mp3/junta2048.mp3";
const char* const kWinSound = "mp3/positive3.mp3";

// The board group is drawn at twice its size, moved by (+290, -245).
constexpr float kBoardScale = 2, kBoardX = 290, kBoardY = -245;
// The frame leaves a margin of 10 around the cells: they start at 24 = 14 + 10, the fourth ends at
// 24 + 3 * 74 + 64 = 310, and the frame ends at 14 + 306 = 320. The step of 74 leaves the same 10
// between cells, so these values have to change together.
constexpr float kBoardLeft = 14, kBoardTop = 150, kBoardSize = 306, kCorner = 3;
constexpr float kCellLeft = 24, kCellTop = 160, kCellStep = 74, kCellSize = 64;
constexpr float kTileTextSize = 30;
// Longer numbers shrink so that they stay inside their 64-unit square.
float tileTextSize(int number) { return number < 1000 ? kTileTextSize : number < 10000 ? 23 : number < 100000 ? 19 : 16; }

// The score panel: drawn at 1.4 times its size, x at LEFT - 286.
constexpr float kPanelScale = 1.4f, kPanelX = -286;
// The labels sit in the middle of the boxes: 363 - 100 / 2 = 313. The record box and its two texts
// are the score ones moved down by 80.
constexpr float kBoxRight = 363, kBoxW = 100, kBoxH = 60, kBoxCorner = 6;
constexpr float kScoreBoxTop = 14, kBestBoxTop = 94, kLabelX = 313;
constexpr float kScoreLabelY = 24, kScoreY = 50, kBestLabelY = 104, kBestY = 130;
constexpr float kLabelSize = 14, kNumberSize = 25;

// Buttons: x counted from LEFT.
constexpr float kInfoX = 105, kInfoY = 340, kInfoAlpha = 0.6f, kInfoScale = 0.8f;
constexpr float kHomeX = 157, kHomeUp = 62, kHomeScale = 0.8f;

// A swipe is a move of more than this from where the touch began.
constexpr float kSwipe = 100;

// A merged tile is deleted after the same time that a slide takes, so it is gone about when the
// tile it merged into arrives.
constexpr double kSlideMs = 200, kSpawnMs = 200, kMergedGoneMs = 200;
constexpr double kPulseMs = 100;
constexpr float kPulseTo = 1.2f;
constexpr double kInfoFadeMs = 300, kWinInMs = 300, kWinOutMs = 200, kNoMovesInMs = 300;

// The win panel, in board-group units.
constexpr float kWinW = 320, kWinH = 568, kWinMidX = 160;

// Palette (free): a warm cream screen, a taupe board, soft cells.
const eng::Color kBackground = dk::rgb255(250, 246, 236);
const eng::Color kBoardFill = dk::rgb255(187, 173, 160);
const eng::Color kCellFill = dk::rgb255(214, 203, 191);
const eng::Color kPanelFill = dk::rgb255(139, 110, 83);  // white reads on it at 4.5:1
const eng::Color kYellow{1, 1, 0, 1};
const eng::Color kNoMovesFill = dk::rgb255(64, 51, 41);
constexpr float kNoMovesH = 2 * 74;  // two rows of cells, gap to gap
const eng::Color kInfoBackground = dk::rgb255(253, 250, 243);
const eng::Color kButtonFill = dk::rgb255(247, 165, 49);

// The texts, in the order of the language index.
const std::array<Texts2048, 7> kTexts = {{
    {"PUNTOS", "RÉCORD", "¡Has ganado!", "Puntos", "Toca para seguir", "No quedan jugadas", "Otro tablero"},
    {"SCORE", "RECORD", "You Win!", "Score", "Touch to continue", "No more moves", "New board"},
    {"SCORE", "RECORD", "Tu as gagné !", "Score", "Touche pour continuer", "Plus de coups possibles",
     "Nouvelle grille"},
    {"PUNTI", "RECORD", "Hai vinto!", "Punti", "Tocca per continuare", "Nessuna mossa possibile", "Nuova griglia"},
    {"PONTOS", "RECORDE", "Vitória!", "Pontos", "Toque para continuar", "Sem jogadas possíveis", "Novo tabuleiro"},
    {"СЧЁТ", "РЕКОРД", "Победа!", "Счёт", "Коснись, чтобы продолжить", "Ходов больше нет", "Новое поле"},
    {"PUNKTE", "REKORD", "Gewonnen!", "Punkte", "Tippe zum Weiterspielen", "Keine Züge mehr", "Neues Spielfeld"},
}};

// A text wider than its room shrinks until it fits.
void fitWithin(const dk::TextPtr& t, float room) {
  const float w = t->width();
  if (w > room && w > 0) t->setFontSize(std::floor(t->fontSize() * room / w));
}
void fitWithin(const dk::BoldText& t, float room) {
  for (auto& copy : t.copies()) fitWithin(copy, room);
}

GameValues makeValues() {
  GameValues v;
  v.scene = kScene;
  v.say = {"Desliza para juntar números iguales.",
           "Slide to join equal numbers.",
           "Glisse pour unir les nombres égaux.",
           "Scorri per unire i numeri uguali.",
           "Deslize para juntar números iguais.",
           "Сдвигай, чтобы соединить одинаковые числа.",
           "Schiebe, um gleiche Zahlen zu verbinden."};
  v.home.image = "images/bhome2.png";
  v.home.pressed = "";
  v.home.click = kClick;
  v.home.alpha = 1;
  v.home.scale = kHomeScale;
  v.home.at = eng::Vec2{kHomeX, G().ALTO - kHomeUp};
  v.turn.jingle = false;
  v.turn.music = false;
  v.stopAudio = StopAudioWhen::Never;
  v.effects = {kClick, kMergeSound, kWinSound};
  return v;
}

// Centre of a cell in board-group units.
eng::Vec2 cellCentre(Cell c) {
  // Columns 1 to 4 have their centres at x = 56, 130, 204 and 278; row 1 is at y = 192.
  return {kCellLeft + kCellSize / 2 + kCellStep * (c.col - 1), kCellTop + kCellSize / 2 + kCellStep * (c.row - 1)};
}

eng::Color colour(g2048::Rgb c) { return dk::rgb255(c.r, c.g, c.b); }

}  // namespace

const Texts2048& texts2048(int languageIndex) { return inLanguage(kTexts, languageIndex); }

// The record is read once here and then kept in memory; building the screen again does not reload
// it.
Scene2048::Scene2048() : GameScene(makeValues()) { best_.load(); }

void Scene2048::clearBestScore() {
  // The scene object lives for the run once made, holding the best score it loaded.
  if (auto* live = dynamic_cast<Scene2048*>(eng::engine().scenes().find(kScene))) {
    live->best_.clear();
    return;
  }
  g2048::BestScore saved;
  saved.load();
  saved.clear();
}

void Scene2048::reloadBestScore() {
  if (auto* live = dynamic_cast<Scene2048*>(eng::engine().scenes().find(kScene))) live->best_.load();
}

// ------------------------------------------------------------ the screen

void Scene2048::resetVisit() {
  // A new layout of the screen (its size changed) goes on with the board in
  // play; every entry deals a new one.
  Game kept = eng::engine().scenes().relayingOut() ? v_.game : Game{};
  v_ = {};
  v_.game = kept;
}

void Scene2048::buildBackdrop(eng::Group& view) {
  const Globals& g = G();
  // The light background over the whole visible area; the swipes that no
  // button or panel claims land on it.
  v_.fondo = dk::newRect(&view, g.LEFT, g.TOP, g.RIGHT - g.LEFT, g.BOTTOM - g.TOP, kBackground, dk::topLeft);
  v_.fondo->name = "fondo";
  v_.fondo->onTouch = [this](const eng::TouchEvent& e) { return onSwipe(e); };
}

void Scene2048::buildFixed(eng::Group& view) {
  v_.boardGroup = dk::newGroup(&view);
  v_.boardGroup->name = "board";
  dk::scale(v_.boardGroup, kBoardScale);
  v_.boardGroup->setPos(kBoardX, kBoardY);
  auto frame = dk::newRoundedRect(v_.boardGroup.get(), kBoardLeft, kBoardTop, kBoardSize, kBoardSize, kCorner,
                                  kBoardFill, dk::topLeft);
  frame->name = "boardFrame";
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 4; ++c) {
      auto cell = dk::newRoundedRect(v_.boardGroup.get(), kCellLeft + kCellStep * (c - 1),
                                     kCellTop + kCellStep * (r - 1), kCellSize, kCellSize, kCorner, kCellFill,
                                     dk::topLeft);
      cell->name = "cell";
    }
  buildWinPanel();
  buildNoMovesPanel();
  buildScorePanel(view);
  buildInfo(view);
  if (eng::engine().scenes().relayingOut()) {
    const g2048::Board kept = v_.game.board;
    setBoard(kept);
    showScore();
    if (v_.game.won) {
      // The "You Win!" panel waits for its touch, as before.
      v_.winScore->setText(std::to_string(v_.game.score));
      v_.winPanel->alpha = 1;
      v_.winPanel->toFront();
    } else if (!v_.game.board.canMove()) {
      showNoMovesPanel();
    }
    return;
  }
  spawnTile();
  spawnTile();
}

void Scene2048::buildScorePanel(eng::Group& view) {
  auto panel = dk::newGroup(&view);
  panel->name = "scorePanel";
  dk::scale(panel, kPanelScale);
  panel->x = G().LEFT + kPanelX;
  dk::newRoundedRect(panel.get(), kBoxRight, kScoreBoxTop, kBoxW, kBoxH, kBoxCorner, kPanelFill, dk::topRight);
  dk::newRoundedRect(panel.get(), kBoxRight, kBestBoxTop, kBoxW, kBoxH, kBoxCorner, kPanelFill, dk::topRight);
  const Texts2048& words = texts2048(languageIndex(eng::device().language));
  fitWithin(dk::newText(panel.get(), words.score, kLabelX, kScoreLabelY, kLabelSize, dk::center, dk::white),
            kBoxW - 10);
  v_.scoreText = dk::newTextBold(panel.get(), "0", kLabelX, kScoreY, kNumberSize, dk::center, dk::white);
  v_.scoreText.copies()[2]->name = "score";
  fitWithin(dk::newText(panel.get(), words.record, kLabelX, kBestLabelY, kLabelSize, dk::center, dk::white),
            kBoxW - 10);
  v_.bestText = dk::newTextBold(panel.get(), std::to_string(best_.best()), kLabelX, kBestY, kNumberSize, dk::center,
                              dk::white);
  v_.bestText.copies()[2]->name = "record";
}

void Scene2048::buildInfo(eng::Group& view) {
  const Globals& g = G();
  eng::ButtonSpec infoButton;
  infoButton.defaultFile = "images/info.png";
  infoButton.id = "info";
  infoButton.onRelease = [this](const std::string&) {
    playNow(kClick);
    v_.info->isVisible = true;
    dk::fadeIn(v_.info, kInfoFadeMs);
  };
  auto button = eng::ImageButton::create(infoButton);
  button->name = "info";
  button->alpha = kInfoAlpha;
  button->setScale(kInfoScale);
  // Its bottom-left corner at (LEFT + 105, 340); a button group is placed by its centre.
  button->x = g.LEFT + kInfoX + button->width() * kInfoScale / 2;
  button->y = kInfoY - button->height() * kInfoScale / 2;
  view.insert(button);

  // The info screen: invisible until the button fades it in. While shown it
  // takes every touch, and one that begins on it fades it out.
  v_.info = dk::newGroup(&view);
  v_.info->name = "infoScreen";
  v_.info->alpha = 0;
  v_.info->isVisible = false;
  auto cover =
      dk::newRect(v_.info.get(), g.LEFT, g.TOP, g.RIGHT - g.LEFT, g.BOTTOM - g.TOP, kInfoBackground, dk::topLeft);
  cover->onTouch = [this](const eng::TouchEvent& e) {
    if (e.phase == eng::TouchPhase::Began && v_.info->alpha > 0) {
      eng::cancelTweensOf(v_.info.get());
      std::weak_ptr<eng::Group> weak = v_.info;
      eng::tweenTo(v_.info, {.time = kInfoFadeMs * v_.info->alpha,
                           .props = {{Prop::Alpha, 0}},
                           .onComplete =
                               [weak] {
                                 if (auto i = weak.lock()) i->isVisible = false;
                               }});
    }
    return true;
  };
  auto pic = dk::newImage(v_.info.get(), "images/2048.jpg", dk::center, eng::Engine::kContentW / 2,
                          eng::Engine::kContentH / 2);
  pic->name = "infoPicture";
}

void Scene2048::buildWinPanel() {
  v_.winPanel = dk::newGroup(v_.boardGroup.get());
  v_.winPanel->name = "winPanel";
  v_.winPanel->alpha = 0;
  dk::newRect(v_.winPanel.get(), 0, 0, kWinW, kWinH, dk::hblack, dk::topLeft);
  const Texts2048& words = texts2048(languageIndex(eng::device().language));
  const float room = kWinW - 24;
  fitWithin(dk::newText(v_.winPanel.get(), words.win, kWinMidX, 200, 40, dk::center, kYellow), room);
  fitWithin(dk::newText(v_.winPanel.get(), words.winScore, kWinMidX, 270, 20, dk::center, dk::white), room);
  v_.winScore = dk::newText(v_.winPanel.get(), "0", kWinMidX, 300, 40, dk::center, dk::white);
  v_.winScore->name = "winScore";
  fitWithin(dk::newText(v_.winPanel.get(), words.touch, kWinMidX, 380, 20, dk::center, dk::white), room);
}

void Scene2048::buildNoMovesPanel() {
  // Over the middle of the board: what happened, and a button for a new board.
  v_.noMoves = dk::newGroup(v_.boardGroup.get());
  v_.noMoves->name = "noMovesPanel";
  v_.noMoves->alpha = 0;
  v_.noMoves->isVisible = false;
  const float cx = kBoardLeft + kBoardSize / 2, cy = kBoardTop + kBoardSize / 2;
  // Solid, the board's width and the two middle rows high, its edges in the
  // gaps between cells: no tile shows through or is cut in half.
  auto back = dk::newRoundedRect(v_.noMoves.get(), cx, cy, kBoardSize, kNoMovesH, 8, kNoMovesFill);
  // The panel keeps its touches from reaching the board behind it.
  back->onTouch = [](const eng::TouchEvent&) { return true; };
  const Texts2048& words = texts2048(languageIndex(eng::device().language));
  fitWithin(dk::newText(v_.noMoves.get(), words.noMoves, cx, cy - 34, 22, dk::center, dk::white), 230 - 20);
  auto button = dk::newGroup(v_.noMoves.get());
  button->name = "newBoard";
  button->setPos(cx, cy + 26);
  auto face = dk::newRoundedRect(button.get(), 0, 0, 140, 44, 8, kButtonFill);
  face->setStrokeColor(0.72f, 0.43f, 0.06f);
  face->strokeWidth = 2;
  auto caption = dk::newTextBold(button.get(), words.newBoard, 0, 0, 20, dk::center, dk::white);
  fitWithin(caption, 140 - 16);
  face->touchMin = eng::kFingerTouch;
  face->onTouch = [this, weak = std::weak_ptr<eng::Group>(button)](const eng::TouchEvent& e) {
    if (v_.noMoves->alpha <= 0) return false;
    if (e.phase == eng::TouchPhase::Began) {
      eng::engine().touches().setFocus(e.target, e.id);
      if (auto b = weak.lock()) b->setScale(0.94f);
    } else if (e.phase == eng::TouchPhase::Ended || e.phase == eng::TouchPhase::Cancelled) {
      if (auto b = weak.lock()) b->setScale(1);
      const bool inside = e.target && e.target->touchBounds().contains(e.x, e.y);
      if (e.phase == eng::TouchPhase::Ended && inside) {
        playNow(kClick);
        newBoard();
      }
    }
    return true;
  };
}

void Scene2048::onShowWill() {
  // The info screen lies over everything, the home button included.
  if (v_.info) v_.info->toFront();
}

void Scene2048::onLeave() {
  // The swipe listener goes with the visit.
  if (v_.fondo) v_.fondo->onTouch = nullptr;
}

// ------------------------------------------------------------ tiles

Scene2048::TilePtr Scene2048::makeTile(Cell at, int number) {
  auto t = std::make_shared<Tile>();
  t->number = number;
  t->node = dk::newGroup(v_.boardGroup.get());
  t->node->name = "tile";
  const eng::Vec2 p = cellCentre(at);
  t->node->setPos(p.x, p.y);
  t->square = dk::newRoundedRect(t->node.get(), 0, 0, kCellSize, kCellSize, kCorner);
  // A new tile's number is dark, whatever its level.
  t->label = dk::newTextBold(t->node.get(), std::to_string(number), 0, 0, tileTextSize(number), dk::center,
                             colour(g2048::kDarkText));
  t->label.copies()[2]->name = "tileNumber";
  t->square->fill = colour(g2048::coloursOf(g2048::levelOf(number)).square);
  // The panels stay above the tiles.
  v_.winPanel->toFront();
  v_.noMoves->toFront();
  tileAt(at) = t;
  return t;
}

// Brings the drawing in line with t.number, which the caller sets first. Unlike a fresh tile, a
// painted one takes the text colour of its level, so an 8 becomes white.
void Scene2048::paint(Tile& t) {
  const g2048::TileColours c = g2048::coloursOf(g2048::levelOf(t.number));
  t.square->fill = colour(c.square);
  t.label.text(std::to_string(t.number));
  for (const auto& copy : t.label.copies()) copy->setFontSize(tileTextSize(t.number));
  t.label.fill(colour(c.text));
}

void Scene2048::spawnTile() {
  auto s = v_.game.board.spawnRandom();
  if (!s) return;
  TilePtr t = makeTile(s->at, s->number);
  t->node->setScale(0.01f);
  t->node->alpha = 0;
  eng::tweenTo(
      t->node,
      {.time = kSpawnMs, .ease = Ease::InQuad, .props = {{Prop::XScale, 1}, {Prop::YScale, 1}, {Prop::Alpha, 1}}});
  if (v_.game.won) showWinPanel();
  else if (!v_.game.board.canMove()) showNoMovesPanel();
}

void Scene2048::showDoubling(const TilePtr& t) {
  paint(*t);
  eng::tweenTo(t->node, {.time = kPulseMs, .props = {{Prop::XScale, kPulseTo}, {Prop::YScale, kPulseTo}}});
  // The delay equals the length of the first tween, so the tile shrinks back just as it has
  // finished growing.
  eng::tweenTo(t->node, {.time = kPulseMs, .delay = kPulseMs, .props = {{Prop::XScale, 1}, {Prop::YScale, 1}}});
}

void Scene2048::clearTiles() {
  for (auto& row : v_.tiles)
    for (auto& t : row) {
      if (t && t->node) t->node->removeSelf();
      t.reset();
    }
}

void Scene2048::setBoard(const g2048::Board& b) {
  clearTiles();
  v_.game.board = b;
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 4; ++c)
      if (int n = v_.game.board.at({r, c})) {
        TilePtr t = makeTile({r, c}, n);
        paint(*t);
      }
}

// ------------------------------------------------------------ moves

bool Scene2048::swipe(Dir d) {
  g2048::MoveResult r = v_.game.board.move(d);
  if (!r.changed) return false;
  ++v_.game.moves;
  afterMove(r);
  return true;
}

void Scene2048::afterMove(const g2048::MoveResult& r) {
  bool merged = false;
  for (const g2048::TileMove& m : r.moves) {
    TilePtr t = tileAt(m.from);
    tileAt(m.from).reset();
    if (!t) continue;
    if (m.merged) {
      merged = true;
      // The tile goes behind the board's drawing at once and is deleted a moment later.
      if (t->slide) eng::cancel(t->slide);
      t->node->toBack();
      std::weak_ptr<eng::Group> gone = t->node;
      later(kMergedGoneMs, [gone] {
        if (auto n = gone.lock()) n->removeSelf();
      });
      TilePtr into = tileAt(m.to);
      if (!into) continue;
      into->number = v_.game.board.at(m.to);
      if (into->moving) into->toUpgrade = true;
      else showDoubling(into);
    } else {
      tileAt(m.to) = t;
      if (t->slide) eng::cancel(t->slide);
      t->moving = true;
      const eng::Vec2 p = cellCentre(m.to);
      std::weak_ptr<Tile> weak = t;
      t->slide = eng::tweenTo(t->node, {.time = kSlideMs,
                                        .ease = Ease::InOutExpo,
                                        .props = {{Prop::X, p.x}, {Prop::Y, p.y}},
                                        .onComplete = [this, weak] {
                                          auto tile = weak.lock();
                                          if (!tile) return;
                                          tile->moving = false;
                                          if (tile->toUpgrade) {
                                            tile->toUpgrade = false;
                                            showDoubling(tile);
                                          }
                                        }});
    }
  }
  if (merged) playNow(kMergeSound);
  v_.game.score += r.gained;
  if (r.madeWin) v_.game.won = true;
  showScore();
  // The best score follows the score as soon as it passes it: one save per swipe at most.
  if (best_.offer(v_.game.score)) v_.bestText.text(std::to_string(best_.best()));
  spawnTile();
}

void Scene2048::showScore() { v_.scoreText.text(std::to_string(v_.game.score)); }

// ------------------------------------------------------------ panels

void Scene2048::showWinPanel() {
  v_.winPanel->toFront();
  v_.winScore->setText(std::to_string(v_.game.score));
  eng::cancelTweensOf(v_.winPanel.get());
  eng::tweenTo(v_.winPanel, {.time = kWinInMs, .props = {{Prop::Alpha, 1}}});
  playNow(kWinSound);
}

void Scene2048::hideWinPanel() {
  v_.game.won = false;
  eng::cancelTweensOf(v_.winPanel.get());
  eng::tweenTo(v_.winPanel, {.time = kWinOutMs, .props = {{Prop::Alpha, 0}}});
  if (!v_.game.board.canMove()) showNoMovesPanel();
}

void Scene2048::showNoMovesPanel() {
  v_.noMoves->toFront();
  v_.noMoves->isVisible = true;
  eng::cancelTweensOf(v_.noMoves.get());
  eng::tweenTo(v_.noMoves, {.time = kNoMovesInMs, .delay = kSlideMs, .props = {{Prop::Alpha, 1}}});
}

void Scene2048::newBoard() {
  eng::cancelTweensOf(v_.noMoves.get());
  v_.noMoves->alpha = 0;
  v_.noMoves->isVisible = false;
  eng::cancelTweensOf(v_.winPanel.get());
  v_.winPanel->alpha = 0;
  clearTiles();
  v_.game.board.clear();
  v_.game.score = 0;
  v_.game.won = false;
  showScore();
  spawnTile();
  spawnTile();
}

// ------------------------------------------------------------ touches

bool Scene2048::onSwipe(const eng::TouchEvent& e) {
  switch (e.phase) {
    case eng::TouchPhase::Began: {
      eng::engine().touches().setFocus(e.target, e.id);
      TouchState& s = v_.touches[e.id];
      s = {e.x, e.y, false};
      // The touch that hides the win panel makes no move.
      if (v_.game.won) {
        hideWinPanel();
        s.moved = true;
      }
      break;
    }
    case eng::TouchPhase::Moved: {
      auto it = v_.touches.find(e.id);
      if (it == v_.touches.end() || it->second.moved) break;
      const float dx = e.x - it->second.x, dy = e.y - it->second.y;
      // The vertical test comes first: a diagonal past 100 units up or down is vertical.
      if (std::fabs(dy) > kSwipe) {
        it->second.moved = true;
        swipe(dy > 0 ? Dir::Down : Dir::Up);
      } else if (std::fabs(dx) > kSwipe) {
        it->second.moved = true;
        swipe(dx > 0 ? Dir::Right : Dir::Left);
      }
      break;
    }
    case eng::TouchPhase::Ended:
    case eng::TouchPhase::Cancelled: v_.touches.erase(e.id); break;
  }
  return true;
}

// A swipe that changes the board, one that merges when there is one, shown
// from a tile that slides.
ShowMove Scene2048::showMove() {
  if (!inPlay || (v_.winPanel && v_.winPanel->alpha > 0) || (v_.noMoves && v_.noMoves->isVisible)) return {};
  for (bool merging : {true, false})
    for (Dir d : {Dir::Left, Dir::Right, Dir::Up, Dir::Down}) {
      g2048::Board b = v_.game.board;
      const g2048::MoveResult r = b.move(d);
      if (!r.changed || (merging && r.gained == 0) || r.moves.empty()) continue;
      const TilePtr& t = tileAt(r.moves.front().from);
      if (!t || !t->node || t->moving) continue;
      const eng::Vec2 from = centreOnScreen(*t->node);
      constexpr float kReach = 200;
      const float dx = d == Dir::Left ? -kReach : d == Dir::Right ? kReach : 0;
      const float dy = d == Dir::Up ? -kReach : d == Dir::Down ? kReach : 0;
      return ShowMove::swipe(from, {from.x + dx, from.y + dy});
    }
  return {};
}

}  // namespace cm

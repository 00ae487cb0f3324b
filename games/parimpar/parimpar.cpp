#include "games/parimpar/parimpar.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "engine/core/device.h"
#include "engine/anim/sequence.h"
#include "engine/core/log.h"
#include "kit/pieces.h"
#include "scenes/options.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// ---- the game's values ----
constexpr int kQueueStart = 10;       // queue length before the first turn
constexpr int kQueueGrowth = 3;       // per turn, times nivel
constexpr double kTargetsStart = 2;   // target counter before the first turn
constexpr double kTargetsGrowth = 0.34;
constexpr int kMaxTargets = 4;

constexpr float kTargetY = 350;       // the targets' row, and where a sorted critter flies
constexpr float kTargetSpread = 300;  // x = ANCHO/2 + spread * factor
// Horizontal factors of targets 1..n for n = 2, 3, 4: even numbers (odd j) left, odd right.
const std::vector<float> kLayouts[3] = {{-1, 1}, {-1.3f, 1, -0.7f}, {-1.3f, 1.3f, -0.7f, 0.7f}};

// Item i of n stands at y = top + (ALTO - depth) (i/n)^5 at scale (i/n)^3: the
// far end near the top, the front one full size at ALTO - 200.
constexpr float kQueueTop = 50;
constexpr float kQueueDepth = 250;
constexpr float kPathHeight = 800;   // "critter/path.png": from y = 0 down past the content
const char* const kPathImage = "critter/path.png";
constexpr float kGreyNear = 0.3f;     // grey level of a critter: this + its scale (1 and up: untinted)

constexpr double kTargetInMs = 1000, kTargetInStepMs = 100;
constexpr double kItemInMs = 200, kItemInStepMs = 10;
constexpr double kFlightMs = 150, kQueueMoveMs = 1000, kTargetPulseMs = 500;
constexpr float kTargetPulseFrom = 1.3f;
constexpr double kWarnGrowMs = 3000, kWarnOutMs = 300;  // input comes back after both

// The soft shadow: the picture in black, blurred, offset right and down. The blur
// has one radius; 9 sits between the 12 across and 6 down that would suit best.
constexpr float kShadowOffset = 5, kShadowBlur = 9, kShadowAlpha = 0.2f;

constexpr float kArrowInset = 180, kArrowUp = 150, kLabelUp = 50, kLabelSize = 50;
constexpr float kArrowAlpha = 0.5f;
// While a wrong answer rests the arrows they dim to this, and come back after.
constexpr float kArrowRestAlpha = 0.18f;
constexpr double kArrowDimMs = 250;

const char* const kClick = "mp3/boton1.mp3";
const char* const kLand = "mp3/coloca5.mp3";
const char* const kWrong = "mp3/wrong5.mp3";
constexpr int kConfirms = 3;  // "mp3/confirm1..3.mp3"

const eng::Color kSkyTop = eng::Color::rgb(0xa9c94f), kSkyBottom = eng::Color::rgb(0xecf7b4);
// The arrows' labels: dark on the light lower part of the backdrop.
const LabelValues kLabelStyle{.size = kLabelSize,
                              .color = eng::Color::rgb(0x3f5512),
                              .highlight = eng::Color::rgb(0xffffff, 0.9f),
                              .shadow = eng::Color::rgb(0x1e2a06, 0.45f)};

GameValues makeValues() {
  GameValues v;
  v.scene = "parimpar";
  v.say = {"¿El número es par o impar?",
           "Is the number even or odd?",
           "Le nombre est-il pair ou impair ?",
           "Il numero è pari o dispari?",
           "O número é par ou ímpar?",
           "Это число чётное или нечётное?",
           "Ist die Zahl gerade oder ungerade?"};
  v.home.click = kClick;
  v.home.corner = HomeCorner::TopLeft;
  v.home.alpha = 0.8f;
  v.home.scale = 1.2f;
  v.home.at = eng::Vec2{150, 42};
  // Music only, chosen afresh each turn; no jingle.
  v.turn.jingle = false;
  v.turn.music = true;
  v.stopAudio = StopAudioWhen::Never;  // the main menu stops it
  v.winJingle = "mp3/positive3.mp3";
  v.effects = {kClick, kLand, kWrong, "mp3/aplausos1.mp3", "mp3/positive3.mp3"};
  return v;
}

// Index 0 unused; 1..7 in the order of the language index.
const std::array<std::string, 2> kLabels[8] = {
    {"EVEN", "ODD"},       {"PAR", "IMPAR"},       {"EVEN", "ODD"},        {"PAIR", "IMPAIR"},
    {"PARI", "DISPARI"},   {"PAR", "IMPAR"},       {"ЧЕТНЫЕ", "НЕЧЕТНЫЕ"}, {"GERADE", "UNGERADE"},
};

std::string fig(int n) { return "critter/fig" + std::to_string(n) + ".png"; }

eng::Color grey(float level) {
  float l = std::min(1.f, level);
  return {l, l, l, 1};
}

float cube(float v) { return v * v * v; }

}  // namespace

const std::array<std::string, 2>& parImparLabels(int languageIndex) {
  return kLabels[languageIndex >= 1 && languageIndex <= 7 ? languageIndex : 2];
}

ParImparScene::ParImparScene()
    : GameScene(makeValues()),
      lang_(cm::languageIndex(eng::device().language)),
      queueLength_(kQueueStart),
      targetCounter_(kTargetsStart),
      pares_{2, 4, 6, 8},
      impares_{1, 3, 5, 7} {
  eng::log("IDIOMA=", lang_);
}

void ParImparScene::buildBackdrop(eng::Group& backdrop) {
  const Globals& g = G();
  // The whole visible area, so that no bare edge shows on tall screens.
  auto bg = eng::Rect::create((g.LEFT + g.RIGHT) / 2, (g.TOP + g.BOTTOM) / 2,
                              g.RIGHT - g.LEFT, g.BOTTOM - g.TOP);
  bg->gradient = eng::Gradient{kSkyTop, kSkyBottom};
  bg->name = "fondo";
  backdrop.insert(bg);
  // The path the queue stands on, drawn in the queue's perspective from the top
  // of the content down past its bottom edge.
  auto path = eng::Image::create(kPathImage);
  path->name = "camino";
  path->setPos(g.ANCHO / 2, kPathHeight / 2);
  backdrop.insert(path);
}

void ParImparScene::buildFixed(eng::Group& view) {
  buildArrow(view, -1);
  buildArrow(view, 1);
}

void ParImparScene::buildArrow(eng::Group& view, int side) {
  const Globals& g = G();
  eng::ButtonSpec desc;
  desc.defaultFile = "images/next.png";
  desc.overFile = "images/nextp.png";
  desc.id = side < 0 ? "left" : "right";
  // Whether a press counts is decided by the input flag; the click always plays.
  desc.onRelease = [this, side](const std::string&) {
    playNow(kClick);
    answer(side);
  };
  auto b = eng::ImageButton::create(desc);
  b->name = side < 0 ? "buttonLeft" : "buttonRight";
  b->alpha = kArrowAlpha;
  b->x = side < 0 ? g.LEFT + kArrowInset : g.RIGHT - kArrowInset;
  b->y = g.ALTO - kArrowUp;
  if (side < 0) b->rotation = 180;
  view.insert(b);
  v_.arrows.push_back(b);

  const auto& labels = parImparLabels(lang_);
  auto t = label(labels[side < 0 ? 0 : 1], b->x, g.ALTO - kLabelUp, kLabelStyle);
  t->name = side < 0 ? "labelLeft" : "labelRight";
  view.insert(t);
}

eng::GroupPtr ParImparScene::makePicture(int number, std::shared_ptr<eng::Image>* picOut) {
  auto group = eng::Group::create();
  auto shadow = eng::Image::create(fig(number));
  shadow->name = "shadow";
  shadow->tint = {0, 0, 0, 1};
  shadow->blur = kShadowBlur;
  shadow->alpha = kShadowAlpha;
  shadow->setPos(kShadowOffset, kShadowOffset);
  group->insert(shadow);
  auto pic = eng::Image::create(fig(number));
  pic->name = "pic";
  group->insert(pic);
  if (picOut) *picOut = pic;
  return group;
}

void ParImparScene::newTurn() {
  eng::log("nuevoturno");
  Globals& g = G();
  // Every playing sound stops and a new track starts, only when music is on.
  if (g.MusicOn) turnAudio();

  shuffleTable(&pares_);
  shuffleTable(&impares_);
  for (size_t k = 0; k < 4; ++k) {
    frutas_[2 * k] = pares_[k];
    frutas_[2 * k + 1] = impares_[k];
  }

  if (!replayingTurn()) {
    queueLength_ += kQueueGrowth * g.nivel;
    targetCounter_ += kTargetsGrowth;
  }
  const int nTargets = std::min(kMaxTargets, static_cast<int>(targetCounter_));
  const int n = queueLength_;
  std::vector<int> picks(static_cast<size_t>(n));
  for (int& p : picks) p = eng::random(nTargets);

  eng::Group& field = newPlayfield();
  auto targets = addGroup(field, "targets");
  auto queue = addGroup(field, "queue");
  v_.targets.clear();
  v_.queue.clear();

  const std::vector<float>& layout = kLayouts[nTargets - 2];
  for (int j = 1; j <= nTargets; ++j) {
    auto t = makePicture(frutas_[static_cast<size_t>(j - 1)]);
    t->name = "target";
    t->setPos(g.ANCHO / 2 + kTargetSpread * layout[static_cast<size_t>(j - 1)], kTargetY);
    t->setScale(0.1f);
    t->alpha = 0;
    eng::tweenTo(t, {.time = kTargetInMs,
                     .delay = kTargetInStepMs * j,
                     .ease = Ease::OutElastic,
                     .props = {{Prop::Scale, 1}, {Prop::Alpha, 1}}});
    targets->insert(t);
    v_.targets.push_back(t);
  }

  const float depth = g.ALTO - kQueueDepth;
  for (int i = 1; i <= n; ++i) {
    Item item;
    item.target = picks[static_cast<size_t>(i - 1)];
    item.side = layout[static_cast<size_t>(item.target - 1)] < 0 ? -1 : 1;
    item.number = frutas_[static_cast<size_t>(item.target - 1)];
    item.node = makePicture(item.number, &item.pic);
    item.node->name = "item";
    const float u = static_cast<float>(i) / n;
    const float s = cube(u);
    item.restY = kQueueTop + depth * std::pow(u, 5.f);
    item.node->setPos(g.ANCHO / 2, item.restY);
    item.pic->tint = grey(kGreyNear + s);
    item.node->setScale(0.1f);
    item.node->alpha = 0;
    eng::tweenTo(item.node, {.time = kItemInMs,
                             .delay = kItemInStepMs * i,
                             .ease = Ease::OutElastic,
                             .props = {{Prop::Scale, s}, {Prop::Alpha, 1}}});
    queue->insert(item.node);
    v_.queue.push_back(std::move(item));
  }
  inPlay = true;
  v_.inputEnabled = true;
}

void ParImparScene::answer(int side) {
  if (!v_.inputEnabled || v_.queue.empty()) return;
  v_.inputEnabled = false;
  answered(side == v_.queue.back().side, SumKind::Parity, v_.queue.back().number);
  voice::sayNumber(v_.queue.back().number);
  if (side == v_.queue.back().side) {
    Item item = std::move(v_.queue.back());
    v_.queue.pop_back();
    rightAnswer(std::move(item));
  } else {
    wrongAnswer(v_.queue.back());
  }
}

void ParImparScene::rightAnswer(Item item) {
  const Globals& g = G();
  playNow("mp3/confirm" + std::to_string(eng::random(kConfirms)) + ".mp3");

  // Its target pulses: whatever it was doing (its entrance) ends at full size.
  const eng::GroupPtr& target = v_.targets[static_cast<size_t>(item.target - 1)];
  eng::cancelTweensOf(target.get());
  target->alpha = 1;
  target->setScale(1);
  eng::tweenFrom(target,
                 {.time = kTargetPulseMs, .ease = Ease::OutElastic, .props = {{Prop::Scale, kTargetPulseFrom}}});

  // The critter flies onto its target at full size.
  eng::cancelTweensOf(item.node.get());
  item.node->alpha = 1;
  item.node->setScale(1);
  item.pic->tint = grey(1);
  const size_t m = v_.queue.size();
  eng::tweenTo(item.node, {.time = kFlightMs, .props = {{Prop::X, target->x}}});
  std::weak_ptr<eng::Group> flying = item.node;
  eng::tweenTo(
      item.node,
      {.time = kFlightMs, .ease = Ease::OutExpo, .props = {{Prop::Y, kTargetY}}, .onComplete = [this, flying, m] {
         if (m == 0) return;  // the last one stays on its target
         if (auto n = flying.lock()) n->removeSelf();
         v_.inputEnabled = true;
         playNow(kLand);
       }});

  if (m == 0) {
    // The queue is empty: won at once. Input stays off until the next turn.
    victoria();
    return;
  }

  // The rest of the queue steps forward. The divisor m^4 (m + 1) makes a short
  // queue stand higher: a single critter waits half-way down.
  const float depth = g.ALTO - kQueueDepth;
  const double mm = static_cast<double>(m);
  for (size_t k = 0; k < m; ++k) {
    Item& it = v_.queue[k];
    const double i = static_cast<double>(k + 1);
    const float s = cube(static_cast<float>(i / mm));
    it.restY = kQueueTop + depth * static_cast<float>(std::pow(i, 5) / (std::pow(mm, 4) * (mm + 1)));
    eng::cancelTweensOf(it.node.get());
    it.node->alpha = 1;
    it.pic->tint = grey(kGreyNear + s);
    eng::tweenTo(it.node,
                 {.time = kQueueMoveMs, .ease = Ease::OutExpo, .props = {{Prop::Scale, s}, {Prop::Y, it.restY}}});
  }
}

void ParImparScene::wrongAnswer(const Item& front) {
  playNow(kWrong);
  auto warn = eng::Image::create("images/dead.png");
  warn->name = "dead";
  warn->setPos(G().ANCHO / 2, front.restY);
  warn->setScale(0.1f);
  warn->alpha = 0;
  if (playfield()) playfield()->insert(warn);
  // The arrows rest (dimmed, still there) until input comes back.
  for (auto& w : v_.arrows)
    if (auto a = w.lock()) {
      eng::cancelTweensOf(a.get());
      eng::tweenTo(a, {.time = kArrowDimMs, .props = {{Prop::Alpha, kArrowRestAlpha}}});
      eng::tweenTo(a, {.time = kArrowDimMs, .delay = kWarnGrowMs + kWarnOutMs - kArrowDimMs,
                       .props = {{Prop::Alpha, kArrowAlpha}}});
    }
  // It grows in, bursts out and goes; then input comes back.
  eng::Anim(warn)
      .then({.time = kWarnGrowMs, .ease = Ease::OutElastic, .props = {{Prop::Scale, 1}, {Prop::Alpha, 1}}})
      .then({.time = kWarnOutMs, .ease = Ease::OutExpo, .props = {{Prop::Scale, 2}, {Prop::Alpha, 0}}})
      .removeWhenDone()
      .onComplete([this] { v_.inputEnabled = true; })
      .start();
}

// The arrow of the front picture's side: the left one for even, the right one for odd.
ShowMove ParImparScene::showMove() {
  if (!v_.inputEnabled || v_.queue.empty()) return {};
  const char* name = v_.queue.back().side < 0 ? "buttonLeft" : "buttonRight";
  for (const auto& w : v_.arrows)
    if (auto a = w.lock(); a && a->name == name && a->parent())
      return ShowMove::tap(centreOnScreen(*a), std::max(a->width(), a->height()) / 2);
  return {};
}

}  // namespace cm

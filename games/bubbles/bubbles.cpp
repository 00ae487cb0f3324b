#include "games/bubbles/bubbles.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/globals.h"
#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/platform/engine.h"
#include "games/bubbles/bubbles_logic.h"
#include "kit/drag.h"
#include "kit/fuegos.h"
#include "kit/pieces.h"
#include "kit/star_burst.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// ---- the game's values ----
constexpr double kResultsStart = 1.5, kResultsGrowth = 0.5;
constexpr int kRangeStart = 1, kRangeSpan = 9;  // results from 2 to range + 9
constexpr float kTrayTop = 0.7f;                // of ALTO
constexpr float kResultRow = 0.85f;             // of ALTO
constexpr float kEllipseX = 260, kEllipseY = 120, kTwoPi = 2 * 3.14f;
constexpr int kTints = 16;
const eng::Color kTintCycle[kTints] = {
    eng::Color::rgb(0x8fd3ff), eng::Color::rgb(0xff8fb1), eng::Color::rgb(0xffd93d), eng::Color::rgb(0x7cc95a),
    eng::Color::rgb(0x9b72cf), eng::Color::rgb(0xf7a531), eng::Color::rgb(0x3fb6e8), eng::Color::rgb(0xf25c54),
    eng::Color::rgb(0x5fd1b5), eng::Color::rgb(0xc9a0ff), eng::Color::rgb(0xffb36b), eng::Color::rgb(0x6fa8ff),
    eng::Color::rgb(0xb5e06a), eng::Color::rgb(0xff9ed8), eng::Color::rgb(0xf3d28b), eng::Color::rgb(0x7fd7e8)};
const eng::Color kSkyTop = eng::Color::rgb(0x8fd3ff), kSkyBottom = eng::Color::rgb(0xe8f7ff);
const char* const kSun = "bubbles/sol.png";
const eng::Vec2 kSunAt{150, 90};  // from the visible left edge
const char* const kCloud = "bubbles/nube.png";
const eng::Vec2 kClouds[] = {{420, 100}, {-250, 236}};  // from the middle of the screen
const char* const kHills = "bubbles/colinas.png";
// The turn's tint lies over the sky; the plus stands out a little more than a
// watermark, behind every bubble.
constexpr float kTintAlpha = 0.3f, kPlusAlpha = 0.4f, kPlusUp = 120;
constexpr float kTrayAlpha = 0.3f, kTrayLine = 20, kTrayLineAlpha = 0.8f;
constexpr float kButtonInset = 62, kButtonAlpha = 0.8f, kRefreshScale = 0.7f, kHomeScale = 0.8f, kHomeX = 150;

constexpr double kResultsAfterMs = 100, kAddendsAfterMs = 1000, kAddendsPerResultMs = 100;
constexpr double kResultInMs = 300, kResultInStepMs = 300;
constexpr double kAddendInMs = 200, kAddendInStepMs = 30, kUprightMs = 500;
constexpr float kDragScale = 1.1f;
constexpr double kMergeOutMs = 200, kSumTextMs = 300, kMergedInDelayMs = 300, kMergedInMs = 300;
constexpr double kHomeMs = 300, kFlyMs = 300, kBurstMs = 300, kInputBackMs = 1000;
constexpr int kFireworks = 15;
constexpr double kFireworksEveryMs = 100;
constexpr int kAside = -1000;  // Valor while a bubble takes part in a combination

constexpr float kNumberSize = 1.1f, kNumberAlpha = 0.8f, kDiscAlpha = 0.8f;
constexpr float kDiscDiameter = 200;  // "images/circle.png" at scale 1
constexpr float kShadowDrop = 8;      // the shadow sits this far down-right at scale 1
constexpr float kQuiet = 0.35f;       // the unobtrusive cues: refused, new turn, match
constexpr float kRowGap = 12;         // between the results in the tray, and next to each button

// A board without an allowed move: the refresh button pulses, and a fresh turn
// of the same size is dealt once the screen has gone untouched this long.
constexpr double kStuckIdleMs = 4000;
constexpr float kHintScale = 1.15f;  // of the refresh button's size, at the top of its pulse
constexpr double kHintMs = 450;

const eng::TouchJointSpec kJoint{.maxForce = 20000, .frequency = 1000, .dampingRatio = 1};

const StarBurstValues kBurst{.form = StarBurstValues::Ring,
                             .radiusRange = 80.f,
                             .initScale = 0.4f,
                             .endScale = 1.f,
                             .initAlpha = 1.f,
                             .endAlpha = 0.f,
                             .durationBase = 10.f,
                             .imagePrefix = std::string("images/brillo"),
                             .count = 100,
                             .distance = 90,
                             .step = 1.5f,
                             .durationPerIndex = 10};

const char* const kPopResult = "mp3/pop2.mp3";
const char* const kPopAddend = "mp3/pop3.mp3";
const char* const kSwitch = "mp3/switch.mp3";
const char* const kPlace = "mp3/coloca5.mp3";
const char* const kClick = "mp3/click4.mp3";
const char* const kPopMatch = "mp3/pop1.mp3";
const char* const kButton = "mp3/button.mp3";
const char* const kRefused = "mp3/wrong1.mp3";
const char* const kNewTurn = "mp3/wrong7.mp3";
const char* const kMatched = "mp3/positive10.mp3";

// The sum text reads dark on the pale ground.
const LabelValues kSumStyle{.color = eng::Color::rgb(0x2f4a66),
                            .highlight = eng::Color::rgb(0xffffff, 0.9f),
                            .shadow = eng::Color::rgb(0x142233, 0.35f)};

GameValues makeValues() {
  GameValues v;
  v.scene = "bubbles";
  v.say = {"Junta burbujas: haz los números de abajo.",
           "Join the bubbles to make the numbers below.",
           "Colle les bulles pour faire les nombres du bas.",
           "Unisci le bolle per fare i numeri in basso.",
           "Junte bolhas: faça os números de baixo.",
           "Соедини пузыри, чтобы получить числа внизу.",
           "Verbinde die Blasen zu den Zahlen unten."};
  v.home.image = "bhome_off.png";
  v.home.pressed = "bhome_on.png";
  v.home.click = kButton;
  v.home.alpha = kButtonAlpha;
  v.home.scale = kHomeScale;
  v.home.at = eng::Vec2{kHomeX, 720 - kButtonInset};
  v.turn.jingle = false;
  v.turn.music = false;
  v.winJingle.clear();  // the applause alone
  v.effects = {kPopResult, kPopAddend, kSwitch, kPlace,   kClick,   kPopMatch,
               kButton,    kRefused,   kNewTurn, kMatched, "mp3/aplausos1.mp3"};
  return v;
}

}  // namespace

BubblesScene::BubblesScene()
    : GameScene(makeValues()),
      resultsCount_(kResultsStart),
      range_(kRangeStart),
      base_(bubbles::baseSize(G().LEFT)),
      world_(eng::PhysicsConfig{.gravity = {0, 0}, .continuous = false}) {}

void BubblesScene::buildBackdrop(eng::Group& view) {
  inputEnabled_ = false;
  stuck_ = false;
  bubbles_.clear();
  dragged_ = nullptr;
  const Globals& g = G();
  const float midX = (g.LEFT + g.RIGHT) / 2, midY = (g.TOP + g.BOTTOM) / 2;
  const float w = g.RIGHT - g.LEFT, h = g.BOTTOM - g.TOP;
  auto white = eng::Rect::create(midX, midY, w, h);
  white->name = "fondo";
  // Sees every touch that no bubble or button takes, and lets it pass.
  white->onTouch = [this](const eng::TouchEvent&) {
    touched();
    return false;
  };
  view.insert(white);
  // The sky: light from the top left, two far clouds, and gentle hills under
  // the tray. The gradient is the white's own fill; the pictures are small, so
  // the screen stays cheap to draw.
  white->gradient = eng::Gradient{kSkyTop, kSkyBottom};
  auto sun = eng::Image::create(kSun);
  sun->name = "sol";
  sun->setPos(g.LEFT + kSunAt.x, kSunAt.y);
  view.insert(sun);
  for (eng::Vec2 at : kClouds) {
    auto cloud = eng::Image::create(kCloud);
    cloud->name = "nube";
    cloud->setPos(g.ANCHO / 2 + at.x, at.y);
    view.insert(cloud);
  }
  auto hills = eng::Image::create(kHills);
  hills->name = "colinas";
  if (hills->width() > 0 && hills->height() > 0) {
    hills->xScale = std::max(1.f, w / hills->width());
    hills->setPos(midX, g.BOTTOM - hills->height() / 2);
  }
  view.insert(hills);
  tint_ = eng::Rect::create(midX, midY, w, h);
  tint_->name = "tint";
  tint_->alpha = kTintAlpha;
  view.insert(tint_);
  auto plus = eng::Image::create("images/mas.png");
  plus->name = "mas";
  plus->setPos(g.ANCHO / 2, g.ALTO / 2 - kPlusUp);
  plus->alpha = kPlusAlpha;
  view.insert(plus);
  const float trayTop = kTrayTop * g.ALTO;
  // The outline's outer half runs off the visible edges, as the tray goes on past them.
  auto tray = eng::Rect::create(midX, (trayTop + g.BOTTOM) / 2, w, g.BOTTOM - trayTop);
  tray->name = "tray";
  tray->fill = {1, 1, 1, kTrayAlpha};
  tray->stroke = {1, 1, 1, kTrayLineAlpha};
  tray->strokeWidth = kTrayLine;
  view.insert(tray);
  effects_ = eng::Group::create();
  effects_->name = "efectos";
  view.insert(effects_);
}

void BubblesScene::buildFixed(eng::Group& view) {
  const Globals& g = G();
  eng::ButtonSpec desc;
  desc.defaultFile = "brefresh_off.png";
  desc.overFile = "brefresh_on.png";
  desc.id = "refresh";
  desc.onRelease = [this](const std::string&) {
    playNow(kButton);
    // A finger still holding a bubble keeps the turn, whatever another does.
    if (!inputEnabled_ || dragged_) return;
    inputEnabled_ = false;
    newTurn();
  };
  refresh_ = eng::ImageButton::create(desc);
  refresh_->name = "refresh";
  refresh_->alpha = kButtonAlpha;
  refresh_->setScale(kRefreshScale);
  refresh_->setPos(g.RIGHT - kButtonInset, g.ALTO - kButtonInset);
  view.insert(refresh_);
}

void BubblesScene::fillPools() {
  // Show "did": the world steps while the scene is up and its contacts count.
  world_.start();
  if (contacts_) world_.removeContactListener(contacts_);
  contacts_ = world_.addContactListener([this](const eng::ContactEvent& ev) { onContact(ev); });
}

void BubblesScene::onLeave() {
  inputEnabled_ = false;
  stuck_ = false;
  redeal_ = {};
  ++turn_;
  if (contacts_) world_.removeContactListener(contacts_);
  contacts_ = {};
  // Nothing of the visit stays in the world: its bodies and joints go with it.
  world_.stop();
  bubbles_.clear();
  dragged_ = nullptr;
  pairA_.reset();
  pairB_.reset();
  results_.reset();
  addends_.reset();
}

void BubblesScene::playQuiet(const std::string& name) {
  eng::SoundPtr s = effect(name);
  if (!s) return;
  auto channel = std::make_shared<int>(0);
  *channel = play(s, {.onComplete = [channel](bool) {
                        if (*channel > 0) eng::audio().setVolume(1.f, *channel);
                      }});
  if (*channel > 0) eng::audio().setVolume(kQuiet, *channel);
}

// ---------------------------------------------------------------- the turn

void BubblesScene::newTurn() {
  const Globals& g = G();
  colourStep_ = colourStep_ + 1 > kTints ? 1 : colourStep_ + 1;
  eng::Color c = kTintCycle[colourStep_ - 1];
  tint_->fill = {c.r, c.g, c.b, 1};
  inputEnabled_ = false;
  inPlay = true;
  ++turn_;
  stuck_ = false;
  hint_.cancel();
  if (refresh_) refresh_->setScale(kRefreshScale);
  if (redeal_) eng::cancelTimer(redeal_);
  redeal_ = {};

  for (auto& [node, b] : bubbles_) {
    (void)b;
    world_.removeBody(node);
  }
  bubbles_.clear();
  dragged_ = nullptr;
  pairA_.reset();
  pairB_.reset();
  eng::Group& field = newPlayfield();
  results_ = eng::Group::create();
  results_->name = "results";
  field.insert(results_);
  addends_ = eng::Group::create();
  addends_->name = "addends";
  field.insert(addends_);
  if (refresh_) refresh_->toFront();
  if (eng::Node* home = nullptr; !home) {
    for (const auto& k : view().children())
      if (k->name == "home") home = k.get();
    if (home) home->toFront();
  }
  playQuiet(kNewTurn);

  const int turn = turn_;
  later(kResultsAfterMs, [this, turn] { makeResults(turn); });
  later(kAddendsAfterMs + kAddendsPerResultMs * resultsCount_, [this, turn] { makeAddends(turn); });
  (void)g;
}

eng::GroupPtr BubblesScene::makeBubble(int n, bool result, float fit) {
  const float s = bubbles::bubbleScale(base_, n) * fit;
  auto group = eng::Group::create();
  group->name = result ? "result" : "addend";
  auto shadow = eng::Image::create("images/sombra.png");
  shadow->name = "shadow";
  shadow->setScale(s);
  shadow->setPos(kShadowDrop * s, kShadowDrop * s);
  group->insert(shadow);
  auto disc = eng::Image::create("images/circle.png");
  disc->name = "disc";
  disc->setScale(s);
  disc->tint = bubbles::colourOf(n);
  disc->alpha = kDiscAlpha;
  group->insert(disc);
  LabelValues lv{.size = kNumberSize * base_ * fit, .color = {1, 1, 1, kNumberAlpha}};
  auto text = label(std::to_string(n), 0, 0, lv);
  text->name = "number";
  // A dark rim of the bubble's own hue keeps the white digits readable on the pale colours.
  text->outline = std::max(2.f, lv.size / 24.f);
  text->outlineColor = bubbles::outlineOf(n);
  fitWidth(*text, 0.8f * kDiscDiameter * s);
  group->insert(text);
  Bubble b;
  b.number = n;
  b.valor = n;
  b.result = result;
  b.node = group;
  bubbles_[group.get()] = b;
  return group;
}

void BubblesScene::makeResults(int turn) {
  if (turn != turn_ || !results_) return;
  const Globals& g = G();
  std::vector<std::pair<int, int>> deal = std::move(nextDeal_);
  nextDeal_.clear();
  if (deal.empty()) {
    const int k = static_cast<int>(std::floor(resultsCount_));
    for (int i = 1; i <= k; ++i) {
      const int r = eng::random(2, range_ + kRangeSpan);
      deal.push_back({r, eng::random(1, r - 1)});
    }
  }
  // The row lies clear of the home button on the left and of the refresh
  // button, at the top of its pulse, on the right; a bubble's width counts its
  // shadow, which sits down and to the right of its disc.
  std::vector<float> widths;
  for (const auto& [r, a] : deal) {
    (void)a;
    widths.push_back((kDiscDiameter + 2 * kShadowDrop) * bubbles::bubbleScale(base_, r));
  }
  const float keepLeft = g.LEFT + kHomeX + eng::imageSize("bhome_off.png").x * kHomeScale / 2;
  const float keepRight = g.RIGHT - kButtonInset - eng::imageSize("brefresh_off.png").x * kRefreshScale * kHintScale / 2;
  const bubbles::TrayRow row = bubbles::resultRow(widths, g.LEFT, g.RIGHT, keepLeft, keepRight, kRowGap);

  resultNumbers_.clear();
  addendNumbers_.clear();
  for (std::size_t i = 0; i < deal.size(); ++i) {
    const auto [r, a] = deal[i];
    resultNumbers_.push_back(r);
    auto node = makeBubble(r, true, row.scale);
    node->setPos(row.x[i], kResultRow * g.ALTO);
    results_->insert(node);
    bubbles_[node.get()].home = {node->x, node->y};
    world_.addBody(node, {.type = eng::BodyType::Static,
                          .shape = eng::BodyShape::circle(bubbles::restRadius(base_, r) * row.scale)});
    node->alpha = 0;
    node->setScale(0.01f);
    eng::tweenTo(node, {.time = kResultInMs,
                        .delay = kResultInStepMs * static_cast<double>(i + 1),
                        .transition = Ease::OutElastic,
                        .props = {{Prop::Alpha, 1}, {Prop::Scale, 1}},
                        .onStart = [this] { playNow(kPopResult); }});
    addendNumbers_.push_back(a);
    addendNumbers_.push_back(r - a);
  }
}

void BubblesScene::makeAddends(int turn) {
  if (turn != turn_ || !addends_) return;
  const Globals& g = G();
  const int m = static_cast<int>(addendNumbers_.size());
  std::vector<int> slots(static_cast<size_t>(m));
  std::iota(slots.begin(), slots.end(), 1);
  shuffleTable(&slots);
  for (int i = 1; i <= m; ++i) {
    const int n = addendNumbers_[static_cast<size_t>(i - 1)];
    const float theta = static_cast<float>(slots[static_cast<size_t>(i - 1)]) / m * kTwoPi;
    auto node = makeBubble(n, false);
    node->setPos(g.ANCHO / 2 + kEllipseX * std::cos(theta), g.ALTO / 3 + kEllipseY * std::sin(theta));
    addends_->insert(node);
    // Overlapping bubbles push each other apart while they appear.
    world_.addBody(node, {.type = eng::BodyType::Dynamic,
                          .shape = eng::BodyShape::circle(bubbles::appearRadius(base_)),
                          .density = 1,
                          .friction = 0.5f,
                          .bounce = 1});
    node->alpha = 0;
    node->setScale(0.01f);
    std::weak_ptr<eng::Group> weak = node;
    const bool last = i == m;
    eng::tweenTo(node, {.time = kAddendInMs,
                        .delay = kAddendInStepMs * i,
                        .transition = Ease::OutElastic,
                        .props = {{Prop::Alpha, 1}, {Prop::Scale, 1}},
                        .onComplete = [this, weak, last, turn] {
                          auto self = weak.lock();
                          if (!self || turn != turn_) return;
                          playNow(kPopAddend);
                          world_.removeBody(self);
                          eng::tweenTo(self, {.time = kUprightMs,
                                              .transition = Ease::OutExpo,
                                              .props = {{Prop::Rotation, 0}}});
                          if (Bubble* b = info(self.get())) b->home = {self->x, self->y};
                          if (last) settleAddends(turn);
                        }});
  }
}

void BubblesScene::settleAddends(int turn) {
  if (turn != turn_ || !addends_) return;
  for (const auto& node : inOrder(addends_, false)) {
    world_.addBody(node, {.type = eng::BodyType::Static,
                          .shape = eng::BodyShape::circle(bubbles::restRadius(base_, info(node.get())->number))});
    makeDraggable(node);
  }
  inputEnabled_ = true;
  checkStuck();
}

// ---------------------------------------------------------------- a board without a move

void BubblesScene::checkStuck() {
  if (stuck_ || !results_ || !addends_) return;
  std::vector<int> rs, as;
  for (const auto& r : inOrder(results_, true))
    if (int v = info(r.get())->valor; v > -100) rs.push_back(v);
  for (const auto& a : inOrder(addends_, false))
    if (int v = info(a.get())->valor; v > -100) as.push_back(v);
  if (rs.empty() || bubbles::hasAllowedMove(rs, as)) return;
  // Every pair would be refused: the refresh button shows the way out, and the
  // turn is dealt anew if the child does not take it.
  stuck_ = true;
  if (refresh_) hint_ = eng::pulse(refresh_, kRefreshScale * kHintScale, kRefreshScale, kHintMs, kHintMs);
  armRedeal();
}

void BubblesScene::armRedeal() {
  if (redeal_) eng::cancelTimer(redeal_);
  const int turn = turn_;
  redeal_ = later(kStuckIdleMs, [this, turn] {
    redeal_ = {};
    if (turn != turn_ || !stuck_) return;
    // Never under a finger that holds a bubble, nor in the middle of a move.
    if (dragged_ || !inputEnabled_) {
      armRedeal();
      return;
    }
    inputEnabled_ = false;
    newTurn();
  });
}

void BubblesScene::touched() {
  if (stuck_) armRedeal();
}

// ---------------------------------------------------------------- the touches

void BubblesScene::makeDraggable(const eng::GroupPtr& node) {
  const Globals& g = G();
  const bubbles::PlayArea area = bubbles::playArea(g.LEFT, g.ANCHO, base_, kTrayTop * g.ALTO);
  PhysicsDragSpec grip;
  grip.joint = kJoint;
  grip.clamp = [area](eng::Vec2 p) { return bubbles::holdInside(p, area); };
  grip.onBegin = [this](eng::Node& n) { dragBegan(n); };
  grip.onEnd = [this](eng::Node& n) { dragEnded(n); };
  cm::makePhysicsDraggable(world_, node, std::move(grip));
  // One bubble at a time, and only while play is open; other touches pass on.
  auto inner = node->onTouch;
  node->onTouch = [this, inner](const eng::TouchEvent& ev) {
    touched();
    if (ev.phase == eng::TouchPhase::Began) {
      if (!inputEnabled_ || dragged_ || !ev.target || !info(ev.target)) return false;
      dragged_ = ev.target;
      dragTouch_ = ev.id;
      return inner(ev);
    }
    if (!dragged_ || ev.target != dragged_ || ev.id != dragTouch_) return false;
    return inner(ev);
  };
}

void BubblesScene::dragBegan(eng::Node& n) {
  playNow(kSwitch);
  if (const Bubble* b = info(&n)) voice::sayNumber(b->valor);
  world_.setType(&n, eng::BodyType::Dynamic);
  world_.setSensor(&n, true);
  n.toFront();
  n.setScale(kDragScale);
}

void BubblesScene::dragEnded(eng::Node& n) {
  dragged_ = nullptr;
  if (!info(&n)) return;  // the visit or the turn has gone meanwhile
  playNow(kSwitch);
  n.setScale(1);
  auto a = pairA_.lock(), b = pairB_.lock();
  if (a && b && info(a.get()) && info(b.get())) {
    inputEnabled_ = false;
    combine(a, b);
  }
  world_.setType(&n, eng::BodyType::Static);
  world_.setSensor(&n, false);
}

void BubblesScene::onContact(const eng::ContactEvent& ev) {
  if (!inputEnabled_) return;
  if (ev.began()) {
    pairA_ = ev.a;
    pairB_ = ev.b;
  } else {
    pairA_.reset();
    pairB_.reset();
  }
}

// ---------------------------------------------------------------- combining

BubblesScene::Bubble* BubblesScene::info(const eng::Node* n) {
  auto it = bubbles_.find(n);
  return it == bubbles_.end() ? nullptr : &it->second;
}

void BubblesScene::forget(const eng::Node* n) {
  world_.removeBody(n);
  bubbles_.erase(n);
}

std::vector<eng::GroupPtr> BubblesScene::inOrder(const eng::GroupPtr& group, bool results) {
  std::vector<eng::GroupPtr> out;
  if (!group) return out;
  for (const auto& k : group->children()) {
    Bubble* b = info(k.get());
    if (b && b->result == results) out.push_back(std::static_pointer_cast<eng::Group>(k));
  }
  return out;
}

void BubblesScene::combine(const eng::NodePtr& first, const eng::NodePtr& second) {
  Bubble* bp = info(first.get());
  Bubble* bq = info(second.get());
  pairA_.reset();
  pairB_.reset();
  if (!bp || !bq) {
    inputEnabled_ = true;
    return;
  }
  playNow(kPlace);
  playNow(kClick);
  const int p = bp->valor, q = bq->valor;
  const eng::Vec2 mid{(first->x + second->x) / 2, (first->y + second->y) / 2};
  bp->valor = kAside;
  bq->valor = kAside;

  std::vector<int> rs, as;
  for (const auto& r : inOrder(results_, true)) rs.push_back(info(r.get())->valor);
  for (const auto& a : inOrder(addends_, false))
    if (int v = info(a.get())->valor; v > -100) as.push_back(v);
  const bool allowed = bubbles::combinationAllowed(rs, as, p + q);
  // On a board without an allowed move every pair is refused: no answer is counted there.
  if (!stuck_) answered(allowed, SumKind::Addition, std::max({p, q, p + q}));
  voice::sayCalc(std::to_string(p) + "+" + std::to_string(q));

  if (!allowed) {
    playQuiet(kRefused);
    for (const eng::NodePtr& n : {first, second}) {
      Bubble* b = info(n.get());
      b->valor = b->number;
      if (b->result) continue;  // a result has no home: it stays in the tray
      eng::tweenTo(n, {.time = kHomeMs,
                       .transition = Ease::OutElastic,
                       .props = {{Prop::X, b->home.x}, {Prop::Y, b->home.y}}});
    }
    inputEnabled_ = true;
    return;
  }

  effects_->toFront();
  CirculoEstrellas(*effects_, mid.x, mid.y, kBurst);
  for (const eng::NodePtr& n : {first, second}) {
    world_.removeBody(n);
    n->onTouch = nullptr;
    eng::tweenTo(n, {.time = kMergeOutMs, .props = {{Prop::Alpha, 0}, {Prop::Scale, 1.5f}}});
  }
  LabelValues sumStyle = kSumStyle;
  sumStyle.size = base_;
  auto text = label(std::to_string(q) + "+" + std::to_string(p) + " =", mid.x, mid.y, sumStyle);
  text->name = "sumText";
  text->alpha = 0;
  text->setScale(1.5f);
  // Above the star burst, which would wash it out.
  view().insert(text);
  const int turn = turn_;
  std::weak_ptr<eng::Node> wt = text, wa = first, wb = second;
  eng::tweenTo(text, {.time = kSumTextMs,
                      .transition = Ease::OutElastic,
                      .props = {{Prop::Alpha, 1}, {Prop::Scale, 1}},
                      .onComplete = [this, wt, wa, wb] {
                        for (const auto& w : {wt, wa, wb})
                          if (auto n = w.lock()) {
                            forget(n.get());
                            n->removeSelf();
                          }
                      }});

  auto merged = makeBubble(p + q, false);
  merged->setPos(mid.x, mid.y);
  merged->alpha = 0;
  merged->setScale(1.5f);
  bubbles_[merged.get()].home = mid;
  bubbles_[merged.get()].valor = kAside;  // not counted until it has appeared
  addends_->insert(merged);
  std::weak_ptr<eng::Group> wm = merged;
  eng::tweenTo(merged, {.time = kMergedInMs,
                        .delay = kMergedInDelayMs,
                        .transition = Ease::OutElastic,
                        .props = {{Prop::Alpha, 1}, {Prop::Scale, 1}},
                        .onComplete = [this, wm, turn] {
                          auto m = wm.lock();
                          Bubble* b = m ? info(m.get()) : nullptr;
                          if (!b || turn != turn_) return;
                          b->valor = b->number;
                          world_.addBody(m, {.type = eng::BodyType::Static,
                                             .shape = eng::BodyShape::circle(bubbles::restRadius(base_, b->number))});
                          makeDraggable(m);
                          matchCheck();
                        }});
}

void BubblesScene::matchCheck() {
  const std::vector<eng::GroupPtr> adds = inOrder(addends_, false), ress = inOrder(results_, true);
  std::vector<int> av, rv;
  for (const auto& a : adds) av.push_back(info(a.get())->valor);
  for (const auto& r : ress) rv.push_back(info(r.get())->valor);
  const std::vector<bubbles::Match> matches = bubbles::matchInOrder(av, rv);
  const int left = static_cast<int>(ress.size() - matches.size());
  const int turn = turn_;
  auto reopen = [this, turn, left] {
    if (turn == turn_ && left > 0) inputEnabled_ = true;
  };
  if (!matches.empty()) playQuiet(kMatched);

  for (const bubbles::Match& mt : matches) {
    const eng::GroupPtr& a = adds[mt.addend];
    const eng::GroupPtr& r = ress[mt.result];
    info(a.get())->valor = kAside;
    info(r.get())->valor = kAside;
    world_.removeBody(a);
    world_.removeBody(r);
    a->onTouch = nullptr;
    a->toFront();
    const bool lastAddend = mt.addend + 1 == adds.size();
    const bool lastResult = mt.result + 1 == ress.size();
    std::weak_ptr<eng::Group> wa = a, wr = r;
    eng::tweenTo(a, {.time = kFlyMs, .transition = Ease::OutExpo, .props = {{Prop::X, r->x}, {Prop::Y, r->y}}});
    eng::tweenTo(a, {.time = kBurstMs,
                     .delay = kFlyMs,
                     .transition = Ease::OutExpo,
                     .props = {{Prop::Alpha, 0}, {Prop::Scale, 2}},
                     .onComplete = [this, wa, lastAddend, reopen] {
                       if (auto n = wa.lock()) {
                         forget(n.get());
                         n->removeSelf();
                       }
                       if (lastAddend) reopen();
                     }});
    playNow(kPopMatch);
    eng::tweenTo(r, {.time = kBurstMs,
                     .delay = kFlyMs,
                     .transition = Ease::OutExpo,
                     .props = {{Prop::Alpha, 0}, {Prop::Scale, 2}},
                     .onComplete = [this, wr, lastResult, left, turn, reopen] {
                       if (auto n = wr.lock()) {
                         forget(n.get());
                         n->removeSelf();
                       }
                       reopen();
                       if (lastResult && left == 0 && turn == turn_) turnWon();
                     }});
  }
  later(kInputBackMs, reopen);
  if (left > 0) checkStuck();
}

void BubblesScene::turnWon() {
  inputEnabled_ = false;
  resultsCount_ += kResultsGrowth;
  range_ += G().nivel;
  victoria();
}

void BubblesScene::quietWin() {
  if (effects_) fuegosRepeated(effects_, fuegosEmitter(G().ALTO), kFireworks, kFireworksEveryMs, true);
}

}  // namespace cm

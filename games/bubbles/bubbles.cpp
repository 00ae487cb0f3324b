/*
 * Runs a puzzle in which numbered bubbles are dragged together to make the results shown in a
 * tray. newTurn clears the board and schedules makeResults, which also splits each result into the
 * two addends that makeAddends deals; settleAddends makes those draggable and opens play. World
 * contacts record a touching pair, and lifting the finger hands it to combine, which refuses it or
 * merges it and goes on to matchCheck. v_.bubbles holds a record per bubble, keyed by node
 * address, and v_.inputEnabled closes play while bubbles move. A board without an allowed move is
 * dealt again after an idle spell.
 */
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
#include "kit/looks.h"
#include "kit/pieces.h"
#include "kit/star_burst.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// ---- the game's values ----
constexpr double kResultsStart = 1.5, kResultsGrowth = 0.5;
// The first turns draw results up to 1 + 9 = 10; turnWon raises the range by nivel.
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
// The old pair fades for 200 ms while the sum text grows for 300 ms. The merged bubble waits out
// those 300 ms and takes 300 more, so it can be used about 600 ms after the drop at the earliest.
constexpr double kMergeOutMs = 200, kSumTextMs = 300, kMergedInDelayMs = 300, kMergedInMs = 300;
constexpr double kHomeMs = 300, kFlyMs = 300, kBurstMs = 300, kInputBackMs = 1000;
constexpr int kFireworks = 15;
constexpr double kFireworksEveryMs = 100;
// The checks below read any value of -100 or less as set aside, so this must stay under that limit
// and no playable number may reach it.
constexpr int kAside = -1000;  // Valor while a bubble takes part in a combination

constexpr float kNumberSize = 1.1f, kNumberAlpha = 0.8f, kDiscAlpha = 0.8f;
constexpr float kDiscDiameter = 200;  // "images/circle.png" at scale 1
constexpr float kShadowDrop = 8;      // the shadow sits this far down-right at scale 1
constexpr float kQuiet = 0.35f;       // the unobtrusive cues: refused, new turn, match
constexpr float kRowGap = 12;         // between the results in the tray, and next to each button

// A board without an allowed move: the refresh button pulses, and a fresh turn
// of the same size is dealt once the screen has gone untouched this long.
constexpr double kStuckIdleMs = 4000;
// makeResults also uses this to find the right-hand limit of the result row, so a larger pulse
// leaves the results less room.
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
  v.effects = {looks::kPop, kPopAddend,         kSwitch, kPlace, kClick, kPopMatch, kButton, kRefused, kNewTurn,
               kMatched,    "mp3/aplausos1.mp3"};
  return v;
}

}  // namespace

// resultsCount_ and range_ sit outside v_, so the growth made by turnWon carries over from one
// turn to the next. The world has no gravity: bubbles move only when they push each other apart or
// a finger pulls them.
BubblesScene::BubblesScene()
    : GameScene(makeValues()),
      resultsCount_(kResultsStart),
      range_(kRangeStart),
      base_(bubbles::baseSize(G().LEFT)),
      world_(eng::PhysicsConfig{.gravity = {0, 0}, .continuous = false}) {}

// Inserts from back to front: sky, sun, clouds, hills, tint, plus and tray. The tint rectangle is
// kept in v_ because newTurn recolours it.
void BubblesScene::buildBackdrop(eng::Group& backdrop) {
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
  backdrop.insert(white);
  // The sky: light from the top left, two far clouds, and gentle hills under
  // the tray. The gradient is the white's own fill; the pictures are small, so
  // the screen stays cheap to draw.
  white->gradient = eng::Gradient{kSkyTop, kSkyBottom};
  auto sun = eng::Image::create(kSun);
  sun->name = "sol";
  sun->setPos(g.LEFT + kSunAt.x, kSunAt.y);
  backdrop.insert(sun);
  for (eng::Vec2 at : kClouds) {
    auto cloud = eng::Image::create(kCloud);
    cloud->name = "nube";
    cloud->setPos(g.ANCHO / 2 + at.x, at.y);
    backdrop.insert(cloud);
  }
  auto hills = eng::Image::create(kHills);
  hills->name = "colinas";
  // An image without a size would mean a division by zero, so it is left unscaled and unplaced.
  // The hills are stretched to fill a wide screen but never squeezed, and their lower edge rests
  // on the visible bottom.
  if (hills->width() > 0 && hills->height() > 0) {
    hills->xScale = std::max(1.f, w / hills->width());
    hills->setPos(midX, g.BOTTOM - hills->height() / 2);
  }
  backdrop.insert(hills);
  v_.tint = eng::Rect::create(midX, midY, w, h);
  v_.tint->name = "tint";
  v_.tint->alpha = kTintAlpha;
  backdrop.insert(v_.tint);
  auto plus = eng::Image::create("images/mas.png");
  plus->name = "mas";
  plus->setPos(g.ANCHO / 2, g.ALTO / 2 - kPlusUp);
  plus->alpha = kPlusAlpha;
  backdrop.insert(plus);
  const float trayTop = kTrayTop * g.ALTO;
  // The outline's outer half runs off the visible edges, as the tray goes on past them.
  auto tray = eng::Rect::create(midX, (trayTop + g.BOTTOM) / 2, w, g.BOTTOM - trayTop);
  tray->name = "tray";
  tray->fill = {1, 1, 1, kTrayAlpha};
  tray->stroke = {1, 1, 1, kTrayLineAlpha};
  tray->strokeWidth = kTrayLine;
  backdrop.insert(tray);
}

void BubblesScene::buildFixed(eng::Group&) {
  const Globals& g = G();
  eng::ButtonSpec desc;
  desc.defaultFile = "brefresh_off.png";
  desc.overFile = "brefresh_on.png";
  desc.id = "refresh";
  desc.onRelease = [this](const std::string&) {
    playNow(kButton);
    // A finger still holding a bubble keeps the turn, whatever another does.
    if (!v_.inputEnabled || v_.drag->held) return;
    // Closed before the new turn is asked for, so a second press is turned away until
    // settleAddends opens play again.
    v_.inputEnabled = false;
    beginTurn();
  };
  v_.refresh = eng::ImageButton::create(desc);
  v_.refresh->name = "refresh";
  v_.refresh->alpha = kButtonAlpha;
  v_.refresh->setScale(kRefreshScale);
  v_.refresh->setPos(g.RIGHT - kButtonInset, g.ALTO - kButtonInset);
  chrome().insert(v_.refresh);
  // The star bursts, the sums and the fireworks.
  v_.effects = addGroup(effects(), "efectos");
}

void BubblesScene::onEnter() {
  // The world steps while the scene is up and its contacts count.
  world_.start();
  // The handler captures this scene, so onLeave has to take the listener off before the visit
  // ends.
  v_.contacts = world_.addContactListener([this](const eng::ContactEvent& ev) { onContact(ev); });
}

void BubblesScene::onLeave() {
  if (v_.contacts) world_.removeContactListener(v_.contacts);
  // Nothing of the visit stays in the world: its bodies and joints go with it.
  world_.stop();
}

// Plays an effect at kQuiet by turning down the channel it landed on. Without the sound nothing
// happens, and a channel number of 0 or less is taken as a failure to play, so no volume is
// touched.
void BubblesScene::playQuiet(const std::string& name) {
  eng::SoundPtr s = effect(name);
  if (!s) return;
  // The completion handler is built before play returns the channel number and runs after this
  // method has ended, so both share the number through the heap.
  auto channel = std::make_shared<int>(0);
  *channel = play(s, {.onComplete = [channel](bool) {
                        // The volume belongs to the channel, not to the sound; left at kQuiet it
                        // would also hush the next effect played there.
                        if (*channel > 0) eng::audio().setVolume(1.f, *channel);
                      }});
  if (*channel > 0) eng::audio().setVolume(kQuiet, *channel);
}

// ---------------------------------------------------------------- the turn

void BubblesScene::newTurn() {
  // The step runs from 1 to kTints and wraps back to 1, so the index below stays within 0 to 15.
  // After step 16, 17 is over the limit and the first colour returns.
  colourStep_ = colourStep_ + 1 > kTints ? 1 : colourStep_ + 1;
  eng::Color c = kTintCycle[colourStep_ - 1];
  // The fill is fully opaque because the rectangle's own alpha, set in buildBackdrop, already
  // thins the tint.
  v_.tint->fill = {c.r, c.g, c.b, 1};
  v_.inputEnabled = false;
  inPlay = true;
  v_.stuck = false;
  v_.hint.cancel();
  if (v_.refresh) v_.refresh->setScale(kRefreshScale);
  v_.redeal = {};

  // Bodies and records go before newPlayfield replaces the groups that held their nodes. The keys
  // are bare addresses, which must not stay in the map once their nodes are gone.
  for (auto& [node, b] : v_.bubbles) {
    (void)b;
    world_.removeBody(node);
  }
  v_.bubbles.clear();
  // A hold left over from the old board would make the refresh button and the idle timer wait for
  // a finger that no longer holds anything.
  v_.drag->held = nullptr;
  v_.pairA.reset();
  v_.pairB.reset();
  eng::Group& field = newPlayfield();
  v_.results = addGroup(field, "results");
  v_.addends = addGroup(field, "addends");
  playQuiet(kNewTurn);

  later(kResultsAfterMs, [this] { makeResults(); });
  later(kAddendsAfterMs + kAddendsPerResultMs * resultsCount_, [this] { makeAddends(); });
}

// Builds the shadow, disc and number and files a record for the node. The caller still has to
// place it, insert it in a group, set its home and give it a body. `fit` shrinks the pictures
// themselves, so the group's own scale stays free for the animations and always rests at 1.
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
  // The digits are sized from base_, not from the bubble's own scale, so all numbers start out
  // alike. fitWidth then holds them to 0.8 of the disc, which is 160 units at scale 1.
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
  v_.bubbles[group.get()] = b;
  return group;
}

void BubblesScene::makeResults() {
  if (!v_.results) return;
  const Globals& g = G();
  // A deal waiting in nextDeal_ is used for one turn only: it is moved out and the member cleared,
  // so the following turn draws at random again.
  std::vector<std::pair<int, int>> deal = std::move(nextDeal_);
  nextDeal_.clear();
  if (deal.empty()) {
    // The count grows by halves, so a new result joins every second win: 1.5 gives 1 result, 2.0
    // and 2.5 give 2, and 3.0 gives 3.
    const int k = static_cast<int>(std::floor(resultsCount_));
    for (int i = 1; i <= k; ++i) {
      const int r = eng::random(2, range_ + kRangeSpan);
      // The second number is the first addend. It stays below r, so the other addend, r - a, is at
      // least 1; this is why results start at 2.
      deal.push_back({r, eng::random(1, r - 1)});
    }
  }
  // The row lies clear of the home button on the left and of the refresh
  // button, at the top of its pulse, on the right; a bubble's width counts its
  // shadow, which sits down and to the right of its disc.
  std::vector<float> widths;
  for (const auto& [r, a] : deal) {
    (void)a;
    // The shadow's drop is counted on both sides, which keeps the row symmetrical: (200 + 2 * 8) =
    // 216 units at scale 1.
    widths.push_back((kDiscDiameter + 2 * kShadowDrop) * bubbles::bubbleScale(base_, r));
  }
  const float keepLeft = g.LEFT + kHomeX + eng::imageSize("bhome_off.png").x * kHomeScale / 2;
  const float keepRight = g.RIGHT - kButtonInset - eng::imageSize("brefresh_off.png").x * kRefreshScale * kHintScale / 2;
  // The row may also shrink the bubbles to make them fit. Its scale has to reach both the pictures
  // and the bodies below, or contacts would no longer agree with what is seen.
  const bubbles::TrayRow row = bubbles::resultRow(widths, g.LEFT, g.RIGHT, keepLeft, keepRight, kRowGap);

  v_.resultNumbers.clear();
  v_.addendNumbers.clear();
  for (std::size_t i = 0; i < deal.size(); ++i) {
    const auto [r, a] = deal[i];
    v_.resultNumbers.push_back(r);
    auto node = makeBubble(r, true, row.scale);
    node->setPos(row.x[i], kResultRow * g.ALTO);
    v_.results->insert(node);
    v_.bubbles[node.get()].home = {node->x, node->y};
    world_.addBody(node, {.type = eng::BodyType::Static,
                          .shape = eng::BodyShape::circle(bubbles::restRadius(base_, r) * row.scale)});
    // The body is added before the bubble grows, with a radius given outright, so the tiny
    // starting scale does not enter into it.
    node->alpha = 0;
    node->setScale(0.01f);
    eng::tweenTo(node, {.time = kResultInMs,
                        .delay = kResultInStepMs * static_cast<double>(i + 1),
                        .ease = Ease::OutElastic,
                        .props = {{Prop::Alpha, 1}, {Prop::Scale, 1}},
                        .onStart = [this] { playNow(looks::kPop); }});
    // Each result leaves exactly two addends: a result of 7 with a = 3 deals 3 and 4. The board
    // can therefore be solved by undoing these splits.
    v_.addendNumbers.push_back(a);
    v_.addendNumbers.push_back(r - a);
  }
}

void BubblesScene::makeAddends() {
  if (!v_.addends) return;
  const Globals& g = G();
  const int m = static_cast<int>(v_.addendNumbers.size());
  std::vector<int> slots(static_cast<size_t>(m));
  std::iota(slots.begin(), slots.end(), 1);
  // Shuffling the places rather than the numbers keeps the two halves of a result from always
  // lying side by side.
  shuffleTable(&slots);
  for (int i = 1; i <= m; ++i) {
    const int n = v_.addendNumbers[static_cast<size_t>(i - 1)];
    // Each bubble gets its own slot out of m, so the angles are evenly spread. With two addends,
    // slots 1 and 2 give half a turn and a full turn: one bubble starts 260 to the left of the
    // middle, the other 260 to the right.
    const float theta = static_cast<float>(slots[static_cast<size_t>(i - 1)]) / m * kTwoPi;
    auto node = makeBubble(n, false);
    node->setPos(g.ANCHO / 2 + kEllipseX * std::cos(theta), g.ALTO / 3 + kEllipseY * std::sin(theta));
    v_.addends->insert(node);
    // Overlapping bubbles push each other apart while they appear.
    world_.addBody(node, {.type = eng::BodyType::Dynamic,
                          .shape = eng::BodyShape::circle(bubbles::appearRadius(base_)),
                          .density = 1,
                          .friction = 0.5f,
                          .bounce = 1});
    node->alpha = 0;
    node->setScale(0.01f);
    std::weak_ptr<eng::Group> weak = node;
    // All addends take equally long to appear and start 30 ms apart, so the one with the highest
    // index finishes last. With four of them that is 4 * 30 + 200 = 320 ms after this call.
    const bool last = i == m;
    eng::tweenTo(node,
                 {.time = kAddendInMs,
                  .delay = kAddendInStepMs * i,
                  .ease = Ease::OutElastic,
                  .props = {{Prop::Alpha, 1}, {Prop::Scale, 1}},
                  .onComplete = [this, weak, last] {
                    // The board may have been replaced during the animation, so the handler keeps
                    // only a weak hold on the node and gives up when it is gone.
                    auto self = weak.lock();
                    if (!self) return;
                    playNow(kPopAddend);
                    // The pushing ends here: without its body the bubble stays where it has
                    // drifted, and settleAddends can later add a still one of another radius.
                    world_.removeBody(self);
                    // Pushing may have turned the bubble, so it is brought upright to keep its
                    // number readable.
                    eng::tweenTo(self, {.time = kUprightMs, .ease = Ease::OutExpo, .props = {{Prop::Rotation, 0}}});
                    // Home is the place reached after the pushing, not the point on the ellipse. A
                    // refused combination sends the bubble back here.
                    if (Bubble* b = info(self.get())) b->home = {self->x, self->y};
                    if (last) settleAddends();
                  }});
  }
}

// Runs once the last addend has appeared, when each has already lost its moving body. It gives
// them still bodies of their resting size, makes them draggable and only then opens play, so no
// bubble can be taken while the others are still being pushed.
void BubblesScene::settleAddends() {
  if (!v_.addends) return;
  for (const auto& node : inOrder(v_.addends, false)) {
    world_.addBody(node, {.type = eng::BodyType::Static,
                          .shape = eng::BodyShape::circle(bubbles::restRadius(base_, info(node.get())->number))});
    makeDraggable(node);
  }
  v_.inputEnabled = true;
  checkStuck();
}

// ---------------------------------------------------------------- a board without a move

void BubblesScene::checkStuck() {
  if (v_.stuck || !v_.results || !v_.addends) return;
  std::vector<int> rs, as;
  for (const auto& r : inOrder(v_.results, true))
    if (int v = info(r.get())->valor; v > -100) rs.push_back(v);
  for (const auto& a : inOrder(v_.addends, false))
    if (int v = info(a.get())->valor; v > -100) as.push_back(v);
  // Without a result in play the turn is ending rather than stuck, so an empty tray must not raise
  // the hint.
  if (rs.empty() || bubbles::hasAllowedMove(rs, as)) return;
  // Every pair would be refused: the refresh button shows the way out, and the
  // turn is dealt anew if the child does not take it.
  v_.stuck = true;
  if (v_.refresh) v_.hint = eng::pulse(v_.refresh, kRefreshScale * kHintScale, kRefreshScale, kHintMs, kHintMs);
  armRedeal();
}

// Starts the idle wait, or starts it over: the pending timer is cancelled first, so the 4000 ms
// always count from the latest touch.
void BubblesScene::armRedeal() {
  if (v_.redeal) eng::cancel(v_.redeal);
  v_.redeal = later(kStuckIdleMs, [this] {
    v_.redeal = {};
    // newTurn lowers this flag, so a timer that fires after a fresh deal leaves the new board
    // alone.
    if (!v_.stuck) return;
    // Never under a finger that holds a bubble, nor in the middle of a move.
    if (v_.drag->held || !v_.inputEnabled) {
      armRedeal();
      return;
    }
    v_.inputEnabled = false;
    beginTurn();
  });
}

// Called by the background and by the bubbles' drag handling. On a board that still has a move
// there is no timer to push back, so nothing happens.
void BubblesScene::touched() {
  if (v_.stuck) armRedeal();
}

// ---------------------------------------------------------------- the touches

void BubblesScene::makeDraggable(const eng::GroupPtr& node) {
  const Globals& g = G();
  // The area is worked out once per bubble and copied into the clamp, which keeps the finger's
  // point inside it during the whole drag.
  const bubbles::PlayArea area = bubbles::playArea(g.LEFT, g.ANCHO, base_, kTrayTop * g.ALTO);
  PhysicsDragSpec grip;
  grip.joint = kJoint;
  grip.clamp = [area](eng::Vec2 p) { return bubbles::holdInside(p, area); };
  grip.onBegin = [this](eng::Node& n) { dragBegan(n); };
  grip.onEnd = [this](eng::Node& n) { dragEnded(n); };
  // One bubble at a time, and only while play is open; other touches pass on.
  grip.enabled = [this, n = node.get()] { return v_.inputEnabled && info(n); };
  // All bubbles share the same v_.drag, so while one is held the others cannot be taken. The
  // refresh button, the idle timer and showMove read its `held` as well.
  grip.exclusive = v_.drag;
  grip.onTouch = [this] { touched(); };
  cm::makePhysicsDraggable(world_, node, std::move(grip));
}

void BubblesScene::dragBegan(eng::Node& n) {
  playNow(kSwitch);
  if (const Bubble* b = info(&n)) voice::sayNumber(b->valor);
  // A resting bubble is static and would not follow the finger's joint; it becomes dynamic for the
  // length of the drag.
  world_.setType(&n, eng::BodyType::Dynamic);
  // As a sensor it passes over the other bubbles without shoving them, while the world still
  // reports the overlaps that onContact needs.
  world_.setSensor(&n, true);
  n.toFront();
  n.setScale(kDragScale);
}

void BubblesScene::dragEnded(eng::Node& n) {
  if (!info(&n)) return;  // the visit or the turn has gone meanwhile
  playNow(kSwitch);
  // Back to full size before a combination can start, since combine animates the scale from here.
  n.setScale(1);
  // Dropped clear of the others, a bubble simply stays where it was let go. Its home does not
  // change, so a later refusal still sends it to its earlier place.
  auto a = v_.pairA.lock(), b = v_.pairB.lock();
  if (a && b && info(a.get()) && info(b.get())) {
    // Play is closed before combine runs. A refusal opens it again at once; a merge leaves it
    // closed until matchCheck.
    v_.inputEnabled = false;
    combine(a, b);
  }
  // This comes after combine, which has by then read both positions. The bubble goes back to being
  // a still, solid one.
  world_.setType(&n, eng::BodyType::Static);
  world_.setSensor(&n, false);
}

// Remembers which two bodies touch, for dragEnded to read when the finger lifts. Only one pair is
// kept, and a new contact replaces the one before.
void BubblesScene::onContact(const eng::ContactEvent& ev) {
  // Bubbles pushing each other apart as they appear also make contacts; with play closed those
  // never become a pair.
  if (!v_.inputEnabled) return;
  if (ev.began()) {
    v_.pairA = ev.a;
    v_.pairB = ev.b;
  } else {
    v_.pairA.reset();
    v_.pairB.reset();
  }
}

// ---------------------------------------------------------------- combining

BubblesScene::Bubble* BubblesScene::info(const eng::Node* n) {
  // A null result means the node is no bubble of the current board, either because it was
  // forgotten or because the turn has changed. Late handlers rely on this test before they touch a
  // record.
  auto it = v_.bubbles.find(n);
  return it == v_.bubbles.end() ? nullptr : &it->second;
}

// Call it while the node is still held, since the map knows it only by its address. It leaves the
// node itself on the display; the callers remove that separately.
void BubblesScene::forget(const eng::Node* n) {
  world_.removeBody(n);
  v_.bubbles.erase(n);
}

// Returns the bubbles in the order of the group's children and skips those already forgotten. It
// is a copy, so callers may reorder or remove children while they walk it, and every node in it
// has a record at that moment.
std::vector<eng::GroupPtr> BubblesScene::inOrder(const eng::GroupPtr& group, bool results) {
  std::vector<eng::GroupPtr> out;
  if (!group) return out;
  for (const auto& k : group->children()) {
    Bubble* b = info(k.get());
    if (b && b->result == results) out.push_back(std::static_pointer_cast<eng::Group>(k));
  }
  return out;
}

// Tries to join two touching bubbles. Both are set aside, the sum is tested against what remains,
// and then either the values are restored and the addends sent home, or the two are replaced by
// one bubble with their sum, halfway between them.
void BubblesScene::combine(const eng::NodePtr& first, const eng::NodePtr& second) {
  Bubble* bp = info(first.get());
  Bubble* bq = info(second.get());
  // Cleared on every path, so the next lift of a finger needs a fresh contact before it can
  // combine anything.
  v_.pairA.reset();
  v_.pairB.reset();
  if (!bp || !bq) {
    v_.inputEnabled = true;
    return;
  }
  playNow(kPlace);
  playNow(kClick);
  const int p = bp->valor, q = bq->valor;
  const eng::Vec2 mid{(first->x + second->x) / 2, (first->y + second->y) / 2};
  // Setting both aside first keeps them out of the lists below: the test must see the board as it
  // would be once they are used up.
  bp->valor = kAside;
  bq->valor = kAside;

  std::vector<int> rs, as;
  for (const auto& r : inOrder(v_.results, true)) rs.push_back(info(r.get())->valor);
  for (const auto& a : inOrder(v_.addends, false))
    if (int v = info(a.get())->valor; v > -100) as.push_back(v);
  // With addends 3, 4, 2 and 5 and the pair 3 and 4, `as` holds 2 and 5 and the sum is 7.
  const bool allowed = bubbles::combinationAllowed(rs, as, p + q);
  // On a board without an allowed move every pair is refused: no answer is counted there.
  if (!v_.stuck) answered(allowed, SumKind::Addition, std::max({p, q, p + q}));
  voice::sayCalc(std::to_string(p) + "+" + std::to_string(q));

  if (!allowed) {
    playQuiet(kRefused);
    for (const eng::NodePtr& n : {first, second}) {
      Bubble* b = info(n.get());
      // Both values were set aside above. Left that way, the pair would be missing from every
      // later check of the board.
      b->valor = b->number;
      if (b->result) continue;  // a result has no home: it stays in the tray
      eng::tweenTo(n,
                   {.time = kHomeMs, .ease = Ease::OutElastic, .props = {{Prop::X, b->home.x}, {Prop::Y, b->home.y}}});
    }
    v_.inputEnabled = true;
    return;
  }

  // From here on the merge is certain, and play stays closed until matchCheck has run.
  CirculoEstrellas(*v_.effects, mid.x, mid.y, kBurst);
  for (const eng::NodePtr& n : {first, second}) {
    // The old pair loses its bodies and its touch handler at once, so the fading bubbles can
    // neither make a contact nor be picked up again.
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
  effects().insert(text);
  // The handlers hold the nodes weakly, so a merge cut short by a new turn does not keep the old
  // board alive.
  std::weak_ptr<eng::Node> wt = text, wa = first, wb = second;
  eng::tweenTo(text, {.time = kSumTextMs,
                      .ease = Ease::OutElastic,
                      .props = {{Prop::Alpha, 1}, {Prop::Scale, 1}},
                      .onComplete = [this, wt, wa, wb] {
                        for (const auto& w : {wt, wa, wb})
                          if (auto n = w.lock()) {
                            // The old pair is dropped when the text has finished, 300 ms in, by
                            // which time its 200 ms fade is over. The record goes first, while the
                            // node is still held by n.
                            forget(n.get());
                            n->removeSelf();
                          }
                      }});

  auto merged = makeBubble(p + q, false);
  merged->setPos(mid.x, mid.y);
  merged->alpha = 0;
  merged->setScale(1.5f);
  // The merged bubble has no earlier place to return to, so the spot where it was made becomes its
  // home.
  v_.bubbles[merged.get()].home = mid;
  v_.bubbles[merged.get()].valor = kAside;  // not counted until it has appeared
  v_.addends->insert(merged);
  std::weak_ptr<eng::Group> wm = merged;
  eng::tweenTo(merged, {.time = kMergedInMs,
                        .delay = kMergedInDelayMs,
                        .ease = Ease::OutElastic,
                        .props = {{Prop::Alpha, 1}, {Prop::Scale, 1}},
                        .onComplete = [this, wm] {
                          auto m = wm.lock();
                          Bubble* b = m ? info(m.get()) : nullptr;
                          if (!b) return;
                          // Value, body and touch handling arrive together once the bubble is
                          // fully shown. matchCheck has to come after them, because it compares
                          // the values of all the bubbles.
                          b->valor = b->number;
                          world_.addBody(m, {.type = eng::BodyType::Static,
                                             .shape = eng::BodyShape::circle(bubbles::restRadius(base_, b->number))});
                          makeDraggable(m);
                          matchCheck();
                        }});
}

// Pairs addends with equal results after a merge, sends each matched pair off together, and
// decides whether play goes on or the turn is won. The match indices refer to the two lists taken
// here, which stay fixed while the animations rearrange and remove the nodes.
void BubblesScene::matchCheck() {
  const std::vector<eng::GroupPtr> adds = inOrder(v_.addends, false), ress = inOrder(v_.results, true);
  std::vector<int> av, rv;
  for (const auto& a : adds) av.push_back(info(a.get())->valor);
  for (const auto& r : ress) rv.push_back(info(r.get())->valor);
  const std::vector<bubbles::Match> matches = bubbles::matchInOrder(av, rv);
  // Each match uses up one result, so this is what will remain in the tray once the animations
  // end.
  const int left = static_cast<int>(ress.size() - matches.size());
  // With no result left play must stay closed: turnWon follows, and a drag started now would reach
  // into a finished board.
  auto reopen = [this, left] {
    if (left > 0) v_.inputEnabled = true;
  };
  if (!matches.empty()) playQuiet(kMatched);

  for (const bubbles::Match& mt : matches) {
    const eng::GroupPtr& a = adds[mt.addend];
    const eng::GroupPtr& r = ress[mt.result];
    // Matched bubbles are still on the display for a while, so their values are set aside now; the
    // checkStuck call below must not count them.
    info(a.get())->valor = kAside;
    info(r.get())->valor = kAside;
    world_.removeBody(a);
    world_.removeBody(r);
    a->onTouch = nullptr;
    a->toFront();
    const bool lastAddend = mt.addend + 1 == adds.size();
    const bool lastResult = mt.result + 1 == ress.size();
    std::weak_ptr<eng::Group> wa = a, wr = r;
    // The addend flies into its result, then both burst and go.
    const eng::TweenSpec burst{.time = kBurstMs, .ease = Ease::OutExpo, .props = {{Prop::Alpha, 0}, {Prop::Scale, 2}}};
    eng::Anim(a)
        .then({.time = kFlyMs, .ease = Ease::OutExpo, .props = {{Prop::X, r->x}, {Prop::Y, r->y}}})
        .then(burst)
        .onComplete([this, wa, lastAddend, reopen] {
          if (auto n = wa.lock()) forget(n.get());
          if (lastAddend) reopen();
        })
        .removeWhenDone()
        .start();
    playNow(kPopMatch);
    // The result waits as long as its addend flies, so both burst together, from 300 to 600 ms.
    eng::Anim(r)
        .wait(kFlyMs)
        .then(burst)
        .onComplete([this, wr, lastResult, left, reopen] {
          if (auto n = wr.lock()) forget(n.get());
          reopen();
          // When nothing is left every result was matched, so exactly one match holds the last
          // index. Testing for it makes the turn count as won once, after the burst, however many
          // results go together.
          if (lastResult && left == 0) turnWon();
        })
        .removeWhenDone()
        .start();
  }
  // A merge that matches no result starts no flight, so this timer is what reopens play after it.
  later(kInputBackMs, reopen);
  // A merge can use up a number that another result needed, so the board is tested again while
  // results remain.
  if (left > 0) checkStuck();
}

// Makes the next turn harder before the celebration starts: half a result more and a range wider
// by nivel. A win on the first turn with nivel 2 takes the largest result from 10 to 12.
void BubblesScene::turnWon() {
  v_.inputEnabled = false;
  resultsCount_ += kResultsGrowth;
  range_ += G().nivel;
  victoria();
}

void BubblesScene::quietWin() {
  if (v_.effects) fuegosRepeated(v_.effects, fuegosEmitter(G().ALTO), kFireworks, kFireworksEveryMs);
}

// Two addends whose sum is a result still in the tray (or, failing that, any
// pair the tray allows): the first dragged onto the second.
ShowMove BubblesScene::showMove() {
  // No move is offered while bubbles are moving, while one is held, or on a stuck board, where
  // every pair would be refused.
  if (!v_.inputEnabled || v_.stuck || v_.drag->held || !v_.results || !v_.addends) return {};
  std::vector<int> rs;
  for (const auto& r : inOrder(v_.results, true))
    if (int v = info(r.get())->valor; v > -100) rs.push_back(v);
  const std::vector<eng::GroupPtr> adds = inOrder(v_.addends, false);
  std::vector<int> as;
  for (const auto& a : adds) as.push_back(info(a.get())->valor);
  std::optional<std::pair<size_t, size_t>> pick;
  // The first pass accepts only sums that stand in the tray, and the second only the rest. With
  // results 7 and addends 2, 2 and 3, no pair makes 7, so the second pass looks for a step on the
  // way such as 2 + 2 = 4.
  for (int exact = 1; exact >= 0 && !pick; --exact)
    for (size_t i = 0; i < adds.size() && !pick; ++i)
      for (size_t j = i + 1; j < adds.size() && !pick; ++j) {
        if (as[i] <= -100 || as[j] <= -100) continue;
        const int sum = as[i] + as[j];
        // Leaves out the pair itself, just as combine sets both aside, so the move shown is judged
        // by the same test as one made by the child.
        std::vector<int> others;
        for (size_t k = 0; k < adds.size(); ++k)
          if (k != i && k != j && as[k] > -100) others.push_back(as[k]);
        const bool isResult = std::find(rs.begin(), rs.end(), sum) != rs.end();
        if ((exact == 1) != isResult) continue;
        if (bubbles::combinationAllowed(rs, others, sum)) pick = {i, j};
      }
  if (!pick) return {};
  const eng::GroupPtr& a = adds[pick->first];
  const eng::GroupPtr& b = adds[pick->second];
  // The drag ends on the centre of the second bubble, so that the two overlap when the finger
  // lifts.
  return ShowMove::drag(a, centreOnScreen(*b), std::max(a->width(), a->height()) / 2);
}

}  // namespace cm

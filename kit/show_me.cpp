/*
 * Acts out a move with a picture of a hand and decides when to do so. ShowMeCoach is fed frames,
 * touches and answers; once a demonstration is due it asks the game's MoveOf for the move and
 * passes it to ShowMe. ShowMe::start() builds the hand and, for whole moves, a ghost or a ripple,
 * and step() poses them from the time since the start alone until length() is reached. Each `now`
 * must come from the same millisecond clock. Games already demonstrated are remembered in the
 * settings table.
 */
#include "kit/show_me.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "app/saved.h"
#include "engine/anim/easing.h"
#include "engine/core/log.h"

namespace cm {

namespace {

constexpr const char* kSeenKey = "ShowMeSeen";
// The fingertip's place in the hand picture, as a fraction of its size.
constexpr float kTipX = 14.f / 104.f, kTipY = 6.f / 120.f;
constexpr float kHandScale = 0.9f;

// Whole moves and hints, in ms from the start of the act.
constexpr double kFadeIn = 300, kPress = 300, kTravel = 1300, kHold = 400, kFadeOut = 400;
// kTaps and kNudges are counts, the others milliseconds. One tap lasts 2 * kTapPress, half of it
// down and half up.
constexpr double kTapPress = 200, kTaps = 2, kNudge = 400, kNudges = 2;

// Draws another node (held weakly) a second time, moved so that the point
// `from` of it (content coordinates) lands on this node's position. It has no
// picture of its own, so it names none in a dump, and it takes no touches.
class Ghost : public eng::Node {
 public:
  static std::shared_ptr<Ghost> create(const eng::NodePtr& of, eng::Vec2 from) {
    auto g = std::shared_ptr<Ghost>(new Ghost());
    g->of_ = of;
    g->from_ = from;
    return g;
  }
  const char* typeName() const override { return "ghost"; }
  void draw(eng::DrawContext& ctx, const eng::Affine& parentXf, float parentAlpha) override {
    if (!isVisible || alpha <= 0) return;
    auto of = of_.lock();
    if (!of || of->removed() || !of->parent()) return;
    // Read from right to left: the real parent's transform puts the node where it stands on
    // screen, the shift brings from_ to the origin, and the ghost's own transform carries the
    // origin to the ghost's position. The node adds its own local transform when it draws, so only
    // its parent's is used here.
    eng::Affine xf = parentXf * localTransform() * eng::Affine::make(-from_.x, -from_.y, 0, 1, 1) *
                     of->parent()->contentTransform();
    of->draw(ctx, xf, parentAlpha * alpha);
  }

 private:
  Ghost() = default;
  eng::NodeWeak of_;
  eng::Vec2 from_;
};

float clamp01(double t) { return static_cast<float>(std::clamp(t, 0.0, 1.0)); }
float mix(float a, float b, float t) { return a + (b - a) * t; }
eng::Vec2 mix(eng::Vec2 a, eng::Vec2 b, float t) { return {mix(a.x, b.x, t), mix(a.y, b.y, t)}; }
// Clamped at both ends, so a time before the travel gives 0 and one after it gives 1.
float eased(double t) { return static_cast<float>(eng::ease(eng::Ease::InOutQuad, clamp01(t), 1, 0, 1)); }

}  // namespace

ShowMove ShowMove::drag(const eng::NodePtr& item, eng::Vec2 to, float keepClear) {
  if (!item) return {};
  return dragFrom(centreOnScreen(*item), to, item, keepClear);
}

ShowMove ShowMove::dragFrom(eng::Vec2 take, eng::Vec2 to, const eng::NodePtr& item, float keepClear) {
  ShowMove m;
  m.gesture = Gesture::Drag;
  m.take = take;
  m.to = to;
  m.item = item;
  m.keepClear = keepClear;
  return m;
}

ShowMove ShowMove::tap(eng::Vec2 at, float keepClear) {
  ShowMove m;
  m.gesture = Gesture::Tap;
  m.take = m.to = at;
  m.keepClear = keepClear;
  return m;
}

ShowMove ShowMove::swipe(eng::Vec2 from, eng::Vec2 to, const eng::NodePtr& item) {
  ShowMove m;
  m.gesture = Gesture::Swipe;
  m.take = from;
  m.to = to;
  m.item = item;
  m.keepClear = 30;
  return m;
}

eng::Vec2 centreOnScreen(const eng::Node& n) {
  eng::Bounds b = n.contentBounds();
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// --- the hand ---

void ShowMe::attach(eng::Group& view) {
  // A second attach() without a detach() would otherwise leave the old layer in its view.
  detach();
  layer_ = eng::Group::create();
  layer_->name = "showme";
  layer_->isVisible = false;
  // Never in the way of a touch: the item under the hand takes it.
  layer_->passesTouches = true;
  view.insert(layer_);
}

void ShowMe::detach() {
  stop();
  if (layer_) layer_->removeSelf();
  layer_.reset();
}

// A drag lasts 300 + 300 + 1300 + 400 + 400 = 2700 ms, a swipe 1780, a tap and a hint 1500 each.
// step() runs through the same phases, so a phase changed there has to change here too.
double ShowMe::length(const ShowMove& m, ShowKind kind) {
  if (kind == ShowKind::Hint) return kFadeIn + kNudge * kNudges + kFadeOut;
  switch (m.gesture) {
    case Gesture::Drag: return kFadeIn + kPress + kTravel + kHold + kFadeOut;
    case Gesture::Swipe: return kFadeIn + kPress + kTravel * 0.6 + kFadeOut;
    case Gesture::Tap: return kFadeIn + 2 * kTapPress * kTaps + kFadeOut;
    case Gesture::None: break;
  }
  return 0;
}

void ShowMe::start(const ShowMove& m, ShowKind kind, double now) {
  // Tested before stop(), so an invalid move leaves a running act alone.
  if (!layer_ || !m.valid()) return;
  stop();
  // Indexed by the value of Gesture, so the order must match the enum.
  static const char* const kGestures[] = {"none", "drag", "tap", "swipe"};
  eng::log("show me: ", kind == ShowKind::Whole ? "whole " : "hint ", kGestures[static_cast<int>(m.gesture)]);
  move_ = m;
  kind_ = kind;
  start_ = now;
  playing_ = true;
  // On top of whatever the game has added to its view since.
  layer_->toFront();
  layer_->isVisible = true;
  if (kind == ShowKind::Whole && m.item && m.gesture != Gesture::Tap) {
    // Held by its centre, so the ghost's middle follows the fingertip even when the move's take
    // point lies elsewhere on the item.
    auto g = Ghost::create(m.item, centreOnScreen(*m.item));
    g->alpha = 0;
    ghost_ = g;
    layer_->insert(ghost_);
  }
  if (kind == ShowKind::Whole && m.gesture == Gesture::Tap) {
    ripple_ = eng::Circle::create(0, 0, m.keepClear);
    ripple_->hasFill = false;
    ripple_->strokeWidth = 6;
    ripple_->setStrokeColor(1, 1, 1, 1);
    ripple_->alpha = 0;
    layer_->insert(ripple_);
  }
  hand_ = eng::Image::create(kHandPicture);
  hand_->name = "showme-hand";
  // With the fingertip as anchor, setPos() places the tip itself, and a negative scale mirrors the
  // hand about it.
  hand_->setAnchor(kTipX, kTipY);
  hand_->alpha = 0;
  layer_->insert(hand_);
  // The hand lies away from the point it shows, on the side where it fits
  // inside the visible area (below and to the right when it can).
  const Globals& gl = G();
  const float w = hand_->width() * kHandScale, h = hand_->height() * kHandScale;
  auto fits = [&](eng::Vec2 p, float sx, float sy) {
    // Applied to both axes: a keepClear of 40 puts the tip 30 across and 30 down, about 42 from
    // the point, just outside the radius.
    float d = m.keepClear * 0.75f;
    float tx = p.x + sx * d, ty = p.y + sy * d;
    float x0 = std::min(tx, tx + sx * w), x1 = std::max(tx, tx + sx * w);
    float y0 = std::min(ty, ty + sy * h), y1 = std::max(ty, ty + sy * h);
    return x0 >= gl.LEFT && x1 <= gl.RIGHT && y0 >= gl.TOP && y1 <= gl.BOTTOM;
  };
  // The side is chosen once for the whole act, so a travelling hand has to fit at both ends; taps
  // and hints stay at the take point.
  const eng::Vec2 far = m.gesture == Gesture::Tap || kind == ShowKind::Hint ? m.take : m.to;
  sx_ = 1;
  sy_ = 1;
  const float sides[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  // Sides are tried in order of preference. If none fits, below and to the right stays, and
  // placeHand() pushes the hand back into view.
  for (auto& s : sides)
    if (fits(m.take, s[0], s[1]) && fits(far, s[0], s[1])) {
      sx_ = s[0];
      sy_ = s[1];
      break;
    }
  step(now);
}

void ShowMe::stop() {
  playing_ = false;
  if (hand_) hand_->removeSelf();
  if (ghost_) ghost_->removeSelf();
  if (ripple_) ripple_->removeSelf();
  hand_.reset();
  ghost_.reset();
  ripple_.reset();
  // The layer is only hidden, ready for the next start(); detach() is what removes it.
  if (layer_) layer_->isVisible = false;
}

void ShowMe::placeHand(eng::Vec2 point, float press, float alpha) {
  const Globals& gl = G();
  const float d = move_.keepClear * 0.75f;
  float s = kHandScale * press;
  float x = point.x + sx_ * d, y = point.y + sy_ * d;
  // Kept inside the visible area whatever the point.
  const float w = hand_->width() * s, h = hand_->height() * s;
  // The hand extends from its tip towards sx_ and sy_, so the limit on that side is drawn in by
  // its size. The clamp needs a visible area at least as large as the hand.
  x = std::clamp(x, sx_ > 0 ? gl.LEFT : gl.LEFT + w, sx_ > 0 ? gl.RIGHT - w : gl.RIGHT);
  y = std::clamp(y, sy_ > 0 ? gl.TOP : gl.TOP + h, sy_ > 0 ? gl.BOTTOM - h : gl.BOTTOM);
  eng::Vec2 local = layer_->contentToLocal(x, y);
  hand_->setPos(local.x, local.y);
  hand_->xScale = sx_ * s;
  hand_->yScale = sy_ * s;
  hand_->alpha = alpha * kHandAlpha;
}

void ShowMe::step(double now) {
  if (!playing_ || !hand_) return;
  const double t = now - start_;
  const double total = length(move_, kind_);
  if (t >= total) {
    stop();
    return;
  }
  // For a drag of 2700 ms the hand is fully shown from 300 to 2300 ms.
  const float in = clamp01(t / kFadeIn), out = clamp01((total - t) / kFadeOut);
  const float fade = std::min(in, out);
  if (kind_ == ShowKind::Hint) {
    // Points at the item: two nudges towards it.
    double n = std::max(0.0, t - kFadeIn) / kNudge;
    // n counts nudges: at 500 ms it is 0.5, the sine is 1 and the extra offset 0, so the tip is at
    // its nearest. At whole numbers the tip is 16 further off on each axis.
    float nudge = n < kNudges ? static_cast<float>(std::sin(std::fmod(n, 1.0) * 3.14159265)) : 0.f;
    eng::Vec2 p{move_.take.x + sx_ * 16 * (1 - nudge), move_.take.y + sy_ * 16 * (1 - nudge)};
    placeHand(p, 1.f, fade);
    return;
  }
  if (move_.gesture == Gesture::Tap) {
    double k = std::max(0.0, t - kFadeIn) / kTapPress;  // down, up, down, up
    float press = 1.f;
    // k counts half taps, even ones going down and odd ones up: at 600 ms it is 1.5, so the press
    // is halfway back from 0.85 to 1, at 0.925.
    if (k < 2 * kTaps) press = (static_cast<int>(k) % 2 == 0) ? mix(1.f, 0.85f, clamp01(std::fmod(k, 1.0)))
                                                                : mix(0.85f, 1.f, clamp01(std::fmod(k, 1.0)));
    placeHand(move_.take, press, fade);
    if (ripple_) {
      // The ripple starts halfway through the press down. At 600 ms r is 0.5, which gives scale
      // 1.15 and alpha 0.4.
      double r = std::fmod(std::max(0.0, t - kFadeIn - kTapPress / 2), 2 * kTapPress) / (2 * kTapPress);
      bool on = t > kFadeIn + kTapPress / 2 && k < 2 * kTaps + 1;
      eng::Vec2 c = layer_->contentToLocal(move_.take.x, move_.take.y);
      ripple_->setPos(c.x, c.y);
      ripple_->setScale(mix(0.8f, 1.5f, static_cast<float>(r)));
      ripple_->alpha = on ? (1 - static_cast<float>(r)) * 0.8f : 0.f;
    }
    return;
  }
  // Drag and swipe: press on the item, carry its ghost to the end, let go.
  const double travel = move_.gesture == Gesture::Swipe ? kTravel * 0.6 : kTravel;
  // In a drag the hand waits at the take point until 600 ms, travels until 1900, holds until 2300
  // and fades until 2700.
  const double t0 = kFadeIn + kPress;
  float along = eased((t - t0) / travel);
  eng::Vec2 p = mix(move_.take, move_.to, along);
  float press = t < kFadeIn ? 1.f : t < t0 ? mix(1.f, 0.9f, clamp01((t - kFadeIn) / kPress)) : 0.9f;
  if (t > t0 + travel) press = mix(0.9f, 1.f, clamp01((t - t0 - travel) / 200));
  placeHand(p, press, fade);
  if (ghost_) {
    eng::Vec2 g = layer_->contentToLocal(p.x, p.y);
    ghost_->setPos(g.x, g.y);
    float ga = t < kFadeIn ? 0.f : t < t0 ? clamp01((t - kFadeIn) / kPress) : 1.f;
    double endTravel = t0 + travel;
    // The ghost is gone before the hand is: in a drag it fades from 1900 to 2500 ms, and is half
    // faded at 2200.
    if (t > endTravel) ga = 1 - clamp01((t - endTravel) / (total - kFadeOut / 2 - endTravel));
    ghost_->alpha = ga * kGhostAlpha;
  }
}

// --- when ---

void ShowMeCoach::begin(eng::Group& view, int game, MoveOf moveOf, double now) {
  hand_.attach(view);
  moveOf_ = std::move(moveOf);
  game_ = game;
  // Read once per visit. It stays set from turn to turn until a whole move has started.
  firstPending_ = !showMeSeen(game);
  wrongPending_ = false;
  wasInPlay_ = false;
  hints_ = wrongs_ = 0;
  lastTouch_ = now;
  down_.clear();
}

void ShowMeCoach::end() {
  hand_.detach();
  // Without a MoveOf, frame() starts nothing more, and whatever the function had captured is let
  // go.
  moveOf_ = nullptr;
  firstPending_ = wrongPending_ = false;
}

void ShowMeCoach::frame(double now, bool inPlay) {
  // Only the rise of inPlay opens a turn. A first demonstration still pending is kept, while one
  // owed for wrong answers lapses with its turn.
  if (inPlay && !wasInPlay_) {
    hints_ = 0;
    wrongs_ = 0;
    wrongPending_ = false;
    lastTouch_ = now;
  }
  wasInPlay_ = inPlay;
  // A running act goes on even if inPlay falls; a touch, end() or its own length ends it.
  if (hand_.playing()) {
    hand_.step(now);
    // Idle time counts again from the end of an act.
    if (!hand_.playing()) lastTouch_ = now;
    return;
  }
  if (!inPlay || !moveOf_) return;
  // A finger held still sends nothing, and is a touch all the same.
  if (!down_.empty()) lastTouch_ = now;
  const double quiet = now - lastTouch_;
  // A whole move needs only the short settling time and goes before a hint when both are due.
  const bool whole = (firstPending_ || wrongPending_) && quiet >= kSettleMs;
  const bool hint = hints_ < kHintsPerTurn && quiet >= kIdleMs;
  if (!whole && !hint) return;
  ShowMove m = moveOf_();
  // The flags stay set, so the game is asked again at the next frame. moveOf_ may thus run at
  // every frame and should be cheap and change nothing.
  if (!m.valid()) return;
  if (whole) {
    hand_.start(m, ShowKind::Whole, now);
    // Marked at the start, so a demonstration cut short by a touch counts as seen.
    if (firstPending_) markShowMeSeen(game_);
    // One act settles both reasons for a whole move.
    firstPending_ = wrongPending_ = false;
  } else {
    hand_.start(m, ShowKind::Hint, now);
    ++hints_;
  }
}

void ShowMeCoach::touched(double now, const eng::TouchEvent& e) {
  hand_.stop();
  lastTouch_ = now;
  // Ids are kept rather than a count, so a repeated Began or the end of an unknown finger does not
  // upset the record.
  if (e.phase == eng::TouchPhase::Began) down_.insert(e.id);
  else if (e.phase == eng::TouchPhase::Ended || e.phase == eng::TouchPhase::Cancelled) down_.erase(e.id);
}

// Two wrong answers count as in a row only if no right one comes between them and frame() has seen
// no new turn, which also resets the count.
void ShowMeCoach::answered(bool right) {
  if (right) {
    wrongs_ = 0;
    return;
  }
  if (++wrongs_ >= kWrongInRow) {
    wrongs_ = 0;
    wrongPending_ = true;
  }
}

bool& showMeOn() {
  static bool on = true;
  return on;
}

// --- remembered in the settings ---

bool showMeSeen(int game) {
  const nlohmann::json& t = G().TablaSettings;
  if (!t.is_object()) return false;
  auto it = t.find(kSeenKey);
  if (it == t.end() || !it->is_array()) return false;
  for (const auto& v : *it)
    if (v.is_number_integer() && v.get<int>() == game) return true;
  return false;
}

void markShowMeSeen(int game) {
  if (showMeSeen(game)) return;
  nlohmann::json& t = G().TablaSettings;
  // Without a settings object nothing is stored, and the game counts as unseen at its next
  // begin().
  if (!t.is_object()) return;
  nlohmann::json& seen = t[kSeenKey];
  // Covers a key just created as null as well as a damaged value; either is replaced by an empty
  // list.
  if (!seen.is_array()) seen = nlohmann::json::array();
  seen.push_back(game);
  saveSettings();
}

}  // namespace cm

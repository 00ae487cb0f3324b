/*
 * Builds display nodes, sound effects and repeating timers from values that the caller passes in.
 * The node builders insert what they make into the given parent, except label(), whose text the
 * caller has to insert. SpawnTimer is a chain of single timers: each firing locks the shared
 * State, counts itself and sets the next one. The callbacks hold their State, layer or line by
 * weak pointer, so a pending timer or listener does not keep it alive and finds at its next call
 * that it is gone.
 */
#include "kit/pieces.h"

#include <algorithm>

#include "app/globals.h"
#include "kit/fuegos.h"

namespace cm {

std::shared_ptr<eng::Circle> answerRing(eng::Group& parent, const RingValues& v) {
  auto c = eng::Circle::create(v.x, v.y, v.radius);
  c->name = "ring";
  c->fill = v.fill;
  c->stroke = v.stroke;
  c->strokeWidth = v.strokeWidth;
  parent.insert(c);
  return c;
}

// The new xScale replaces the old one instead of multiplying it, so calls do not build up: a width
// of 400 with a limit of 300 gives 0.75. A limit of 0 or less gives 1.
void fitWidth(eng::Node& node, float maxWidth) {
  const float w = node.width();
  node.xScale = maxWidth > 0 && w > maxWidth ? maxWidth / w : 1.f;
}

std::shared_ptr<eng::Text> label(const std::string& text, float x, float y, const LabelValues& v) {
  auto t = eng::Text::create(text, x, y, v.font, v.size);
  t->embossed = v.embossed;
  t->color = v.color;
  if (v.highlight) t->highlight = *v.highlight;
  if (v.shadow) t->shadow = *v.shadow;
  if (v.maxWidth > 0) fitWidth(*t, v.maxWidth);
  return t;
}

// An empty name gives null just as switched-off sound does, and playEffect() turns null into
// channel 0, so callers need no check of their own.
eng::SoundPtr effectSound(const std::string& name) {
  if (!G().SoundOn || name.empty()) return nullptr;
  return eng::audio().loadSound(name);
}

int playEffect(const eng::SoundPtr& s, eng::PlayOptions o) {
  // SoundOn is read again here because a sound loaded earlier may be played after effects were
  // switched off.
  if (!s || !G().SoundOn) return 0;
  return eng::audio().play(s, std::move(o));
}

int playEffect(const std::string& name, eng::PlayOptions o) { return playEffect(effectSound(name), std::move(o)); }

void SpawnTimer::schedule(const std::shared_ptr<State>& s) {
  // The wait is drawn before fn runs, so what fn changes is felt only in the wait after this one.
  // A negative wait counts as 0.
  const double ms = s->next ? s->next() : 0;
  std::weak_ptr<State> weak = s;
  s->timer = eng::timerAfter(std::max(0.0, ms), [weak](int) {
    auto st = weak.lock();
    if (!st || st->stopped) return;
    ++st->fired;
    // The next one is set before the call, so the call may stop the timer.
    schedule(st);
    // st holds the State through the call: stop() called from within fn drops state_, and fn
    // itself lives in that State.
    if (st->fn) st->fn();
  });
}

void SpawnTimer::start(std::function<double()> nextMs, std::function<void()> fn) {
  stop();
  state_ = std::make_shared<State>();
  state_->next = std::move(nextMs);
  state_->fn = std::move(fn);
  schedule(state_);
}

void SpawnTimer::schedulePaced(const std::shared_ptr<State>& s, double ms) {
  std::weak_ptr<State> weak = s;
  s->timer = eng::timerAfter(std::max(0.0, ms), [weak](int) {
    auto st = weak.lock();
    if (!st || st->stopped) return;
    ++st->fired;
    // Cleared so that the test below finds no pending timer; the handle of the timer that just
    // fired would end the chain there.
    st->timer = {};
    const double next = st->paced ? st->paced() : -1;
    // The call may have stopped the timer or started it anew.
    if (auto now = weak.lock(); now && !now->stopped && !now->timer && next >= 0) schedulePaced(now, next);
  });
}

void SpawnTimer::startPaced(double firstMs, std::function<double()> fn) {
  stop();
  state_ = std::make_shared<State>();
  state_->paced = std::move(fn);
  schedulePaced(state_, firstMs);
}

void SpawnTimer::start(double everyMs, std::function<void()> fn) {
  start([everyMs] { return everyMs; }, std::move(fn));
}

void SpawnTimer::stop() {
  if (!state_) return;
  // The flag reaches a callback that has already locked the State, which cancelling the timer
  // alone would not.
  state_->stopped = true;
  eng::cancel(state_->timer);
  state_.reset();
}

bool SpawnTimer::running() const { return state_ && !state_->stopped && eng::timerActive(state_->timer); }

eng::TimerHandle fuegosRepeated(const std::shared_ptr<eng::Group>& layer, const Emitter& record, int times,
                                double everyMs, bool raiseLayer) {
  if (!layer || times <= 0) return {};
  std::weak_ptr<eng::Group> weak = layer;
  // On the heap because the callback needs the handle to cancel itself, yet is built before
  // timerAfter() returns it.
  auto h = std::make_shared<eng::TimerHandle>();
  *h = eng::timerAfter(
      everyMs,
      [weak, record, raiseLayer, h](int) {
        auto l = weak.lock();
        if (!l || l->removed()) {
          eng::cancel(*h);
          return;
        }
        fuegos(*l, record, raiseLayer);
      },
      times);
  return *h;
}

eng::GroupPtr addGroup(eng::Group& parent, const std::string& name) {
  auto group = eng::Group::create();
  group->name = name;
  parent.insert(group);
  return group;
}

std::shared_ptr<eng::Group> newItemLayer(eng::Group& parent) {
  // Collected first and removed afterwards, because removeSelf() changes the list of children
  // being walked.
  std::vector<eng::Node*> old;
  for (const auto& c : parent.children())
    if (c->name == "iconos") old.push_back(c.get());
  for (auto* n : old) n->removeSelf();
  return addGroup(parent, "iconos");
}

std::shared_ptr<eng::Line> liveLine(eng::Group& parent, std::function<std::vector<eng::Vec2>()> points,
                                    eng::Color color, float width) {
  auto line = eng::Line::create(0, 0, 0, 0);
  line->name = "line";
  line->color = color;
  line->strokeWidth = width;
  parent.insert(line);
  // Gives the line its points before the first frame call, and has to come before points is moved
  // into the listener.
  if (points) line->setPoints(points());
  std::weak_ptr<eng::Line> weak = line;
  auto h = std::make_shared<eng::ListenerHandle>();
  *h = eng::addFrameListener([weak, points = std::move(points), h](double) {
    auto l = weak.lock();
    if (!l || l->removed()) {
      eng::removeFrameListener(*h);
      return;
    }
    if (points) l->setPoints(points());
  });
  return line;
}

}  // namespace cm

#include "engine/anim/tween.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/anim/timer.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"

namespace eng {
namespace {

// Times within this much of a boundary count as on it (tick times are sums of 1000/60).
constexpr double kEps = 1e-6;
constexpr int kMaxTracks = static_cast<int>(Prop::Count);

struct Track {
  Prop prop;
  float start;   // value at the start of every iteration
  float target;  // value at the end; for tweenTo with delta, the offset until the start
};

struct Tween {
  std::uint64_t id = 0;
  NodeWeak node;
  Node* raw = nullptr;  // valid while `node` has not expired; used to skip a lock per tick
  double created = 0;   // scheduler time when made; shifted forward by pauses
  double delay = 0, time = 0;
  double pausedAt = 0;
  int iterations = 1;
  Ease ease = Ease::Linear;
  Track tracks[kMaxTracks];
  int count = 0;
  bool from = false, delta = false, started = false, paused = false, alive = true;
  std::function<void()> onStart, onComplete;
  std::string tag, owner;
};

// All tweens in creation order (ids ascending), so a later tween on the same property
// wins, and a handle is found by binary search. Entries are only marked dead while
// the list may be walked; the walk compacts the list afterwards in place.
std::vector<Tween> g_tweens;
std::uint64_t g_nextId = 1;
std::size_t g_live = 0, g_dead = 0;
bool g_walking = false;

Tween* find(TweenHandle h) {
  if (!h) return nullptr;
  auto it = std::lower_bound(g_tweens.begin(), g_tweens.end(), h.id,
                             [](const Tween& t, std::uint64_t id) { return t.id < id; });
  if (it == g_tweens.end() || it->id != h.id || !it->alive) return nullptr;
  return &*it;
}

// Marks a tween dead and drops its callbacks. The callbacks are destroyed after the
// entry is consistent, since their captures may own anything (even nodes).
void kill(std::size_t i) {
  Tween& t = g_tweens[i];
  if (!t.alive) return;
  t.alive = false;
  --g_live;
  ++g_dead;
  std::function<void()> a = std::move(t.onStart), b = std::move(t.onComplete);
  t.onStart = nullptr;
  t.onComplete = nullptr;
  t.node.reset();
  t.raw = nullptr;
}

template <class Pred>
void killWhere(Pred pred) {
  for (std::size_t i = 0; i < g_tweens.size(); ++i)
    if (g_tweens[i].alive && pred(g_tweens[i])) kill(i);
}

void sweep() {
  if (g_dead == 0 || g_walking) return;
  std::size_t w = 0;
  for (std::size_t r = 0; r < g_tweens.size(); ++r) {
    if (!g_tweens[r].alive) continue;
    if (w != r) g_tweens[w] = std::move(g_tweens[r]);
    ++w;
  }
  g_tweens.erase(g_tweens.begin() + static_cast<long>(w), g_tweens.end());
  g_dead = 0;
}

// Runs a callback of `owner`. The owner is copied into the scope before `fn` runs,
// so the reference may point into the tween list, which `fn` may grow.
void runOwned(const std::string& owner, const std::function<void()>& fn) {
  noteCallback(owner);
  std::optional<OwnerScope> scope;
  if (owner != currentOwner()) scope.emplace(owner);
  fn();
}

bool nodeGone(const Tween& t) { return t.node.expired() || t.raw->removed(); }

TweenHandle make(const NodePtr& node, TweenSpec&& desc, bool from) {
  if (!node) {
    log("tween on a null node ignored");
    return {};
  }
  Tween t;
  t.id = g_nextId++;
  t.node = node;
  t.raw = node.get();
  t.created = now();
  t.delay = std::isfinite(desc.delay) && desc.delay > 0 ? desc.delay : 0;
  t.time = std::isfinite(desc.time) && desc.time > 0 ? desc.time : 0;
  t.iterations = desc.iterations;
  t.ease = desc.ease;
  t.from = from;
  t.delta = desc.delta;
  t.onStart = std::move(desc.onStart);
  t.onComplete = std::move(desc.onComplete);
  t.tag = std::move(desc.tag);
  t.owner = currentOwner();
  for (const auto& entry : desc.props) {
    // Named copies, not a structured binding: older compilers cannot capture those in a lambda.
    const Prop prop = entry.first;
    const float value = entry.second;
    if (prop >= Prop::Count || !std::isfinite(value)) continue;
    Track* tr = std::find_if(t.tracks, t.tracks + t.count, [&](const Track& k) { return k.prop == prop; });
    if (tr == t.tracks + t.count) ++t.count;  // a property named twice: the last value wins
    tr->prop = prop;
    tr->target = value;
    tr->start = 0;
  }
  if (from) {
    // The given values become the start, the node's own values the end; shown at once.
    for (int k = 0; k < t.count; ++k) {
      Track& tr = t.tracks[k];
      float cur = node->getProp(tr.prop);
      tr.start = t.delta ? cur + tr.target : tr.target;
      tr.target = cur;
      node->setProp(tr.prop, tr.start);
    }
  }
  g_tweens.push_back(std::move(t));
  ++g_live;
  return {g_tweens.back().id};
}

void step(std::size_t i, double now) {
  {
    Tween& t = g_tweens[i];
    if (!t.alive) return;
    if (nodeGone(t)) return kill(i);
    if (t.paused || now - t.created - t.delay < -kEps) return;
    if (!t.started) {
      t.started = true;
      if (!t.from) {
        for (int k = 0; k < t.count; ++k) {
          Track& tr = t.tracks[k];
          tr.start = t.raw->getProp(tr.prop);
          if (t.delta) tr.target += tr.start;
        }
      }
      if (t.onStart) {
        std::function<void()> fn = std::move(t.onStart);
        t.onStart = nullptr;
        runOwned(t.owner, fn);  // may add, cancel or remove anything, even this tween
        Tween& again = g_tweens[i];
        if (!again.alive) return;
        if (nodeGone(again)) return kill(i);
        if (again.paused) return;
      }
    }
  }
  Tween& t = g_tweens[i];
  double el = std::max(0.0, now - t.created - t.delay);
  bool done = t.time <= 0 || (t.iterations > 0 && el >= t.time * t.iterations - kEps);
  if (!done) {
    double local = el < t.time ? el : std::fmod(el, t.time);
    // Every curve is b + c * f(t/d), so the curve is evaluated once for all tracks.
    double u = ease(t.ease, local, t.time, 0, 1);
    for (int k = 0; k < t.count; ++k) {
      const Track& tr = t.tracks[k];
      t.raw->setProp(tr.prop, static_cast<float>(tr.start + (double(tr.target) - tr.start) * u));
    }
    return;
  }
  for (int k = 0; k < t.count; ++k) {
    const Track& tr = t.tracks[k];
    t.raw->setProp(tr.prop, t.ease == Ease::ContinuousLoop ? tr.start : tr.target);
  }
  std::function<void()> fn = std::move(t.onComplete);
  t.onComplete = nullptr;
  kill(i);  // keeps the owner: the reference below is read before `fn` runs
  if (fn) runOwned(g_tweens[i].owner, fn);
}

}  // namespace

TweenHandle tweenTo(const NodePtr& node, TweenSpec desc) { return make(node, std::move(desc), false); }
TweenHandle tweenFrom(const NodePtr& node, TweenSpec desc) { return make(node, std::move(desc), true); }

void cancel(TweenHandle h) {
  if (Tween* t = find(h)) kill(static_cast<std::size_t>(t - g_tweens.data()));
}

bool tweenActive(TweenHandle h) { return find(h) != nullptr; }

void pauseTween(TweenHandle h) {
  Tween* t = find(h);
  if (!t || t->paused) return;
  t->paused = true;
  t->pausedAt = now();
}

void resumeTween(TweenHandle h) {
  Tween* t = find(h);
  if (!t || !t->paused) return;
  t->paused = false;
  t->created += now() - t->pausedAt;
}

void cancelTweensOf(const Node* node) {
  if (node) killWhere([&](const Tween& t) { return t.raw == node; });
}
void cancelTweensTagged(const std::string& tag) {
  killWhere([&](const Tween& t) { return t.tag == tag; });
}
void cancelTweensOwnedBy(const std::string& owner) {
  killWhere([&](const Tween& t) { return t.owner == owner; });
}
void cancelAllTweens() {
  killWhere([](const Tween&) { return true; });
}

std::size_t tweenCount() { return g_live; }

namespace detail {

void advanceTweens(double nowMs) {
  if (g_walking) return;
  g_walking = true;
  // Tweens added during the walk are left for the next tick; they count from now.
  const std::size_t n = g_tweens.size();
  for (std::size_t i = 0; i < n; ++i) step(i, nowMs);
  g_walking = false;
  sweep();
}

void resetTweens() {
  cancelAllTweens();
  sweep();
}

}  // namespace detail
}  // namespace eng

#include "engine/anim/timer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"

namespace eng {
namespace {

// Times within this much of a boundary count as on it (tick times are sums of 1000/60).
constexpr double kEps = 1e-6;

double g_now = 0;
bool g_ticking = false;

// Runs a callback of `owner`. The owner is copied into the scope before `fn` runs,
// so the reference may point into a list that `fn` grows.
template <class F>
void runOwned(const std::string& owner, F&& fn) {
  noteCallback(owner);
  std::optional<OwnerScope> scope;
  if (owner != currentOwner()) scope.emplace(owner);
  fn();
}

// ---- timers ----
// Timers live in reusable slots; a handle names a slot and its generation, which
// changes whenever the slot is freed, so a stale handle never reaches a new timer.
// Due firings sit in a min-heap ordered by (due time, creation order). Cancelling
// leaves the heap entry behind as stale; it is skipped when it comes up, and the heap
// is rebuilt in place when stale entries outnumber live ones.

struct Timer {
  std::function<void(int)> fn;
  std::string owner;
  double period = 0;
  std::uint64_t seq = 0;
  int iterations = 1, count = 0;
  std::uint32_t gen = 1;
  bool alive = false, inHeap = false;
};

struct Due {
  double due;
  std::uint64_t seq;
  std::uint32_t slot, gen;
};
// std heap functions keep the greatest on top; this order puts the earliest there.
bool later(const Due& a, const Due& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }

std::vector<Timer> g_timers;
std::vector<std::uint32_t> g_freeSlots;
std::vector<Due> g_heap;
std::uint64_t g_timerSeq = 0;
std::size_t g_liveTimers = 0, g_stale = 0;

Timer* findTimer(TimerHandle h) {
  auto slot = static_cast<std::uint32_t>(h.id & 0xffffffffu);
  auto gen = static_cast<std::uint32_t>(h.id >> 32);
  if (!h || slot >= g_timers.size()) return nullptr;
  Timer& t = g_timers[slot];
  return t.alive && t.gen == gen ? &t : nullptr;
}

void push(std::uint32_t slot, double due) {
  Timer& t = g_timers[slot];
  t.inHeap = true;
  g_heap.push_back({due, t.seq, slot, t.gen});
  std::push_heap(g_heap.begin(), g_heap.end(), later);
}

void rebuildHeapIfStale() {
  if (g_stale < 64 || g_stale <= g_liveTimers) return;
  auto stale = [](const Due& d) { return !g_timers[d.slot].alive || g_timers[d.slot].gen != d.gen; };
  g_heap.erase(std::remove_if(g_heap.begin(), g_heap.end(), stale), g_heap.end());
  std::make_heap(g_heap.begin(), g_heap.end(), later);
  g_stale = 0;
}

// Frees the slot. The owner string stays until the slot is reused (a running
// callback's scope may have been made from it). The callback is destroyed last.
void freeTimer(std::uint32_t slot) {
  Timer& t = g_timers[slot];
  if (!t.alive) return;
  t.alive = false;
  ++t.gen;
  if (t.inHeap) ++g_stale;
  t.inHeap = false;
  --g_liveTimers;
  g_freeSlots.push_back(slot);
  std::function<void(int)> drop = std::move(t.fn);
  t.fn = nullptr;
}

void runTimers(double now) {
  while (!g_heap.empty() && g_heap.front().due <= now + kEps) {
    std::pop_heap(g_heap.begin(), g_heap.end(), later);
    Due d = g_heap.back();
    g_heap.pop_back();
    Timer& t = g_timers[d.slot];
    if (!t.alive || t.gen != d.gen) {
      if (g_stale) --g_stale;
      continue;
    }
    t.inHeap = false;
    int count = ++t.count;
    bool last = t.iterations > 0 && count >= t.iterations;
    std::function<void(int)> fn = std::move(t.fn);
    t.fn = nullptr;
    double next = d.due + t.period;
    if (t.period < 1) next = std::max(next, now + 2 * kEps);  // once per tick at most
    if (last) freeTimer(d.slot);
    runOwned(g_timers[d.slot].owner, [&] { fn(count); });
    if (last) continue;
    Timer& again = g_timers[d.slot];
    if (!again.alive || again.gen != d.gen) continue;  // cancelled by its own callback
    again.fn = std::move(fn);
    push(d.slot, next);
  }
}

// ---- frame listeners ----
// Kept in creation order (ids ascending). Removal during the walk only marks an
// entry dead; the walk compacts the list afterwards.

struct Listener {
  std::uint64_t id;
  std::function<void(double)> fn;
  std::string owner;
  bool alive;
};

std::vector<Listener> g_listeners;
std::uint64_t g_nextListener = 1;
std::size_t g_liveListeners = 0, g_deadListeners = 0;
bool g_listenerWalk = false;

void sweepListeners() {
  if (g_deadListeners == 0 || g_listenerWalk) return;
  std::erase_if(g_listeners, [](const Listener& l) { return !l.alive; });
  g_deadListeners = 0;
}

void killListener(std::size_t i) {
  Listener& l = g_listeners[i];
  if (!l.alive) return;
  l.alive = false;
  --g_liveListeners;
  ++g_deadListeners;
  std::function<void(double)> drop = std::move(l.fn);
  l.fn = nullptr;
}

template <class Pred>
void killListenersWhere(Pred pred) {
  for (std::size_t i = 0; i < g_listeners.size(); ++i)
    if (g_listeners[i].alive && pred(g_listeners[i])) killListener(i);
  sweepListeners();
}

void runListeners(double now) {
  g_listenerWalk = true;
  // Listeners added during the walk first run at the next tick.
  const std::size_t n = g_listeners.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!g_listeners[i].alive) continue;
    std::function<void(double)> fn = std::move(g_listeners[i].fn);
    g_listeners[i].fn = nullptr;
    runOwned(g_listeners[i].owner, [&] { fn(now); });
    if (g_listeners[i].alive) g_listeners[i].fn = std::move(fn);
  }
  g_listenerWalk = false;
  sweepListeners();
}

}  // namespace

// ---- timers ----

TimerHandle timerAfter(double ms, std::function<void(int count)> fn, int iterations) {
  if (!fn) return {};
  if (!std::isfinite(ms) || ms < 0) ms = 0;
  std::uint32_t slot;
  if (!g_freeSlots.empty()) {
    slot = g_freeSlots.back();
    g_freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(g_timers.size());
    g_timers.emplace_back();
  }
  Timer& t = g_timers[slot];
  t.fn = std::move(fn);
  t.owner = currentOwner();
  t.period = ms;
  t.seq = ++g_timerSeq;
  t.iterations = iterations;
  t.count = 0;
  t.alive = true;
  ++g_liveTimers;
  push(slot, g_now + ms);
  return {(std::uint64_t(t.gen) << 32) | slot};
}

void cancel(TimerHandle h) {
  if (Timer* t = findTimer(h)) {
    freeTimer(static_cast<std::uint32_t>(t - g_timers.data()));
    rebuildHeapIfStale();
  }
}

bool timerActive(TimerHandle h) { return findTimer(h) != nullptr; }

void cancelTimersOwnedBy(const std::string& owner) {
  for (std::uint32_t i = 0; i < g_timers.size(); ++i)
    if (g_timers[i].alive && g_timers[i].owner == owner) freeTimer(i);
  rebuildHeapIfStale();
}

void cancelAllTimers() {
  for (std::uint32_t i = 0; i < g_timers.size(); ++i) freeTimer(i);
  g_heap.clear();
  g_stale = 0;
}

std::size_t timerCount() { return g_liveTimers; }

// ---- frame listeners ----

ListenerHandle addFrameListener(std::function<void(double frameTimeMs)> fn) {
  if (!fn) return {};
  g_listeners.push_back({g_nextListener++, std::move(fn), currentOwner(), true});
  ++g_liveListeners;
  return {g_listeners.back().id};
}

void removeFrameListener(ListenerHandle h) {
  auto it = std::lower_bound(g_listeners.begin(), g_listeners.end(), h.id,
                             [](const Listener& l, std::uint64_t id) { return l.id < id; });
  if (!h || it == g_listeners.end() || it->id != h.id) return;
  killListener(static_cast<std::size_t>(it - g_listeners.begin()));
  sweepListeners();
}

void removeFrameListenersOwnedBy(const std::string& owner) {
  killListenersWhere([&](const Listener& l) { return l.owner == owner; });
}

void removeAllFrameListeners() {
  killListenersWhere([](const Listener&) { return true; });
}

std::size_t listenerCount() { return g_liveListeners; }

// ---- the tick ----

void tick(double nowMs) {
  if (g_ticking) {
    log("tick called from inside a tick: ignored");
    return;
  }
  g_ticking = true;
  if (nowMs > g_now) g_now = nowMs;  // also rejects NaN
  runTimers(g_now);
  detail::advanceTweens(g_now);
  runListeners(g_now);
  g_ticking = false;
}

double now() { return g_now; }

void cancelAllOwnedBy(const std::string& owner) {
  cancelTweensOwnedBy(owner);
  cancelTimersOwnedBy(owner);
  removeFrameListenersOwnedBy(owner);
}

void resetScheduler() {
  // Slots and ids are kept (only freed), so handles from before the reset stay dead.
  cancelAllTimers();
  detail::resetTweens();
  removeAllFrameListeners();
  g_now = 0;
}

}  // namespace eng

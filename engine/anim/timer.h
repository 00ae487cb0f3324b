#pragma once
// The scheduler: timers, frame listeners, and the tick that drives them and the tweens.
//
// The engine calls tick() at a fixed 60 ticks per second with the time of the tick
// (tickIndex * 1000 / 60); tests drive it the same way by hand. Within a tick, timers
// due at or before its time fire in due order, then tweens advance, then frame
// listeners run. Anything made during a tick counts from that tick's time; anything
// made between ticks counts from the last tick's time.
//
// Timers and listeners belong to the owner current when they were made (see
// engine/core/owner.h) and run inside that owner's scope. Creating or cancelling
// timers, tweens and listeners from inside any callback is allowed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/forever.h"

namespace eng {

constexpr double kTickMs = 1000.0 / 60.0;

struct TimerHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(TimerHandle, TimerHandle) = default;
};

struct ListenerHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(ListenerHandle, ListenerHandle) = default;
};

// Calls fn(count) ms from now, then every ms after that: `iterations` times in all,
// or for ever if kForever (as any count below 1); count is 1, 2, 3... A repeating timer keeps its
// cadence (the n-th firing is due at start + n * ms) and fires as often as it fell due.
// Periods under 1 ms fire at most once per tick.
TimerHandle timerAfter(double ms, std::function<void(int count)> fn, int iterations = 1);
// Stops the timer (as cancel(TweenHandle) stops a tween). Also allowed from
// inside the timer's own callback: it then does not fire again.
void cancel(TimerHandle h);
bool timerActive(TimerHandle h);
void cancelTimersOwnedBy(const std::string& owner);
void cancelAllTimers();
std::size_t timerCount();

// Called once per tick, after the tweens, with the tick's time in ms.
ListenerHandle addFrameListener(std::function<void(double frameTimeMs)> fn);
void removeFrameListener(ListenerHandle h);
void removeFrameListenersOwnedBy(const std::string& owner);
void removeAllFrameListeners();
std::size_t listenerCount();

// Runs one tick at nowMs. Time never goes back: an earlier nowMs counts as now().
// A tick called from inside a callback of a tick is ignored.
void tick(double nowMs);
// The scheduler's time: the time of the current or last tick.
double now();
// Cancels the owner's tweens and timers and removes its listeners (a scene's hide step).
void cancelAllOwnedBy(const std::string& owner);
// Drops everything and sets the time back to 0 (for tests).
void resetScheduler();

}  // namespace eng

/*
 * Plays, queues and blends keyed animations on numbered tracks and writes the result into a
 * skeleton's bones and slots. Setting or queueing an animation makes an entry; update() moves the
 * entries' clocks, ends finished blends and hands over to queued entries; apply() then turns the
 * entries into a pose. Events gather in events_ while tracks change and reach the listener through
 * drain() once the change is done. The animation of an ended entry waits in pendingReset_ until
 * the next apply() takes back what it had keyed. apply() writes local values, so
 * Skeleton::updateWorldTransform() has to follow before the pose shows.
 */
#include "engine/skeleton/animation_state.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace eng {

namespace {

// Blends deeper than this (a new mix started while several still run) drop the oldest.
constexpr int kMaxMixChain = 4;

// Negative, infinite and not-a-number times all become 0, so a bad frame time or mix cannot spoil
// the running clocks.
float sane(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.f; }

float lerp(float a, float b, float f) { return a + (b - a) * f; }

}  // namespace

// ---------------------------------------------------------------- state data

AnimationStateData::AnimationStateData(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  if (!data_) throw SkeletonError("animation state data needs skeleton data");
}

void AnimationStateData::setDefaultMix(float seconds) { defaultMix_ = sane(seconds); }

// The key is the ordered pair, so a mix from walk to run says nothing about run to walk. Setting
// the same pair again overwrites it.
bool AnimationStateData::setMix(const std::string& from, const std::string& to, float seconds) {
  const Animation* a = data_->findAnimation(from);
  const Animation* b = data_->findAnimation(to);
  if (!a || !b) return false;
  mixes_[{a, b}] = sane(seconds);
  return true;
}

// A pair set to 0 is still found here and cuts at once, even when the default mix is longer.
float AnimationStateData::mix(const Animation* from, const Animation* to) const {
  auto it = mixes_.find({from, to});
  return it != mixes_.end() ? it->second : defaultMix_;
}

// ---------------------------------------------------------------- entries

float TrackEntry::animationTime() const {
  // A duration of 0 must leave early, as fmod by zero gives not-a-number. With a duration of 1, a
  // track time of 2.5 gives 0.5 when looping and 1 when not.
  double d = animation->duration;
  if (d <= 0) return 0;
  if (loop) return static_cast<float>(std::fmod(trackTime, d));
  return static_cast<float>(std::min(trackTime, d));
}

// ---------------------------------------------------------------- state

AnimationState::AnimationState(std::shared_ptr<AnimationStateData> data)
    : data_(std::move(data)), alive_(std::make_shared<bool>(true)) {
  if (!data_) throw SkeletonError("an animation state needs animation state data");
}

// drain() holds its own reference to this flag and reads it after each listener call, to learn
// that the state is gone.
AnimationState::~AnimationState() { *alive_ = false; }

// The returned pointer lasts until tracks_ next grows, so callers must be done with it before
// drain(), whose listener may open a higher track.
AnimationState::Track* AnimationState::trackFor(int track, const char* op, const std::string& name) {
  if (track < 0 || track >= kMaxTracks) {
    log("skeleton ", data_->skeletonData()->fileName, ": ", op, " \"", name, "\" on track ", track,
        ", which is outside 0..", kMaxTracks - 1);
    return nullptr;
  }
  if (static_cast<int>(tracks_.size()) <= track) tracks_.resize(track + 1);
  return &tracks_[track];
}

std::shared_ptr<TrackEntry> AnimationState::makeEntry(int track, const std::string& name, bool loop) {
  const Animation* anim = data_->skeletonData()->findAnimation(name);
  if (!anim) {
    log("skeleton ", data_->skeletonData()->fileName, ": no animation \"", name, "\"");
    return nullptr;
  }
  auto e = std::make_shared<TrackEntry>();
  e->animation = anim;
  e->track = track;
  e->loop = loop;
  return e;
}

// The entry is made before the queue is cleared, so an unknown name leaves the track playing as it
// was.
std::shared_ptr<const TrackEntry> AnimationState::setAnimation(int track, const std::string& name, bool loop) {
  Track* t = trackFor(track, "set", name);
  if (!t) return nullptr;
  auto e = makeEntry(track, name, loop);
  if (!e) return nullptr;
  t->queue.clear();
  start(*t, e);
  // The listener may destroy this state in here; afterwards nothing but the local e may be used.
  drain();
  return e;
}

std::shared_ptr<const TrackEntry> AnimationState::addAnimation(int track, const std::string& name, bool loop) {
  Track* t = trackFor(track, "queue", name);
  if (!t) return nullptr;
  auto e = makeEntry(track, name, loop);
  if (!e) return nullptr;
  if (!t->current) {
    start(*t, e);
    drain();
  } else {
    // No event is due yet: Start is sent when advanceTrack() takes the entry from the queue.
    t->queue.push_back(e);
  }
  return e;
}

void AnimationState::clearTrack(int track) {
  if (track < 0 || track >= static_cast<int>(tracks_.size())) return;
  Track& t = tracks_[track];
  // Queued entries have not started, so they go without an End event.
  t.queue.clear();
  if (t.current) endChain(std::move(t.current));
  t.current.reset();
  drain();
}

void AnimationState::clearTracks() {
  for (size_t i = 0; i < tracks_.size(); ++i) {
    tracks_[i].queue.clear();
    if (tracks_[i].current) endChain(std::move(tracks_[i].current));
    tracks_[i].current.reset();
  }
  // Draining waits until all tracks are empty, so the first End event already finds none of the
  // old entries playing.
  drain();
}

std::shared_ptr<const TrackEntry> AnimationState::current(int track) const {
  if (track < 0 || track >= static_cast<int>(tracks_.size())) return nullptr;
  return tracks_[track].current;
}

size_t AnimationState::queued(int track) const {
  if (track < 0 || track >= static_cast<int>(tracks_.size())) return 0;
  return tracks_[track].queue.size();
}

// Makes e the track's current entry, blending from the one before if the mix asks for it.
void AnimationState::start(Track& t, const std::shared_ptr<TrackEntry>& e) {
  std::shared_ptr<TrackEntry> prev = std::move(t.current);
  t.current = e;
  if (prev) {
    float mix = data_->mix(prev->animation, e->animation);
    if (mix > 0) {
      e->mixDuration = mix;
      e->mixingFrom = prev;
      // Keep the blend chain short: end the oldest entries beyond the limit.
      TrackEntry* last = e.get();
      // Walks at most three links, so last is at most the fourth entry counting e itself. Whatever
      // the fourth still blends from is ended.
      for (int depth = 1; last->mixingFrom && depth < kMaxMixChain; ++depth) last = last->mixingFrom.get();
      if (last->mixingFrom) endChain(std::move(last->mixingFrom));
    } else {
      endChain(std::move(prev));
    }
  }
  // Start is queued after the End events of what was cut, so the listener hears of the old entry
  // first.
  emit(AnimationEventType::Start, *e);
}

// Ends an entry and everything it was still blending from.
void AnimationState::endChain(std::shared_ptr<TrackEntry> e) {
  while (e) {
    // Each animation is noted once; it is the list apply() uses to put back properties that may
    // have no entry driving them any more.
    if (std::find(pendingReset_.begin(), pendingReset_.end(), e->animation) == pendingReset_.end())
      pendingReset_.push_back(e->animation);
    emit(AnimationEventType::End, *e);
    // The link is moved out, so a caller still holding the ended entry does not keep the older
    // ones alive through it.
    std::shared_ptr<TrackEntry> next = std::move(e->mixingFrom);
    e = std::move(next);
  }
}

void AnimationState::emit(AnimationEventType type, const TrackEntry& e) {
  // The name is copied because the entry may be gone by the time the event is delivered.
  events_.push_back({type, e.track, e.animation->name, e.loopsDone});
}

void AnimationState::drain() {
  // A listener that sets or clears animations gets back here. The inner call returns, and the
  // outer loop delivers the new events after the current batch.
  if (draining_) return;
  draining_ = true;
  std::shared_ptr<bool> alive = alive_;
  while (!events_.empty()) {
    std::vector<AnimationEvent> batch;
    // Listener calls may add to events_, so the loop runs over a batch of its own.
    batch.swap(events_);
    for (const auto& ev : batch) {
      if (!listener) continue;
      auto fn = listener;  // the listener may replace itself or destroy this state
      fn(ev);
      // The members no longer exist at this point, so draining_ must not be reset either.
      if (!*alive) return;
    }
  }
  draining_ = false;
}

void AnimationState::noteCompletion(TrackEntry& e) {
  double d = e.animation->duration;
  int plays;
  if (d <= 0)
    plays = 1;
  else if (e.loop)
    plays = static_cast<int>(std::min(std::floor(e.trackTime / d), 1e9));
  else
    plays = e.trackTime >= d ? 1 : 0;
  // Several plays finished in one step make one event: with a duration of 1 and loopsDone at 1, a
  // track time of 3.2 sends a single Complete with a count of 3.
  if (plays > e.loopsDone) {
    e.loopsDone = plays;
    emit(AnimationEventType::Complete, e);
  }
}

// Advances the blend of e (and the entries it blends from) by dt; a finished
// blend ends what it blended from. The entries blended from keep playing.
void AnimationState::advanceMix(TrackEntry& e, double dt, bool advanceFrom) {
  // Recursion reaches the oldest blend first, so inner blends finish before the outer one is
  // checked. When the outer one is done, the whole rest of the chain ends with it.
  if (!e.mixingFrom) return;
  e.mixTime += dt;
  if (advanceFrom) {
    e.mixingFrom->trackTime += dt;
    advanceMix(*e.mixingFrom, dt, true);
  }
  if (e.mixTime >= e.mixDuration) endChain(std::move(e.mixingFrom));
}

void AnimationState::advanceTrack(Track& t, double dt) {
  std::shared_ptr<TrackEntry> e = t.current;
  if (!e) return;
  double before = e->trackTime;
  e->trackTime += dt;
  advanceMix(*e, dt, true);
  // Just the current entry is checked; entries being faded out play on without sending Complete.
  noteCompletion(*e);
  // Hand over to queued entries; each starts with the time that ran past the
  // end of the one before within this step.
  while (!t.queue.empty() && e->complete()) {
    double d = e->animation->duration;
    // Just the time of this step carries over. With a duration of 1, going from 0.9 to 1.2 passes
    // on 0.2; an entry long finished, going from 1.5 to 1.6, passes on 0.1 and not 0.6.
    double overflow = std::max(0.0, e->trackTime - std::max(d, before));
    std::shared_ptr<TrackEntry> next = t.queue.front();
    t.queue.pop_front();
    start(t, next);
    e = next;
    // The next entry began inside this step, so its whole time counts. If it got 0.2 and lasts
    // 0.15, it hands 0.05 to the one after it.
    before = 0;
    e->trackTime = overflow;
    // The entries blended from already moved by the full dt above; advancing them again would
    // count the time twice.
    advanceMix(*e, overflow, false);
    noteCompletion(*e);
  }
}

void AnimationState::update(float seconds) {
  double dt = static_cast<double>(sane(seconds)) * sane(timeScale);
  // No listener runs inside this loop, so tracks_ cannot be resized under it; the events wait for
  // drain().
  for (auto& t : tracks_) advanceTrack(t, dt);
  drain();
}

// ---------------------------------------------------------------- posing

void AnimationState::resetTargets(const Animation& a, Skeleton& s) const {
  // Just the properties this animation keys are reset, so values a caller set on other bones and
  // slots survive.
  for (const auto& tl : a.rotate) s.bones_[tl.bone].rotation = s.bones_[tl.bone].data->rotation;
  for (const auto& tl : a.translate) {
    Bone& b = s.bones_[tl.bone];
    b.x = b.data->x;
    b.y = b.data->y;
  }
  for (const auto& tl : a.scale) {
    Bone& b = s.bones_[tl.bone];
    b.scaleX = b.data->scaleX;
    b.scaleY = b.data->scaleY;
  }
  for (const auto& tl : a.color) s.slots_[tl.slot].color = s.slots_[tl.slot].data->color;
  for (const auto& tl : a.attachment) s.slots_[tl.slot].attachment = s.slots_[tl.slot].data->attachment;
  if (!a.drawOrder.empty())
    for (size_t i = 0; i < s.drawOrder_.size(); ++i) s.drawOrder_[i] = static_cast<int>(i);
}

// Adds the animation's change from the setup pose, times the weight. Attachments
// and draw order cannot blend: the newest entry applied wins.
void AnimationState::applyAnimation(const Animation& a, float time, float w, Skeleton& s) const {
  float f;
  for (const auto& tl : a.rotate) {
    // A negative index means there is no key to use at this time. The next key is read only when f
    // is above 0, which relies on locate() giving 0 at the last key.
    int i = tl.keys.locate(time, &f);
    if (i < 0) continue;
    float v = f > 0 ? lerp(tl.angles[i], tl.angles[i + 1], f) : tl.angles[i];
    s.bones_[tl.bone].rotation += v * w;
  }
  for (const auto& tl : a.translate) {
    int i = tl.keys.locate(time, &f);
    if (i < 0) continue;
    Vec2 v = tl.values[i];
    if (f > 0) v = {lerp(v.x, tl.values[i + 1].x, f), lerp(v.y, tl.values[i + 1].y, f)};
    Bone& b = s.bones_[tl.bone];
    b.x += v.x * w;
    b.y += v.y * w;
  }
  for (const auto& tl : a.scale) {
    int i = tl.keys.locate(time, &f);
    if (i < 0) continue;
    Vec2 v = tl.values[i];
    if (f > 0) v = {lerp(v.x, tl.values[i + 1].x, f), lerp(v.y, tl.values[i + 1].y, f)};
    Bone& b = s.bones_[tl.bone];
    // Scale keys are factors of the setup scale: setup 2, key 1.5 and weight 0.5 add 2 * 0.5 * 0.5
    // = 0.5.
    b.scaleX += b.data->scaleX * (v.x - 1) * w;
    b.scaleY += b.data->scaleY * (v.y - 1) * w;
  }
  for (const auto& tl : a.color) {
    int i = tl.keys.locate(time, &f);
    if (i < 0) continue;
    Color v = tl.colors[i];
    if (f > 0) {
      const Color& n = tl.colors[i + 1];
      v = {lerp(v.r, n.r, f), lerp(v.g, n.g, f), lerp(v.b, n.b, f), lerp(v.a, n.a, f)};
    }
    Slot& sl = s.slots_[tl.slot];
    const Color& setup = sl.data->color;
    // Colour keys hold full colours, so the setup colour is taken off to get the change. Sums can
    // leave 0..1; the skeleton clamps them when drawing.
    sl.color.r += (v.r - setup.r) * w;
    sl.color.g += (v.g - setup.g) * w;
    sl.color.b += (v.b - setup.b) * w;
    sl.color.a += (v.a - setup.a) * w;
  }
  for (const auto& tl : a.attachment) {
    // Finds the first key later than time; the one before it is in force, including a key exactly
    // at time.
    auto it = std::upper_bound(tl.times.begin(), tl.times.end(), time);
    if (it == tl.times.begin()) continue;
    s.slots_[tl.slot].attachment = tl.attachments[(it - tl.times.begin()) - 1];
  }
  for (const auto& tl : a.drawOrder) {
    auto it = std::upper_bound(tl.times.begin(), tl.times.end(), time);
    if (it == tl.times.begin()) continue;
    s.drawOrder_ = tl.orders[(it - tl.times.begin()) - 1];
  }
}

bool AnimationState::apply(Skeleton& s) {
  // Timelines address bones and slots by index, so the skeleton must share the very same data
  // object.
  if (s.dataPtr() != data_->skeletonData()) {
    if (!warnedMismatch_)
      log("skeleton ", data_->skeletonData()->fileName, ": animation state applied to a skeleton of ",
          s.data().fileName);
    warnedMismatch_ = true;
    return false;
  }
  // This comes before the tracks, so an animation that ended on one track but still plays on
  // another is posed again below.
  for (const Animation* a : pendingReset_) resetTargets(*a, s);
  pendingReset_.clear();

  for (auto& t : tracks_) {
    if (!t.current) continue;
    // The blend chain, newest first, and the weight of each: the newest gets
    // its mix fraction, each older one a share of what is left.
    TrackEntry* chain[kMaxMixChain + 1];
    float weight[kMaxMixChain + 1];
    int n = 0;
    for (TrackEntry* c = t.current.get(); c && n <= kMaxMixChain; c = c->mixingFrom.get()) chain[n++] = c;
    float left = 1;
    for (int k = 0; k < n; ++k) {
      TrackEntry* c = chain[k];
      float alpha = 1;
      // The oldest entry keeps alpha 1 and takes the rest. With mixes a quarter and a half done,
      // the weights are 0.25, 0.375 and 0.375.
      if (k < n - 1 && c->mixDuration > 0)
        alpha = static_cast<float>(std::clamp(c->mixTime / c->mixDuration, 0.0, 1.0));
      weight[k] = left * alpha;
      left -= weight[k];
    }
    // All resets come before the first apply, or a later reset would wipe an earlier share. They
    // also wipe what lower tracks wrote to the same properties.
    for (int k = 0; k < n; ++k) resetTargets(*chain[k]->animation, s);
    // Oldest first, so that the newest entry's attachments and draw order are written last.
    for (int k = n - 1; k >= 0; --k) applyAnimation(*chain[k]->animation, chain[k]->animationTime(), weight[k], s);
  }
  return true;
}

}  // namespace eng

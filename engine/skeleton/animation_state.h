#pragma once
// Playing animations on a skeleton: the mix durations between animations
// (AnimationStateData) and the tracks that play, queue and blend animations
// (AnimationState).
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_data.h"

namespace eng {

// How long a change from one animation to another blends, in seconds.
class AnimationStateData {
 public:
  explicit AnimationStateData(std::shared_ptr<const SkeletonData> data);
  const std::shared_ptr<const SkeletonData>& skeletonData() const { return data_; }

  // Blend time for every change without a mix of its own; 0 cuts at once.
  void setDefaultMix(float seconds);
  float defaultMix() const { return defaultMix_; }
  // A mix for one ordered pair of animations. False when a name is unknown.
  bool setMix(const std::string& from, const std::string& to, float seconds);
  float mix(const Animation* from, const Animation* to) const;

 private:
  std::shared_ptr<const SkeletonData> data_;
  float defaultMix_ = 0;
  std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
};

// One animation playing (or queued) on a track.
struct TrackEntry {
  const Animation* animation = nullptr;
  int track = 0;
  bool loop = false;
  double trackTime = 0;   // seconds since it started playing
  double mixTime = 0;     // seconds since it started blending in
  float mixDuration = 0;  // 0: it replaced the one before at once
  int loopsDone = 0;      // complete plays so far
  // The entry it is blending in from, while the mix lasts.
  std::shared_ptr<TrackEntry> mixingFrom;

  const std::string& name() const { return animation->name; }
  // Played through once (a looping animation keeps playing).
  bool complete() const { return loopsDone > 0; }
  // The time within the animation: wrapped when looping, held at the end otherwise.
  float animationTime() const;
};

enum class AnimationEventType { Start, Complete, End };

struct AnimationEvent {
  AnimationEventType type;
  int track = 0;
  std::string animation;
  int loopCount = 0;  // Complete: the number of plays finished so far
};

class AnimationState {
 public:
  static constexpr int kMaxTracks = 16;

  explicit AnimationState(std::shared_ptr<AnimationStateData> data);
  ~AnimationState();
  AnimationState(const AnimationState&) = delete;
  AnimationState& operator=(const AnimationState&) = delete;

  AnimationStateData& data() { return *data_; }

  // Plays an animation on a track from its beginning, dropping what was queued
  // there. With a mix of 0 it replaces the current one at once; otherwise it
  // blends in from the current pose over the mix. Null (and a log line) for an
  // unknown animation or a track outside 0..kMaxTracks-1.
  std::shared_ptr<const TrackEntry> setAnimation(int track, const std::string& name, bool loop);

  // Queues an animation behind the last one on the track: it takes over once the
  // one before it has played through once (looping or not), or at the next update
  // if that has already happened. On an empty track it starts at once.
  std::shared_ptr<const TrackEntry> addAnimation(int track, const std::string& name, bool loop);

  // Stops a track; the properties it keyed return to the setup pose at the next apply().
  void clearTrack(int track);
  void clearTracks();

  std::shared_ptr<const TrackEntry> current(int track) const;
  size_t queued(int track) const;

  // Advances every track by a time in seconds (negative or not-a-number counts as 0).
  void update(float seconds);

  // Poses the skeleton: the keyed properties start from the setup pose and get
  // the blended values of the tracks, in track order (a higher track overrides).
  // False, and no change, for a skeleton of other skeleton data.
  bool apply(Skeleton& skeleton);

  // Multiplies the time of update().
  float timeScale = 1;

  // Told of every start, completed play and end of an entry, after the step that
  // caused it has finished; it may set or queue animations, or destroy this state.
  std::function<void(const AnimationEvent&)> listener;

 private:
  struct Track {
    std::shared_ptr<TrackEntry> current;
    std::deque<std::shared_ptr<TrackEntry>> queue;
  };

  std::shared_ptr<AnimationStateData> data_;
  std::vector<Track> tracks_;
  std::vector<const Animation*> pendingReset_;
  std::vector<AnimationEvent> events_;
  std::shared_ptr<bool> alive_;
  bool draining_ = false;
  bool warnedMismatch_ = false;

  Track* trackFor(int track, const char* op, const std::string& name);
  std::shared_ptr<TrackEntry> makeEntry(int track, const std::string& name, bool loop);
  void start(Track& t, const std::shared_ptr<TrackEntry>& e);
  void advanceTrack(Track& t, double dt);
  void advanceMix(TrackEntry& e, double dt, bool advanceFrom);
  void endChain(std::shared_ptr<TrackEntry> e);
  void noteCompletion(TrackEntry& e);
  void emit(AnimationEventType type, const TrackEntry& e);
  void drain();
  void resetTargets(const Animation& a, Skeleton& s) const;
  void applyAnimation(const Animation& a, float time, float weight, Skeleton& s) const;
};

}  // namespace eng

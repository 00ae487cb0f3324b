#pragma once
// Animated characters: skeleton animals that a scene loads into its display,
// advances every frame and makes react.
//
// Files of a character named N: the skeleton "N/N.json" and one picture per
// region attachment in "N/images/" (a set may keep its characters one folder
// deeper, e.g. "ecuaciones/zorro/zorro.json").
//
// Each scene that shows characters keeps one CharacterSet as run state: its
// load scale, speed factor, the characters in load order (numbered from 1) and
// the time of the previous frame. A character's display group belongs to the
// scene's view; the set only keeps what drives it, until the scene empties it.
//
// A switch of animation cuts at once (default mix 0). A reaction plays once and
// the character falls back to its looping "standby" by itself.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/timer.h"
#include "engine/display/node.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"

namespace cm {

// The six standard characters, in their fixed order.
inline constexpr std::array<const char*, 6> kStandardCharacters = {"ardilla", "koala",  "conejo",
                                                                   "mapache", "mofeta", "zorro"};

// Animation names.
inline constexpr const char* kStandby = "standby";
inline constexpr const char* kAlegria = "alegria";
inline constexpr const char* kError = "error";

// The skeleton file of a character: folder + N + "/" + N + ".json".
std::string characterFile(const std::string& name, const std::string& folder = "");

// One loaded character: its skeleton (which owns the display group), the
// animation-state data of the skeleton and one animation state, of which only
// track 0 is used.
struct Character {
  std::string name;
  eng::GroupPtr group;  // the skeleton's group; an empty group if the file could not be read
  std::unique_ptr<eng::Skeleton> skeleton;
  std::shared_ptr<eng::AnimationStateData> stateData;
  std::unique_ptr<eng::AnimationState> state;

  bool loaded() const { return skeleton && state; }
  // Advances the state, poses the skeleton and places its pictures.
  void advance(float seconds);
  // Sets an animation on track 0, replacing at once what plays there.
  bool play(const std::string& animation, bool loop);
  // Queues an animation on track 0 behind the one playing there.
  bool queue(const std::string& animation, bool loop);
  // Plays the animation once, then "standby" looping.
  void react(const std::string& animation);
  // The name of the animation on track 0 ("" if none).
  std::string current() const;
  // Seconds that the animation on track 0 has played (0 if none).
  double trackTime() const;
};

using CharacterPtr = std::shared_ptr<Character>;

class CharacterSet {
 public:
  // The scale skeleton files are read at; set it before loading.
  float loadScale = 1;
  // Multiplies the frame time that drives the animations.
  float speedFactor = 1;
  // Adds number/1000 s to every character's advance on every frame, so that
  // characters that start in step drift apart.
  bool drift = false;
  // Loaded characters cheer when touched.
  bool touchable = false;
  // Folder in front of the character files ("" or e.g. "ecuaciones/").
  std::string folder;

  CharacterSet() = default;
  CharacterSet(float scale, float speed, bool withDrift) : loadScale(scale), speedFactor(speed), drift(withDrift) {}
  ~CharacterSet();
  CharacterSet(const CharacterSet&) = delete;
  CharacterSet& operator=(const CharacterSet&) = delete;

  // Loads character `name` at the set's load scale, places its group at (x, y)
  // in `parent`, appends it to the set and starts "standby" looping, posed
  // already for the first frame. Returns the group. A file that cannot be
  // read is logged and gives an empty group that still takes its number, so
  // the numbers of the others stay right.
  eng::GroupPtr load(eng::Group& parent, const std::string& name, float x, float y);

  // The level-complete overlay's loader: empties the set and loads one
  // character, in its setup pose, with "alegria" set once on track 0.
  eng::GroupPtr loadSingle(eng::Group& parent, const std::string& name, float x, float y);

  // Drops every character (their groups stay with the display that owns them).
  void clear();
  size_t size() const { return chars_.size(); }
  // The character with this number (from 1), or null.
  Character* at(int number) const;
  const std::vector<CharacterPtr>& characters() const { return chars_; }

  // One frame: the elapsed time is this frame's time minus the previous one's
  // (0 on the first frame after start() or restartClock()); each character i
  // advances by elapsed * speedFactor (+ i/1000 s with drift).
  void update(double frameTimeMs);
  // The next update() counts as a first frame (elapsed 0).
  void restartClock() { fresh_ = true; }
  double previousFrameTime() const { return previous_; }

  // Runs update() on every frame from now on (a frame listener of the current
  // owner), starting with an elapsed time of 0, so that time spent stopped or
  // in another scene is never played. stop() ends it; the characters keep their
  // last pose. A scene's hide step should call stop(); running() tells whether
  // start() was called without a stop() since.
  void start();
  void stop();
  bool running() const;

  // Reactions by character number; numbers out of range are ignored.
  void react(int number, const std::string& animation);
  void play(int number, const std::string& animation, bool loop);
  void queue(int number, const std::string& animation, bool loop);
  // Every character of the set plays the animation, nothing queued.
  void playAll(const std::string& animation, bool loop);

 private:
  CharacterPtr make(eng::Group& parent, const std::string& name, float x, float y);

  std::vector<CharacterPtr> chars_;
  double previous_ = 0;
  bool fresh_ = true;
  eng::ListenerHandle listener_;
};

}  // namespace cm

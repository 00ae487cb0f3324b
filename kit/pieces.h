#pragma once
// Small pieces that several games build from: the answer ring, the embossed
// label, the sound-gated effect, the game's repeating spawn timer, repeated
// fireworks, the item layer and a line redrawn every frame. Each game passes
// its own values; nothing here is one game's.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/display/shapes.h"
#include "kit/emitters.h"

namespace cm {

// ---- the answer ring: a disc where the next item appears ----
struct RingValues {
  float x = 0, y = 0, radius = 0;
  eng::Color fill{1, 1, 1, 1};
  eng::Color stroke{0, 0, 0, 0};
  float strokeWidth = 0;
};
std::shared_ptr<eng::Circle> answerRing(eng::Group& parent, const RingValues& v);

// ---- the embossed label ----
struct LabelValues {
  float size = 40;
  eng::Color color{1, 1, 1, 1};
  float maxWidth = 0;  // squeezed horizontally to this width when wider (0: never)
  std::string font = "fredoka";
  // The relief: left as the engine draws it unless given.
  std::optional<eng::Color> highlight, shadow;
  bool embossed = true;
};
std::shared_ptr<eng::Text> label(const std::string& text, float x, float y, const LabelValues& v);
// Squeezes the node horizontally (xScale) to maxWidth when it is wider; a node
// that fits keeps xScale 1. For a text whose value changes, call again.
void fitWidth(eng::Node& node, float maxWidth);

// ---- sound effects that exist only while SoundOn ----
// The effect, loaded once for the run; null while sound effects are off.
eng::SoundPtr effectSound(const std::string& name);
// Plays the effect while SoundOn; returns its channel, 0 when nothing played.
int playEffect(const std::string& name, eng::PlayOptions o = {});
int playEffect(const eng::SoundPtr& s, eng::PlayOptions o = {});

// ---- a repeating spawn timer owned by the game ----
// Calls fn every nextMs() ms (drawn afresh after each call) until stopped.
// The timer belongs to the owner current at start() (the scene), so a scene's
// hide step ends it too; stop() and the destructor end it at once.
class SpawnTimer {
 public:
  SpawnTimer() = default;
  ~SpawnTimer() { stop(); }
  SpawnTimer(const SpawnTimer&) = delete;
  SpawnTimer& operator=(const SpawnTimer&) = delete;
  // Taking another's place stops this one's calls; the other's go on here.
  SpawnTimer(SpawnTimer&& o) noexcept : state_(std::move(o.state_)) {}
  SpawnTimer& operator=(SpawnTimer&& o) noexcept {
    if (this != &o) {
      stop();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  void start(std::function<double()> nextMs, std::function<void()> fn);
  void start(double everyMs, std::function<void()> fn);
  // Calls fn after firstMs, then again after the wait that fn returns (drawn
  // after its own work), until it returns a negative wait or is stopped.
  void startPaced(double firstMs, std::function<double()> fn);
  void stop();
  bool running() const;
  int fired() const { return state_ ? state_->fired : 0; }

 private:
  struct State {
    eng::TimerHandle timer;
    std::function<double()> next;
    std::function<void()> fn;
    std::function<double()> paced;
    int fired = 0;
    bool stopped = false;
  };
  static void schedule(const std::shared_ptr<State>& s);
  static void schedulePaced(const std::shared_ptr<State>& s, double ms);
  std::shared_ptr<State> state_;
};

// ---- fireworks repeated ----
// `times` bursts of fuegos into the layer from a repeating timer: the first
// everyMs from now, then one every everyMs. Stops early if the layer goes.
eng::TimerHandle fuegosRepeated(const std::shared_ptr<eng::Group>& layer, const Emitter& record, int times,
                                double everyMs, bool raiseLayer = false);

// ---- a named group ----
// An empty group of that name, added in front of the parent's children.
eng::GroupPtr addGroup(eng::Group& parent, const std::string& name);

// ---- the item layer `iconos` ----
// Replaces the parent's child named "iconos" (if any) by an empty group of that
// name, in front of the parent's other children.
std::shared_ptr<eng::Group> newItemLayer(eng::Group& parent);

// ---- a line redrawn every frame ----
// A line in `parent` whose points come from points() at every frame (in the
// parent's space), until the line is removed. The frame listener belongs to the
// current owner.
std::shared_ptr<eng::Line> liveLine(eng::Group& parent, std::function<std::vector<eng::Vec2>()> points,
                                    eng::Color color, float width);

}  // namespace cm

#pragma once
// Scenery that moves for ever: bands of two copies side by side that scroll and
// wrap, drifters that cross the screen and start again from where they began,
// and the stretch rules of pictures drawn for at most 1280 visible units.
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/anim/sequence.h"
#include "engine/display/node.h"

namespace cm {

// The width of the widest screen the game pictures cover (16:9 at 720 high).
inline constexpr float kSceneryWidth = 1280;

// A drifter: put back at its start (its x and y when drift() is called), it
// moves to (toX, toY) over ms() and starts again, for ever (or `cycles` times).
// ms is drawn afresh at every cycle, so each crossing can take its own time.
// beforeCycle runs as the node is put back (fresh scale, rotation, side
// tweens); `also` are further properties that go to their values over the
// same crossing.
struct DriftSpec {
  float toX = 0;
  bool moveY = false;
  float toY = 0;
  std::function<double()> ms;
  eng::Ease ease = eng::Ease::Linear;
  int cycles = 0;
  std::function<void(eng::Node&)> beforeCycle;
  eng::PropList also;
};
eng::AnimHandle drift(const eng::NodePtr& node, DriftSpec how);

// Two copies of a picture `gap` units apart (the second at x + gap), both moving
// by `by` units over ms, jumping back and moving again for ever: an endless band
// when |by| equals the gap.
struct ScrollBand {
  eng::NodePtr a, b;
  eng::AnimHandle aMove, bMove;
};
ScrollBand scrollBand(eng::Group& parent, const std::string& image, float x, float y, float gap, float by,
                      double ms);
// The same for two nodes already placed.
ScrollBand scrollBand(const eng::NodePtr& a, const eng::NodePtr& b, float by, double ms);

// A pair scrolled by hand each frame: both copies move by dx; a copy that has
// gone `span` units or more past `limit` (left when dx < 0, right when dx > 0)
// is moved by 2 * span the other way, so the pair never shows a gap.
struct WrapPair {
  eng::NodePtr a, b;
  float span = kSceneryWidth;
  void step(float dx, float limit);
};

// Stretched horizontally to the visible width ANCHOt when narrower than it.
void stretchToVisible(eng::Node& node);
// The horizontal factor of pictures on screens wider than 16:9 (LEFT < -160):
// ANCHOt / 1280 x 1.06; 1 otherwise.
float wideStretch();
// Multiplies the node's xScale by wideStretch().
void stretchWide(eng::Node& node);

// A round picture of a backdrop (a sun, a cloud) drawn apart from it, so that a
// backdrop stretched sideways does not turn it into an oval: its centre (x, y)
// in the backdrop's picture follows the stretch, its shape does not.
struct SkyPiece {
  const char* picture;
  float x, y;
};
// The sun and the four clouds of the hills backdrop (tren/fondo.png, 1280 x 720).
inline constexpr SkyPiece kHillsSky[] = {{"tren/sol.png", 1060, 235},
                                         {"tren/nube1.png", 232, 248},
                                         {"tren/nube2.png", 641.5f, 193.5f},
                                         {"tren/nube3.png", 861, 319},
                                         {"tren/nube4.png", 61, 369}};
// Puts the pieces into `parent` over `backdrop` (a centred picture, stretched by
// its xScale), each named `name`, at their own proportions.
void placeSkyPieces(eng::Group& parent, const eng::Node& backdrop, std::span<const SkyPiece> pieces,
                    const std::string& name = "cielo");

}  // namespace cm

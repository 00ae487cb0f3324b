/*
 * Moves and stretches background pictures. drift() loops an animation that puts its node back and
 * builds a new tween at each cycle; scrollBand() gives two nodes the same distance and time so
 * that they travel together, while WrapPair is moved by its caller. The stretch functions set
 * xScale from the visible width in the globals. placeSkyPieces() reads the backdrop's scale once,
 * so stretch the backdrop before calling it.
 */
#include "kit/scenery.h"

#include "app/globals.h"
#include "engine/display/shapes.h"

namespace cm {

eng::AnimHandle drift(const eng::NodePtr& node, DriftSpec how) {
  if (!node) return {};
  const float x0 = node->x, y0 = node->y;
  // Shared with the step below, which runs again at every cycle, long after this call has
  // returned.
  auto s = std::make_shared<DriftSpec>(std::move(how));
  return eng::Anim(node)
      .loop(s->cycles)
      .then([s, x0, y0](eng::Node& n) {
        n.setPos(x0, y0);
        if (s->beforeCycle) s->beforeCycle(n);
        eng::TweenSpec t{.time = s->ms ? s->ms() : 0, .ease = s->ease, .props = {{eng::Prop::X, s->toX}}};
        if (s->moveY) t.props.push_back({eng::Prop::Y, s->toY});
        t.props.insert(t.props.end(), s->also.begin(), s->also.end());
        return t;
      })
      .start();
}

ScrollBand scrollBand(const eng::NodePtr& a, const eng::NodePtr& b, float by, double ms) {
  ScrollBand band{a, b, {}, {}};
  auto move = [by, ms](const eng::NodePtr& n) {
    return drift(n, {.toX = n->x + by, .ms = [ms] { return ms; }});
  };
  if (a) band.aMove = move(a);
  if (b) band.bMove = move(b);
  return band;
}

ScrollBand scrollBand(eng::Group& parent, const std::string& image, float x, float y, float gap, float by,
                      double ms) {
  auto a = eng::Image::create(image);
  a->setPos(x, y);
  parent.insert(a);
  auto b = eng::Image::create(image);
  b->setPos(x + gap, y);
  parent.insert(b);
  return scrollBand(a, b, by, ms);
}

void WrapPair::step(float dx, float limit) {
  for (auto* n : {a.get(), b.get()}) {
    if (!n) continue;
    n->x += dx;
    // With span 1280, limit 0 and dx -4, a copy at -1278 reaches -1282 and goes to 1278. Adding 2
    // * span instead of setting a fixed place keeps the overshoot, and so the distance to the
    // other copy.
    if (dx < 0 && n->x <= limit - span) n->x += 2 * span;
    if (dx > 0 && n->x >= limit + span) n->x -= 2 * span;
  }
}

void stretchToVisible(eng::Node& node) {
  const float visible = G().ANCHOt;
  const float w = node.width() * node.xScale;
  if (w > 0 && w < visible) node.xScale = visible / node.width();
}

float wideStretch() {
  const Globals& g = G();
  // With LEFT below -160 and ANCHOt 1600 this gives 1.25 x 1.06 = 1.325.
  return g.LEFT < -160 ? g.ANCHOt / kSceneryWidth * 1.06f : 1.f;
}

// Multiplies the scale already set, so a second call stretches the node again.
void stretchWide(eng::Node& node) { node.xScale *= wideStretch(); }

void placeSkyPieces(eng::Group& parent, const eng::Node& backdrop, std::span<const SkyPiece> pieces,
                    const std::string& name) {
  const float halfW = backdrop.width() / 2, halfH = backdrop.height() / 2;
  for (const SkyPiece& s : pieces) {
    auto piece = eng::Image::create(s.picture);
    // Piece positions count from the picture's top left corner: x 1060 of 1280 is 420 right of the
    // centre, or 630 at xScale 1.5.
    piece->setPos(backdrop.x + (s.x - halfW) * backdrop.xScale, backdrop.y + (s.y - halfH) * backdrop.yScale);
    piece->name = name;
    parent.insert(piece);
  }
}

}  // namespace cm

#include "scenes/profile_picture.h"

#include <algorithm>

#include "engine/display/shapes.h"
#include "kit/characters.h"

namespace cm {

eng::GroupPtr profilePicture(const Profile& p, float diameter, bool current) {
  auto g = eng::Group::create();
  const float r = diameter / 2;
  auto ring = eng::Circle::create(0, 0, r);
  ring->fill = current ? eng::Color{1, 1, 1, 1} : eng::Color::rgb(0xdfe9f0);
  ring->name = "ring";
  g->insert(ring);
  auto disc = eng::Circle::create(0, 0, r * (current ? 0.86f : 0.9f));
  disc->fill = eng::Color::rgb(profileColour(p.colour));
  disc->name = "disc";
  g->insert(disc);
  // The animal in its setup pose, scaled to stand inside the disc. The set is
  // dropped at once: a still picture needs nothing to drive it.
  auto holder = eng::Group::create();
  g->insert(holder);
  {
    CharacterSet set(1.f, 1.f, false);
    const size_t animal = static_cast<size_t>(std::clamp(p.animal, 1, kProfileAnimals) - 1);
    eng::GroupPtr body = set.load(*holder, kStandardCharacters[animal], 0, 0);
    const eng::Bounds b = body->contentBounds();
    const float w = b.xMax - b.xMin, h = b.yMax - b.yMin;
    if (!b.empty() && w > 0 && h > 0) {
      const float s = std::min(diameter * 0.74f / h, diameter * 0.8f / w);
      holder->setScale(s);
      holder->x = -s * (b.xMin + b.xMax) / 2;
      holder->y = -s * (b.yMin + b.yMax) / 2 + diameter * 0.03f;
    }
  }
  return g;
}

}  // namespace cm

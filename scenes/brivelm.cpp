#include "scenes/brivelm.h"

#include <algorithm>
#include <memory>

#include "app/globals.h"
#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"

namespace cm {

namespace {

// The two time units of every animation of the splash.
constexpr double U = 600;
constexpr double S = 170;

constexpr int kGlows = 20;
constexpr float kSkyWidth = 1280;

// dx and dy give the resting place relative to the centre, while from is an absolute coordinate on
// the entry axis: x when horizontal is true, y otherwise.
struct PartSpec {
  const char* name;
  const char* image;
  float dx, dy;  // offset from the centre of the content area
  int order;
  bool horizontal;
  float from;
};

// The logo word's letters, the dot of its I and the two subtitle words.
constexpr PartSpec kParts[] = {
    {"letter1", "logo/N.png", -296, -56, 7, true, -1450},
    {"letter2", "logo/U.png", -164, -45, 5, false, 1000},
    {"letter3", "logo/B.png", -44, -79, 1, true, -1000},
    {"letter4", "logo/I.png", 60, -21, 3, true, 1250},
    {"dot4", "logo/punto.png", 69, -159, 4, false, -400},
    {"letter5", "logo/K.png", 167, -53, 2, true, 1400},
    {"letter6", "logo/O.png", 280, -44, 6, false, -1000},
    {"word1", "logo/kids.png", -116, 150, 8, false, 1050},
    {"word2", "logo/games.png", 213, 158, 9, false, 1050},
};

}  // namespace

std::vector<std::string> BrivelmScene::firstPictures() { return {"logo/fondo1.png", "logo/glow.png", "logo/dorvex.png"}; }

void BrivelmScene::create(eng::Group& view) {
  const Globals& g = G();
  const float cx = g.ANCHO / 2, cy = g.ALTO / 2;
  parts_.clear();

  // The jingle plays whatever the sound setting.
  jingle_ = eng::audio().loadSound("mp3/logobrivel.mp3");

  auto background = eng::Rect::create(cx, cy, g.ANCHOt * 1.2, g.ALTOt);
  background->fill = eng::Color::rgb(0xbfe6ff);
  background->name = "background";
  view.insert(background);

  // Two copies of the sky side by side scroll left; copy B ends centred.
  const float left = g.LEFT;
  auto skyA = eng::Image::create("logo/fondo1.png");
  skyA->setPos(cx + left, cy);
  skyA->name = "skyA";
  view.insert(skyA);
  auto skyB = eng::Image::create("logo/fondo1.png");
  skyB->setPos(cx + kSkyWidth - 1 + left, cy);
  skyB->name = "skyB";
  view.insert(skyB);
  eng::tweenTo(skyA, {.time = 10000, .props = {{eng::Prop::X, cx - kSkyWidth}}});
  eng::tweenTo(skyB, {.time = 10000, .props = {{eng::Prop::X, cx}}});
  // The skies are opaque: while the two of them cover the visible area the
  // plain backdrop under them is not drawn (a whole screen of pixels a frame).
  std::weak_ptr<eng::Node> wb = background, wa = skyA, wbb = skyB;
  auto hideCovered = [wb, wa, wbb](double) {
    auto bg = wb.lock();
    auto a = wa.lock();
    auto b = wbb.lock();
    if (!bg || !a || !b) return;
    const Globals& gg = G();
    // In the view's own space (the view at rest is the content space).
    auto box = [](const eng::Node& n) {
      const float w = n.width() * n.xScale, h = n.height() * n.yScale;
      return eng::Bounds{n.x - n.anchorX * w, n.y - n.anchorY * h, n.x + (1 - n.anchorX) * w, n.y + (1 - n.anchorY) * h};
    };
    const eng::Bounds ba = box(*a), bb = box(*b);
    const float top = std::max(ba.yMin, bb.yMin), bottom = std::min(ba.yMax, bb.yMax);
    // Side by side, overlapping or touching, together from LEFT to RIGHT and TOP to BOTTOM.
    const bool joined = ba.xMax >= bb.xMin && bb.xMax >= ba.xMin;
    const bool covered = joined && std::min(ba.xMin, bb.xMin) <= gg.LEFT && std::max(ba.xMax, bb.xMax) >= gg.RIGHT &&
                         top <= gg.TOP && bottom >= gg.BOTTOM && a->alpha >= 1 && b->alpha >= 1 && a->isVisible && b->isVisible;
    bg->isVisible = !covered;
  };
  hideCovered(0);
  eng::addFrameListener(hideCovered);

  // Soft glows drift up through the sky.
  for (int i = 0; i < kGlows; ++i) {
    auto glow = eng::Image::create("logo/glow.png");
    // One draw a statement (height first): argument order is each compiler's
    // own, and a seed must place the glows alike in every build.
    const int y = eng::random(200.0, g.ALTO * 2);
    glow->setPos(static_cast<float>(eng::random(static_cast<int>(g.ANCHO))), static_cast<float>(y));
    glow->alpha = 0;
    glow->name = "glow";
    view.insert(glow);
    eng::tweenTo(glow, {.time = 4 * U + eng::random(static_cast<int>(2 * U)), .props = {{eng::Prop::Alpha, 1}}});
    eng::tweenTo(glow, {.time = 50 * U, .props = {{eng::Prop::Y, static_cast<float>(-eng::random(1000.0, 2000.0))}}});
  }

  auto mark = eng::Image::create("logo/dorvex.png");
  mark->setPos(g.ANCHO - 90, g.ALTO - 30);
  mark->setScale(0.5f);
  mark->alpha = 0.5f;
  mark->name = "publisher";
  view.insert(mark);

  // The logo: a white backing and the pieces in front of it, all transparent
  // until they enter.
  auto backing = eng::Image::create("logo/blanco.png");
  backing->setPos(cx - 3, cy - 52);
  backing->alpha = 0;
  backing->name = "logo_backing";
  view.insert(backing);
  for (const PartSpec& p : kParts) {
    auto img = eng::Image::create(p.image);
    img->setPos(cx + p.dx, cy + p.dy);
    img->alpha = 0;
    img->name = p.name;
    view.insert(img);
    parts_.push_back({img, p.order, p.horizontal, p.from});
  }

  // Three sparkles twinkle up beside the last letter and the two subtitle words.
  struct Sparkle {
    const Part& at;
    float dx, dy, turn, time, delay;
  };
  const Sparkle sparkles[] = {
      {parts_[6], 80, -90, 300, 6 * U, 2 * U},
      {parts_[8], 105, -18, 280, 7 * U, 2.5 * U},
      {parts_[7], 200, -25, 260, 8 * U, 3 * U},
  };
  for (const Sparkle& s : sparkles) {
    auto spark = eng::Image::create("logo/brillo1.png");
    spark->setPos(s.at.image->x + s.dx, s.at.image->y + s.dy);
    spark->setScale(0.6f);
    spark->alpha = 0;
    spark->name = "sparkle";
    view.insert(spark);
    eng::tweenTo(spark, {.time = s.time,
                         .delay = s.delay,
                         .ease = eng::Ease::OutQuad,
                         .props = {{eng::Prop::XScale, 1.5f},
                                   {eng::Prop::YScale, 1.5f},
                                   {eng::Prop::Rotation, s.turn},
                                   {eng::Prop::Alpha, 0.9f}}});
  }

  eng::tweenTo(backing, {.time = 2.5 * U, .delay = U, .props = {{eng::Prop::Alpha, 1}}});
}

void BrivelmScene::show(eng::Phase phase) {
  // Entries, jingle and plane wait until the scene is fully on screen, so their delays count from
  // then and not from create().
  if (phase != eng::Phase::Did) return;
  startEntries();
  eng::audio().play(jingle_);
  buildPlane();
  // The screen may have changed since start-up (a rotation, a resized window).
  computeGeometry(eng::engine().screenW(), eng::engine().screenH());
}

void BrivelmScene::startEntries() {
  for (const Part& p : parts_) {
    const double start = p.order * S;
    const eng::Prop axis = p.horizontal ? eng::Prop::X : eng::Prop::Y;
    const eng::Prop stretch = p.horizontal ? eng::Prop::XScale : eng::Prop::YScale;
    const float place = p.image->getProp(axis);
    p.image->setProp(axis, p.from);
    p.image->setProp(stretch, 1.5f);
    eng::tweenTo(p.image, {.time = U, .delay = start, .ease = eng::Ease::InOutElastic, .props = {{axis, place}}});
    eng::tweenTo(p.image, {.time = U, .delay = start, .props = {{eng::Prop::Alpha, 1}}});
    eng::tweenTo(p.image,
                 {.time = U, .delay = start + U / 4, .ease = eng::Ease::InOutElastic, .props = {{stretch, 1}}});
  }
}

void BrivelmScene::buildPlane() {
  eng::Group* v = view();
  if (!v) return;
  auto plane = eng::Group::create();
  plane->name = "plane";

  auto body = eng::Image::create("logo/avion.png");
  body->setPos(411, 467);
  body->name = "plane_body";
  plane->insert(body);

  auto head = eng::Image::create("logo/cabeza.png");
  head->setPos(430, 185);
  head->name = "pilot_head";
  plane->insert(head);

  auto scarf = eng::Sprite::create({"logo/bufanda.png", 369, 88, 2},
                                   {{.name = "flutter", .start = 1, .count = 2, .timeMs = 200}});
  scarf->setPos(335, 381);
  scarf->name = "pilot_scarf";
  plane->insert(scarf);
  scarf->play();

  auto propeller = eng::Sprite::create({"logo/helice.png", 161, 364, 3},
                                       {{.name = "spin", .start = 1, .count = 3, .timeMs = 200}});
  propeller->setPos(796, 498);
  propeller->name = "propeller";
  plane->insert(propeller);
  propeller->play();

  // In from the left at half size, a pause at full size, then away to the right.
  plane->x = -1280;
  plane->setScale(0.5f);
  v->insert(plane);
  eng::tweenTo(plane, {.time = 2 * U,
                       .delay = S + U,
                       .ease = eng::Ease::OutQuad,
                       .props = {{eng::Prop::X, 0}, {eng::Prop::XScale, 1}, {eng::Prop::YScale, 1}}});
  eng::tweenTo(
      plane,
      {.time = 4 * U,
       .delay = 4 * (S + U),
       .ease = eng::Ease::InQuad,
       .props = {{eng::Prop::X, 3000}, {eng::Prop::Y, 0}, {eng::Prop::XScale, 0.1f}, {eng::Prop::YScale, 0.1f}}});
}

void BrivelmScene::hide(eng::Phase phase) {
  // Cancelled before the leaving transition, since long tweens such as the 30-second glow rise may
  // still be running.
  if (phase == eng::Phase::Will) eng::cancelTweensOwnedBy(name());
}

void BrivelmScene::destroy() { parts_.clear(); }

}  // namespace cm

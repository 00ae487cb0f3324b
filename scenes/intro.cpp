#include "scenes/intro.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/game_table.h"
#include "app/globals.h"
#include "app/profiles.h"
#include "app/saved.h"
#include "app/shell.h"
#include "engine/anim/sequence.h"
#include "engine/anim/tween.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/touch.h"
#include "engine/platform/engine.h"
#include "engine/ui/button.h"
#include "kit/scenery.h"
#include "scenes/profile_chooser.h"
#include "scenes/profile_picture.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// The scroll group starts at y = 0 (sky and title) and slides up by this much
// to show the game buttons on the map.
constexpr float kSlide = 500;
// Artwork covers at most this width; wider screens stretch the scroll group.
constexpr float kArtWidth = 1280;
// The map's centre in the scroll group, and the grass colour of its bottom edge.
constexpr float kMapY = 1006;
constexpr unsigned kGroundColour = 0x6dbb4f;

// The scenery group's place in the scroll group; the animals, vehicles,
// butterflies and dove are placed inside it.
constexpr float kSceneryX = -100, kSceneryY = 524;

struct Place {
  const char* image;
  float x, y;  // in its parent group
};

// Scenery in the scroll group's content units, written as scroll position minus
// the scenery group's origin so that each object's place on the map is readable.
#define SCENERY(cx, cy) (cx) - kSceneryX, (cy) - kSceneryY
const Place kTree{"logoi/arbol.png", SCENERY(300, 796)};
const Place kOwl{"logoi/buho.png", SCENERY(352, 773)};  // on the tree's branch
const Place kMole{"logoi/topo.png", SCENERY(492, 884)};  // anchored at its bottom edge
const Place kSkunk{"logoi/mofeta.png", SCENERY(606, 830)};
const Place kFox{"logoi/zorro.png", SCENERY(722, 832)};
const Place kSquirrel{"logoi/ardillabici.png", SCENERY(100, 1126)};
const Place kKite{"logoi/cometa.png", SCENERY(884, 300)};
const Place kShip{"logoi/barco.png", SCENERY(800, 1016)};
const Place kBoat{"logoi/barquita.png", SCENERY(878, 1112)};
const Place kTrain{"logoi/tren.png", SCENERY(586, 1134)};  // rest point of its trip; wheels on the rails
constexpr float kDoveY = 374 - kSceneryY;
#undef SCENERY

// Balloons wander about these points of the scroll group.
const Place kBalloons[2] = {{"logoi/globo01.png", 74, 424}, {"logoi/globo02.png", 664, 452}};

struct ButterflySpec {
  const char* sheet;
  float loopMs;
  bool mirrored;
  float scale, a, dx, b, dy;
  float restX, restY;  // scroll position
};
const ButterflySpec kButterflies[4] = {
    {"logoi/mariposa1.png", 500, false, 1.0f, 100, 2000, 40, 1000, 196, 756},
    {"logoi/mariposa2.png", 400, true, 1.0f, 100, 3000, 80, 2000, 636, 706},
    {"logoi/mariposa3.png", 400, true, 1.0f, 200, 3100, 60, 2200, 470, 1012},
    {"logoi/mariposa1.png", 190, false, 0.6f, 1060, 82100, 80, 1200, 480, 646},
};

// Title pieces in the title group, left to right from 0. The backing and the
// three words open first, then the ten shapes spin in.
const Place kTitleWords[4] = {
    {"logoi/fondorelleno.png", 360, 176},
    {"logoi/critter.png", 360, 110},
    {"logoi/math.png", 215, 252},
    {"logoi/park.png", 524, 252},
};
const Place kTitleShapes[10] = {
    // forma10 first, forma1 last
    {"logoi/forma10.png", 700, 258}, {"logoi/forma9.png", 30, 262}, {"logoi/forma8.png", 640, 328},
    {"logoi/forma7.png", 84, 322},   {"logoi/forma6.png", 660, 38}, {"logoi/forma5.png", 64, 40},
    {"logoi/forma4.png", 370, 330},  {"logoi/forma3.png", 698, 140}, {"logoi/forma2.png", 24, 150},
    {"logoi/forma1.png", 372, 16},
};

std::string num(int i) { return std::to_string(i); }

std::shared_ptr<eng::Image> placeImage(eng::Group& parent, const Place& p, const std::string& name) {
  auto img = eng::Image::create(p.image);
  img->x = p.x;
  img->y = p.y;
  img->name = name;
  parent.insert(img);
  return img;
}

// A change and back within `ms`, repeated 1000 times.
void sway(const eng::NodePtr& n, double ms, std::vector<std::pair<Prop, float>> by, bool delta = true) {
  eng::tweenTo(n,
               {.time = ms, .iterations = 1000, .ease = Ease::ContinuousLoop, .props = std::move(by), .delta = delta});
}

// Game buttons breathe: down to 0.65 x 0.6 over p, then to 0.6 x 0.65 over p, and again.
void breathe(const eng::GroupPtr& b, double p) {
  eng::breatheApart(b, {.wide = 0.65f, .high = 0.65f, .base = 0.6f, .toWideMs = p, .toHighMs = p});
}

// A cloud drifts from its start x to the right edge, tilting from -15 to 15
// degrees and rising 100 units and back, then starts over with a new size and pace.
void driftCloud(const std::shared_ptr<eng::Image>& c) {
  auto t = std::make_shared<double>(0);
  drift(c, {.toX = 1380,
            .ms = [t] { return *t; },
            .beforeCycle = [t](eng::Node& n) {
              const float s = 1 + eng::random(5) / 10.f;
              *t = 40000 + eng::random(50000);
              n.rotation = -15;
              n.setScale(s);
              eng::tweenTo(n.shared_from_this(),
                           {.time = *t, .ease = Ease::ContinuousLoop, .props = {{Prop::Y, -100}}, .delta = true});
            },
            .also = {{Prop::Rotation, 15}}});
}

// A balloon floats to a random point near its rest point, at a random size, and again.
void wander(const eng::NodePtr& b, float restX, float restY) {
  eng::Anim(b)
      .loop()
      .then([restX, restY](eng::Node&) {
        const float s = 0.5f + eng::random(10) / 20.f;
        const double t = 10000 + eng::random(10000);
        const float tx = restX + static_cast<float>(eng::random(-100, 100));
        const float ty = restY + static_cast<float>(eng::random(-50, 100));
        return eng::TweenSpec{
            .time = t, .ease = Ease::InOutQuad, .props = {{Prop::X, tx}, {Prop::Y, ty}, {Prop::Scale, s}}};
      })
      .start();
}

// The dove crosses from the far right to the far left, and again.
void crossDove(const std::shared_ptr<eng::Sprite>& d) {
  drift(d, {.toX = -1080, .ms = [] { return 20000.0 + eng::random(50000); }});
}

// The train leaves to the lower right, comes back in from the upper left after
// a pause and stops at its rest point; then the next trip.
void trainTrip(const std::shared_ptr<eng::Image>& t) {
  const float rx = kTrain.x, ry = kTrain.y;
  auto pause = std::make_shared<double>(0);
  eng::Anim(t)
      .loop()
      .then([pause, rx, ry](eng::Node& n) {
        *pause = eng::random(1000);
        return eng::TweenSpec{.time = 23000,
                              .props = {{Prop::X, rx + 1000}, {Prop::Y, ry + 400}},
                              .onComplete = [w = n.weak_from_this(), rx, ry] {
                                if (auto self = w.lock()) self->setPos(rx - 1000, ry - 400);
                              }};
      })
      .then([pause, rx, ry](eng::Node&) {
        return eng::TweenSpec{.time = 23000, .delay = *pause, .props = {{Prop::X, rx}, {Prop::Y, ry}}};
      })
      .start();
}

// Local horizontal extent of a group's children at scale 1.
std::pair<float, float> localSpan(const eng::Group& g) {
  float lo = 0, hi = 0;
  bool any = false;
  for (auto& c : g.children()) {
    float l = c->x - c->anchorX * c->width(), r = c->x + (1 - c->anchorX) * c->width();
    if (!any || l < lo) lo = l;
    if (!any || r > hi) hi = r;
    any = true;
  }
  return {lo, hi};
}

}  // namespace

const char* menuGameScene(int nJuego) {
  const GameRow* r = gameRow(nJuego);
  return r ? r->scene.c_str() : "";
}

bool menuGameUsesBands(int nJuego) {
  const GameRow* r = gameRow(nJuego);
  return r && r->bands;
}

int computeLastLevelOpen() {
  int last = 4;
  for (int i = 3; i <= 15; ++i)
    if (levelEntry(i) >= 0) last = i;
  if (levelEntry(last) > 1 && last < 15) ++last;
  eng::log("lastlevelOpen ", last);
  return last;
}

IntroScene::IntroScene() : startMs_(eng::now()) {}

void IntroScene::create(eng::Group& view) {
  keepsPictures = true;
  Globals& g = G();
  butterflies_.clear();
  balloons_.clear();
  buttons_.clear();
  toys_.clear();
  positives_.clear();
  planeSound_.reset();

  scroll_ = eng::Group::create();
  scroll_->name = "scrollView";
  view.insert(scroll_);
  buildLandscape(*scroll_);
  buildScenery(*scroll_);
  g.lastlevelOpen = computeLastLevelOpen();
  buildButtons(*scroll_);
  // Beyond 16:9 the artwork is stretched to reach the screen's sides.
  if (g.LEFT < -160) {
    scroll_->xScale = g.ANCHOt / kArtWidth * 1.06;
    scroll_->x = -78.44f;
  }
  buildPlane(view);
  buildCornerButtons(view);
}

void IntroScene::buildLandscape(eng::Group& scroll) {
  Globals& g = G();
  // Sky from the top of the visible area, deep enough for both positions of the slide.
  float top = std::min(0.f, g.TOP);
  auto sky = eng::Rect::create(g.ANCHO / 2, top + 650, g.ANCHOt * 1.2, 1300);
  sky->gradient = eng::Gradient{eng::Color::rgb(0x7fcaff), eng::Color::rgb(0xf2faff)};
  sky->name = "sky";
  scroll.insert(sky);

  glow_ = eng::Image::create("images/fondobrillo.png");
  glow_->setPos(g.ANCHO / 2, 172);
  glow_->setScale(4);
  glow_->alpha = 0.6f;
  glow_->name = "glow";
  scroll.insert(glow_);

  for (int k = 1; k <= 5; ++k) {
    auto c = eng::Image::create("logoi/nube" + num(k) + ".png");
    c->setPos(-200.f * k, 150.f * k);
    c->alpha = 0.8f;
    c->name = "nube" + num(k);
    scroll.insert(c);
    driftCloud(c);
  }

  auto rainbow = eng::Image::create("logoi/arcoiris.png");
  rainbow->setPos(g.ANCHO / 2, 636);
  rainbow->alpha = 0.9f;
  rainbow->name = "arcoiris";
  scroll.insert(rainbow);

  // Under the map, its bottom grass goes on down to the bottom of a screen
  // taller than the artwork (a phone held upright), in place of the black
  // backdrop; it starts a little above the map's edge so no seam shows.
  // (Once slid, the screen's bottom edge is at BOTTOM + kSlide in the scroll group.)
  const float mapBottom = kMapY + eng::pictureSize("logoi/mapa.png").h / 2;
  if (g.BOTTOM + kSlide > mapBottom) {
    const float groundTop = mapBottom - 8, groundHeight = g.BOTTOM + kSlide - groundTop + 8;
    auto ground = eng::Rect::create(g.ANCHO / 2, groundTop + groundHeight / 2, g.ANCHOt * 1.2, groundHeight);
    ground->fill = eng::Color::rgb(kGroundColour);
    ground->name = "pradera";
    scroll.insert(ground);
  }

  // Two copies of the map: the lower one is stretched on screens wider than
  // 16:9 so that the ground reaches both sides.
  for (int copy = 0; copy < 2; ++copy) {
    auto map = eng::Image::create("logoi/mapa.png");
    map->setPos(g.ANCHO / 2, kMapY);
    map->name = copy == 0 ? "mapa_fondo" : "mapa";
    if (copy == 0 && g.ANCHOt > kArtWidth) map->xScale = g.ANCHOt / kArtWidth;
    // Unstretched, the lower copy lies exactly under the upper one: never seen.
    if (copy == 0 && g.ANCHOt <= kArtWidth) map->isVisible = false;
    scroll.insert(map);
  }
}

void IntroScene::buildScenery(eng::Group& scroll) {
  scenery_ = eng::Group::create();
  scenery_->name = "scenery";
  scenery_->setPos(kSceneryX, kSceneryY);
  scroll.insert(scenery_);
  eng::Group& s = *scenery_;

  placeImage(s, kTree, "arbol");
  auto owl = placeImage(s, kOwl, "buho");
  sway(owl, 5000, {{Prop::X, 5}});
  auto mole = placeImage(s, kMole, "topo");
  mole->anchorY = 1;
  sway(mole, 3000, {{Prop::YScale, 0.9f}}, false);
  auto skunk = placeImage(s, kSkunk, "mofeta");
  sway(skunk, 1000, {{Prop::Y, -4}});
  auto fox = placeImage(s, kFox, "zorro");
  sway(fox, 16000, {{Prop::X, -20}});
  auto squirrel = placeImage(s, kSquirrel, "ardillabici");
  sway(squirrel, 4000, {{Prop::X, 10}, {Prop::Y, -5}});
  auto kite = placeImage(s, kKite, "cometa");
  sway(kite, 7000, {{Prop::Y, 39}});
  auto ship = placeImage(s, kShip, "barco");
  sway(ship, 8000, {{Prop::X, 4}, {Prop::Y, -5}});
  auto boat = placeImage(s, kBoat, "barquita");
  sway(boat, 5000, {{Prop::Y, -7}});
  train_ = placeImage(s, kTrain, "tren");

  for (size_t i = 0; i < 4; ++i) {
    const ButterflySpec& b = kButterflies[i];
    auto sp = eng::Sprite::create({b.sheet, 79, 74, 6}, {{.name = "vuela", .start = 1, .count = 6, .timeMs = b.loopMs}});
    float scale = b.scale;
    sp->xScale = b.mirrored ? -scale : scale;
    sp->yScale = scale;
    float rx = b.restX - kSceneryX, ry = b.restY - kSceneryY;
    sp->setPos(rx, ry);
    sp->name = "mariposa" + num(static_cast<int>(i) + 1);
    sp->play();
    size_t index = butterflies_.size();
    sp->touchMin = eng::kFingerTouch;
    sp->onTouch = [this, index](const eng::TouchEvent& e) {
      if (e.phase == eng::TouchPhase::Began) touchButterfly(index);
      return false;  // the touch goes on to what lies below
    };
    s.insert(sp);
    butterflies_.push_back({sp, rx, ry, b.a, b.dx, b.b, b.dy, sp->xScale});
  }

  auto dove = eng::Sprite::create({"images/paloma.png", 97, 73, 5}, {{.name = "vuela", .start = 1, .count = 5, .timeMs = 400}});
  dove->setPos(2920, kDoveY);
  dove->name = "paloma";
  dove->play();
  s.insert(dove);
  crossDove(dove);

  for (const Place& p : kBalloons) {
    auto b = eng::Image::create(p.image);
    b->setPos(p.x, p.y);
    b->name = std::string(p.image).substr(6, 7);  // "globo01", "globo02"
    scroll.insert(b);
    balloons_.push_back(b);
    wander(b, p.x, p.y);
  }

  if (G().SoundOn)
    for (int k = 1; k <= 3; ++k) toys_.push_back(eng::audio().loadSound("mp3/toys" + num(k) + ".mp3"));
}

namespace {
// Which of a game button's pictures show: its lock or its picture, and its stars.
void showButtonState(eng::Group& b, int i) {
  const int open = G().lastlevelOpen, stars = levelEntry(i);
  for (auto& c : b.children()) {
    if (c->name == "lock") c->isVisible = i > open;
    else if (c->name == "level") c->isVisible = i <= open;
    else if (c->name.size() == 5 && c->name.rfind("star", 0) == 0) c->isVisible = stars >= c->name[4] - '0';
  }
}
}  // namespace

void IntroScene::buildButtons(eng::Group& scroll) {
  Globals& g = G();
  for (int i = 1; i <= g.nTotJuegos; ++i) {
    auto b = eng::Group::create();
    b->name = "game" + num(i);
    b->touchMin = eng::kFingerTouch;
    auto lock = eng::Image::create("levels/lock" + num(i) + ".png");
    lock->name = "lock";
    b->insert(lock);
    auto pic = eng::Image::create(gamePicture(i));
    pic->name = "level";
    b->insert(pic);
    for (int k = 1; k <= 3; ++k) {
      auto star = eng::Image::create("levels/star" + num(k) + ".png");
      star->name = "star" + num(k);
      b->insert(star);
    }
    showButtonState(*b, i);
    double angle = i / 4.0;
    b->x = g.ANCHO / 2 - 440 * std::cos(angle);
    b->y = static_cast<float>(900 - 340 * std::sin(angle));
    scroll.insert(b);
    buttons_.push_back(b);
    armGameButton(b, i);
  }
}

// The button answers touches and breathes.
void IntroScene::armGameButton(const std::shared_ptr<eng::Group>& b, int id) {
  std::weak_ptr<eng::Group> w = b;
  b->onTouch = [this, w, id](const eng::TouchEvent& e) {
    if (e.phase == eng::TouchPhase::Ended) onGameTouch(w, id);
    return true;
  };
  breathe(b, 800 + eng::random(200));
}

void IntroScene::buildPlane(eng::Group& view) {
  avion_ = eng::Group::create();
  avion_->name = "avion";
  auto body = eng::Image::create("logoi/avioneta.png");
  body->name = "avioneta";
  avion_->insert(body);
  // The pilot's goggles and scarf over the head in the cockpit, and the propeller at the nose.
  auto gafas = eng::Sprite::create({"logoi/gafas.png", 110, 49, 2}, {{.name = "ondea", .start = 1, .count = 2, .timeMs = 200}});
  gafas->setPos(26, -48);
  gafas->name = "gafas";
  gafas->play();
  avion_->insert(gafas);
  auto helice = eng::Sprite::create({"logoi/helice.png", 82, 149, 2}, {{.name = "gira", .start = 1, .count = 2, .timeMs = 200}});
  helice->setPos(-150, 8);
  helice->name = "helice";
  helice->play();
  avion_->insert(helice);
  // Beyond the right edge: at 1400, or further out on screens so wide that its nose would show.
  avion_->setPos(std::max(1400.f, G().RIGHT + 200), 500);
  view.insert(avion_);
  if (G().SoundOn) planeSound_ = eng::audio().loadSound("mp3/avioneta2.mp3");
  planeTimer_ = eng::timerAfter(4000, [this](int) { startPlane(); });
}

void IntroScene::startPlane() {
  if (!avion_) return;
  eng::tweenTo(avion_, {.time = 5000, .props = {{Prop::X, -2000}, {Prop::Y, 0}, {Prop::XScale, 3}, {Prop::YScale, 3}}});
  if (G().SoundOn) {
    if (planeSound_) eng::audio().play(planeSound_);
    if (train_) trainTrip(train_);
  }
}

void IntroScene::buildCornerButtons(eng::Group& view) {
  Globals& g = G();
  // The corner buttons click whatever the sound setting.
  auto click = [] {
    if (shell().soundButton) eng::audio().play(shell().soundButton);
  };
  auto options = eng::ImageButton::create({.defaultFile = "settings.png",
                                           .overFile = "settingsp.png",
                                           .onRelease = [click](const std::string&) {
                                             click();
                                             eng::engine().scenes().showOverlay("options", true, eng::Effect::Fade, 200);
                                           }});
  options->name = "buttonOptions";
  options->setPos(g.RIGHT - 52, 52);
  options->alpha = 0.9f;
  options->setScale(0.8f);
  view.insert(options);
  // A slow, endless turn: 3.6 degrees a second.
  eng::tweenTo(options, {.time = 10000000, .props = {{Prop::Rotation, 36000}}});

  auto calc = eng::ImageButton::create({.defaultFile = "bcalc.png",
                                        .overFile = "bcalcp.png",
                                        .onRelease = [click](const std::string&) {
                                          click();
                                          eng::engine().scenes().gotoScene("calculator", eng::Effect::ZoomInOutFade, 300);
                                        }});
  calc->name = "buttonCALC";
  calc->setPos(g.LEFT + 52, 52);
  calc->alpha = 0.9f;
  calc->setScale(0.8f);
  view.insert(calc);
  view_ = &view;
  buildProfileCorner();
}

void IntroScene::buildProfileCorner() {
  if (profileCorner_) profileCorner_->removeSelf();
  profileCorner_.reset();
  // With one child the menu is as it always was.
  if (profiles().size() < 2 || !view_) return;
  const Globals& g = G();
  profileCorner_ = profilePicture(currentProfile(), 84, true);
  profileCorner_->name = "profileCurrent";
  profileCorner_->setPos(g.LEFT + 52, g.TOP + 150);  // under the calculator
  profileCorner_->touchMin = eng::kFingerTouch;
  profileCorner_->onTouch = [](const eng::TouchEvent& e) {
    if (e.phase == eng::TouchPhase::Began) {
      if (shell().soundButton) eng::audio().play(shell().soundButton);
      eng::engine().scenes().showOverlay(ProfileChooserScene::kName, true, eng::Effect::Fade, 200);
    }
    return true;
  };
  view_->insert(profileCorner_);
}

void IntroScene::showProfile() {
  buildProfileCorner();
  showProgress();
}

void IntroScene::buildTitle() {
  Globals& g = G();
  title_ = eng::Group::create();
  title_->name = "title";
  for (const Place& p : kTitleWords) placeImage(*title_, p, std::string(p.image).substr(6, std::string(p.image).size() - 10));
  for (const Place& p : kTitleShapes) placeImage(*title_, p, std::string(p.image).substr(6, std::string(p.image).size() - 10));
  auto [lo, hi] = localSpan(*title_);
  title_->setPos(g.ANCHO / 2 - (lo + hi) / 2, 0);
  scroll_->insert(title_);

  const auto& kids = title_->children();
  for (int k = 1; k <= 4; ++k) {
    eng::SoundPtr snd = static_cast<size_t>(k) <= positives_.size() ? positives_[k - 1] : nullptr;
    eng::tweenFrom(kids[k - 1], {.time = 1000,
                                 .delay = 400.0 * k,
                                 .ease = Ease::OutElastic,
                                 .props = {{Prop::XScale, 2}, {Prop::YScale, 2}, {Prop::Alpha, 0}},
                                 .onStart = [snd] {
                                   if (snd && G().SoundOn) eng::audio().play(snd);
                                 }});
  }
  for (int k = 5; k <= 14; ++k) {
    eng::tweenFrom(
        kids[k - 1],
        {.time = 5000,
         .delay = 1200.0 + 100.0 * k,
         .ease = Ease::OutElastic,
         .props = {{Prop::Rotation, 300.f + 30.f * k}, {Prop::XScale, 2}, {Prop::YScale, 2}, {Prop::Alpha, 0}}});
  }
  scenery_->toFront();
  for (auto& b : balloons_) b->toFront();
}

void IntroScene::onGameTouch(const std::weak_ptr<eng::Group>& button, int id) {
  auto b = button.lock();
  if (!b || id > G().lastlevelOpen) return;
  b->onTouch = nullptr;
  eng::cancelTweensOf(b.get());  // stops the breathing
  if (G().SoundOn && pop_) eng::audio().play(pop_);
  if (!popping_) popping_ = id;
  eng::tweenFrom(b, {.time = 300,
                     .ease = Ease::OutElastic,
                     .props = {{Prop::XScale, 1.5f}, {Prop::YScale, 1.5f}},
                     .onComplete = [this, button, id] { launch(button, id); }});
}

void IntroScene::launch(const std::weak_ptr<eng::Group>& button, int id) {
  if (launched_) return;  // another button's pop ended first
  popping_ = 0;
  Globals& g = G();
  const int before = g.nJuego;
  g.nJuego = id;
  enterGame(id);  // the child's level in this game, when it grows with them
  launched_ = true;
  if (menuGameUsesBands(id)) showBands(true);
  if (eng::engine().scenes().gotoScene(menuGameScene(id), eng::Effect::Fade, 500)) return;
  // The scene could not be entered: no launch is under way, so the menu stays
  // as it was and every button (this one too) can be touched again.
  launched_ = false;
  g.nJuego = before;
  showBands(false);
  if (auto b = button.lock()) armGameButton(b, id);
}

void IntroScene::touchButterfly(size_t index) {
  if (index >= butterflies_.size()) return;
  Butterfly& b = butterflies_[index];
  if (G().SoundOn && toys_.size() == 3) eng::audio().play(toys_[static_cast<size_t>(eng::random(3) - 1)]);
  // Each touch pops from 1.1 back to the butterfly's own scale, however often it is touched.
  eng::cancelTweensOf(b.sprite.get());
  b.sprite->xScale = b.scale;
  b.sprite->yScale = std::fabs(b.scale);
  float pop = 1.1f;
  eng::tweenFrom(b.sprite, {.time = 300,
                            .ease = Ease::OutElastic,
                            .props = {{Prop::XScale, b.scale < 0 ? -pop : pop}, {Prop::YScale, pop}}});
}

void IntroScene::step(double frameMs) {
  double t = frameMs - startMs_;
  for (auto& b : butterflies_) {
    b.sprite->x = b.restX + b.a * static_cast<float>(std::sin(t / b.dx));
    b.sprite->y = b.restY + b.b * static_cast<float>(std::sin(t / b.dy));
  }
  if (glow_) glow_->rotation = std::fmod(glow_->rotation + 0.5f, 360.f);
}

void IntroScene::show(eng::Phase phase) {
  Globals& g = G();
  eng::Device& dev = eng::device();
  if (phase == eng::Phase::Will) {
    eng::audio().stopAll();
    if (dev.platform == "Android") dev.setImmersive(true);
    showBands(false);
    return;
  }
  eng::log("intro");
  if (g.SoundOn) {
    pop_ = eng::audio().loadSound("mp3/pop1.mp3");
    for (int k = 1; k <= 4; ++k) positives_.push_back(eng::audio().loadSound("mp3/positive" + num(k) + ".mp3"));
  }
  launched_ = false;
  if (g.muestraIntro) {
    g.muestraIntro = false;
    eng::tweenTo(scroll_, {.time = 2000, .delay = 8000, .ease = Ease::OutQuad, .props = {{Prop::Y, -kSlide}}});
  } else {
    eng::tweenTo(scroll_, {.time = 1030, .ease = Ease::OutQuad, .props = {{Prop::Y, -kSlide}}});
  }
  buildTitle();
  musicChannel_ = ambienceChannel_ = 0;
  playMenuSound();
  g.MainMenu = true;
  frame_ = eng::addFrameListener([this](double ms) { step(ms); });
  showBands(false);
  // A pop cut short by a new layout of the screen still leads to its game.
  const int popped = popping_;
  popping_ = 0;
  if (popped && eng::engine().scenes().relayingOut()) launch({}, popped);
}

void IntroScene::showProgress() {
  G().lastlevelOpen = computeLastLevelOpen();
  for (size_t i = 0; i < buttons_.size(); ++i) showButtonState(*buttons_[i], static_cast<int>(i) + 1);
}

void IntroScene::playMenuSound() {
  const Globals& g = G();
  eng::Audio& a = eng::audio();
  // Music five times in a row, the ambience six.
  if (g.MusicOn && !a.isPlaying(musicChannel_, music_)) {
    music_ = a.loadStream("mp3/musicintro.mp3");
    musicChannel_ = a.play(music_, {.loops = 4});
  }
  if (g.SoundOn && !a.isPlaying(ambienceChannel_, ambience_)) {
    ambience_ = a.loadStream("mp3/ambiente.mp3");
    ambienceChannel_ = a.play(ambience_, {.loops = 5});
  }
}

void IntroScene::hide(eng::Phase phase) {
  if (phase != eng::Phase::Will) return;
  G().MainMenu = false;
  profileCorner_.reset();
  view_ = nullptr;
  eng::Device& dev = eng::device();
  if (dev.platform == "Android") dev.setImmersive(true);
  eng::removeFrameListener(frame_);
  frame_ = {};
  eng::cancel(planeTimer_);
  // Only the menu's own tweens: the scene coming in has already built its view.
  eng::cancelTweensOwnedBy(name());
  eng::audio().stopAll();
}

void IntroScene::destroy() {
  scroll_.reset();
  scenery_.reset();
  avion_.reset();
  title_.reset();
  glow_.reset();
  train_.reset();
  buttons_.clear();
  balloons_.clear();
  butterflies_.clear();
  toys_.clear();
  positives_.clear();
  planeSound_.reset();
  music_.reset();
  ambience_.reset();
}

}  // namespace cm

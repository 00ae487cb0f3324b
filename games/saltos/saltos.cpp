#include "games/saltos/saltos.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "engine/anim/sequence.h"
#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "kit/pieces.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// ---- the game's values ----
// Lanes from the back (1, top) to the front (3): where the jump sits in the
// hurdle group, the y of its hurdle picture, the runners' base y, the colour of
// its calculation.
constexpr std::array<float, 3> kJumpOffset = {175, 105, 40};
constexpr std::array<float, 3> kJumpImageY = {275, 400, 525};
constexpr std::array<float, 3> kBaseY = {300, 420, 540};
const std::array<eng::Color, 3> kLaneColor = {eng::Color::rgb(0x008000), eng::Color::rgb(0x0067cc),
                                              eng::Color{0.8f, 0, 0, 1}};
constexpr std::array<float, 3> kLaneTextX = {290, 225, 170};
constexpr float kMiddleOffset = 105;  // lane 2's jump offset: x measured on the middle lane
constexpr float kRunnerSpacing = 30, kRunnerLift = 60;
// The runners' skeletons are drawn about 310 units tall (the rabbit's ears
// 400); at half that size a runner spans little more than its lane of 120, so
// the three do not pile up and a jump from the back lane stays on screen.
constexpr float kRunnerScale = 0.5f;

// The runners: skeleton, start position, lane.
struct RunnerStart {
  const char* skeleton;
  float x, y;
  int lane;
};
constexpr std::array<RunnerStart, 3> kRunners = {RunnerStart{"koalaat", 250, 300, 1},
                                                 RunnerStart{"conejoat", 150, 420, 2},
                                                 RunnerStart{"zorroat", 90, 540, 3}};
constexpr double kFoxOntoLaneMs = 100;
const char* const kRun = "correr";
const char* const kJump = "saltar";

// The track: backgrounds 1280 wide, the start line, the finish parked out of sight.
constexpr float kSpan = 1280, kSeamStretch = 1.001f;
constexpr float kStartX = 262, kLineY = 410;
constexpr float kParkedX = -1000;
constexpr float kMeta02X = -880, kMeta02Y = 30, kMeta01X = -1013, kMeta01Y = 250;
constexpr float kFinishShift = 2300;  // from the parked x to where the finish enters
constexpr float kFinishAfter = 500;   // the fox's middle-lane x at a jump that places the finish

// The hurdle group: reused once it has left on the left, 1960 units on from
// where it entered. It enters beyond the right edge so that no part of it
// (the sign stands to the left of the jumps) appears in view at once.
constexpr float kHurdleEnterAt = 1530;                   // + LEFT
constexpr float kHurdleReuseAt = kHurdleEnterAt - 1960;  // + LEFT
// The sign stands before the jumps, so that a runner waiting at its lane's
// jump or leaping it is never behind the sign.
constexpr float kSignX = -130, kSignY = 130, kSignScale = 0.9f, kSignBob = 2;
constexpr double kSignBobMs = 1000;
constexpr int kSignPictures = 3;
constexpr float kTargetSize = 110, kTargetY = 118;
const eng::Color kTargetColor{1, 0.8f, 0, 1};
constexpr float kLaneTextSize = 70, kLaneTextWidth = 200, kPlateRight = 8;

// The answer buttons.
constexpr float kButtonStep = 200, kButtonUp = 68, kButtonLabelUp = 10, kButtonLabelSize = 50,
                kButtonLabelWidth = 160;

// The countdown pictures "saltos/3.png" .. "saltos/0.png".
constexpr double kCountStepMs = 600, kPopMs = 400, kOutMs = 200;
constexpr float kPopScale = 1.1f, kPopFrom = 0.4f, kOutScale = 3, kLastOutScale = 2, kLastTurn = 1080;
// Four pictures at 600 ms each: the last pops at 1800 and has faded by 2400, when the race starts.
constexpr double kRaceAfterMs = 2400;

// Jumps.
constexpr float kJumpHeight = 90, kFoxJumpForward = 60;
constexpr double kRiseMs = 500, kFallMs = 500;
constexpr int kRestMinMs = 500, kRestMaxMs = 2000;

// The rivals.
constexpr float kRivalLook = 810;      // a wrong lane this near makes a rival hesitate
constexpr double kHesitateMs = 800, kRivalLaneMs = 700, kRivalRestLaneMs = 500, kCatchUpLaneMs = 100;
constexpr float kFarAhead = 1.1f;      // x of ANCHOt times this: far ahead beyond the right edge
// Speeds are units per frame: frameStep ignores the elapsed time it is given.
constexpr float kFallBackSpeed = 2, kCatchUpSpeed = 5.5f;
constexpr float kBehindLeft = 90;      // LEFT - this: left behind out of sight
constexpr float kStragglerX = -50, kStragglerNudge = 5;

constexpr double kFoxLaneMs = 500;

const char* const kClick = "mp3/click2.mp3";
const char* const kFoxJump = "mp3/salto2.mp3";
const char* const kRivalJump = "mp3/salto.mp3";

GameValues makeValues() {
  GameValues v;
  v.scene = "saltos";  // its number (6) and the bands come from its row of the game table
  v.speaker = SpeakerPlace::TopRight;  // the fox starts its run by the home button
  v.say = {"Elige el carril que da el número.",
           "Pick the lane that makes the number.",
           "Choisis le couloir qui fait le nombre.",
           "Scegli la corsia che fa il numero.",
           "Escolha a pista que dá o número.",
           "Выбери дорожку, где получается это число.",
           "Wähle die Bahn, die die Zahl ergibt."};
  v.home.image = "saltos/bhome_off.png";
  v.home.pressed = "saltos/bhome_on.png";
  v.home.stopAudioBeforeClick = true;
  v.home.scale = 0.8f;
  v.home.alpha = 1;
  v.home.at = eng::Vec2{72, 720 - 62};
  v.turn.birds = true;
  v.turn.jingle = true;
  v.turn.fixedJingle = "mp3/positive9.mp3";
  v.turn.music = true;
  v.stopAudio = StopAudioWhen::Never;  // the home button and the main menu stop it
  v.effects = {kClick, kFoxJump, kRivalJump, "mp3/button.mp3", "mp3/aplausos1.mp3", "mp3/win4.mp3"};
  return v;
}

// Ids 1 to 3 shift a runner by -30, 0 or +30: in lane 1 they stand at 270, 300 and 330. Runners
// sharing a lane so differ in depth, and the shift is too small against the 120 between lanes to
// upset their order.
float laneY(int lane, int id) { return kBaseY[static_cast<size_t>(lane - 1)] - kRunnerLift + kRunnerSpacing * id; }
float offset(int lane) { return kJumpOffset[static_cast<size_t>(lane - 1)]; }

}  // namespace

SaltosScene::SaltosScene() : GameScene(makeValues()) {}

// ---------------------------------------------------------------- the screen

void SaltosScene::buildBackdrop(eng::Group& view) {
  const Globals& g = G();
  for (size_t k = 0; k < 2; ++k) {
    auto f = eng::Image::create("saltos/fondo.png");
    f->name = "fondo";
    f->anchorX = 0;
    f->xScale = kSeamStretch;
    f->setPos(g.LEFT + kSpan * static_cast<float>(k), g.ALTO / 2);
    view.insert(f);
    v_.fondo[k] = f;
  }
  v_.salida = eng::Image::create("saltos/salida.png");
  v_.salida->name = "salida";
  v_.salida->setPos(kStartX, kLineY);
  view.insert(v_.salida);
  v_.metaLine = eng::Image::create("saltos/salida.png");
  v_.metaLine->name = "meta";
  v_.metaLine->setPos(kParkedX, kLineY);
  view.insert(v_.metaLine);
  v_.meta02 = eng::Image::create("saltos/meta02.png");
  v_.meta02->name = "meta02";
  v_.meta02->setPos(kMeta02X, kMeta02Y);
  view.insert(v_.meta02);
}

void SaltosScene::buildFixed(eng::Group& view) {
  const Globals& g = G();
  // The hurdle: sign with the target, the three jumps and the lane calculations.
  v_.hurdle = eng::Group::create();
  v_.hurdle->name = "valla";
  v_.hurdle->x = kParkedX;
  view.insert(v_.hurdle);
  // The sign travels with the hurdle but is drawn above the runners, so that
  // no runner ever hides the target.
  v_.signLayer = eng::Group::create();
  v_.signLayer->name = "cartelCapa";
  v_.signLayer->x = v_.hurdle->x;
  auto signGroup = eng::Group::create();
  signGroup->name = "cartel";
  signGroup->setPos(kSignX, kSignY);
  signGroup->setScale(kSignScale);
  v_.signLayer->insert(signGroup);
  for (int k = 1; k <= kSignPictures; ++k) {
    auto pic = eng::Image::create("saltos/figura0" + std::to_string(k) + ".png");
    pic->name = "figura0" + std::to_string(k);
    pic->isVisible = k == 1;
    signGroup->insert(pic);
    v_.signs[static_cast<size_t>(k - 1)] = pic;
  }
  v_.signText = label("", 0, kTargetY - kSignY, {.size = kTargetSize, .color = kTargetColor, .maxWidth = 220});
  v_.signText->name = "objetivo";
  signGroup->insert(v_.signText);
  eng::thereAndBack(signGroup, {{Prop::Y, kSignY - kSignBob}}, kSignBobMs / 2, kSignBobMs / 2, 0, Ease::InOutQuad,
                    Ease::InOutQuad);
  for (int k = 1; k <= 3; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    // A light plate keeps every lane colour readable on the track; the hurdle,
    // with the lane's mark, stands in front of its left end.
    auto plate = eng::Image::create("saltos/placa" + std::to_string(k) + ".png");
    plate->name = "placa" + std::to_string(k);
    plate->setPos(kLaneTextX[i] + kPlateRight, kJumpImageY[i]);
    v_.hurdle->insert(plate);
    auto jumpPic = eng::Image::create("saltos/salto" + std::to_string(k) + ".png");
    jumpPic->name = "salto" + std::to_string(k);
    jumpPic->setPos(kJumpOffset[i], kJumpImageY[i]);
    v_.hurdle->insert(jumpPic);
    auto t = label("", kLaneTextX[i], kJumpImageY[i] + 4,
                   {.size = kLaneTextSize, .color = kLaneColor[i], .maxWidth = kLaneTextWidth});
    t->name = "carril" + std::to_string(k);
    v_.hurdle->insert(t);
    v_.laneTexts[i] = t;
  }

  // The runners, in their own group so that depth order works among them.
  // The sign lies under the runners: a runner on the top lane, passing its
  // post on the way to the jump, runs in front of it and is never hidden.
  view.insert(v_.signLayer);
  v_.runnersGroup = addGroup(view, "corredores");
  chars_.clear();
  chars_.loadScale = kRunnerScale;
  for (size_t i = 0; i < 3; ++i) {
    Runner& r = v_.runners[i];
    r.id = static_cast<int>(i) + 1;
    r.pos = kRunners[i].lane;
    r.node = eng::Group::create();
    r.node->name = kRunners[i].skeleton;
    r.node->setPos(kRunners[i].x, kRunners[i].y);
    r.Oy = kRunners[i].y;
    v_.runnersGroup->insert(r.node);
    r.hop = addGroup(*r.node, "salto");
    chars_.load(*r.hop, kRunners[i].skeleton, 0, 0);
  }
  // The fox steps onto its lane.
  Runner& fox = v_.runners[2];
  fox.cambiandopos = true;
  eng::tweenTo(fox.node, {.time = kFoxOntoLaneMs,
                          .props = {{Prop::Y, laneY(fox.pos, fox.id)}},
                          .onComplete = [this] {
                            Runner& f = v_.runners[2];
                            f.cambiandopos = false;
                            f.Oy = f.node->y;
                          }});

  v_.meta01 = eng::Image::create("saltos/meta01.png");
  v_.meta01->name = "meta01";
  v_.meta01->setPos(kMeta01X, kMeta01Y);
  view.insert(v_.meta01);

  // The answer buttons, lane 1 to 3 from left to right, labels above them.
  for (int k = 1; k <= 3; ++k) {
    eng::ButtonSpec desc;
    desc.defaultFile = "saltos/b" + std::to_string(k) + "_off" + ".png";
    desc.overFile = "saltos/b" + std::to_string(k) + "_on" + ".png";
    desc.id = "carril" + std::to_string(k);
    desc.onRelease = [this, k](const std::string&) { answer(k); };
    auto b = eng::ImageButton::create(desc);
    b->name = "boton" + std::to_string(k);
    b->setPos(g.ANCHO / 2 + kButtonStep * static_cast<float>(k - 2), g.ALTO - kButtonUp);
    view.insert(b);
  }
  for (int k = 1; k <= 3; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    auto t = label("", g.ANCHO / 2 + kButtonStep * static_cast<float>(k - 2), g.ALTO - kButtonUp - kButtonLabelUp,
                   {.size = kButtonLabelSize, .maxWidth = kButtonLabelWidth});
    t->name = "etiqueta" + std::to_string(k);
    view.insert(t);
    v_.buttonTexts[i] = t;
  }

  v_.countdown = addGroup(view, "cuentaatras");
}

void SaltosScene::onEnter() { v_.numbers = saltos::numberList(G().nivel); }

// ---------------------------------------------------------------- the race

void SaltosScene::newTurn() {
  eng::log("nuevoturno");
  turnAudio();
  // The runners breathe at the line while the countdown runs.
  chars_.start();
  countdown();
}

void SaltosScene::countdown() {
  const Globals& g = G();
  for (int n = 3; n >= 0; --n) {
    const double at = kCountStepMs * (3 - n);
    auto pic = eng::Image::create("saltos/" + std::to_string(n) + ".png");
    pic->name = "cuenta" + std::to_string(n);
    pic->setPos(g.ANCHO / 2, g.ALTO / 2);
    pic->alpha = 0;
    pic->setScale(kPopFrom);
    v_.countdown->insert(pic);
    eng::tweenTo(
        pic,
        {.time = kPopMs, .delay = at, .ease = Ease::OutElastic, .props = {{Prop::Alpha, 1}, {Prop::Scale, kPopScale}}});
    eng::PropList out = {{Prop::Alpha, 0}, {Prop::Scale, n > 0 ? kOutScale : kLastOutScale}};
    if (n == 0) out.push_back({Prop::Rotation, kLastTurn});
    eng::tweenTo(pic, {.time = kOutMs, .delay = at + kPopMs, .props = std::move(out),
                       .onComplete = [w = std::weak_ptr<eng::Image>(pic)] {
                         if (auto p = w.lock()) p->removeSelf();
                       }});
  }
  later(kRaceAfterMs, [this] { startRace(); });
}

void SaltosScene::startRace() {
  inPlay = true;
  v_.racing = true;
  for (Runner& r : v_.runners) run(r);
  setFrameStep([this](double) { frameStep(); });
  nuevoturno();
}

void SaltosScene::nuevoturno() {
  eng::log("nuevoturno");
  v_.turn = saltos::drawTurn(v_.numbers, rightLane_);
  rightLane_ = v_.turn.rightLane;
  v_.foxJumped = false;
  v_.signText->setText(std::to_string(v_.turn.target));
  fitWidth(*v_.signText, 220);
  const int pic = eng::random(kSignPictures);
  for (size_t k = 0; k < v_.signs.size(); ++k) v_.signs[k]->isVisible = static_cast<int>(k) + 1 == pic;
  for (size_t i = 0; i < 3; ++i) {
    const std::string text = v_.turn.lanes[i].text();
    v_.laneTexts[i]->setText(text);
    fitWidth(*v_.laneTexts[i], kLaneTextWidth);
    v_.buttonTexts[i]->setText(text);
    fitWidth(*v_.buttonTexts[i], kButtonLabelWidth);
  }
}

// The jumps are staggered, so x can't be compared across lanes as it is. A fox at x 90 counts as
// 90 + 105 - 40 = 155 in lane 3 and as 20 in lane 1.
float SaltosScene::middleX(const Runner& r) const { return r.x() + kMiddleOffset - offset(r.pos); }

void SaltosScene::frameStep() {
  const Globals& g = G();
  Runner& fox = v_.runners[2];
  // Depth order: the one nearest the front is drawn in front.
  for (Runner& r : v_.runners) {
    if (r.saltando) continue;
    bool behind = true, front = true;
    for (Runner& o : v_.runners) {
      if (&o == &r) continue;
      if (r.node->y >= o.node->y) behind = false;
      if (r.node->y <= o.node->y) front = false;
    }
    if (behind) r.node->toBack();
    if (front) r.node->toFront();
  }
  if (!inPlay)
    for (Runner& r : v_.runners) r.vel = saltos::kBaseSpeed;

  const float v = fox.vel;
  if (v > 0) {
    v_.hurdle->x -= v;
    if (v_.hurdle->x < kHurdleReuseAt + g.LEFT && !v_.finishPlaced) {
      v_.hurdle->x = kHurdleEnterAt + g.LEFT;
      nuevoturno();
    }
    v_.signLayer->x = v_.hurdle->x;
    for (size_t k = 0; k < 2; ++k) {
      v_.fondo[k]->x -= v;
      if (v_.fondo[k]->x <= -kSpan + g.LEFT) {
        v_.fondo[k]->x = kSpan + g.LEFT - v;
        v_.fondo[1 - k]->x = g.LEFT;
      }
    }
    for (auto* n : {v_.salida.get(), v_.metaLine.get(), v_.meta01.get(), v_.meta02.get()}) n->x -= v;
    if (inPlay && v_.finishPlaced && middleX(fox) > v_.metaLine->x) {
      win();
      return;
    }
  }

  // The fox at the hurdle.
  const float d = v_.hurdle->x + offset(fox.pos) - fox.x();
  const auto at = saltos::foxAtHurdle(fox.vel, d, fox.pos == rightLane_);
  fox.vel = at.v;
  if (at.standby) queueStandby(fox);
  if (at.jump) jump(fox);

  for (size_t i = 0; i < 2; ++i) rivalStep(v_.runners[i]);
}

void SaltosScene::rivalStep(Runner& r) {
  const Globals& g = G();
  const Runner& fox = v_.runners[2];
  r.node->x = r.node->x - fox.vel + r.vel;
  const float d = v_.hurdle->x + offset(r.pos) - r.x();
  if (r.x() < kFarAhead * g.ANCHOt) {
    if (r.pos == rightLane_) {
      if (d > 0 && d <= saltos::kReach) jump(r);
    } else if (d > 0 && d < kRivalLook) {
      queueStandby(r);
      r.vel = r.vel * d / kRivalLook;
      if (r.esperando) {
        r.esperando = false;
        const int id = r.id;
        later(kHesitateMs, [this, id] {
          Runner& me = v_.runners[static_cast<size_t>(id - 1)];
          me.esperando = true;
          // A rival takes the right lane only after the fox has jumped it:
          // taking it earlier would show the child the answer. Until then it
          // waits at the hurdle, hesitating anew.
          if (!v_.foxJumped) return;
          changeLane(me, rightLane_, kRivalLaneMs);
          me.vel = saltos::kBaseSpeed;
          run(me);
        });
      }
    } else if (r.x() < kStragglerX) {
      jump(r);
      r.node->x += kStragglerNudge;
      r.vel = kCatchUpSpeed;
      queueStandby(r);
    }
  } else {
    r.vel = kFallBackSpeed;
    run(r);
  }
  if (r.x() < g.LEFT - kBehindLeft) {
    r.vel = kCatchUpSpeed;
    if (v_.foxJumped) changeLane(r, rightLane_, kCatchUpLaneMs);
    run(r);
  }
}

// rivalStep calls this frame after frame for a rival out of view, so it acts only on a change. A
// queued standby counts as one: play is then called again though the run is current.
void SaltosScene::run(Runner& r) {
  Character* c = chars_.at(r.id);
  if (!c) return;
  // Setting the run again while it plays would restart its cycle every frame.
  if (c->current() != kRun || r.standbyQueued) c->play(kRun, true);
  r.standbyQueued = false;
}

void SaltosScene::queueStandby(Runner& r) {
  // Near a hurdle this is called frame after frame; the flag lets one standby into the queue until
  // run or jump clears it.
  if (r.standbyQueued) return;
  r.standbyQueued = true;
  chars_.queue(r.id, kStandby, true);
}

void SaltosScene::changeLane(Runner& r, int lane, double ms) {
  if (r.cambiandopos) return;
  r.cambiandopos = true;
  const float toX = r.node->x + offset(lane) - offset(r.pos);
  const float toY = laneY(lane, r.id);
  const size_t i = static_cast<size_t>(r.id - 1);
  eng::tweenTo(
      r.node,
      {.time = ms, .ease = Ease::OutQuad, .props = {{Prop::X, toX}, {Prop::Y, toY}}, .onComplete = [this, i, lane] {
         Runner& me = v_.runners[i];
         me.pos = lane;
         me.Oy = me.node->y;
         me.cambiandopos = false;
       }});
}

void SaltosScene::jump(Runner& r) {
  if (r.saltando) return;
  const bool isFox = r.id == 3;
  playNow(isFox ? kFoxJump : kRivalJump);
  chars_.play(r.id, kJump, false);
  chars_.queue(r.id, kRun, true);
  r.standbyQueued = false;
  r.vel = saltos::speedAfterJump(r.vel);
  r.saltando = true;
  const size_t i = static_cast<size_t>(r.id - 1);
  // The lift is the hop group's: a lane change meanwhile moves the runner underneath.
  eng::Anim(r.hop)
      .then({.time = kRiseMs, .ease = Ease::OutQuad, .props = {{Prop::Y, -kJumpHeight}}})
      .then({.time = kFallMs, .ease = Ease::InQuad, .props = {{Prop::Y, 0}}})
      .then([](eng::Node& n) {
        return eng::TweenSpec{.time = static_cast<double>(eng::random(kRestMinMs, kRestMaxMs)),
                              .props = {{Prop::Y, n.y}}};
      })
      .call([this, i] {
        Runner& me = v_.runners[i];
        if (me.id != 3) changeLane(me, eng::random(3), kRivalRestLaneMs);
        me.saltando = false;
      })
      .start();
  if (isFox) {
    ++v_.foxJumps;
    v_.foxJumped = true;
    if (!v_.finishPlaced && middleX(r) > kFinishAfter) placeFinish();
    eng::tweenTo(r.hop, {.time = kRiseMs, .props = {{Prop::X, r.hop->x + kFoxJumpForward}}});
  }
}

void SaltosScene::placeFinish() {
  v_.finishPlaced = true;
  v_.metaLine->x = kParkedX + kFinishShift;
  v_.meta02->x = kMeta02X + kFinishShift;
  v_.meta01->x = kMeta01X + kFinishShift;
}

void SaltosScene::win() {
  if (v_.won) return;
  v_.won = true;
  v_.racing = false;
  eng::audio().stopAll();
  victoria();
}

// ---------------------------------------------------------------- the touches

void SaltosScene::answer(int lane) {
  playNow(kClick);
  Runner& fox = v_.runners[2];
  if (!inPlay || !v_.racing || v_.won || fox.cambiandopos) return;
  const saltos::Calc& c = v_.turn.lanes[static_cast<size_t>(lane - 1)];
  answered(lane == rightLane_, c.sum ? SumKind::Addition : SumKind::Subtraction, c.largest());
  voice::sayCalc(c.text());
  changeLane(fox, lane, kFoxLaneMs);
}

void SaltosScene::onLeave() { chars_.stop(); }

// The button of the lane whose sum is right, while the race runs.
ShowMove SaltosScene::showMove() {
  if (!inPlay || !v_.racing || v_.won || v_.runners[2].cambiandopos || v_.runners[2].pos == rightLane_) return {};
  const Globals& g = G();
  const eng::Vec2 at = view().localToContent(g.ANCHO / 2 + kButtonStep * static_cast<float>(rightLane_ - 2), g.ALTO - kButtonUp);
  // Clear of the button's label, the sum the child reads.
  const auto& t = v_.buttonTexts[static_cast<size_t>(rightLane_ - 1)];
  return ShowMove::tap(at, t ? std::max(50.f, t->width() * t->xScale / 2 + 10) : 50.f);
}

}  // namespace cm

#include "games/whack/whack.h"

#include <algorithm>
#include <string>

#include "app/globals.h"
#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/touch.h"
#include "kit/calc_text.h"
#include "kit/emitters.h"
#include "kit/pieces.h"
#include "kit/scenery.h"

namespace cm {

using eng::Ease;
using eng::Prop;

namespace {

// ---- the game's values ----
constexpr double kSignUpMs = 4000;      // D: how long a sign stays up
constexpr double kFirstPopMs = 4000;    // from the level's start to its first sign
constexpr double kGoalToWinMs = 1500;   // from the ninth star to the level won
constexpr double kUpperDifference = 2;  // a difference x-y = v draws x from v to 2v

struct HoleSpot {
  float dx, dy;      // from (ANCHO/2, ALTO)
  float leftShare;   // times LEFT, added to x (the outer holes follow the screen's edge)
  float sx, sy;      // figure scale; a negative x mirrors it
};
// Back row, middle row, front row.
constexpr HoleSpot kHoleSpots[whack::kHoles] = {
    {0, -470, 0, 0.6f, 0.6f},         {-300, -460, 0, 0.6f, 0.6f},    {300, -460, 0, 0.6f, 0.6f},
    {-160, -320, 0, -0.8f, 0.8f},     {160, -320, 0, -0.8f, 0.8f},    {0, -140, 0, 0.85f, 0.9f},
    {-320, -150, 0.5f, 0.9f, 0.9f},   {320, -150, -0.5f, 0.9f, 0.9f},
};

// The rabbits: two sheets of 10 frames. A rabbit rises and ducks at the pace
// of a pop of 900 ms, and stays up, blinking now and then, while its sign is up.
constexpr float kFrameW = 384, kFrameH = 286;
constexpr int kFrames = 10;
constexpr double kPopMs = 900;
constexpr int kHoldRepeats = 3;  // the pop's hold of frame 5, three times over, then a blink
constexpr int kTopFrame = 5;
const char* const kRabbitSheets[2] = {"whack/conejo01.png", "whack/conejo02.png"};
const char* const kMask = "whack/mascara.png";

// The sign: a board standing on its foot, folded down and faded out when
// idle, and its text. Its foot stands above the figure's centre by as much as
// the rabbit's ears reach (67 frame units times the figure's height scale), so
// that the rabbit holds it up without hiding the text.
const char* const kBoard = "whack/cartel.png";
constexpr float kSignFoot = 50, kEarsUp = 67;
constexpr float kBoardScale = 0.6f, kBoardFolded = 0.1f;
constexpr float kTextUp = 76, kTextSize = 50;
constexpr float kTextMaxWidth = 140;  // the board's writing area at its scale
const eng::Color kTextColor{0.3f, 0.9f, 0.2f, 1};
constexpr double kRiseMs = 300, kFoldMs = 300;
constexpr double kTapFoldMs = 400, kTapShrinkMs = 400, kTapFadeMs = 600;
constexpr float kTapTextFrom = 2;

// The sparkles of a right tap: radius, rotation, scale, alpha, flight.
constexpr Emitter kSparkRecord{.radiusRange = 150,
                               .particleRotation = 360,
                               .initScale = 0.1f,
                               .endScale = 0.7f,
                               .initAlpha = 1,
                               .endAlpha = 0,
                               .particleDuration = 1000};
constexpr int kSparkles = 10, kParticles = 20;

// The butterflies: two yellow ones at 500 ms a wing beat, one at 400 ms.
constexpr float kButterflyW = 79, kButterflyH = 74;
constexpr int kButterflyFrames = 6;

const char* const kApplause = "mp3/aplausos1.mp3";
const char* const kWin = "mp3/win2.mp3";
const char* const kWrong = "mp3/wrong5.mp3";
const char* const kBounce = "mp3/positive1.mp3";
const char* const kClick = "mp3/button.mp3";
constexpr int kChimes = 4;  // "mp3/confirm1..4.mp3"

GameValues makeValues() {
  GameValues v;
  v.scene = "whack";  // its number (2) comes from its row of the game table
  v.speaker = SpeakerPlace::TopRight;  // the lowest left sign rises by the home button
  v.say = {"Toca los carteles que dan el número.",
           "Tap the signs that make the number.",
           "Touche les panneaux qui font le nombre.",
           "Tocca i cartelli che fanno il numero.",
           "Toque nas placas que dão o número.",
           "Нажми на таблички, где получается это число.",
           "Tippe auf die Schilder, die die Zahl ergeben."};
  v.home.click = kClick;
  v.home.alpha = 0.8f;
  v.turn.jingle = false;  // a new track at each level, no jingle
  v.turn.music = true;
  v.stopAudio = StopAudioWhen::HideWill;
  v.winJingle = kWin;
  v.effects = {kApplause, kWin, kWrong, kBounce, kClick};
  // The level starts as the scene starts to show: its badge and rabbits come in with it.
  v.firstTurn = FirstTurn::ShowWill;
  return v;
}

constexpr float kBadgeCorner = 115;

BadgeValues badgeValues() {
  return {.shadowRadius = 110,
          .discRadius = 100,
          .discFill = eng::Color{1, 1, 1, 0.8f},
          .stars = whack::kStarsToWin,
          .starScale = 0.9f,
          .ringRadius = 90,
          .startIndex = 5,
          .numberSize = 150,
          .numberColor = eng::Color{1, 0.6f, 0, 1},
          // The target breathes gently after each bounce.
          .pulseTo = 1.08f,
          .pulseBack = 1.0f,
          .pulseMs = 700.0,
          // From twice its size the number (150 high) would reach past the corner it stands 115 from.
          .numberBounceFrom = 1.25f};
}

// The sun and the clouds of the sky (whack/fondo.png, 1280 x 720), drawn apart
// from it.
constexpr cm::SkyPiece kWhackSky[] = {{"whack/sol.png", 1050, 96},
                                      {"whack/nube1.png", 420, 80},
                                      {"whack/nube2.png", 760, 150},
                                      {"whack/nube3.png", 250, 190},
                                      {"whack/nube4.png", 1180, 230}};

// The backdrop's stretch: to the visible width when the picture is narrower.
void stretchToWidth(eng::Image& img, float visibleWidth) {
  if (img.width() < visibleWidth) img.xScale = visibleWidth / img.width();
}

}  // namespace

WhackScene::WhackScene()
    : GameScene(makeValues()),
      target_(whack::kFirstTarget),
      phase_(eng::random(1, 1000)),
      timeOrigin_(eng::now()) {}

int WhackScene::levelsWon() const { return const_cast<WhackScene*>(this)->wins().count; }

int WhackScene::signsUp() const {
  return static_cast<int>(std::count_if(v_.signs.begin(), v_.signs.end(), [](const Sign& s) { return s.touchable; }));
}

// ---------------------------------------------------------------- the visit

void WhackScene::buildBackdrop(eng::Group& backdrop) {
  const Globals& g = G();
  for (const char* name : {"whack/fondo.png", "whack/escenario.jpg"}) {
    auto bg = eng::Image::create(name);
    bg->setPos(g.ANCHO / 2, g.ALTO / 2);
    stretchToWidth(*bg, g.ANCHOt);
    const bool sky = name == std::string("whack/fondo.png");
    bg->name = sky ? "fondo" : "escenario";
    backdrop.insert(bg);
    // The sun and the clouds follow the sky's stretch but stay round.
    if (sky) placeSkyPieces(backdrop, *bg, kWhackSky);
  }
}

void WhackScene::buildFixed(eng::Group& scenery) {
  const Globals& g = G();
  auto field = addGroup(scenery, "holes");

  // The signs, under the figures.
  for (int h = 1; h <= whack::kHoles; ++h) {
    const HoleSpot& spot = kHoleSpots[h - 1];
    Sign& s = v_.signs[static_cast<size_t>(h - 1)];
    s.group = eng::Group::create();
    s.group->name = "sign" + std::to_string(h);
    s.group->setPos(g.ANCHO / 2 + spot.dx + spot.leftShare * g.LEFT, g.ALTO + spot.dy + kSignFoot - kEarsUp * spot.sy);
    s.board = eng::Image::create(kBoard);
    s.board->name = "cartel";
    s.board->setAnchor(0.5f, 1);
    s.board->xScale = kBoardScale;
    s.board->yScale = kBoardFolded;
    s.board->alpha = 0;
    s.board->isHitTestable = true;  // a sign takes its tap from the moment it starts to rise
    s.board->touchMin = eng::kFingerTouch;  // the sign is short while it unfolds
    s.board->onTouch = [this, h](const eng::TouchEvent& e) {
      if (e.phase != eng::TouchPhase::Began) return false;
      return tapSign(h);
    };
    s.group->insert(s.board);
    s.text = eng::Text::create("", 0, -kTextUp, "fredoka", kTextSize);
    s.text->name = "signText";
    s.text->embossed = true;
    s.text->color = kTextColor;
    s.text->alpha = 0;
    s.group->insert(s.text);
  }

  // The figures: two rabbits in one masked group, hidden until the scene shows.
  const std::vector<int> frames = whack::popFrames(false);
  const auto top = std::find(frames.begin(), frames.end(), kTopFrame);
  const auto lastTop = std::find(frames.rbegin(), frames.rend(), kTopFrame).base();
  const double frameMs = kPopMs / static_cast<double>(frames.size());
  for (int h = 1; h <= whack::kHoles; ++h) {
    const HoleSpot& spot = kHoleSpots[h - 1];
    Figure& f = v_.figures[static_cast<size_t>(h - 1)];
    f.group = eng::Group::create();
    f.group->name = "figure" + std::to_string(h);
    f.group->setPos(g.ANCHO / 2 + spot.dx + spot.leftShare * g.LEFT, g.ALTO + spot.dy);
    f.group->xScale = spot.sx;
    f.group->yScale = spot.sy;
    f.group->isVisible = false;
    for (int k = 0; k < 2; ++k) {
      // The second rabbit of the nearer holes holds its top pose a little longer.
      const bool longHold = k == 1 && h >= 4;
      eng::Sequence rise, hold, duck;
      rise.name = "rise";
      rise.frames.assign(frames.begin(), top + 1);
      rise.loopCount = 1;
      hold.name = "up";
      const std::vector<int> pop = whack::popFrames(longHold);
      hold.frames.assign(static_cast<size_t>(kHoldRepeats * std::count(pop.begin(), pop.end(), kTopFrame)), kTopFrame);
      hold.frames.push_back(kTopFrame + 1);  // the blink
      duck.name = "duck";
      duck.frames.assign(lastTop, frames.end());
      duck.loopCount = 1;
      for (eng::Sequence* q : {&rise, &hold, &duck}) q->timeMs = frameMs * static_cast<double>(q->frames.size());
      auto r = eng::Sprite::create({kRabbitSheets[k], kFrameW, kFrameH, kFrames}, {rise, hold, duck});
      r->name = k == 0 ? "rabbit1" : "rabbit2";
      r->isVisible = k == 0;
      f.group->insert(r);
      f.rabbits[static_cast<size_t>(k)] = r;
    }
  }
  // Row by row from the back, signs then figures: a nearer row's sign stands
  // in front of the holes behind it, and a rabbit in front of its own sign.
  for (auto [first, last] : {std::pair{1, 3}, std::pair{4, 5}, std::pair{6, 8}}) {
    for (int h = first; h <= last; ++h) field->insert(v_.signs[static_cast<size_t>(h - 1)].group);
    for (int h = first; h <= last; ++h) field->insert(v_.figures[static_cast<size_t>(h - 1)].group);
  }

  // Three butterflies wander over the scene, far outside it most of the time.
  for (int k = 0; k < 3; ++k) {
    eng::Sequence fly;
    fly.name = "fly";
    fly.start = 1;
    fly.count = kButterflyFrames;
    fly.timeMs = k < 2 ? 500 : 400;
    auto b = eng::Sprite::create({k < 2 ? "images/mariposa1.png" : "images/mariposa2.png", kButterflyW, kButterflyH,
                                  kButterflyFrames},
                                 {fly});
    b->name = "butterfly";
    whack::Point p = whack::butterflyAt(k + 1, eng::now() - timeOrigin_, phase_);
    b->setPos(static_cast<float>(p.x), static_cast<float>(p.y));
    b->play();
    field->insert(b);
    v_.butterflies[static_cast<size_t>(k)] = b;
  }

  // Sparkles fly in the effects layer, above everything but the badge and
  // the home button. The badge stands 15 units further in than the corner at
  // 100, 100, so that the ring's shadow and outer stars are not cut by the
  // screen's edges.
  v_.badge.emplace(chrome(), g.LEFT + kBadgeCorner, kBadgeCorner, badgeValues());
}

void WhackScene::onShowWill() {
  for (auto& f : v_.figures)
    if (f.group) f.group->isVisible = true;
}

void WhackScene::onLeave() {
  v_.pops.stop();
  for (auto& f : v_.figures)
    if (f.group) f.group->removeSelf();
}

// ---------------------------------------------------------------- the level

void WhackScene::newTurn() {
  Globals& g = G();
  if (g.MusicOn) turnAudio();
  v_.score = 0;
  v_.metaAlcanzada = false;
  if (!replayingTurn()) target_ = whack::nextTarget(target_, g.nivel);
  eng::log("nuevo nivel: objetivo ", target_);
  if (v_.badge) {
    v_.badge->setNumber(target_);
    actualizaMarcador(true);
  }
  inPlay = true;
  v_.pops.startPaced(kFirstPopMs, [this] { return saleConejo(); });
  setFrameStep([this](double now) { moveButterflies(now); });
}

double WhackScene::saleConejo() {
  if (v_.metaAlcanzada) return -1;  // the level is over
  birdsong();

  std::array<bool, whack::kHoles> up{};
  for (size_t i = 0; i < up.size(); ++i) up[i] = v_.signs[i].touchable;
  const int h = whack::freeHole(up);
  if (h == 0)  // every sign up: try again later
    return eng::random(static_cast<int>(kSignUpMs * 0.5), static_cast<int>(kSignUpMs));
  const size_t i = static_cast<size_t>(h - 1);

  // One of the two rabbits rises and stays up until its sign folds. The mask
  // limits the figure while the rabbit moves; the empty hole and the rabbit
  // at the top lie wholly inside it, so at rest the figure is drawn without
  // one (a masked group costs two extra screen-sized passes).
  Figure& f = v_.figures[i];
  const int which = eng::random(100) < 50 ? 1 : 0;
  ++f.pops;
  if (f.group) f.group->maskImage = kMask;
  std::weak_ptr<eng::Group> figure = f.group;
  for (int k = 0; k < 2; ++k) {
    auto& r = f.rabbits[static_cast<size_t>(k)];
    if (!r) continue;
    r->isVisible = k == which;
    if (k == which) {
      std::weak_ptr<eng::Sprite> me = r;
      r->setSequence("rise");
      r->onSprite = [figure, me](const std::string& phase) {
        auto g = figure.lock();
        auto sprite = me.lock();
        if (!g || !sprite || phase != "ended") return;
        g->maskImage.clear();
        if (sprite->sequence() == "rise") {
          sprite->setSequence("up");
          sprite->play();
        }
      };
      r->play();
    }
  }
  // It ducks as its sign folds, unless a tap has sent it down already.
  later(kSignUpMs, [this, i, pop = f.pops] {
    if (v_.figures[i].pops == pop) duck(i);
  });

  // Its sign rises with a calculation of the value.
  Sign& s = v_.signs[i];
  s.resultado = whack::signValue(target_);
  s.calc = drawAnyOperation(s.resultado, kUpperDifference);
  setSignText(s, s.calc.text());
  s.touchable = true;
  eng::cancelTweensOf(s.board.get());
  eng::cancelTweensOf(s.text.get());
  s.text->alpha = 0;
  eng::tweenTo(s.board, {.time = kRiseMs, .props = {{Prop::YScale, kBoardScale}, {Prop::Alpha, 1}}});
  eng::tweenTo(s.text, {.time = kRiseMs, .props = {{Prop::Alpha, 1}}});
  // After its time it folds back; it can be tapped until its text has faded.
  eng::tweenTo(s.board, {.time = kFoldMs, .delay = kSignUpMs, .props = {{Prop::YScale, kBoardFolded}, {Prop::Alpha, 0}}});
  eng::tweenTo(s.text, {.time = kFoldMs,
                        .delay = kSignUpMs,
                        .props = {{Prop::Alpha, 0}},
                        .onComplete = [this, i] { v_.signs[i].touchable = false; }});

  return eng::random(static_cast<int>(kSignUpMs * 0.5), static_cast<int>(kSignUpMs));
}

void WhackScene::duck(size_t i) {
  Figure& f = v_.figures[i];
  for (auto& r : f.rabbits) {
    if (!r || !r->isVisible || (r->sequence() != "rise" && r->sequence() != "up")) continue;
    if (f.group) f.group->maskImage = kMask;
    r->setSequence("duck");
    r->play();
  }
}

void WhackScene::setSignText(Sign& s, const std::string& text) {
  s.text->setText(text);
  s.text->setScale(1);
  fitWidth(*s.text, kTextMaxWidth);
}

// ---------------------------------------------------------------- the touches

bool WhackScene::tapSign(int hole) {
  Sign& s = v_.signs[static_cast<size_t>(hole - 1)];
  if (!s.touchable || v_.metaAlcanzada) return false;
  s.touchable = false;
  setSignText(s, std::to_string(s.resultado));
  voice::sayCalc(s.calc.text() + "=" + std::to_string(s.resultado));
  const float x = s.group->x, y = s.group->y - kTextUp;
  const bool right = s.resultado == target_;
  v_.score = whack::scoreAfter(v_.score, right);
  const SumKind kind = s.calc.op == '+' ? SumKind::Addition : s.calc.op == '-' ? SumKind::Subtraction : SumKind::Product;
  answered(right, kind, std::max({s.calc.a, s.calc.b, s.resultado}));
  if (right) {
    sparks(x, y);
    if (G().SoundOn) playNow("mp3/confirm" + std::to_string(eng::random(kChimes)) + ".mp3");
  } else {
    playNow(kWrong);
  }

  // The sign folds away and its value shrinks into place as it fades.
  eng::cancelTweensOf(s.board.get());
  eng::cancelTweensOf(s.text.get());
  s.text->alpha = 1;
  eng::tweenTo(s.board, {.time = kTapFoldMs, .props = {{Prop::YScale, kBoardFolded}, {Prop::Alpha, 0}}});
  ++v_.figures[static_cast<size_t>(hole - 1)].pops;  // its rabbit ducks now, not at the fold
  duck(static_cast<size_t>(hole - 1));
  eng::tweenFrom(s.text, {.time = kTapShrinkMs,
                          .props = {{Prop::XScale, kTapTextFrom * s.text->xScale}, {Prop::YScale, kTapTextFrom}}});
  eng::tweenTo(s.text, {.time = kTapFadeMs, .props = {{Prop::Alpha, 0}}});

  actualizaMarcador(right);
  return true;
}

void WhackScene::sparks(float x, float y) {
  const Emitter& e = kSparkRecord;
  for (int k = 0; k < kSparkles; ++k) emitter::emit(e, effects(), x, y, "brillo" + std::to_string(eng::random(3)) + ".png");
  for (int k = 0; k < kParticles; ++k)
    emitter::emit(e, effects(), x, y, "particle" + std::to_string(eng::random(0, 4)) + ".png");
}

void WhackScene::actualizaMarcador(bool bounce) {
  if (!v_.badge) return;
  const bool full = v_.badge->actualizaMarcador(v_.score, bounce);
  if (!full || v_.metaAlcanzada) return;
  // Nine stars: no more signs, taps are ignored, and the level is won shortly.
  v_.metaAlcanzada = true;
  playNow(kApplause);
  v_.pops.stop();
  later(kGoalToWinMs, [this] { levelWon(); });
}

void WhackScene::levelWon() {
  v_.pops.stop();
  clearFrameStep();
  const RecordOutcome out = victoria();
  eng::log("victoria nivel ", wins().count);
  eng::log(out.next == AfterWin::MainMenu ? "fin juego" : "pasa nivel");
}

void WhackScene::moveButterflies(double nowMs) {
  for (int k = 0; k < 3; ++k) {
    auto& b = v_.butterflies[static_cast<size_t>(k)];
    if (!b) continue;
    whack::Point p = whack::butterflyAt(k + 1, nowMs - timeOrigin_, phase_);
    b->setPos(static_cast<float>(p.x), static_cast<float>(p.y));
  }
}

// A sign that is up and shows a sum that makes the target.
ShowMove WhackScene::showMove() {
  if (v_.metaAlcanzada) return {};
  for (const Sign& s : v_.signs)
    if (s.touchable && s.resultado == target_ && s.text && s.text->effectivelyVisible())
      return ShowMove::tap(centreOnScreen(*s.text), std::max(s.text->width(), s.text->height()) / 2);
  return {};
}

}  // namespace cm

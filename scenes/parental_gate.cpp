#include "scenes/parental_gate.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/build_settings.h"
#include "app/globals.h"
#include "app/shell.h"
#include "engine/audio/audio.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "engine/ui/button.h"
#include "scenes/options.h"

namespace cm {

namespace {

using Words = std::array<std::string, 7>;  // 6 to 12

// Index 0 is English, the fallback; 1..7 follow the language index.
const std::array<Words, 8> kNumberWords = {{
    {"six", "seven", "eight", "nine", "ten", "eleven", "twelve"},
    {"seis", "siete", "ocho", "nueve", "diez", "once", "doce"},
    {"six", "seven", "eight", "nine", "ten", "eleven", "twelve"},
    {"six", "sept", "huit", "neuf", "dix", "onze", "douze"},
    {"sei", "sette", "otto", "nove", "dieci", "undici", "dodici"},
    {"seis", "sete", "oito", "nove", "dez", "onze", "doze"},
    {"шесть", "семь", "восемь", "девять", "десять", "одиннадцать", "двенадцать"},
    {"sechs", "sieben", "acht", "neun", "zehn", "elf", "zwölf"},
}};

// "seven times nine", in the same order.
const std::array<std::string, 8> kTimes = {"times", "por", "times", "fois", "per", "vezes", "умножить на", "mal"};

const std::array<std::string, 8> kPrompt = {
    "For grown-ups: how much is",
    "Para adultos: ¿cuánto es?",
    "For grown-ups: how much is",
    "Pour les adultes : combien font",
    "Per gli adulti: quanto fa",
    "Para adultos: quanto é",
    "Для взрослых: сколько будет",
    "Für Erwachsene: wie viel ist",
};

// The screen's own close buttons, hidden while the gate is up: one way out.
const char* const kCloseButtons[] = {"button_close", "buttonBack"};

int langSlot(int lang) { return lang >= 1 && lang <= 7 ? lang : 0; }

// Run state of the gate: wrong answers in a row, and the end of the wait.
int g_wrongInARow = 0;
double g_waitUntil = 0;

// Layout of the panel, in content units around the centre of the content area.
constexpr float kPanelW = 600, kPanelH = 460;
constexpr float kKeyGap = 100;

// Squeezes a text horizontally so that it is at most maxW wide.
void fitWidth(eng::Text& t, float maxW) {
  float w = t.width();
  t.xScale = w > maxW ? maxW / w : 1.f;
}

void keyClick() {
  if (G().SoundOn) eng::audio().play(shell().soundButton);
}

}  // namespace

double ParentalGate::waitUntil() { return g_waitUntil; }
int ParentalGate::wrongInARow() { return g_wrongInARow; }
void ParentalGate::resetWaiting() {
  g_wrongInARow = 0;
  g_waitUntil = 0;
}

const std::string& numberWord(int lang, int n) {
  static const std::string none;
  if (n < kLowest || n > kHighest) return none;
  return kNumberWords[langSlot(lang)][n - kLowest];
}

std::string gateQuestion(int lang, int a, int b) {
  return numberWord(lang, a) + " " + kTimes[langSlot(lang)] + " " + numberWord(lang, b);
}

std::vector<int> digitsOf(int n) {
  std::vector<int> d;
  for (char c : std::to_string(n)) d.push_back(c - '0');
  return d;
}

std::shared_ptr<ParentalGate> ParentalGate::show(eng::Group& parent, std::function<void()> onPass,
                                                 std::function<void()> onFail) {
  auto gate = std::shared_ptr<ParentalGate>(new ParentalGate());
  gate->name = "parentalGate";
  gate->onPass_ = std::move(onPass);
  gate->onFail_ = std::move(onFail);
  // A product a grown-up knows at once and a young child cannot work out.
  gate->factors_ = {eng::random(kLowest, kHighest), eng::random(kLowest, kHighest)};
  gate->answer_ = digitsOf(gate->factors_[0] * gate->factors_[1]);
  int lang = languageIndex(eng::device().language);
  gate->build(lang);
  parent.insert(gate);
  for (const char* name : kCloseButtons)
    for (auto& c : parent.children())
      if (c->name == name && c->isVisible) {
        c->isVisible = false;
        gate->hidden_.push_back(c);
      }
  eng::log("parental gate");
  // The store button's own click, whatever the sound setting.
  eng::audio().play(shell().soundButton);
  return gate;
}

void ParentalGate::build(int lang) {
  const Globals& g = G();
  const float cx = g.ANCHO / 2, cy = g.ALTO / 2;
  std::weak_ptr<ParentalGate> weak = std::static_pointer_cast<ParentalGate>(shared_from_this());

  // A dim veil over everything visible: the screen below cannot be touched, and
  // a touch on the veil itself closes the gate.
  auto veil = eng::Rect::create(cx, cy, g.ANCHOt + 40, g.ALTOt + 40);
  veil->fill = eng::Color::rgb(0x11476e, 0.45f);
  veil->name = "gateVeil";
  // The gate opens over overlays that veil what lies below, where nothing
  // under it moves: the screen below its veil is drawn from one picture too.
  veil->freezesBelow = true;
  veil->onTouch = [weak, v = veil.get()](const eng::TouchEvent& e) {
    if (e.phase == eng::TouchPhase::Began) eng::engine().touches().setFocus(v, e.id);
    if (e.phase == eng::TouchPhase::Ended) {
      eng::engine().touches().setFocus(nullptr, e.id);
      if (auto self = weak.lock()) self->dismiss();
    }
    return true;
  };
  insert(veil);

  auto panel = eng::RoundedRect::create(cx, cy, kPanelW, kPanelH, 44);
  panel->fill = eng::Color::rgb(0xfff8e7);
  panel->stroke = eng::Color::rgb(0xf7a531);
  panel->strokeWidth = 10;
  panel->name = "gatePanel";
  panel->onTouch = [](const eng::TouchEvent&) { return true; };
  insert(panel);

  const float top = cy - kPanelH / 2;
  auto closeBtn = eng::ImageButton::create({.defaultFile = "backx.png",
                                            .overFile = "backx.png",
                                            .onRelease = [weak](const std::string&) {
                                              if (auto self = weak.lock()) self->dismiss();
                                            }});
  closeBtn->x = cx + kPanelW / 2 - 14;
  closeBtn->y = top + 14;
  closeBtn->setScale(0.8f);
  closeBtn->name = "gateClose";

  if (eng::engine().now() < g_waitUntil) buildWait(lang);
  else buildQuestion(lang);
  insert(closeBtn);
}

void ParentalGate::buildWait(int lang) {
  waiting_ = true;
  const Globals& g = G();
  const float cx = g.ANCHO / 2, cy = g.ALTO / 2;
  const double left = g_waitUntil - eng::engine().now();
  const float share = static_cast<float>(std::clamp(left / kWaitMs, 0.0, 1.0));
  // One picture frame, three pieces drawn in it at the same place: the glass,
  // the sand above (shrunk about the neck as it runs out) and the pile below
  // (grown from its foot), and the thin stream between them.
  auto glass = eng::Group::create();
  glass->name = "gateWait";
  glass->setPos(cx, cy + 4);
  glass->setScale(2.f);
  auto top = eng::Image::create("gate/sandtop.png");
  top->name = "gateSandTop";
  top->anchorY = 88.f / 180;
  top->y = -2;
  top->setScale(share);
  auto pile = eng::Image::create("gate/sandbottom.png");
  pile->name = "gateSandPile";
  pile->anchorY = 155.f / 180;
  pile->y = 65;
  pile->xScale = 0.5f + 0.5f * (1 - share);
  pile->yScale = std::max(0.01f, 1 - share);
  auto stream = eng::Rect::create(0, 32.5f, 2.5f, 65);
  stream->fill = eng::Color::rgb(0xe2b865);
  stream->name = "gateSandStream";
  glass->insert(stream);
  glass->insert(pile);
  glass->insert(top);
  glass->insert(eng::Image::create("gate/glass.png"));
  insert(glass);

  eng::tweenTo(top, {.time = left, .props = {{eng::Prop::Scale, 0.f}}});
  eng::tweenTo(pile, {.time = left, .props = {{eng::Prop::XScale, 1.f}, {eng::Prop::YScale, 1.f}}});
  std::weak_ptr<ParentalGate> weak = std::static_pointer_cast<ParentalGate>(shared_from_this());
  std::weak_ptr<eng::Node> weakGlass = glass;
  // The sand has run out: the same panel asks its question.
  eng::timerAfter(std::max(0.0, left), [weak, weakGlass, lang](int) {
    auto self = weak.lock();
    auto glassNode = weakGlass.lock();
    if (!self || self->closed_ || !glassNode) return;
    glassNode->removeSelf();
    self->waiting_ = false;
    std::shared_ptr<eng::Node> close;
    for (auto& c : self->children())
      if (c->name == "gateClose") close = c;
    if (close) close->removeSelf();
    self->buildQuestion(lang);
    if (close) self->insert(close);
    eng::log("parental gate asks again");
  });
  eng::log("parental gate waits ", static_cast<long>(std::ceil(left / 1000)), " s");
}

void ParentalGate::buildQuestion(int lang) {
  const Globals& g = G();
  const float cx = g.ANCHO / 2, cy = g.ALTO / 2;
  const float top = cy - kPanelH / 2;
  std::weak_ptr<ParentalGate> weak = std::static_pointer_cast<ParentalGate>(shared_from_this());
  auto prompt = eng::Text::create(kPrompt[langSlot(lang)], cx, top + 58, "bradbunr", 32);
  prompt->color = eng::Color::rgb(0x1f6fa6);
  prompt->name = "gatePrompt";
  fitWidth(*prompt, kPanelW - 110);
  insert(prompt);

  auto words = eng::Text::create(gateQuestion(lang, factors_[0], factors_[1]), cx, top + 118, "bradbunr", 46);
  words->color = eng::Color::rgb(0x5e3f8f);
  words->embossed = true;
  words->name = "gateWords";
  fitWidth(*words, kPanelW - 60);
  insert(words);

  // A slot per digit of the answer, each filling with a dot when a key is tapped.
  const int n = static_cast<int>(answer_.size());
  for (int i = 0; i < n; ++i) {
    float sx = cx + (i - (n - 1) / 2.f) * 76.f, sy = top + 190;
    auto slot = eng::RoundedRect::create(sx, sy, 56, 56, 14);
    slot->fill = eng::Color{1, 1, 1, 1};
    slot->stroke = eng::Color::rgb(0xf7a531);
    slot->strokeWidth = 4;
    slot->name = "gateSlot" + std::to_string(i + 1);
    insert(slot);
    auto dot = eng::Circle::create(sx, sy, 13);
    dot->fill = eng::Color::rgb(0x9b72cf);
    dot->stroke = eng::Color::rgb(0x5e3f8f);
    dot->strokeWidth = 3;
    dot->isVisible = false;
    dot->name = "gateDot" + std::to_string(i + 1);
    insert(dot);
    slots_.push_back(dot);
  }

  // Keypad: 1 to 5 on the first row, 6 to 9 and 0 on the second.
  for (int k = 0; k < 10; ++k) {
    int digit = (k + 1) % 10;
    float kx = cx + (k % 5 - 2) * kKeyGap, ky = top + 292 + (k / 5) * 98.f;
    auto key = eng::ImageButton::create({.defaultFile = "gate/key.png",
                                         .overFile = "gate/keyp.png",
                                         .label = std::to_string(digit),
                                         .font = "fredoka",
                                         .fontSize = 46,
                                         .labelDefault = eng::Color{1, 1, 1, 1},
                                         .labelOver = eng::Color{1, 1, 1, 0.7f},
                                         .labelYOffset = -3,
                                         .id = std::to_string(digit),
                                         .onRelease = [weak, digit](const std::string&) {
                                           if (auto self = weak.lock()) self->press(digit);
                                         }});
    key->x = kx;
    key->y = ky;
    key->name = "gateKey" + std::to_string(digit);
    if (auto* l = key->labelNode()) l->embossed = true;
    insert(key);
  }
}

void ParentalGate::press(int digit) {
  if (closed_ || waiting_) return;
  entered_.push_back(digit);
  size_t n = entered_.size();
  if (n <= slots_.size()) slots_[n - 1]->isVisible = true;
  if (n < answer_.size()) {
    keyClick();
    return;
  }
  bool passed = entered_ == answer_;
  if (!passed) keyClick();
  if (passed) {
    g_wrongInARow = 0;
  } else if (++g_wrongInARow >= kWrongBeforeWait) {
    g_wrongInARow = 0;
    g_waitUntil = eng::engine().now() + kWaitMs;
  }
  close(passed);
}

void ParentalGate::dismiss() {
  if (closed_) return;
  close(false);
}

void ParentalGate::close(bool passed) {
  closed_ = true;
  auto keep = shared_from_this();
  for (auto& w : hidden_)
    if (auto c = w.lock()) c->isVisible = true;
  hidden_.clear();
  eng::log(passed ? "parental gate passed" : "parental gate closed");
  removeSelf();
  if (passed && onPass_) onPass_();
  if (!passed && onFail_) onFail_();
}

void throughParentalGate(eng::Group& parent, std::function<void()> open) {
  if (!buildSettings().parentalGate) {
    if (open) open();
    return;
  }
  ParentalGate::show(parent, std::move(open));
}

void throughParentalGate(std::function<void()> open) {
  auto& m = eng::engine().scenes();
  eng::Scene* s = m.overlay() ? m.overlay() : m.current();
  if (!buildSettings().parentalGate || !s || !s->view()) {
    // Without a screen to show the gate on there is nobody to ask: only an
    // ungated build opens the link.
    if (!buildSettings().parentalGate && open) open();
    return;
  }
  throughParentalGate(*s->view(), std::move(open));
}

}  // namespace cm

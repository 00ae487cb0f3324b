#include "scenes/options.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "app/build_settings.h"
#include "app/globals.h"
#include "app/profiles.h"
#include "app/saved.h"
#include "app/shell.h"
#include "app/store_links.h"
#include "engine/input/touch.h"
#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/platform/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/switch.h"
#include "kit/voice.h"
#include "scenes/grownups.h"
#include "scenes/intro.h"
#include "scenes/parental_gate.h"

namespace cm {

namespace {

// Each value is a column of kLabels, so the order here and in all seven rows must match. A new
// label goes before LabelCount and needs a string at the same place in each row; a row left short
// still compiles but ends in a null pointer.
enum Label { Title, Easy, Medium, Hard, Rate, More, Sound, Music, LabelCount };

// The labels in the order of the language index (1..7).
const std::array<std::array<const char*, LabelCount>, 7> kLabels = {{
    {"DIFICULTAD", "FÁCIL", "MEDIA", "DIFÍCIL", "VALORAR", "MÁS JUEGOS", "SONIDO", "MÚSICA"},
    {"DIFFICULTY", "EASY", "MEDIUM", "HARD", "RATE", "MORE GAMES", "SOUNDS", "MUSIC"},
    {"DIFFICULTÉ", "FACILE", "MOYENNE", "DIFFICILE", "ÉVALUER", "PLUS DE JEUX", "SONS", "MUSIQUE"},
    {"DIFFICOLTÀ", "FACILE", "MEDIA", "DIFFICILE", "VALUTAZIONE", "PIÙ GIOCHI", "SUONI", "MUSICA"},
    {"DIFICULDADE", "FÁCIL", "MÉDIO", "DIFÍCIL", "AVALIAR", "MAIS JOGOS", "SONS", "MÚSICA"},
    {"СЛОЖНОСТЬ", "ЛЕГКО", "НОРМАЛЬНЫЙ", "ТРУДНО", "ОЦЕНИТЬ", "БОЛЬШЕ ИГР", "ЗВУКИ", "МУЗЫКА"},
    {"SCHWIERIGKEIT", "EINFACH", "NORMAL", "SCHWER", "BEWERTEN", "MEHR SPIELE", "GERÄUSCHE", "MUSIK"},
}};

constexpr double kFadeMs = 200;
constexpr double kSnapMs = 150;
constexpr float kMarkStep = 270;     // distance between the marks of the slider
constexpr float kSwitchScale = 1.3f;
// The row of switches: its height, how far from the panel's middle it may
// reach, the least clear space between its groups, the width of the voice's
// picture and the space between that picture and its switch.
constexpr float kRowY = 425;
constexpr float kRowRoom = 416;
constexpr float kRowGap = 34;
constexpr float kRowEnds = 12;
constexpr float kSwitchLabelGap = 32;
constexpr float kMouthWidth = 86;
constexpr float kPictureGap = 18;

const eng::Color kLabelColour = eng::Color::rgb(0x1f6fa6);
// The title: a deep orange, about 5:1 on the pale panel.
const eng::Color kTitleColour = eng::Color::rgb(0xa63f00);
constexpr float kCaptionSize = 38;
// The difficulty words: the clear space between neighbours, and how far from
// the panel's middle they may reach (the panel's inside ends 422 out).
constexpr float kStepGap = 48;
constexpr float kStepRoom = 404;
// The part of a store button's width its caption may take (the ends are round).
constexpr float kCaptionRoom = 0.72f;

bool isApple(const std::string& platform) { return platform == "iPhone OS"; }
bool isAndroid(const std::string& platform) { return platform == "Android"; }

// The page the rate button opens on this platform ("" on one without a store).
std::string rateUrl(const std::string& platform) {
  if (isApple(platform)) return store::appleAppUrl(store::kAppleAppIdOptions);
  if (isAndroid(platform)) return store::androidAppUrl();
  return {};
}

// Android gets its publisher page and any other platform the Apple developer page; unlike rateUrl,
// there is no branch for a platform without a store.
std::string moreGamesUrl(const std::string& platform) {
  return isAndroid(platform) ? store::androidPublisherUrl() : store::appleDeveloperUrl();
}

std::shared_ptr<eng::Text> label(eng::Group& view, const std::string& text, float x, float y, float size,
                                 eng::Color colour, const std::string& name) {
  auto t = eng::Text::create(text, x, y, "bradbunr", size);
  t->embossed = true;
  t->color = colour;
  t->name = name;
  view.insert(t);
  return t;
}

// The row of switches: each label (a text or a picture) and its switch, laid
// left to right across the panel's inside with equal clear space between the
// groups and at both ends. The texts are made smaller, all by one factor, only
// when the row would not otherwise keep a clear gap of kRowGap.
struct SwitchGroup {
  std::shared_ptr<eng::Node> label;
  std::shared_ptr<eng::OnOffSwitch> sw;
};
void placeSwitchRow(const std::vector<SwitchGroup>& groups, float cx) {
  const float switchW = eng::SwitchSpec{}.width * kSwitchScale;
  float texts = 0, fixed = 0;
  for (const auto& gr : groups) {
    gr.sw->setScale(kSwitchScale);
    const bool isText = dynamic_cast<eng::Text*>(gr.label.get()) != nullptr;
    (isText ? texts : fixed) += gr.label->width() * (isText ? 1.f : gr.label->xScale);
    fixed += (isText ? kSwitchLabelGap : kPictureGap) + switchW;
  }
  const float room = 2 * kRowRoom;
  const float between = static_cast<float>(groups.size() - 1);
  const float least = between * kRowGap + 2 * kRowEnds;
  float s = 1;
  if (texts > 0 && texts + fixed + least > room) s = std::max(0.f, room - fixed - least) / texts;
  float widths = fixed;
  for (const auto& gr : groups)
    if (auto* t = dynamic_cast<eng::Text*>(gr.label.get())) {
      t->setScale(s);
      widths += t->width() * s;
    }
  // What is left is shared: each end takes a share a third of a gap between groups.
  const float spare = std::max(0.f, room - widths - least);
  const float space = kRowGap + spare / (between + 2.f / 3), end = kRowEnds + spare / (3 * between + 2);
  float x = cx - kRowRoom + end;
  for (const auto& gr : groups) {
    const bool isText = dynamic_cast<eng::Text*>(gr.label.get()) != nullptr;
    const float w = gr.label->width() * gr.label->xScale;
    gr.label->x = x + w / 2;
    gr.label->y = kRowY;
    x += w + (isText ? kSwitchLabelGap : kPictureGap);
    gr.sw->setPos(x + switchW / 2, kRowY);
    x += switchW + space;
  }
}

// The three difficulty words over their marks: one size for all three, so that
// none looks less important; as large as lets them keep a clear gap between
// them and stay on the panel with the middle one over the middle mark. An outer
// word moves outwards, off its own centre, before anything is made smaller.
void placeSteps(const std::array<std::shared_ptr<eng::Text>, 3>& words, float cx) {
  const float wE = words[0]->width(), wM = words[1]->width(), wH = words[2]->width();
  float s = 1;
  if (wE + wM + wH > 0) s = std::min(s, (2 * kStepRoom - 2 * kStepGap) / (wE + wM + wH));
  if (wE + wM / 2 > 0) s = std::min(s, (kStepRoom - kStepGap) / (wE + wM / 2));
  if (wH + wM / 2 > 0) s = std::min(s, (kStepRoom - kStepGap) / (wH + wM / 2));
  for (const auto& w : words) w->setScale(s);
  words[0]->x = std::min(words[0]->x, cx - s * (wM / 2 + wE / 2) - kStepGap);
  words[2]->x = std::max(words[2]->x, cx + s * (wM / 2 + wH / 2) + kStepGap);
}

// The caption's size on a store button: 38, or less for a long word, so that
// it keeps clear of the button's round ends.
float captionSize(const std::string& caption, const std::string& buttonImage) {
  const float room = kCaptionRoom * eng::imageSize(buttonImage).x;
  // The probe only measures the caption at full size and is never put in a group. If the room is
  // 180 and the caption measures 240, the size is floor(38 * 180 / 240) = 28.
  auto probe = eng::Text::create(caption, 0, 0, "bradbunr", kCaptionSize);
  float w = probe->width();
  return w > room && w > 0 ? std::floor(kCaptionSize * room / w) : kCaptionSize;
}

}  // namespace

// Level 2 covers knob positions from 130 left of the centre up to, but not including, 130 right of
// it. At 100 right, floor(2.5 + 0.38) is 2; at the outer mark, 270 right, floor(2.5 + 1.04) is 3.
// The clamp catches a knob dragged further out. If the divisor or kMarkStep changes, each mark
// must still read back as its own level.
int difficultyAt(double knobX) {
  double n = std::floor(2.5 + (knobX - G().ANCHO / 2) / 260.0);
  return static_cast<int>(std::clamp(n, 1.0, 3.0));
}

// Level 1 lies 270 left of the centre, 2 on it and 3 270 right. A stored level outside 1 to 3 is
// drawn at the nearest end.
double markX(int nivel) { return G().ANCHO / 2 - (2 - std::clamp(nivel, 1, 3)) * kMarkStep; }

void OptionsScene::create(eng::Group& view) {
  veilsBelow = true;
  const Globals& g = G();
  const auto& text = kLabels[deviceLanguageIndex() - 1];
  const float cx = g.ANCHO / 2, cy = g.ALTO / 2;
  dragging_ = false;

  // White veil over the whole visible screen; touches on it go nowhere.
  auto veil = eng::Rect::create(cx, cy, g.ANCHOt + 40, g.ALTOt + 40);
  veil->fill = eng::Color{1, 1, 1, 0.9f};
  veil->name = "veil";
  veil->freezesBelow = true;
  veil->onTouch = [](const eng::TouchEvent&) { return true; };
  view.insert(veil);

  auto panel = eng::RoundedRect::create(cx, cy, 860, 0.8 * g.ALTOt, 50);
  panel->fill = eng::Color::rgb(0xc8f0fa);
  panel->stroke = eng::Color{1, 1, 1, 1};
  panel->strokeWidth = 16;
  panel->name = "panel";
  view.insert(panel);

  label(view, text[Title], cx, 120, 62, kTitleColour, "title");

  // Difficulty slider.
  const float sy = g.ALTO / 2.5;
  auto track = eng::Image::create("options/track.png");
  track->setPos(cx, sy);
  track->name = "track";
  view.insert(track);
  for (int n = 1; n <= 3; ++n) {
    auto mark = eng::Image::create("options/mark.png");
    mark->setPos(static_cast<float>(markX(n)), sy);
    mark->name = "mark" + std::to_string(n);
    view.insert(mark);
  }
  placeSteps({label(view, text[Easy], cx - 260, sy - 90, 52, kLabelColour, "easy"),
              label(view, text[Medium], cx, sy - 90, 52, kLabelColour, "medium"),
              label(view, text[Hard], cx + 260, sy - 90, 52, kLabelColour, "hard")},
             cx);
  knob_ = eng::Image::create("options/knob.png");
  knob_->setPos(static_cast<float>(markX(g.nivel)), sy);
  knob_->name = "knob";
  // A finger's width, wider than the knob's picture; the marks are 270 apart.
  knob_->touchMin = eng::kFingerTouch;
  knob_->onTouch = [this](const eng::TouchEvent& e) { return knobTouch(e); };
  view.insert(knob_);

  // Sound, music and the voice: one row of three, each a label (the voice's a
  // speaking mouth) and its switch.
  const bool soundOn = g.TablaSettings.value("SoundOn", g.SoundOn);
  const bool musicOn = g.TablaSettings.value("MusicOn", g.MusicOn);
  const bool voiceOn = G().VoiceOn;
  auto soundSwitch = eng::OnOffSwitch::create({.id = "soundOnOffSwitch",
                                               .initialOn = soundOn,
                                               .onPress = [this](const eng::SwitchEvent& e) { soundSwitched(e.wasOn); }});
  auto musicSwitch = eng::OnOffSwitch::create({.id = "musicOnOffSwitch",
                                               .initialOn = musicOn,
                                               .onPress = [this](const eng::SwitchEvent& e) { musicSwitched(e.wasOn); }});
  auto voiceSwitch = eng::OnOffSwitch::create({.id = "voiceOnOffSwitch",
                                               .initialOn = voiceOn,
                                               .onPress = [this](const eng::SwitchEvent& e) { voiceSwitched(e.wasOn); }});
  auto mouth = eng::Image::create("options/voice.png");
  mouth->name = "voiceLabel";
  mouth->setScale(kMouthWidth / std::max(1.f, mouth->width()));
  view.insert(mouth);
  placeSwitchRow({{label(view, text[Sound], 0, kRowY, 48, kLabelColour, "soundLabel"), soundSwitch},
                  {label(view, text[Music], 0, kRowY, 48, kLabelColour, "musicLabel"), musicSwitch},
                  {mouth, voiceSwitch}},
                 cx);
  for (const auto& sw : {soundSwitch, musicSwitch, voiceSwitch}) view.insert(sw);

  // Store buttons.
  auto storeButton = [&](const char* file, const char* pressed, const char* caption, float x, const char* name,
                         void (OptionsScene::*action)()) {
    auto b = eng::ImageButton::create({.defaultFile = file,
                                       .overFile = pressed,
                                       .label = caption,
                                       .font = "bradbunr",
                                       .fontSize = captionSize(caption, file),
                                       .labelDefault = eng::Color{1, 1, 1, 1},
                                       .labelOver = eng::Color{0, 0, 0, 0.5f},
                                       .labelFit = 0.9f,
                                       .onRelease = [this, action](const std::string&) { (this->*action)(); }});
    if (auto* l = b->labelNode()) l->embossed = true;
    b->setPos(x, g.ALTO - 150);
    b->name = name;
    view.insert(b);
  };
  storeButton("button4.png", "button4p.png", text[Rate], cx - 250, "rateButton", &OptionsScene::rateReleased);
  storeButton("button2.png", "button2p.png", text[More], cx, "moreGamesButton", &OptionsScene::moreReleased);
  storeButton("button3.png", "button3p.png", grownUpsText(deviceLanguageIndex(), GrownUpsText::Button).c_str(), cx + 250,
              "grownUpsButton", &OptionsScene::grownUpsReleased);

  auto back = eng::ImageButton::create({.defaultFile = "backx.png",
                                        .overFile = "backx.png",
                                        .onRelease = [this](const std::string&) { close(); }});
  back->setPos(900, 92);
  back->setScale(1.2f);
  back->name = "buttonBack";
  view.insert(back);
}

void OptionsScene::show(eng::Phase phase) {
  if (phase == eng::Phase::Will && G().SoundOn)
    eng::audio().play(eng::audio().loadSound("mp3/ui_menu_popup_message_06.mp3"));
}

// Ends the knob's part at the start of the closing, before the view is gone. The tweens are
// cancelled while knob_ still points to the knob; once it is reset, a late touch event stops at
// the first test of knobTouch.
void OptionsScene::hide(eng::Phase phase) {
  if (phase != eng::Phase::Will) return;
  if (knob_) eng::cancelTweensOf(knob_.get());
  eng::cancelTweensOwnedBy(name());
  knob_.reset();
  dragging_ = false;
}

bool OptionsScene::knobTouch(const eng::TouchEvent& e) {
  if (!knob_) return true;
  const Globals& g = G();
  switch (e.phase) {
    case eng::TouchPhase::Began:
      eng::cancelTweensOf(knob_.get());
      knob_->toFront();
      eng::engine().touches().setFocus(knob_.get(), e.id);
      knobOffset_ = knob_->x - e.x;
      dragging_ = true;
      break;
    case eng::TouchPhase::Moved:
      // Outside the band the knob waits where it is.
      if (dragging_ && e.x > 200 && e.x < g.ANCHO - 200) knob_->x = e.x + knobOffset_;
      break;
    case eng::TouchPhase::Ended:
    case eng::TouchPhase::Cancelled: {
      if (!dragging_) break;
      dragging_ = false;
      int n = difficultyAt(knob_->x);
      setChosenNivel(n);  // where the current child keeps it
      eng::engine().touches().setFocus(nullptr, e.id);
      eng::log("nivel ", n);
      eng::tweenTo(
          knob_,
          {.time = kSnapMs, .ease = eng::Ease::OutQuad, .props = {{eng::Prop::X, static_cast<float>(markX(n))}}});
      break;
    }
  }
  return true;
}

void OptionsScene::soundSwitched(bool wasOn) {
  Globals& g = G();
  if (g.SoundOn) eng::audio().play(shell().soundButton);
  const bool on = !wasOn;
  if (!on) eng::audio().stopAll();
  eng::log("TablaSettings.soundOn ", on ? "true" : "false");
  g.TablaSettings["SoundOn"] = on;
  g.SoundOn = on;
  saveSettings();
  if (on) menuSoundBack();
}

void OptionsScene::voiceSwitched(bool wasOn) {
  Globals& g = G();
  if (g.SoundOn) eng::audio().play(shell().soundButton);
  const bool on = !wasOn;
  if (!on) voice::stop();
  eng::log("TablaSettings.VoiceOn ", on ? "true" : "false");
  g.TablaSettings["VoiceOn"] = on;
  g.VoiceOn = on;
  saveSettings();
}

void OptionsScene::musicSwitched(bool wasOn) {
  Globals& g = G();
  if (g.SoundOn) eng::audio().play(shell().soundButton);
  const bool on = !wasOn;
  if (!on) eng::audio().stopAll();
  eng::log("TablaSettings.MusicOn ", on ? "true" : "false");
  g.TablaSettings["MusicOn"] = on;
  g.MusicOn = on;
  saveSettings();
  if (on) menuSoundBack();
}

// Switching off stopped every sound; the menu below plays its own again as
// the switches now allow.
void OptionsScene::menuSoundBack() {
  if (auto* menu = dynamic_cast<IntroScene*>(eng::engine().scenes().current())) menu->playMenuSound();
}

void OptionsScene::rateReleased() {
  if (rateUrl(eng::device().platform).empty()) {
    rate();  // nothing leaves the app on this platform: no gate needed
    return;
  }
  if (view()) throughParentalGate(*view(), [this] { rate(); });
}

void OptionsScene::moreReleased() {
  if (view()) throughParentalGate(*view(), [this] { moreGames(); });
}

// The grown-ups' page, behind the parental gate (whatever the build's store setting).
void OptionsScene::grownUpsReleased() {
  if (!view()) return;
  // The callback captures nothing, so it doesn't depend on this overlay still being there when the
  // gate is passed.
  ParentalGate::show(*view(), [] {
    eng::audio().play(shell().soundButton);
    eng::engine().scenes().showOverlay(GrownUpsScene::kName, true, eng::Effect::Fade, kFadeMs);
  });
}

void OptionsScene::rate() {
  eng::Device& dev = eng::device();
  eng::audio().play(shell().soundButton);
  eng::log("puntuando market");
  close();
  std::string url = rateUrl(dev.platform);
  // Without a store address the button only clicks and closes the overlay.
  if (!url.empty()) dev.openURL(url);
  if (isAndroid(dev.platform)) dev.setImmersive(true);
}

void OptionsScene::moreGames() {
  eng::Device& dev = eng::device();
  eng::audio().play(shell().soundButton);
  close();
  eng::log(isAndroid(dev.platform) ? "abriendo market google" : "abriendo market apple");
  dev.openURL(moreGamesUrl(dev.platform));
  if (isAndroid(dev.platform)) dev.setImmersive(true);
}

void OptionsScene::close() {
  auto& m = eng::engine().scenes();
  // Hides the overlay only while it is this one, so a second call, or one made when another
  // overlay has taken its place, does nothing.
  if (m.overlay() == this) m.hideOverlay(eng::Effect::Fade, kFadeMs);
}

}  // namespace cm

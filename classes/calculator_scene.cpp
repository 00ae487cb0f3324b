#include "classes/calculator_scene.h"

#include <algorithm>
#include <array>

#include "app/globals.h"
#include "app/language.h"
#include "app/shell.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/device.h"
#include "engine/platform/engine.h"
#include "kit/pieces.h"

namespace cm {
namespace {

// The engine's error is kept as this text; the screen shows it in the device's language.
const std::string kError = "ERROR";
const std::array<std::string, 7> kErrorShown = {"ERROR", "ERROR", "ERREUR", "ERRORE", "ERRO", "ОШИБКА", "FEHLER"};

// One entry of the key table. The table's order alone decides where a key stands, and `wide` makes
// it take two columns. The operator labels must match the strings that drawnSign() compares with,
// or the key falls back to the font's glyph.
struct KeyDef {
  const char* label;
  CalcAction action;
  int digit;
  CalcKeyColors colors;
  bool wide;
};

// In screen order, row by row, left to right.
const KeyDef kKeys[] = {
    {"MC", CalcAction::memclear, 0, kCalcMemoryKey, false},
    {"M+", CalcAction::memadd, 0, kCalcMemoryKey, false},
    {"M-", CalcAction::memsub, 0, kCalcMemoryKey, false},
    {"MR", CalcAction::memrecall, 0, kCalcMemoryKey, false},
    {"AC", CalcAction::reset, 0, kCalcFunctionKey, false},
    {"+/-", CalcAction::sign, 0, kCalcFunctionKey, false},
    {"%", CalcAction::percent, 0, kCalcFunctionKey, false},
    {"\u00F7", CalcAction::divide, 0, kCalcOperatorKey, false},
    {"7", CalcAction::digit, 7, kCalcDigitKey, false},
    {"8", CalcAction::digit, 8, kCalcDigitKey, false},
    {"9", CalcAction::digit, 9, kCalcDigitKey, false},
    {"\u00D7", CalcAction::multiply, 0, kCalcOperatorKey, false},
    {"4", CalcAction::digit, 4, kCalcDigitKey, false},
    {"5", CalcAction::digit, 5, kCalcDigitKey, false},
    {"6", CalcAction::digit, 6, kCalcDigitKey, false},
    {"\u2013", CalcAction::subtract, 0, kCalcOperatorKey, false},
    {"1", CalcAction::digit, 1, kCalcDigitKey, false},
    {"2", CalcAction::digit, 2, kCalcDigitKey, false},
    {"3", CalcAction::digit, 3, kCalcDigitKey, false},
    {"+", CalcAction::add, 0, kCalcOperatorKey, false},
    {"0", CalcAction::digit, 0, kCalcDigitKey, true},
    {".", CalcAction::point, 0, kCalcDigitKey, false},
    {"=", CalcAction::result, 0, kCalcOperatorKey, false},
};

// The gap between neighbouring keys.
constexpr float kKeyGap = 3;

// The home button, from the visible top-left corner.
constexpr const char* kHomeImage = "home.png";
constexpr float kHomeX = 150, kHomeY = 80;
// As large as the other screens' home buttons, easy for a small finger.
constexpr float kHomeScale = 1.4f;
// Room the display's number keeps from the home button (and half of it above the keys).
constexpr float kDisplayGap = 24;

// The default stands for "=": operatorKey() is reached with the five operators above or with
// CalcAction::result.
CalcOp toOp(CalcAction a) {
  switch (a) {
    case CalcAction::divide: return CalcOp::divide;
    case CalcAction::multiply: return CalcOp::multiply;
    case CalcAction::subtract: return CalcOp::subtract;
    case CalcAction::add: return CalcOp::add;
    case CalcAction::percent: return CalcOp::percent;
    default: return CalcOp::result;
  }
}

}  // namespace

void CalculatorScene::create(eng::Group& view) {
  const Globals& g = G();
  const float left = g.LEFT, top = g.TOP;
  const float visW = g.ANCHOt, visH = g.ALTOt;

  // Grey under everything, wide enough to show through the gaps between the
  // keys on any screen.
  auto back = eng::Rect::create(g.ANCHO / 2, g.ALTO / 2,
                                std::max(1.3f * g.ANCHO, visW + 2 * kKeyGap),
                                std::max(1.2f * g.ALTO, visH + 2 * kKeyGap));
  back->name = "background";
  back->fill = kCalcBackground;
  view.insert(back);

  lang_ = languageIndex(eng::device().language);
  const float h = visH / 8;
  // The number keeps clear of the home button, and a little above the keys.
  const float homeRight = left + kHomeX + kHomeScale * std::max(eng::imageSize(kHomeImage).x, 72.f) / 2;
  screen_ = CalcScreen::create({.left = left, .top = top, .width = visW, .height = 2 * h,
                                .statusBar = calcStatusBarHeight(), .clearLeft = homeRight + kDisplayGap,
                                .bottomMargin = kDisplayGap / 2});
  view.insert(screen_);
  // The number being entered is kept between visits, so show it.
  showCurrent();

  buildKeys(view);
}

void CalculatorScene::buildKeys(eng::Group& view) {
  const Globals& g = G();
  const float left = g.LEFT, top = g.TOP;
  const float w = g.ANCHOt / 4, h = g.ALTOt / 8;

  keys_.clear();
  int position = 0;  // 0-based; the wide key takes two
  for (const KeyDef& def : kKeys) {
    const int column = position % 4, row = position / 4;
    const float keyW = def.wide ? 2 * w - kKeyGap : w - kKeyGap;
    const float keyH = h - kKeyGap;
    auto key = CalcKey::create(def.label, def.action, def.digit, def.colors, keyW, keyH,
                               def.wide ? -keyW / 4 : 0);
    // A key is placed by its centre. The wide "0" comes at position 20, so column 0, row 5; its
    // centre lies on the line between the first two columns, and the label offset of -keyW / 4
    // brings the text back over the first. It moves position on to 22, which puts "." and "=" in
    // columns 2 and 3.
    key->x = def.wide ? left + column * w + w : left + column * w + w / 2;
    key->y = top + 2 * h + row * h + keyH / 2;  // the top edge on the row's line
    // Captures the bare scene pointer, so a key must not fire after the scene object is gone.
    key->onAction = [this](CalcKey& k) { perform(k); };
    view.insert(key);
    keys_.push_back(key);
    if (def.action == CalcAction::reset) clearKey_ = key;
    position += def.wide ? 2 : 1;
  }
}

void CalculatorScene::show(eng::Phase phase) {
  if (phase == eng::Phase::Did) placeHome();
}

void CalculatorScene::placeHome() {
  eng::ButtonSpec desc;
  desc.defaultFile = kHomeImage;
  desc.overFile = "homep.png";
  desc.id = "home";
  desc.onRelease = [](const std::string&) {
    playEffect(shell().soundButton);
    eng::engine().scenes().gotoScene("intro", eng::Effect::ZoomInOutFade, 500);
  };
  home_ = eng::ImageButton::create(desc);
  home_->name = "home";
  home_->alpha = 0.8f;
  home_->setScale(kHomeScale);
  // From the visible top-left corner, in the display panel: on a screen
  // taller than 4:3 the panel starts above the content's top edge.
  home_->x = G().LEFT + kHomeX;
  home_->y = G().TOP + kHomeY;
  if (view()) view()->insert(home_);
}

void CalculatorScene::hide(eng::Phase phase) {
  if (phase != eng::Phase::Will) return;
  cancelOwned();  // the menu coming in has already built its view
  if (screen_) screen_->stopBlink();
}

void CalculatorScene::destroy() {
  // Drops the visit's objects but not the entry state. With these pointers null, showCurrent() and
  // setClearKey() do nothing, whereas perform() needs a live display because several keys make it
  // blink.
  screen_.reset();
  clearKey_.reset();
  keys_.clear();
  home_.reset();
}

std::string CalculatorScene::operandText() const { return current_ == kError ? "0" : current_; }

std::string calcErrorText(int languageIndex) { return inLanguage(kErrorShown, languageIndex); }

void CalculatorScene::showCurrent() {
  if (screen_) screen_->setLabel(current_ == kError ? calcErrorText(lang_) : current_);
}

// Switches one key between two jobs. perform() reads the action from the key at the time of the
// press, so the label and the action have to change together.
void CalculatorScene::setClearKey(bool entryBegun) {
  if (!clearKey_) return;
  if (entryBegun) {
    clearKey_->setLabel("C");
    clearKey_->action = CalcAction::clear;
  } else {
    clearKey_->setLabel("AC");
    clearKey_->action = CalcAction::reset;
  }
}

void CalculatorScene::perform(CalcKey& key) {
  CalcEngine& engine = calcEngine();
  switch (key.action) {
    case CalcAction::digit:
      typeDigit(key.digit);
      return;  // the entry goes on
    case CalcAction::point:
      typePoint();
      return;
    case CalcAction::sign:
      changeSign();
      break;
    case CalcAction::memclear:
      engine.memoryClear();
      break;
    case CalcAction::memadd:
      engine.memoryAdd(operandText());
      // memoryAdd() passes the same text to setOperand() itself, so the next operator key need not
      // send it again.
      unsent_ = false;
      break;
    case CalcAction::memsub:
      engine.memorySubtract(operandText());
      unsent_ = false;
      break;
    case CalcAction::memrecall:
      current_ = engine.memoryRecall();
      unsent_ = false;
      showCurrent();
      break;
    case CalcAction::clear:
      current_ = "0";
      // Keeps the pending operator: after 8 + 5, C, 2, = the sum is still 8 + 2 only if the left
      // operand is given again, because both operands are dropped here.
      engine.clearOperand();
      unsent_ = false;
      showCurrent();
      screen_->blink();
      setClearKey(false);
      break;
    case CalcAction::reset:
      current_ = "0";
      engine.clear();
      unsent_ = false;
      showCurrent();
      break;
    case CalcAction::divide:
    case CalcAction::multiply:
    case CalcAction::subtract:
    case CalcAction::add:
    case CalcAction::percent:
    case CalcAction::result:
      operatorKey(key.action);
      break;
  }
  // Reached by the keys that do not return above. From here a digit replaces the shown text, so
  // typing cannot append to a result or to "ERROR".
  newEntry_ = true;
}

void CalculatorScene::typeDigit(int d) {
  // A lone "0" is replaced rather than extended, so 0 then 5 gives "5", while "0." keeps its zero.
  if (newEntry_ || current_ == "0") current_.clear();
  setClearKey(true);
  if (current_.size() < kMaxLength) {
    current_ += static_cast<char>('0' + d);
    showCurrent();
  }
  newEntry_ = false;
  unsent_ = true;
}

void CalculatorScene::typePoint() {
  if (newEntry_) {
    current_ = "0.";
    setClearKey(true);
    newEntry_ = false;
  } else if (current_.find('.') == std::string::npos && current_.size() < kMaxLength) {
    current_ += '.';
  }
  unsent_ = true;
  showCurrent();
}

void CalculatorScene::changeSign() {
  const std::string value = operandText();
  // Zero, and "ERROR" which counts as zero, stay on the display as they are; the key just blinks.
  if (value != "0") {
    current_ = calcEngine().invert(value);
    // The engine does not have the changed number yet.
    unsent_ = true;
    showCurrent();
  }
  screen_->blink();
}

void CalculatorScene::operatorKey(CalcAction action) {
  CalcEngine& engine = calcEngine();
  // An operator pressed with nothing new typed sends no operand, so 5 + × merely replaces the
  // pending operator. "=" sends the shown number regardless: in 5 + = the text "5" becomes the
  // right operand too and gives 10. A further = sends "10", which the engine takes as the left
  // operand, and the remembered 5 makes it 15.
  if (unsent_ || action == CalcAction::result) engine.setOperand(operandText());
  unsent_ = false;
  // False means that nothing was computed, for example at the first operator after a number; the
  // typed text then stays as it is.
  if (engine.setOperator(toOp(action))) current_ = engine.error ? kError : engine.getResult();
  showCurrent();
  screen_->blink();
}

}  // namespace cm

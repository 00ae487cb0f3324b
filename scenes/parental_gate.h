#pragma once
// The parental gate: a small panel, laid over the screen that asks for it, that
// lets only a grown-up through to something a child should not do alone (open a
// store page). It asks for the product of two numbers from 6 to 12, written as
// words in the device's language ("seven times nine"), answered on a keypad of
// the digits 0 to 9: something a grown-up answers at once and a child of the
// app's age can neither read nor work out. The right digits let the grown-up
// through; a wrong answer, the close button or a touch beside the panel closes
// it, and the app stays where it was. While it is up, the screen's own close
// button is hidden, so that one close button shows.
//
// Three wrong answers in a row make the gate wait kWaitMs before it asks
// again: opened meanwhile it shows a sand-glass that empties over the time
// left (a picture, not a text a child would learn to skip) and no keypad,
// and it turns into the question once the sand has run out. Tapping keys at
// random then passes at most three times in kWaitMs rather than once in some
// 130 openings as fast as a child can open it.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/node.h"

namespace cm {

// The factors the gate draws from.
constexpr int kLowest = 6, kHighest = 12;
// Wrong answers in a row before the gate waits, and how long it waits.
constexpr int kWrongBeforeWait = 3;
constexpr double kWaitMs = 30000;
// The numbers 6..12 written out in language index `lang` (1..7; anything else
// counts as English); "" for any other number.
const std::string& numberWord(int lang, int n);
// The question as the gate writes it: "seven times nine".
std::string gateQuestion(int lang, int a, int b);

class ParentalGate : public eng::Group {
 public:
  // Builds the gate (panel, keypad and a veil over the visible screen) on top of
  // `parent`. onPass runs once the answer's keys are tapped in order, onFail when the
  // gate closes any other way; the panel is already gone when either runs.
  static std::shared_ptr<ParentalGate> show(eng::Group& parent, std::function<void()> onPass,
                                            std::function<void()> onFail = {});
  // The keys of the answer, in order, and the two numbers asked about.
  const std::vector<int>& answer() const { return answer_; }
  const std::array<int, 2>& factors() const { return factors_; }
  const std::vector<int>& entered() const { return entered_; }
  // Closes the gate as a failure (nothing runs but onFail).
  void dismiss();
  // True while it shows the sand-glass instead of the question.
  bool waiting() const { return waiting_; }
  // Engine time until which the gate waits (0: it asks at once), and the
  // wrong answers in a row so far. Kept for the run.
  static double waitUntil();
  static int wrongInARow();
  // Forgets both (a new run of the app; tests).
  static void resetWaiting();

 private:
  ParentalGate() = default;
  void build(int lang);
  void buildQuestion(int lang);
  void buildWait(int lang);
  void press(int digit);
  void close(bool passed);
  std::array<int, 2> factors_{};
  std::vector<int> answer_, entered_;
  std::vector<std::weak_ptr<eng::Node>> hidden_;  // the screen's close buttons
  std::vector<std::shared_ptr<eng::Node>> slots_;
  std::function<void()> onPass_, onFail_;
  bool closed_ = false, waiting_ = false;
};

// What a store button calls: runs `open` at once when the build has no
// parental gate, else shows the gate over `parent` and runs `open` only when
// it is passed.
void throughParentalGate(eng::Group& parent, std::function<void()> open);
// The same over the overlay on screen (or, with none, the current scene).
void throughParentalGate(std::function<void()> open);

}  // namespace cm

#pragma once
// The parental gate: a small panel, laid over the screen that asks for it, that
// lets only a grown-up through to something a child should not do alone (open a
// store page). It writes three random digits out in words in the device's
// language ("seven, two, nine") and shows a keypad of the digits 0 to 9. The
// three right keys in order let the grown-up through; a wrong key, the close
// button or a touch beside the panel closes it, and the app stays where it was.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/node.h"

namespace cm {

// The digits 0..9 written out in language index `lang` (1..7; anything else
// counts as English).
const std::string& numberWord(int lang, int digit);
// Three digits as the gate writes them: "seven, two, nine".
std::string numberWords(int lang, const std::vector<int>& digits);

class ParentalGate : public eng::Group {
 public:
  // Builds the gate (panel, keypad and a veil over the visible screen) on top of
  // `parent`. onPass runs once the right three keys are tapped, onFail when the
  // gate closes any other way; the panel is already gone when either runs.
  static std::shared_ptr<ParentalGate> show(eng::Group& parent, std::function<void()> onPass,
                                            std::function<void()> onFail = {});
  const std::vector<int>& answer() const { return answer_; }
  const std::vector<int>& entered() const { return entered_; }
  // Closes the gate as a failure (nothing runs but onFail).
  void dismiss();

 private:
  ParentalGate() = default;
  void build(int lang);
  void press(int digit);
  void close(bool passed);
  std::vector<int> answer_, entered_;
  std::vector<std::shared_ptr<eng::Node>> slots_;
  std::function<void()> onPass_, onFail_;
  bool closed_ = false;
};

// What a store button calls: runs `open` at once when the build has no
// parental gate, else shows the gate over `parent` and runs `open` only when
// it is passed.
void throughParentalGate(eng::Group& parent, std::function<void()> open);
// The same over the overlay on screen (or, with none, the current scene).
void throughParentalGate(std::function<void()> open);

}  // namespace cm

#pragma once
// Scene "calculator": a four-function pocket calculator with percent, sign
// change, memory and an all-clear/clear key, filling the visible screen. A
// display panel across the top, 23 keys in six rows of four below it, and the
// home button back to the main menu. The keys drive the run's CalcEngine.
#include <memory>
#include <string>
#include <vector>

#include "classes/calc_engine.h"
#include "classes/calc_key.h"
#include "classes/calc_screen.h"
#include "engine/scene/scene.h"
#include "engine/ui/button.h"

namespace cm {

// The word the screen shows for a calculation without a result (a division by
// zero), in a language of the language index.
std::string calcErrorText(int languageIndex);

class CalculatorScene : public eng::Scene {
 public:
  // The longest text that typing can build.
  static constexpr size_t kMaxLength = 42;

  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void hide(eng::Phase phase) override;
  void destroy() override;

  // Run state, kept across visits like the engine.
  const std::string& currentText() const { return current_; }
  bool newEntry() const { return newEntry_; }

 private:
  void perform(CalcKey& key);
  void typeDigit(int d);
  void typePoint();
  void changeSign();
  void operatorKey(CalcAction action);
  void showCurrent();
  // The current text as the engine takes it: the error counts as 0.
  std::string operandText() const;
  void setClearKey(bool entryBegun);
  void buildKeys(eng::Group& view);
  void placeHome();

  // Entry state: lives as long as the app.
  std::string current_ = "0";  // the digits typed or the text last shown
  bool newEntry_ = true;       // the next digit starts a new number
  // The shown number was typed or changed by the sign key and the engine
  // has not been given it yet; the next operator key hands it over.
  bool unsent_ = false;

  // Visit state: rebuilt at every entry.
  int lang_ = 2;  // the language index of the error's word
  std::shared_ptr<CalcScreen> screen_;
  std::shared_ptr<CalcKey> clearKey_;
  std::vector<std::shared_ptr<CalcKey>> keys_;
  std::shared_ptr<eng::ImageButton> home_;
};

}  // namespace cm

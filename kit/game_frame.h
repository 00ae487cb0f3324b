#pragma once
// The frame that the game scenes share: the division of work between the four
// life-cycle handlers, the home button, music and jingle at each turn, sound
// effects that exist only while SoundOn, the game's own timers, the breathing
// pulse, the win sequence and the band rule. A game states its own values in a
// GameValues table and builds on GameScene; this file holds no game's numbers.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/journal.h"
#include "app/record.h"
#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/scene/scene.h"
#include "engine/ui/button.h"
#include "kit/voice.h"

namespace cm {

enum class HomeCorner { BottomLeft, TopLeft, TopRight };
enum class StopAudioWhen { Never, HideWill, HideDid };
// Where the speaker button sits: in the home button's column, next to it towards
// the middle of the screen's edge (above it in a bottom corner, below it in a
// top one); in its row, towards the middle; or in a corner of its own, 12 units
// in from both edges.
enum class SpeakerPlace { OverHome, BesideHome, TopLeft, TopRight };

struct HomeValues {
  std::string image = "home.png", pressed = "homep.png";
  HomeCorner corner = HomeCorner::BottomLeft;
  std::string click = "mp3/button.mp3";
  bool stopAudioBeforeClick = false;
  float alpha = 0.9f;
  float scale = 1.f;
  // Where the game puts the button, when it says: x counted from LEFT, y from the top.
  // Otherwise it sits in its corner, 12 units in from both edges.
  std::optional<eng::Vec2> at;
};

struct TurnAudio {
  bool birds = false;         // stream "mp3/pajarosN.mp3" on channel 9 before the jingle
  bool jingle = true;         // one of "mp3/positive1..5.mp3"
  std::string fixedJingle;    // a fixed jingle instead of the random one
  bool music = true;          // one of "mp3/musica1..5.mp3", looping
};

struct GameValues {
  std::string scene;  // its scene name
  // Its menu number (nJuego) and band rule: for a game of the table (app/game_table.h)
  // they come from its row; only a scene outside the table states them here.
  int game = 0;
  HomeValues home;
  TurnAudio turn;
  StopAudioWhen stopAudio = StopAudioWhen::Never;
  bool bands = false;  // laid out for at most 1280 visible units: LEFT held at -160
  std::string winJingle = "mp3/win4.mp3";
  std::vector<std::string> effects;  // sound effects loaded in show "did" while SoundOn
  // What to do, said by the voice at the start of each turn and again from the
  // speaker button; its clips are built from this very text (tools/voice).
  Sentence say;
  SpeakerPlace speaker = SpeakerPlace::OverHome;
};

// Permutes a list in place, every order equally likely. A missing list stops
// with the frame's assertion message.
template <class T>
void shuffleTable(std::vector<T>* list) {
  if (!list) throw std::invalid_argument("shuffleTable() expected a table, got nil");
  for (size_t i = list->size(); i >= 2; --i) {
    size_t j = static_cast<size_t>(eng::random(static_cast<int>(i)));
    std::swap((*list)[i - 1], (*list)[j - 1]);
  }
}

class GameScene : public eng::Scene {
 public:
  explicit GameScene(GameValues v);
  const GameValues& values() const { return values_; }
  WinsState& wins() { return wins_; }
  // For tests: the win sequence now, as if the turn's goal had been reached.
  RecordOutcome winNow() { return victoria(); }

  void create(eng::Group& view) final;
  void show(eng::Phase phase) final;
  void hide(eng::Phase phase) final;
  void destroy() final {}

 protected:
  // --- what each game supplies ---
  // The backdrop and whatever lasts the whole visit (create).
  virtual void buildBackdrop(eng::Group& view) = 0;
  virtual void buildFixed(eng::Group& view) { (void)view; }
  // show "will" (only whack does work here).
  virtual void onShowWill() {}
  // Fill and shuffle the game's number pools (show "did", before the first turn).
  virtual void fillPools() {}
  // The new-turn operation.
  virtual void newTurn() = 0;
  // Called when the home button leaves or the scene hides (besides the frame's cancels).
  virtual void onLeave() {}

  // --- what the frame offers ---
  eng::Group& view() { return *view_; }
  // A fresh playfield group for the turn, placed under the home button.
  eng::Group& newPlayfield();
  eng::Group* playfield() { return playfield_.get(); }
  // Music and jingle at the start of a turn.
  void turnAudio();
  // A sound effect: loaded only while SoundOn (null otherwise); play() ignores null.
  eng::SoundPtr effect(const std::string& name);
  int play(const eng::SoundPtr& s, eng::PlayOptions o = {});
  // Loads (only while SoundOn) and plays an effect at once.
  int playNow(const std::string& name);
  // The game's timers: cancelled and forgotten by the hide step.
  eng::TimerHandle later(double ms, std::function<void()> fn);
  void cancelLater();
  // The per-frame listener of the game (one at a time).
  void setFrameStep(std::function<void(double)> fn);
  void clearFrameStep();
  // The breathing pulse (see cm::breathe).
  static void breathe(const eng::NodePtr& node, float to, float back, double ms);
  // The win sequence: stop play, applause and win jingle, record, overlay, and
  // after the game's delay the next turn or the main menu. Returns the outcome.
  RecordOutcome victoria();
  // Reports one answer of the child (right or wrong, the kind of sum and the
  // largest number in it) to the progress journal of the grown-ups' page.
  void answered(bool right, SumKind kind, int largest);
  // Hook for the wins that show no overlay (fireworks).
  virtual void quietWin() {}
  bool inPlay = false;
  // The screen is being laid out anew (its size changed) and the turn that was
  // in play starts again: the new-turn operation keeps the numbers it drew
  // (ranges, targets), so a change of size neither grows nor loses them.
  bool replayingTurn() const { return replaying_; }
  // The screen is being laid out anew while the game waits after a win: the
  // wait goes on for the time it had left, and no turn starts in the show step.
  bool resumingAfterWin() const { return resuming_; }

 private:
  void buildHome();
  void buildSpeaker();
  void sayWhatToDo();
  void leaveToMenu();
  GameValues values_;
  WinsState wins_;
  eng::Group* view_ = nullptr;
  eng::GroupPtr playfield_;
  std::shared_ptr<eng::ImageButton> home_;
  std::shared_ptr<eng::ImageButton> speaker_;
  std::vector<eng::TimerHandle> timers_;
  eng::ListenerHandle step_;
  eng::ListenerHandle clock_;  // counts the time played while the game is up
  long playTicks_ = 0;
  void flushPlayTime();
  std::map<std::string, eng::SoundPtr> effects_;
  // What a win leaves to do after the game's delay (the next turn or the
  // menu), its timer and when it is due; kept over a new layout of the screen.
  std::function<void()> afterWin_;
  eng::TimerHandle afterWinTimer_;
  double afterWinDue_ = 0;
  void afterWin(double ms, std::function<void()> fn);
  bool replaying_ = false, resuming_ = false;
};

// The breathing pulse: scale to `to` over ms, back to `back` over ms, for ever,
// until the node goes or its tweens are cancelled.
void breathe(const eng::NodePtr& node, float to, float back, double ms);

// The in-play flag that the spawning games share.
bool& Jugando();

}  // namespace cm

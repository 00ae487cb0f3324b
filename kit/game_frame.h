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
#include "kit/show_me.h"
#include "kit/voice.h"

namespace cm {

enum class HomeCorner { BottomLeft, TopLeft, TopRight };
enum class StopAudioWhen { Never, HideWill, HideDid };
// When the first turn of a visit starts: as the scene starts to show (its
// pieces already in place while it fades in), or once it is up.
enum class FirstTurn { ShowWill, ShowDid };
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
  // The furthest right its centre may stand, whatever the screen's width.
  std::optional<float> maxX;
};

struct TurnAudio {
  bool birds = false;         // a birdsong (GameScene::birdsong) before the jingle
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
  FirstTurn firstTurn = FirstTurn::ShowDid;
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
  // For tests: an answer of the child, reported as the games report theirs.
  void answerNow(bool right, SumKind kind, int largest) { answered(right, kind, largest); }
  // For tests: the game's move for the turn on screen, and whether a turn is in play.
  ShowMove moveNow() { return showMove(); }
  // True while a turn is played (see inPlay).
  bool playing() const { return inPlay; }

  void create(eng::Group& view) final;
  void show(eng::Phase phase) final;
  void hide(eng::Phase phase) final;
  void destroy() final {}

 protected:
  // --- what each game supplies ---
  // The run's state starts (once, at the game's first entry of the run,
  // before anything of that visit): difficulty taken from nivel as it is then.
  virtual void startRun() {}
  // The game's visit state goes back to its start (before the view is made,
  // and again when the visit ends, so that nothing of it outlives the visit).
  virtual void resetVisit() {}
  // The backdrop (create): the pictures of ground and sky, into the backdrop layer.
  virtual void buildBackdrop(eng::Group& backdrop) = 0;
  // Whatever else lasts the whole visit (create), into the scenery layer or
  // the layers above it.
  virtual void buildFixed(eng::Group& scenery) { (void)scenery; }
  // show "will", before a first turn that starts there.
  virtual void onShowWill() {}
  // The visit starts (show "did", before the first turn): pools, physics.
  virtual void onEnter() {}
  // The new-turn operation. It runs in the turn's scope: the timers, tweens
  // and frame listeners it starts (and those their callbacks start) end with
  // the turn, when the next one begins or the visit ends.
  virtual void newTurn() = 0;
  // Called when the home button leaves or the scene hides (besides the frame's cancels).
  virtual void onLeave() {}
  // A right move for the turn on screen, acted out by the "show me" hand
  // (kit/show_me.h); none while nothing can be moved.
  virtual ShowMove showMove() { return {}; }

  // --- what the frame offers ---
  eng::Group& view() { return *view_; }
  // The layers of the view, bottom to top: backdrop, scenery, the turn's
  // playfield, items (what the child moves), effects, chrome (home on top).
  eng::Group& backdrop() { return *backdrop_; }
  eng::Group& scenery() { return *scenery_; }
  eng::Group& items() { return *items_; }
  eng::Group& effects() { return *effectsLayer_; }
  eng::Group& chrome() { return *chrome_; }
  // A fresh playfield group for the turn, between the scenery and the items.
  eng::Group& newPlayfield();
  eng::Group* playfield() { return playfield_.get(); }
  // Ends the turn in play and starts the next one (newTurn) in a scope of its own.
  void beginTurn();
  // Music and jingle at the start of a turn.
  void turnAudio();
  // One of the three birdsongs "mp3/pajaros1..3.mp3" on channel 9, only while SoundOn.
  void birdsong();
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
  // What it starts belongs to the visit, not to the turn that was won.
  RecordOutcome victoria();
  // Reports one answer of the child (right or wrong, the kind of sum and the
  // largest number in it) to the progress journal of the grown-ups' page.
  void answered(bool right, SumKind kind, int largest);
  // Hook for the wins that show no overlay (fireworks).
  virtual void quietWin() {}
  // True while a turn is played: from its start until it is won or the visit ends.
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
  void firstTurn();
  void endTurn();
  GameValues values_;
  WinsState wins_;
  bool runStarted_ = false;  // startRun has run
  eng::Group* view_ = nullptr;
  eng::GroupPtr backdrop_, scenery_, items_, effectsLayer_, chrome_;
  eng::GroupPtr playfield_;
  // The owner of what the turn in play started, and the count of turns.
  std::string turnOwner_;
  long turns_ = 0;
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
  // The "show me" hand: shared so that a touch watcher outliving the scene finds nothing.
  std::shared_ptr<ShowMeCoach> coach_ = std::make_shared<ShowMeCoach>();
  eng::ListenerHandle coachStep_;
  int touchWatch_ = 0;
  void startCoach();
  void stopCoach();

 public:
  ShowMeCoach& coach() { return *coach_; }
};

// The breathing pulse: scale to `to` over ms, back to `back` over ms, for ever,
// until the node goes or its tweens are cancelled.
void breathe(const eng::NodePtr& node, float to, float back, double ms);

}  // namespace cm

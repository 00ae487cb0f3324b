/*
 * Carries a game through its visits: create stacks the layers and places the fixed buttons, show
 * starts the play clock, the turn and the coach, and hide takes all of that down again. Work is
 * held under two owners: what newTurn starts belongs to the turn and is cancelled by endTurn,
 * while the win sequence and its delay belong to the scene's name and last until the visit ends.
 * After a win, victoria leaves a function in afterWin_ that starts the next turn or opens the
 * menu. That function is kept when the screen is laid out anew, so show can arm it again for the
 * time it had left.
 */
#include "kit/game_frame.h"

#include <algorithm>

#include "app/game_table.h"
#include "app/globals.h"
#include "app/profiles.h"
#include "app/shell.h"
#include "engine/anim/sequence.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/platform/engine.h"
#include "kit/pieces.h"

namespace cm {

namespace {

// A game of the table takes its number and its band rule from its row.
GameValues fromTable(GameValues v) {
  // The row wins over whatever number and band rule the game stated; a scene without a row keeps
  // its own.
  if (const GameRow* r = gameRowByScene(v.scene)) {
    v.game = r->number;
    v.bands = r->bands;
  }
  return v;
}

}  // namespace

// wins_ reads values_.game, so values_ must stay declared before wins_ in the class.
GameScene::GameScene(GameValues v) : values_(fromTable(std::move(v))), wins_(values_.game) {}

void GameScene::create(eng::Group& view) {
  view_ = &view;
  // These belong to the previous view. Without the reset, newPlayfield would try to remove a group
  // of that view. Clearing timers_ only forgets the handles; the cancelling is done in hide.
  playfield_.reset();
  timers_.clear();
  if (!runStarted_) {
    runStarted_ = true;
    startRun();
  }
  resetVisit();
  // The band games are laid out for at most 1280 visible units.
  if (values_.bands) holdToBands();
  // The order of these calls is the stacking order, bottom to top. The band rule comes before them
  // because the buttons are placed from LEFT and RIGHT.
  backdrop_ = addGroup(view, "backdropLayer");
  scenery_ = addGroup(view, "sceneryLayer");
  items_ = addGroup(view, "itemsLayer");
  effectsLayer_ = addGroup(view, "effectsLayer");
  chrome_ = addGroup(view, "chromeLayer");
  buildBackdrop(*backdrop_);
  buildFixed(*scenery_);
  // The home button must exist first: the speaker is measured and placed from it, and goes in just
  // beneath it.
  buildHome();
  buildSpeaker();
}

void GameScene::buildHome() {
  const HomeValues& h = values_.home;
  eng::ButtonSpec desc;
  desc.defaultFile = h.image;
  desc.overFile = h.pressed;
  desc.id = "home";
  desc.onRelease = [this](const std::string&) { leaveToMenu(); };
  home_ = eng::ImageButton::create(desc);
  home_->name = "home";
  home_->alpha = h.alpha;
  home_->setScale(h.scale);
  Globals& g = G();
  if (h.at) {
    home_->x = g.LEFT + h.at->x;
    home_->y = h.at->y;
  } else {
    // Half the button's size, taken from its width for both axes and never from less than 60
    // units. A width of 100 at scale 1 gives 50, so the centre stands 62 units in from the edges;
    // a width of 40 counts as 60 and gives 42.
    float hw = std::max(home_->width(), 60.f) * h.scale / 2;
    home_->x = h.corner == HomeCorner::TopRight ? g.RIGHT - hw - 12 : g.LEFT + hw + 12;
    home_->y = h.corner == HomeCorner::BottomLeft ? g.ALTO - hw - 12 : hw + 12;
  }
  if (h.maxX) home_->x = std::min(home_->x, *h.maxX);
  chrome_->insert(home_);
}

void GameScene::buildSpeaker() {
  // Dropped before the early return, so that a visit without voice does not hold on to the button
  // of an earlier one.
  speaker_.reset();
  // With the voice or the sound off the button would say nothing: it is not shown.
  if (values_.say[0].empty() || !voice::on()) return;
  eng::ButtonSpec desc;
  desc.defaultFile = "speaker.png";
  desc.overFile = "speakerp.png";
  desc.id = "speaker";
  desc.onRelease = [this](const std::string&) { voice::saySentence(values_.scene); };
  speaker_ = eng::ImageButton::create(desc);
  speaker_->name = "speaker";
  speaker_->alpha = values_.home.alpha;
  Globals& g = G();
  const HomeValues& h = values_.home;
  const float homeHalf = std::max(home_->width(), 60.f) * h.scale / 2;
  const float half = std::max(speaker_->width(), 60.f) / 2;
  // Distance between the two centres that leaves 12 units between the buttons: with widths of 100
  // and 80 and a home scale of 1 it is 50 + 40 + 12 = 102.
  const float step = homeHalf + half + 12;
  switch (values_.speaker) {
    case SpeakerPlace::OverHome: {
      // A home button with a position of its own has no corner to go by, so the half of the screen
      // it stands in decides whether the speaker goes above or below it.
      const bool bottom = h.at ? h.at->y > g.ALTO / 2 : h.corner == HomeCorner::BottomLeft;
      speaker_->x = home_->x;
      speaker_->y = home_->y + (bottom ? -step : step);
      break;
    }
    case SpeakerPlace::BesideHome: {
      // A home button placed by the game is treated like one on the left: the speaker goes to its
      // right.
      const bool right = !h.at && h.corner == HomeCorner::TopRight;
      speaker_->x = home_->x + (right ? -step : step);
      speaker_->y = home_->y;
      break;
    }
    case SpeakerPlace::TopLeft:
    case SpeakerPlace::TopRight:
      speaker_->x = values_.speaker == SpeakerPlace::TopRight ? g.RIGHT - half - 12 : g.LEFT + half + 12;
      speaker_->y = half + 12;
      break;
  }
  // In the chrome, just below the home button.
  chrome_->insertAt(chrome_->numChildren() - 1, speaker_);
}

void GameScene::sayWhatToDo() {
  if (!values_.say[0].empty()) voice::saySentence(values_.scene);
}

void GameScene::leaveToMenu() {
  const HomeValues& h = values_.home;
  // Stopping comes before the click, which would otherwise be cut off too. The turn's timers are
  // not touched here; hide cancels them.
  if (h.stopAudioBeforeClick) eng::audio().stopAll();
  playNow(h.click);
  eng::engine().scenes().gotoScene("intro", eng::Effect::ZoomInOutFade, 500);
}

void GameScene::show(eng::Phase phase) {
  const bool relaying = eng::engine().scenes().relayingOut();
  // A new layout of the screen goes on with the game where it was: the wait
  // after a win for the time it had left, a turn in play with its numbers.
  resuming_ = relaying && afterWin_ != nullptr;
  // Both flags are worked out afresh in each phase and cleared before show returns. They therefore
  // hold only for the hooks and the newTurn called from here, and a turn that starts later from a
  // timer draws new numbers.
  replaying_ = relaying && !resuming_;
  if (phase == eng::Phase::Will) {
    onShowWill();
    if (values_.firstTurn == FirstTurn::ShowWill && !resuming_) beginTurn();
    replaying_ = resuming_ = false;
    return;
  }
  if (G().SoundOn)
    for (auto& e : values_.effects) effects_[e] = effectSound(e);
  // Time played: ticks only run while the app is in front and not paused.
  playTicks_ = 0;
  clock_ = eng::addFrameListener([this](double) { ++playTicks_; });
  onEnter();
  // hide cancelled the timer but kept the function, so the wait is armed again with the rest of
  // its time. If it was due at 5000 and it is now 4200, 800 ms remain; an overdue wait gets 0.
  if (resuming_) {
    afterWin(std::max(0.0, afterWinDue_ - eng::now()), afterWin_);
  } else {
    if (values_.firstTurn == FirstTurn::ShowDid) beginTurn();
    sayWhatToDo();
  }
  replaying_ = resuming_ = false;
  startCoach();
}

void GameScene::startCoach() {
  if (!showMeOn()) return;
  // The move is passed as a function, not as a value, so that it can be asked for again when the
  // turn has changed.
  coach_->begin(*view_, values_.game, [this] { return showMove(); }, eng::now());
  coachStep_ = eng::addFrameListener([this](double) { coach_->frame(eng::now(), inPlay); });
  std::weak_ptr<ShowMeCoach> weak = coach_;
  touchWatch_ = eng::engine().touches().addWatcher([weak](const eng::TouchEvent& e) {
    if (auto c = weak.lock()) c->touched(eng::now(), e);
  });
}

// Also runs when startCoach returned early, hence the checks on both handles.
void GameScene::stopCoach() {
  if (touchWatch_) eng::engine().touches().removeWatcher(touchWatch_);
  touchWatch_ = 0;
  if (coachStep_) eng::removeFrameListener(coachStep_);
  coachStep_ = {};
  coach_->end();
}

void GameScene::beginTurn() {
  endTurn();
  // The count makes each owner name new, for instance "#turn3" after "#turn2", so cancelling an
  // old turn cannot reach what the next one started.
  turnOwner_ = name() + "#turn" + std::to_string(++turns_);
  eng::setOwnerAlive(turnOwner_, true);
  // The touches on the view run in the turn's scope too, so that what a
  // child's move starts ends with the turn as well.
  if (view_) view_->ownerTag = turnOwner_;
  eng::OwnerScope scope(turnOwner_);
  newTurn();
}

void GameScene::endTurn() {
  // The name is empty when no turn is open, so hide and beginTurn can both call this without
  // keeping track.
  if (turnOwner_.empty()) return;
  // Touches go back to the scene's own scope, since the turn's owner is about to be marked as
  // gone.
  if (view_) view_->ownerTag = name();
  eng::cancelAllOwnedBy(turnOwner_);
  eng::setOwnerAlive(turnOwner_, false);
  turnOwner_.clear();
}

void GameScene::afterWin(double ms, std::function<void()> fn) {
  // The function is kept apart from the timer's copy: hide cancels the timer, and show needs the
  // function to start the wait again.
  afterWin_ = fn;
  afterWinDue_ = eng::now() + ms;
  // The wait belongs to the visit: it outlives the turn that was won.
  eng::OwnerScope scope(name());
  afterWinTimer_ = later(ms, [this, fn] {
    // Cleared before the call, not after it, so that a new wait set by fn itself is not wiped out.
    // The call uses the captured copy.
    afterWin_ = nullptr;
    fn();
  });
}

void GameScene::hide(eng::Phase phase) {
  // Whether the wait is still running has to be asked before the cancels below, which would make
  // its timer inactive and lose the function on a new layout.
  if (phase == eng::Phase::Will) {
    // A wait after a win outlives only a new layout of the screen.
    if (!eng::engine().scenes().relayingOut() || !eng::timerActive(afterWinTimer_)) afterWin_ = nullptr;
    // Only what the game owns: the menu coming in has already built its view.
    endTurn();
    inPlay = false;
    cancelOwned();
    cancelLater();
    clearFrameStep();
    stopCoach();
    // The clock stops before its ticks are written, and the time is written before the journal is
    // saved, so the saved journal includes this visit's last stretch.
    if (clock_) eng::removeFrameListener(clock_);
    clock_ = {};
    flushPlayTime();
    saveJournal();
    onLeave();
    resetVisit();
    voice::stop();
    if (values_.stopAudio == StopAudioWhen::HideWill) eng::audio().stopAll();
    if (values_.bands) releaseBands();
  } else if (values_.stopAudio == StopAudioWhen::HideDid) {
    eng::audio().stopAll();
  }
}

eng::Group& GameScene::newPlayfield() {
  if (playfield_) playfield_->removeSelf();
  playfield_ = eng::Group::create();
  playfield_->name = "playfield";
  // Between the scenery and the items.
  size_t at = view_->numChildren();
  const auto& kids = view_->children();
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i].get() == items_.get()) at = i;
  // Taking the index of the items pushes them and the layers above up by one: with the items at 2,
  // the playfield gets 2 and the items move to 3. If the items are not found, it goes on top.
  view_->insertAt(at, playfield_);
  return *playfield_;
}

void GameScene::birdsong() {
  if (!G().SoundOn) return;
  auto& a = eng::audio();
  a.play(a.loadStream("mp3/pajaros" + std::to_string(eng::random(3)) + ".mp3"), {.channel = 9});
}

void GameScene::turnAudio() {
  Globals& g = G();
  auto& a = eng::audio();
  // Cuts whatever still sounds, such as the applause of the last win, so it must come before the
  // new sounds start.
  a.stopAll();
  const TurnAudio& t = values_.turn;
  if (t.birds) birdsong();
  if (t.jingle && g.SoundOn) {
    std::string name = t.fixedJingle.empty() ? "mp3/positive" + std::to_string(eng::random(5)) + ".mp3" : t.fixedJingle;
    a.play(a.loadSound(name));
  }
  if (t.music && g.MusicOn) {
    auto music = a.loadStream("mp3/musica" + std::to_string(eng::random(5)) + ".mp3");
    a.play(music, {.loops = eng::kForever});
  }
}

eng::SoundPtr GameScene::effect(const std::string& name) {
  // Checked before the cache, so an effect loaded earlier also stays silent once the sound is
  // turned off.
  if (!G().SoundOn) return nullptr;
  auto it = effects_.find(name);
  if (it != effects_.end()) return it->second;
  auto s = effectSound(name);
  effects_[name] = s;
  return s;
}

int GameScene::play(const eng::SoundPtr& s, eng::PlayOptions o) { return playEffect(s, std::move(o)); }

int GameScene::playNow(const std::string& name) { return play(effect(name)); }

eng::TimerHandle GameScene::later(double ms, std::function<void()> fn) {
  // Handles of timers that have run are dropped on each call; otherwise the list would grow
  // throughout a long visit.
  std::erase_if(timers_, [](const eng::TimerHandle& h) { return !eng::timerActive(h); });
  auto h = eng::timerAfter(ms, [fn = std::move(fn)](int) { fn(); });
  timers_.push_back(h);
  return h;
}

void GameScene::cancelLater() {
  for (auto& h : timers_) eng::cancel(h);
  timers_.clear();
}

void GameScene::setFrameStep(std::function<void(double)> fn) {
  // Removes the previous listener first, as its handle is about to be overwritten and could no
  // longer be removed.
  clearFrameStep();
  step_ = eng::addFrameListener(std::move(fn));
}

void GameScene::clearFrameStep() {
  if (step_) eng::removeFrameListener(step_);
  step_ = {};
}

// The cm:: is needed: without it the member would call itself for ever.
void GameScene::breathe(const eng::NodePtr& node, float to, float back, double ms) { cm::breathe(node, to, back, ms); }

void breathe(const eng::NodePtr& node, float to, float back, double ms) { eng::pulse(node, to, back, ms, ms); }

void GameScene::answered(bool right, SumKind kind, int largest) {
  journalAnswer(values_.game, right, kind, largest);
  paceAnswer(values_.game, right);
  coach_->answered(right);
}

void GameScene::flushPlayTime() {
  journalPlayTime(values_.game, static_cast<double>(playTicks_) * eng::kTickMs / 1000.0);
  // Back to zero, so that the calls from victoria and hide each add only the time since the last
  // one.
  playTicks_ = 0;
}

RecordOutcome GameScene::victoria() {
  // The win sequence belongs to the visit: the turn's end does not cut it short.
  eng::OwnerScope scope(name());
  // The won turn is not ended here, only marked as out of play; its timers and tweens run on until
  // beginTurn or hide calls endTurn.
  inPlay = false;
  journalTurnWon(values_.game);
  flushPlayTime();
  saveJournal();
  playNow("mp3/aplausos1.mp3");
  playNow(values_.winJingle);
  RecordOutcome out = recordFinishedGame(wins_);
  paceTurnWon(values_.game);  // the next turn's level, when it grows with the child
  if (out.showOverlay) eng::engine().scenes().showOverlay(kOverlayScene, true, eng::Effect::Fade, kOverlayFadeMs);
  if (out.fireworks) quietWin();
  if (out.next == AfterWin::MainMenu) {
    eng::Effect e = out.transition == MenuTransition::ZoomOutInRotate ? eng::Effect::ZoomOutInFadeRotate
                    : out.transition == MenuTransition::Fade          ? eng::Effect::Fade
                                                                      : eng::Effect::None;
    int ms = out.transitionMs;
    afterWin(out.delayMs, [e, ms] { eng::engine().scenes().gotoScene("intro", e, ms); });
  } else if (out.delayMs > 0 || out.recorded || out.fireworks) {
    afterWin(out.delayMs, [this] {
      beginTurn();
      sayWhatToDo();
    });
  }
  return out;
}

}  // namespace cm

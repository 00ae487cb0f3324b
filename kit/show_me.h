#pragma once
// The "show me" hand: for children who cannot read yet, a soft hand acts out
// the game's move on the real screen. It never touches the game's state: a
// see-through ghost of the item travels and fades while the real item stays
// where it is, and nothing is counted. It takes no touches, and any touch
// stops it at once.
//
// A game says only what its move is (ShowMove: a point to take, a point to
// take it to, or a gesture); the frame (kit/game_frame) decides when to show
// it with a ShowMeCoach:
//   - the whole move at the first turn of the game's first visit (remembered
//     in the settings under "ShowMeSeen");
//   - a lighter hint when a turn has had no touch for 6 s: the hand points at
//     the item to take without showing where it goes, at most twice a turn;
//   - the whole move again after two wrong answers in a row.
#include <functional>
#include <memory>
#include <set>

#include "engine/display/node.h"
#include "engine/display/shapes.h"
#include "engine/input/touch.h"

namespace cm {

enum class Gesture { None, Drag, Tap, Swipe };

// One right move for the turn on screen, in content coordinates.
struct ShowMove {
  Gesture gesture = Gesture::None;
  eng::Vec2 take{};    // the item to take, the thing to tap, where a swipe starts
  eng::Vec2 to{};      // where the item goes, where a swipe ends
  eng::NodePtr item;   // the item whose ghost travels (drags, swipes); may be empty
  float keepClear = 40;  // the radius about `take` the hand leaves uncovered
  bool valid() const { return gesture != Gesture::None; }

  // Drag the item (taken at its centre on screen) to a content point.
  static ShowMove drag(const eng::NodePtr& item, eng::Vec2 to, float keepClear = 40);
  // Drag from a point to a point (the item, if given, is drawn as the ghost).
  static ShowMove dragFrom(eng::Vec2 take, eng::Vec2 to, const eng::NodePtr& item = nullptr, float keepClear = 40);
  static ShowMove tap(eng::Vec2 at, float keepClear = 40);
  static ShowMove swipe(eng::Vec2 from, eng::Vec2 to, const eng::NodePtr& item = nullptr);
};

// The centre of a node's box on screen, in content coordinates.
eng::Vec2 centreOnScreen(const eng::Node& n);

enum class ShowKind { Whole, Hint };

// The hand, the ghost and the tap ripple, in a layer of their own on top of a
// view. Posed by step(now) from the time the act began, so no tween of the
// game's can stop or bend it.
class ShowMe {
 public:
  static constexpr const char* kHandPicture = "images/hand.png";
  static constexpr float kHandAlpha = 0.85f;  // half see-through over play
  static constexpr float kGhostAlpha = 0.5f;

  // Makes the layer (empty and hidden) on top of the view.
  void attach(eng::Group& view);
  void detach();
  void start(const ShowMove& m, ShowKind kind, double now);
  // Takes the hand away at once.
  void stop();
  bool playing() const { return playing_; }
  ShowKind kind() const { return kind_; }
  const ShowMove& move() const { return move_; }
  // Poses the act for the time now; it ends by itself.
  void step(double now);
  // The act's length for a move and kind.
  static double length(const ShowMove& m, ShowKind kind);
  eng::Group* layer() const { return layer_.get(); }
  eng::Image* hand() const { return hand_.get(); }
  eng::Node* ghost() const { return ghost_.get(); }

 private:
  void placeHand(eng::Vec2 point, float press, float alpha);
  eng::GroupPtr layer_;
  std::shared_ptr<eng::Image> hand_;
  eng::NodePtr ghost_;
  std::shared_ptr<eng::Circle> ripple_;
  ShowMove move_;
  ShowKind kind_ = ShowKind::Whole;
  double start_ = 0;
  bool playing_ = false;
  float sx_ = 1, sy_ = 1;  // which way the hand lies from its fingertip
};

// When the hand shows, for one visit of a game.
class ShowMeCoach {
 public:
  static constexpr double kIdleMs = 6000;     // no touch in play for this long: a hint
  static constexpr int kHintsPerTurn = 2;
  static constexpr int kWrongInRow = 2;       // wrong answers in a row: the whole move
  static constexpr double kSettleMs = 700;    // after a turn starts or a touch, before a whole move

  // The move of the turn on screen (none while nothing can be moved).
  using MoveOf = std::function<ShowMove()>;
  // The visit begins (show "did"): the hand's layer on top of the view.
  void begin(eng::Group& view, int game, MoveOf moveOf, double now);
  // The visit ends (hide "will").
  void end();
  // Every frame: inPlay is the game's in-play flag (its rise starts a turn).
  void frame(double now, bool inPlay);
  // A touch event: any touch stops the hand, and none starts while a finger is down.
  void touched(double now, const eng::TouchEvent& e);
  void answered(bool right);
  ShowMe& hand() { return hand_; }
  int hintsThisTurn() const { return hints_; }

 private:
  ShowMe hand_;
  MoveOf moveOf_;
  int game_ = 0;
  bool firstPending_ = false, wrongPending_ = false, wasInPlay_ = false;
  int hints_ = 0, wrongs_ = 0;
  double lastTouch_ = 0;
  std::set<int> down_;  // the fingers on the screen
};

// Whether a game's first demonstration has been shown (settings key "ShowMeSeen":
// the game numbers seen; a damaged value counts as none seen), and marking it
// (saved at once).
bool showMeSeen(int game);
// The hand is on unless the app was started without it (--no-show-me: the
// driver's runs that read the screen as it was before the hand).
bool& showMeOn();
void markShowMeSeen(int game);

}  // namespace cm

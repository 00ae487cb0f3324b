#pragma once
// The scene manager. A scene is an object with create/show/hide/destroy; show and
// hide run in a "will" and a "did" phase around the transition. Scenes are
// recycled on every change of scene: the view (the scene's root group) is
// destroyed and rebuilt at the next entry, while the scene object and its
// members live for the whole run. Overlays are scenes shown over the current
// one; a modal overlay blocks touches to what lies below while it is up. Once
// it starts to leave, it takes no touches and lets them through: what lies
// below answers from the first frame of its fade.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/node.h"

namespace eng {

enum class Phase { Will, Did };
enum class Effect { None, Fade, CrossFade, ZoomInOutFade, ZoomOutInFadeRotate };

class Scene {
 public:
  virtual ~Scene() = default;
  // Builds the view. Runs at every entry (the previous view was destroyed).
  virtual void create(Group& view) { (void)view; }
  virtual void show(Phase phase) { (void)phase; }
  virtual void hide(Phase phase) { (void)phase; }
  // The view is about to be destroyed.
  virtual void destroy() {}
  const std::string& name() const { return name_; }
  // The current view, or null while the scene is not on screen.
  Group* view() const { return view_.get(); }
  GroupPtr viewPtr() const { return view_; }
  bool isOverlay() const { return overlay_; }
  // Cancels what this scene owns: its tweens, timers and frame listeners, and
  // the touch focus its nodes hold. What belongs to any other scene (the one
  // coming in has already built its view) is left alone. For the hide step.
  void cancelOwned() const;
  // An overlay that hides what lies below behind a near-opaque veil (a node
  // of its view with freezesBelow): while it is at rest, the screen up to and
  // including its last veil is drawn from one picture taken as it came to
  // rest (the motion behind the veil stops), not drawn anew each frame.
  bool veilsBelow = false;
  // The scene every other one returns to: the atlas pages it draws at rest
  // stay loaded when it is left, so that coming back loads nothing.
  bool keepsPictures = false;
  // Pictures the scene draws while it is on screen that its view does not
  // hold when made (a game whose turns build their own backdrops): their
  // pages are decoded as soon as the view is made, and they stay loaded
  // while the scene is on screen, drawn or not.
  std::vector<std::string> picturesHeld;
  // Pictures drawn only later on, from pages no scene keeps (an overlay's
  // effect that starts once it has faded in): their pages are decoded as soon
  // as the view is made and stay decoded while the scene is on screen, each
  // loaded on its first draw, so that no frame of the fade loads a large page.
  std::vector<std::string> picturesDecoded;

 private:
  friend class SceneManager;
  std::string name_;
  GroupPtr view_;
  bool overlay_ = false;
  bool modal_ = false;  // shown as a modal overlay
};

class SceneManager {
 public:
  using Factory = std::function<std::unique_ptr<Scene>()>;
  // scenesLayer holds scene views, overlayLayer overlay views (above scenes).
  void attach(GroupPtr scenesLayer, GroupPtr overlayLayer, float contentW, float contentH);
  void registerScene(const std::string& name, Factory f);
  bool hasScene(const std::string& name) const { return factories_.count(name) > 0; }
  // Forgets a name's factory (a scene already made stays until the manager goes).
  void unregisterScene(const std::string& name) { factories_.erase(name); }

  // Returns false (and logs) when no such scene is registered.
  bool gotoScene(const std::string& name, Effect effect = Effect::None, double ms = 0);
  bool showOverlay(const std::string& name, bool modal = true, Effect effect = Effect::None, double ms = 0);
  void hideOverlay(Effect effect = Effect::None, double ms = 0);
  // Lays the screen out anew (its size has changed): the overlay and the
  // scene on screen are hidden and their views dropped, then the scene is
  // built and shown again and the overlay over it, without transitions, as a
  // leave and a fresh entry would. A running transition is finished first.
  void relayout();
  // True while relayout hides and shows the scenes again.
  bool relayingOut() const { return relaying_; }

  std::string currentName() const { return current_ ? current_->name() : std::string(); }
  std::string overlayName() const { return overlay_ ? overlay_->name() : std::string(); }
  Scene* current() const { return current_; }
  Scene* overlay() const { return overlay_; }
  Scene* find(const std::string& name) const;
  bool transitioning() const { return transitions_ > 0; }
  // Finishes a running transition at once (used before starting another).
  void finishTransitions();
  // Before each frame is drawn: finds the veils of a veiling overlay at rest
  // through which the screen is drawn from pictures (none once the overlay
  // starts to leave).
  void prepareFrame();
  // A veil on screen and the name of its showing: the id changes when the
  // veil is another one, or the same one anew after a frame without it.
  struct Veil {
    Node* node;
    unsigned id;
  };
  // This frame's veils in drawing order: the nodes with freezesBelow in the
  // overlay's view, shown and reached through groups drawn plainly (at rest,
  // opaque, unmasked, at full resolution). The screen is drawn through the
  // last one.
  const std::vector<Veil>& veils() const { return veils_; }
  // The views frozen since the last call (a leaving view, the scene below a
  // veiling overlay's fade): a picture kept for one of them from an earlier
  // freeze must be taken anew. Taken by the frame that draws next.
  std::vector<const void*> takeFreezesStarted() { return std::move(freezesStarted_); }
  // Whether frames are drawn (set by the engine): freezes are recorded only then.
  bool drawing = false;

  // Visible content edges, for the backdrop of modal overlays.
  float left = 0, top = 0, right = 960, bottom = 720;
  // Touches are blocked while this returns true.
  std::function<void(bool)> onBlock;
  // Only black lies below the scenes (the app's backdrop): the first scene's
  // fade in needs no picture of its own (Group::overBlack).
  bool blackBelow = false;
  // Called with a scene just before its view is made (its create step).
  std::function<void(Scene&)> onViewBuilding;
  // Called with a scene once it has made its new view, before the view is
  // first drawn (the engine starts decoding its pictures there).
  std::function<void(Scene&)> onViewBuilt;
  // Called after every completed change (tests and the benchmark).
  std::function<void(const std::string&)> onSceneShown;
  // Asked before a scene change: returning true holds the change, which is
  // then made when `resume` is called (the web page fetching the scene's
  // files first). Touches are blocked meanwhile. A later change replaces a
  // held one: the earlier resume then does nothing.
  std::function<bool(const std::string& scene, std::function<void()> resume)> holdChange;
  bool changeHeld() const { return held_; }
  void reset();

 private:
  Scene* obtain(const std::string& name);
  void buildView(Scene* s, Group& layer);
  void dropView(Scene* s);
  // blocks: touches are dropped while it runs (every change but an overlay leaving).
  void runTransition(Scene* out, Scene* in, Effect e, double ms, std::function<void()> done, bool blocks = true);
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::unique_ptr<Scene>> scenes_;
  GroupPtr scenesLayer_, overlayLayer_;
  float cw_ = 960, ch_ = 720;
  Scene* current_ = nullptr;
  Scene* overlay_ = nullptr;
  int transitions_ = 0;
  int blocking_ = 0;  // running transitions that drop touches
  bool relaying_ = false;
  std::vector<Veil> veils_;
  std::vector<const void*> freezesStarted_;
  std::vector<std::weak_ptr<Node>> veilsHeld_;  // veils_'s nodes, to tell a new node at an old address
  unsigned nextVeilId_ = 1;
  std::map<int, std::function<void()>> pendingFinish_;
  int nextTransition_ = 1;
  bool held_ = false, resuming_ = false;
  unsigned heldChange_ = 0;  // counts held changes: only the last one resumes
};

}  // namespace eng

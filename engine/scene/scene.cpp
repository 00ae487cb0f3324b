#include "engine/scene/scene.h"

#include <cmath>

#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/display/shapes.h"
#include "engine/input/touch.h"

namespace eng {

namespace {
// Places a view so that scale and rotation turn about the content's centre.
void poseAboutCentre(Group& v, float cx, float cy, float s, float rot) {
  v.xScale = v.yScale = s;
  v.rotation = rot;
  Affine m = Affine::make(0, 0, rot, s, s);
  // p is where the centre lands after scaling and turning about the origin, and the offset brings
  // it back. With centre (480, 320), scale 2 and no turn, p is (960, 640), so the view moves to
  // (-480, -320).
  Vec2 p = m.apply(cx, cy);
  v.x = cx - p.x;
  v.y = cy - p.y;
}
void resetPose(Group& v) {
  v.x = v.y = 0;
  v.xScale = v.yScale = 1;
  v.rotation = 0;
  v.alpha = 1;
}
}  // namespace

void Scene::cancelOwned() const {
  cancelAllOwnedBy(name_);
  if (TouchDispatcher* d = controlDispatcher()) d->releaseOwnedBy(name_);
}

void SceneManager::attach(GroupPtr scenesLayer, GroupPtr overlayLayer, float cw, float ch) {
  scenesLayer_ = std::move(scenesLayer);
  overlayLayer_ = std::move(overlayLayer);
  cw_ = cw;
  ch_ = ch;
}

void SceneManager::registerScene(const std::string& name, Factory f) { factories_[name] = std::move(f); }

Scene* SceneManager::find(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.get();
}

// The factory runs only on the first request for a name; later visits get the same object back, so
// its members keep their values between views. name_ is set after the factory returns and cannot
// be read in the constructor.
Scene* SceneManager::obtain(const std::string& name) {
  if (auto* s = find(name)) return s;
  auto it = factories_.find(name);
  if (it == factories_.end()) return nullptr;
  OwnerScope scope(name);
  auto s = it->second();
  s->name_ = name;
  Scene* raw = s.get();
  scenes_[name] = std::move(s);
  return raw;
}

void SceneManager::buildView(Scene* s, Group& layer) {
  s->view_ = Group::create();
  s->view_->ownerTag = s->name();
  s->view_->name = s->name();
  // Transitions zoom and fade the view as the screen shows it.
  s->view_->compose = Group::Compose::Screen;
  layer.insert(s->view_);
  setOwnerAlive(s->name(), true);
  OwnerScope scope(s->name());
  if (onViewBuilding) onViewBuilding(*s);
  s->create(*s->view_);
  if (onViewBuilt) onViewBuilt(*s);
}

// destroy runs while the view still exists and the owner still counts as alive. The cancelling
// comes after it, so work that destroy itself starts under the scene's name is cancelled too.
void SceneManager::dropView(Scene* s) {
  {
    OwnerScope scope(s->name());
    s->destroy();
  }
  setOwnerAlive(s->name(), false);
  cancelAllOwnedBy(s->name());
  if (s->view_) {
    Node* top = s->view_.get();
    // An overlay's view sits in a wrapper with its touch blocker.
    if (s->overlay_ && s->view_->parent() && s->view_->parent() != overlayLayer_.get()) top = s->view_->parent();
    // For an overlay this takes out the wrapper, so the modal blocker goes with the view instead
    // of staying behind to swallow touches.
    top->removeSelf();
  }
  s->view_.reset();
}

void SceneManager::finishTransitions() {
  while (!pendingFinish_.empty()) {
    // Taken out of the map before it is called, because its callback may start another transition
    // or call finishTransitions again.
    auto f = std::move(pendingFinish_.begin()->second);
    pendingFinish_.erase(pendingFinish_.begin());
    f();
  }
}

// Runs a transition on the engine's clock, then calls done. The out view (may be
// null) leaves during the first half, the in view (may be null) arrives during the
// second half; CrossFade runs both at once.
void SceneManager::runTransition(Scene* out, Scene* in, Effect e, double ms, std::function<void()> done,
                                 bool blocks) {
  GroupPtr ov = out ? out->viewPtr() : nullptr;
  GroupPtr iv = in ? in->viewPtr() : nullptr;
  if (e == Effect::None || ms <= 0) {
    done();
    return;
  }
  ++transitions_;
  if (blocks && ++blocking_ == 1 && onBlock) onBlock(true);
  bool both = out && in;
  double outMs = e == Effect::CrossFade || !both ? ms : ms / 2;
  double inMs = e == Effect::CrossFade || !both ? ms : ms / 2;
  double inDelay = e == Effect::CrossFade || !both ? 0 : ms / 2;
  float cx = cw_ / 2, cy = ch_ / 2;
  auto pose = [=](Group& v, bool leaving, float t) {  // t: 0..1 through its half
    float a = leaving ? 1 - t : t;
    v.alpha = a;
    switch (e) {
      case Effect::ZoomInOutFade:
        poseAboutCentre(v, cx, cy, leaving ? 1 + t : 0.001f + 0.999f * t, 0);
        break;
      case Effect::ZoomOutInFadeRotate:
        poseAboutCentre(v, cx, cy, leaving ? std::max(0.001f, 1 - t) : 2 - t, leaving ? 360 * t : -360 * (1 - t));
        break;
      default:
        break;
    }
  };
  if (iv) pose(*iv, false, 0);
  if (iv && inDelay > 0) iv->isVisible = false;
  // The leaving view stays as it was left: it is drawn from one picture.
  if (ov) {
    ov->frozen = true;
    if (drawing) freezesStarted_.push_back(ov.get());
  }
  // A fade through black between two scenes: each half shows one view over
  // the black backdrop alone, so each is drawn darkened (Group::overBlack)
  // instead of being faded as a picture of its own. Overlays fade over a
  // scene, never over black.
  const bool throughBlack = e == Effect::Fade && both && ov && iv && blackBelow && !out->isOverlay() && !in->isOverlay();
  if (throughBlack) {
    ov->overBlack = true;
    iv->overBlack = true;
  }
  // While an overlay that veils what lies below fades in or out, the scene
  // below it stays as it was: it is drawn from one picture, not anew each
  // frame under the fading veil.
  GroupPtr below;
  const Scene* veiling = in && in->isOverlay() ? in : out && out->isOverlay() ? out : nullptr;
  if (veiling && veiling->veilsBelow && current_ && current_->viewPtr() && !current_->viewPtr()->frozen) {
    below = current_->viewPtr();
    below->frozen = true;
    if (drawing) freezesStarted_.push_back(below.get());
  }
  auto finished = std::make_shared<bool>(false);
  auto finish = [this, ov, iv, below, done, finished, blocks]() {
    if (*finished) return;
    *finished = true;
    if (below) below->frozen = below->frozenOpaque = false;
    if (ov) {
      resetPose(*ov);
      ov->frozen = ov->frozenOpaque = ov->overBlack = false;
    }
    if (iv) {
      resetPose(*iv);
      iv->isVisible = true;
      iv->overBlack = false;
    }
    --transitions_;
    if (blocks && --blocking_ == 0 && onBlock) onBlock(false);
    done();
  };
  int id = nextTransition_++;
  pendingFinish_[id] = finish;
  double start = now();
  OwnerScope engineOwned("");
  auto step = std::make_shared<ListenerHandle>();
  *step = addFrameListener([=, this](double) {
    if (*finished) {
      removeFrameListener(*step);
      return;
    }
    double el = now() - start;
    if (ov && el <= outMs) pose(*ov, true, static_cast<float>(std::min(1.0, el / outMs)));
    if (iv && el >= inDelay) {
      iv->isVisible = true;
      if (ov && inDelay > 0) ov->isVisible = false;
      pose(*iv, false, static_cast<float>(std::min(1.0, (el - inDelay) / inMs)));
    }
    if (el >= ms) {
      removeFrameListener(*step);
      pendingFinish_.erase(id);
      finish();
    }
  });
}

namespace {
// A group drawn straight onto the target below it: its children land where
// they are and as they are.
bool drawnPlainly(const Group& g) {
  return g.isVisible && g.alpha >= 1 && g.localTransform().isIdentity() && g.maskImage.empty() &&
         !(g.resolution > 0 && g.resolution < 1) && !g.frozen && !g.overBlack;
}

// The shown nodes with freezesBelow under g in drawing order, reached
// through groups drawn plainly.
void findVeils(const Group& g, std::vector<Node*>& out) {
  for (const NodePtr& c : g.children()) {
    if (!c->isVisible || c->alpha <= 0) continue;
    // A group that is not drawn plainly can still be listed itself, but nothing inside it is.
    if (c->freezesBelow) out.push_back(c.get());
    if (auto sub = dynamic_cast<const Group*>(c.get()); sub && drawnPlainly(*sub)) findVeils(*sub, out);
  }
}
}  // namespace

void SceneManager::prepareFrame() {
  std::vector<Node*> found;
  if (overlay_ && overlay_->veilsBelow && overlay_->view() && transitions_ == 0) {
    bool plain = true;
    // A single faded, moved or frozen ancestor rules out every veil, so the whole chain up to the
    // root is checked.
    for (const Group* g = overlay_->view(); g && plain; g = g->parent()) plain = drawnPlainly(*g);
    if (plain) findVeils(*overlay_->view(), found);
  }
  std::vector<Veil> now;
  std::vector<std::weak_ptr<Node>> held;
  for (Node* n : found) {
    unsigned id = 0;
    for (size_t i = 0; i < veils_.size() && !id; ++i)
      if (veils_[i].node == n && !veilsHeld_[i].expired()) id = veils_[i].id;
    now.push_back({n, id ? id : nextVeilId_++});
    held.push_back(n->weak_from_this());
  }
  veils_ = std::move(now);
  veilsHeld_ = std::move(held);
}

bool SceneManager::gotoScene(const std::string& name, Effect effect, double ms) {
  if (!factories_.count(name)) {
    log("scene missing: ", name);
    return false;
  }
  if (holdChange && !resuming_) {
    const unsigned ticket = ++heldChange_;
    auto resume = [this, ticket, name, effect, ms] {
      if (!held_ || ticket != heldChange_) return;
      held_ = false;
      if (onBlock) onBlock(false);
      resuming_ = true;
      gotoScene(name, effect, ms);
      resuming_ = false;
    };
    if (holdChange(name, resume)) {
      held_ = true;
      if (onBlock) onBlock(true);
      return true;
    }
    if (held_) {  // this change goes ahead at once: the held one is dropped
      held_ = false;
      if (onBlock) onBlock(false);
    }
  }
  finishTransitions();
  relaying_ = false;  // a change of scene is a fresh entry, even from a new layout
  if (current_ && current_->name() == name) {
    log("already in scene ", name);
    return true;
  }
  if (overlay_) {
    Scene* o = overlay_;
    overlay_ = nullptr;
    {
      OwnerScope scope(o->name());
      o->hide(Phase::Will);
      o->hide(Phase::Did);
    }
    dropView(o);
  }
  Scene* in = obtain(name);
  Scene* out = current_;
  buildView(in, *scenesLayer_);
  if (out) {
    OwnerScope scope(out->name());
    out->hide(Phase::Will);
  }
  {
    OwnerScope scope(in->name());
    in->show(Phase::Will);
  }
  current_ = in;
  if (!out && blackBelow && in->viewPtr()) in->viewPtr()->overBlack = true;
  runTransition(out, in, effect, ms, [this, out, in]() {
    if (out) {
      {
        OwnerScope scope(out->name());
        out->hide(Phase::Did);
      }
      dropView(out);
    }
    if (current_ == in && in->view()) {
      OwnerScope scope(in->name());
      in->show(Phase::Did);
    }
    if (onSceneShown) onSceneShown(in->name());
  });
  return true;
}

bool SceneManager::showOverlay(const std::string& name, bool modal, Effect effect, double ms) {
  if (!factories_.count(name)) {
    log("scene missing: ", name);
    return false;
  }
  finishTransitions();
  if (overlay_) hideOverlay();
  Scene* o = obtain(name);
  o->overlay_ = true;
  o->modal_ = modal;
  auto wrap = Group::create();
  wrap->name = "overlay";
  overlayLayer_->insert(wrap);
  if (modal) {
    auto blocker = Rect::create((left + right) / 2, (top + bottom) / 2, right - left, bottom - top);
    blocker->name = "modal";
    blocker->isVisible = false;
    blocker->isHitTestable = true;
    blocker->onTouch = [](const TouchEvent&) { return true; };
    wrap->insert(blocker);
  }
  buildView(o, *wrap);
  overlay_ = o;
  {
    OwnerScope scope(o->name());
    o->show(Phase::Will);
  }
  runTransition(nullptr, o, effect, ms, [this, o]() {
    if (overlay_ == o && o->view()) {
      OwnerScope scope(o->name());
      o->show(Phase::Did);
    }
    if (onSceneShown) onSceneShown(o->name());
  });
  return true;
}

void SceneManager::hideOverlay(Effect effect, double ms) {
  finishTransitions();
  Scene* o = overlay_;
  if (!o) return;
  overlay_ = nullptr;
  // On its way out the overlay is no longer modal: its blocker and its own
  // pieces take no touches, and a touch one of them held goes back to the
  // dispatcher, so what lies below answers during the fade.
  if (o->view_) {
    Node* top = o->view_.get();
    if (o->view_->parent() && o->view_->parent() != overlayLayer_.get()) top = o->view_->parent();
    top->passesTouches = true;
  }
  if (TouchDispatcher* d = controlDispatcher()) d->releaseOwnedBy(o->name());
  {
    OwnerScope scope(o->name());
    o->hide(Phase::Will);
  }
  runTransition(
      o, nullptr, effect, ms,
      [this, o]() {
        {
          OwnerScope scope(o->name());
          o->hide(Phase::Did);
        }
        dropView(o);
      },
      false);
}

void SceneManager::relayout() {
  finishTransitions();
  Scene* s = current_;
  Scene* o = overlay_;
  relaying_ = true;
  if (o) {
    overlay_ = nullptr;
    {
      OwnerScope scope(o->name());
      o->hide(Phase::Will);
      o->hide(Phase::Did);
    }
    dropView(o);
  }
  if (s) {
    {
      OwnerScope scope(s->name());
      s->hide(Phase::Will);
      s->hide(Phase::Did);
    }
    dropView(s);
    buildView(s, *scenesLayer_);
    OwnerScope scope(s->name());
    s->show(Phase::Will);
    if (current_ == s && s->view()) s->show(Phase::Did);
  }
  if (o && current_ == s) showOverlay(o->name(), o->modal_);
  relaying_ = false;
}

void SceneManager::reset() {
  finishTransitions();
  if (overlay_) dropView(overlay_);
  if (current_) dropView(current_);
  overlay_ = current_ = nullptr;
  scenes_.clear();
  blackBelow = false;
  held_ = false;
  ++heldChange_;
}

}  // namespace eng

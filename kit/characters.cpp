#include "kit/characters.h"

#include <map>
#include <utility>

#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/input/touch.h"
#include "engine/skeleton/skeleton_data.h"

namespace cm {

namespace {

// Skeleton data is immutable once read, so every character of the same file
// and load scale shares one copy: a new turn does not parse its files again.
eng::SkeletonLoad readShared(const std::string& file, float scale) {
  static std::map<std::pair<std::string, float>, std::shared_ptr<const eng::SkeletonData>> cache;
  auto key = std::make_pair(file, scale);
  auto it = cache.find(key);
  if (it != cache.end()) return {it->second, {}};
  eng::SkeletonLoad load = eng::tryReadSkeletonData(file, scale);
  if (load.data) cache.emplace(key, load.data);
  return load;
}

}  // namespace

std::string characterFile(const std::string& name, const std::string& folder) {
  return folder + name + "/" + name + ".json";
}

// ---------------------------------------------------------------- one character

void Character::advance(float seconds) {
  if (!loaded()) return;
  state->update(seconds);
  state->apply(*skeleton);
  skeleton->updateWorldTransform();
}

bool Character::play(const std::string& animation, bool loop) {
  return loaded() && state->setAnimation(0, animation, loop) != nullptr;
}

bool Character::queue(const std::string& animation, bool loop) {
  return loaded() && state->addAnimation(0, animation, loop) != nullptr;
}

void Character::react(const std::string& animation) {
  if (play(animation, false)) queue(kStandby, true);
}

std::string Character::current() const {
  if (!loaded()) return {};
  auto e = state->current(0);
  return e ? e->name() : std::string();
}

double Character::trackTime() const {
  if (!loaded()) return 0;
  auto e = state->current(0);
  return e ? e->trackTime : 0;
}

// ---------------------------------------------------------------- the set

CharacterSet::~CharacterSet() { stop(); }

// Steps 1 to 4 of loading: data, skeleton, image factory, placed in its setup pose.
CharacterPtr CharacterSet::make(eng::Group& parent, const std::string& name, float x, float y) {
  auto c = std::make_shared<Character>();
  c->name = name;
  std::string file = characterFile(name, folder);
  eng::SkeletonLoad load = readShared(file, loadScale);
  if (!load.data) {
    // Failures are not shown to the child: the character is simply absent.
    eng::log("character ", file, " not loaded: ", load.error);
    c->group = eng::Group::create();
    c->group->name = file;
    c->group->setPos(x, y);
    parent.insert(c->group);
    return c;
  }
  c->skeleton = std::make_unique<eng::Skeleton>(load.data);
  // Each region attachment shows its own picture, N/images/<image>.png.
  c->skeleton->setImageFactory(
      [](const std::string& imagePath, const eng::RegionAttachment&) -> eng::NodePtr {
        return eng::Image::create(imagePath);
      });
  c->group = c->skeleton->group();
  c->group->setPos(x, y);
  c->skeleton->setToSetupPose();
  parent.insert(c->group);
  c->stateData = std::make_shared<eng::AnimationStateData>(load.data);
  c->stateData->setDefaultMix(0);
  c->state = std::make_unique<eng::AnimationState>(c->stateData);
  return c;
}

eng::GroupPtr CharacterSet::load(eng::Group& parent, const std::string& name, float x, float y) {
  CharacterPtr c = make(parent, name, x, y);
  chars_.push_back(c);
  if (!c->loaded()) return c->group;
  c->play(kStandby, true);
  if (touchable) {
    // A touch that begins on the character makes it cheer once; touching it
    // again while it cheers starts the cheer over. The handler holds the
    // character weakly: the group must not keep its own skeleton alive.
    std::weak_ptr<Character> weak = c;
    c->group->onTouch = [weak](const eng::TouchEvent& e) {
      if (e.phase == eng::TouchPhase::Began) {
        if (auto ch = weak.lock()) {
          ch->play(kAlegria, true);
          ch->queue(kStandby, true);
        }
      }
      return true;
    };
  }
  // Posed now, so that the very first frame shows "standby".
  c->advance(0);
  return c->group;
}

eng::GroupPtr CharacterSet::loadSingle(eng::Group& parent, const std::string& name, float x, float y) {
  clear();
  CharacterPtr c = make(parent, name, x, y);
  chars_.push_back(c);
  if (!c->loaded()) return c->group;
  c->play(kAlegria, false);
  // The skeleton's pictures exist once its world transform has been computed:
  // show the setup pose until the first frame poses it.
  c->skeleton->updateWorldTransform();
  return c->group;
}

void CharacterSet::clear() { chars_.clear(); }

Character* CharacterSet::at(int number) const {
  if (number < 1 || number > static_cast<int>(chars_.size())) return nullptr;
  return chars_[number - 1].get();
}

void CharacterSet::update(double frameTimeMs) {
  double now = frameTimeMs / 1000.0;
  double elapsed = fresh_ ? 0.0 : now - previous_;
  if (elapsed < 0) elapsed = 0;
  fresh_ = false;
  previous_ = now;
  // Copy: a reaction's listener may change the set while it is walked.
  std::vector<CharacterPtr> list = chars_;
  for (size_t i = 0; i < list.size(); ++i) {
    double dt = elapsed * speedFactor;
    if (drift) dt += static_cast<double>(i + 1) / 1000.0;
    list[i]->advance(static_cast<float>(dt));
  }
}

void CharacterSet::start() {
  stop();
  restartClock();
  listener_ = eng::addFrameListener([this](double ms) { update(ms); });
}

void CharacterSet::stop() {
  if (listener_) eng::removeFrameListener(listener_);
  listener_ = {};
}

bool CharacterSet::running() const { return static_cast<bool>(listener_); }

void CharacterSet::react(int number, const std::string& animation) {
  if (Character* c = at(number)) c->react(animation);
}

void CharacterSet::play(int number, const std::string& animation, bool loop) {
  if (Character* c = at(number)) c->play(animation, loop);
}

void CharacterSet::queue(int number, const std::string& animation, bool loop) {
  if (Character* c = at(number)) c->queue(animation, loop);
}

void CharacterSet::playAll(const std::string& animation, bool loop) {
  for (const auto& c : chars_) c->play(animation, loop);
}

}  // namespace cm

#pragma once
// The level-complete overlay: shown by a game, modal with a 300 ms fade, right
// after it recorded a win. For six seconds it dims the game a little, plays one
// of six party effects drawn at random, lets an animal cheer, pops in the
// game's stars if the win raised them and opens a locked game that the win
// unlocked. Then it fades itself out over 1000 ms. It tells the game nothing:
// the game runs its own timer for what comes next.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/display/node.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "kit/characters.h"

namespace cm {

// The six effects, in the order of the draw (1 to 6).
enum class CelebrationEffect { Bubbles = 1, BalloonParty, Hearts, SoapBubbles, Fireworks, Ducks };

class CelebrationScene : public eng::Scene {
 public:
  static constexpr const char* kName = "celebration";
  static constexpr double kOnScreenMs = 6000;   // from the end of the entering fade
  static constexpr double kCloseFadeMs = 1000;  // the leaving fade
  static constexpr double kClearMs = 5500;      // bubbles and ducks clear away

  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void hide(eng::Phase phase) override;
  void destroy() override;

  // Plays this effect at the next showing instead of drawing one (the
  // developer's way to look at each effect; 0 draws again). Used once.
  static void forceNextEffect(int r);
  // The effect of the current or last showing (0 before the first).
  int effect() const { return effect_; }
  // The physics world of effects 1 and 6 while the overlay is up, else null.
  eng::PhysicsWorld* world() const { return world_.get(); }
  const CharacterSet& characters() const { return chars_; }

 private:
  void startEffect(int r);
  void startWorld();
  void bubbles();
  void ducks();
  void fireworks();
  // Touchable bodies that pour in (bubbles and ducks).
  struct Poured {
    std::string image;
    float x, y, rotation;
    double fadeInAt;
    float radius, density, bounce;
    float fx, fy;
    float popScale;  // scale factor of a touched one as it fades
    eng::SoundPtr popSound;
  };
  void pour(const Poured& p);
  void clearPoured(float scaleFactor);
  void firework(float x, float y, bool fades);
  void starDisplay();
  void starStarts(int k);
  void unlock();
  void every(double ms, int times, std::function<void()> burst);
  void play(const eng::SoundPtr& s, int channel = 0);
  eng::SoundPtr load(const std::string& name);

  eng::GroupPtr effects_;  // the party effects, above the dimmer
  eng::GroupPtr starGroup_;
  std::vector<std::shared_ptr<eng::Node>> stars_;
  std::vector<std::weak_ptr<eng::Node>> poured_;
  std::unique_ptr<eng::PhysicsWorld> world_;
  eng::NodePtr wallB_;  // the floor of the world
  CharacterSet chars_{1.4f, 1.0f, false};
  std::vector<eng::TimerHandle> timers_;  // close timer and effect timers
  eng::SoundPtr starSound_;
  int effect_ = 0;
  int next_ = 0;  // the effect chosen when the view is made, started when the fade ends
  float sparkleRotation_ = 1;  // the star display's sparkle record
  static int forced_;
};

}  // namespace cm

#pragma once
// The main menu: a park under a rainbow with the app's title, the twelve game
// buttons standing on an arch, animated scenery, a plane that flies past, and
// the options and calculator buttons in the top corners.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/display/shapes.h"
#include "engine/scene/scene.h"

namespace cm {

// The scene of the game at menu position nJuego (1 to 12), or "" outside.
const char* menuGameScene(int nJuego);
// Games 3, 6 and 9 are framed by the side bands.
bool menuGameUsesBands(int nJuego);
// The highest open game, from TablaLEADER.LEVELS: the last of entries 3 to 15
// that is not negative (4 if none is), plus one when that game has two or
// more stars. Logs "lastlevelOpen" with the result.
int computeLastLevelOpen();

class IntroScene : public eng::Scene {
 public:
  IntroScene();
  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void hide(eng::Phase phase) override;
  void destroy() override;
  // The menu's music (while MusicOn) and ambience (while SoundOn), each from
  // its start unless it is playing: when the menu is shown, and when a switch
  // of the options over it turns sound or music back on.
  void playMenuSound();
  // The progress changed under the menu (a reset from the grown-ups' page):
  // the open games and each button's lock and stars follow it at once.
  void showProgress();
  // Another child was chosen: the corner shows that child's picture and the
  // buttons that child's stars and locks.
  void showProfile();

 private:
  struct Butterfly {
    std::shared_ptr<eng::Sprite> sprite;
    float restX, restY;  // rest point in the scenery group
    float a, dx, b, dy;  // x = restX + a sin(t / dx), y = restY + b sin(t / dy)
    float scale;         // its own scale (negative x when mirrored)
  };

  void buildLandscape(eng::Group& scroll);
  void buildScenery(eng::Group& scroll);
  void buildButtons(eng::Group& scroll);
  void buildPlane(eng::Group& view);
  void buildCornerButtons(eng::Group& view);
  void buildProfileCorner();
  void buildTitle();
  void startPlane();
  void armGameButton(const std::shared_ptr<eng::Group>& button, int id);
  void onGameTouch(const std::weak_ptr<eng::Group>& button, int id);
  void launch(const std::weak_ptr<eng::Group>& button, int id);
  void touchButterfly(size_t index);
  void step(double frameMs);

  // Run state: lives as long as the app.
  double startMs_ = 0;    // when the menu was first loaded; the butterflies' clock
  bool launched_ = false;  // a game's scene change is under way from this showing
  // The game whose button is popping (0: none): a new layout of the screen
  // during the pop launches it once the menu is built again.
  int popping_ = 0;
  eng::SoundPtr pop_;

  // Visit state: rebuilt at every entry.
  eng::GroupPtr scroll_, scenery_, avion_, title_, profileCorner_;
  eng::Group* view_ = nullptr;
  std::vector<eng::GroupPtr> buttons_;
  std::vector<eng::NodePtr> balloons_;
  std::vector<Butterfly> butterflies_;
  std::shared_ptr<eng::Image> glow_, train_;
  std::vector<eng::SoundPtr> toys_, positives_;
  eng::SoundPtr planeSound_, music_, ambience_;
  int musicChannel_ = 0, ambienceChannel_ = 0;  // where they play (0: not started)
  eng::TimerHandle planeTimer_;
  eng::ListenerHandle frame_;
};

}  // namespace cm

#pragma once
// The engine: window and renderer, the letterboxed 960 x 720 content area, the
// fixed 60-per-second clock, input and the main loop. It knows nothing of games.
#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/node.h"
#include "engine/input/touch.h"
#include "engine/scene/scene.h"

namespace eng {

class Textures;
struct TargetPool;

struct EngineConfig {
  int screenW = 1280, screenH = 720;  // pixels of the (simulated) screen
  bool headless = false;              // offscreen video, simulated audio, manual clock
  bool noRenderer = false;            // logic only: no window, nothing drawn
  std::string title = "app";
  bool vsync = true;
  // Pictures of the first scene: their atlas pages are decoded on worker
  // threads while the GL driver loads and the renderer is made.
  std::vector<std::string> decodeAhead;
};

struct KeyEvent {
  std::string name;   // "back", "s", "q", ...
  std::string phase;  // "down" or "up"
};

struct FrameStats {
  // renderMs runs to the end of the frame; submitMs stops once the commands are
  // handed over. Headless, the frame is waited for, so renderMs includes the
  // rasterising; in a window it ends at the present.
  double logicMs = 0, renderMs = 0, submitMs = 0;
  int drawCalls = 0, quads = 0;
  // Screens' worth of pixels laid on, blended and without blending (clears
  // count as unblended).
  double blendedScreens = 0, opaqueScreens = 0;
};

class Engine {
 public:
  static constexpr float kContentW = 960, kContentH = 720;

  bool init(const EngineConfig& cfg);
  void shutdown();
  bool initialized() const { return initialized_; }

  // The layers of the stage, bottom to top.
  Group& root() { return *root_; }
  GroupPtr backdropLayer() const { return backdrop_; }
  GroupPtr scenesLayer() const { return scenes_; }
  GroupPtr overlayLayer() const { return overlays_; }
  GroupPtr topLayer() const { return top_; }
  SceneManager& scenes() { return manager_; }
  TouchDispatcher& touches() { return touch_; }

  // Letterbox: content units to screen pixels.
  int screenW() const { return cfg_.screenW; }
  int screenH() const { return cfg_.screenH; }
  float scale() const { return scale_; }
  float offsetX() const { return offX_; }
  float offsetY() const { return offY_; }
  Vec2 screenToContent(float px, float py) const { return {(px - offX_) / scale_, (py - offY_) / scale_}; }
  // Visible edges of the screen in content units.
  Bounds visibleContent() const;
  // The screen takes a new size in pixels (a window resized, a device
  // turned): the letterbox and the visible edges follow, then onScreenChanged
  // runs. In a window the window itself is resized and its size event does
  // the rest; headless, the offscreen window and renderer are made anew at the
  // new size (their surface cannot grow), and every texture is loaded again.
  void resize(int w, int h);
  // Runs after every change of the screen's size, once the letterbox is
  // recomputed (the app lays its screens out again there).
  std::function<void()> onScreenChanged;

  // Clock: fixed ticks of 1000/60 ms.
  void advance(double ms);  // runs as many ticks as the time requires
  void tick();
  double now() const { return now_; }
  long ticks() const { return ticks_; }
  bool paused() const { return paused_; }
  void setPaused(bool p);
  double lastTickMs() const { return lastTickMs_; }

  // Input in content coordinates.
  bool touch(TouchPhase phase, float x, float y, int id = 0);
  bool key(const std::string& name, const std::string& phase);
  // Handlers are asked in order until one consumes the key.
  void addKeyHandler(std::function<bool(const KeyEvent&)> h) { keyHandlers_.push_back(std::move(h)); }

  // Drawing.
  void render(bool present = true);
  // Draws the frame and writes it as a PNG; false with the reason when the
  // picture could not be written whole (no partial file is left).
  bool saveShot(const std::string& path, std::string* why = nullptr);
  const FrameStats& stats() const { return stats_; }
  SDL_Renderer* renderer() const { return sdl_; }
  Textures* textures() const { return textures_.get(); }

  // Handles the pending window, app and input events once, as the main loop
  // does at the top of each iteration (tests push SDL events and call this).
  void pumpEvents();
  // Main loop until quit().
  void run();
  void quit() { running_ = false; }
  bool running() const { return running_; }
  // Called once per loop iteration (windowed runs).
  std::function<void()> onFrame;

 private:
  void computeLetterbox();
  bool makeWindow();
  void screenChanged();
  void pollEvents();
  void runFrame(double elapsedMs);  // events, the clock's advance, one frame drawn
  void finishFrame();  // waits until the GPU has drawn what was submitted
  EngineConfig cfg_;
  bool initialized_ = false, running_ = false, paused_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Textures> textures_;
  std::unique_ptr<TargetPool> targets_;  // mask targets kept between frames
  GroupPtr root_, backdrop_, scenes_, overlays_, top_;
  SceneManager manager_;
  TouchDispatcher touch_;
  std::vector<std::function<bool(const KeyEvent&)>> keyHandlers_;
  float scale_ = 1, offX_ = 0, offY_ = 0;
  double now_ = 0, acc_ = 0, lastTickMs_ = 0;
  long ticks_ = 0;
  long frame_ = 0;
  // The scenes on screen when textures were last released (scene, overlay).
  std::string residentFor_;
  FrameStats stats_;
  bool mouseDown_ = false;
  bool sizeChanged_ = false;  // a window size event seen in this poll
};

Engine& engine();

}  // namespace eng

#pragma once
// The maker's splash: the logo assembles itself letter by letter over a
// scrolling sky while a small plane with its pilot flies through, to the
// logo's jingle. It takes no input; start-up leaves it for the main menu.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/display/shapes.h"
#include "engine/scene/scene.h"

namespace cm {

class BrivelmScene : public eng::Scene {
 public:
  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void hide(eng::Phase phase) override;
  void destroy() override;
  // The pictures of its first frame (the sky, the glows, the publisher's
  // mark): the app is the splash's first, so they are decoded at launch.
  static std::vector<std::string> firstPictures();

 private:
  // One piece of the logo and how it enters.
  struct Part {
    std::shared_ptr<eng::Image> image;
    int order = 0;           // enters after order x S ms
    bool horizontal = true;  // enters along x (else along y)
    float from = 0;          // entry coordinate on that axis
  };
  void startEntries();
  void buildPlane();

  std::vector<Part> parts_;
  eng::SoundPtr jingle_;
};

}  // namespace cm

// Masked groups draw through screen-sized render targets. The engine keeps
// those targets from frame to frame: drawing a masked group every frame must
// not make (and leak) a new screen of memory each time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/core/assets.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"

namespace {

long residentKB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

TEST(RenderTargets, AMaskedGroupDrawnEveryFrameKeepsMemoryFlat) {
  eng::setAssetRoot(CM_ASSET_DIR);
  eng::EngineConfig cfg;
  cfg.headless = true;
  cfg.screenW = 1280;
  cfg.screenH = 720;
  ASSERT_TRUE(eng::engine().init(cfg));
  auto g = eng::Group::create();
  g->maskImage = "home.png";
  g->x = 480;
  g->y = 360;
  g->insert(eng::Rect::create(0, 0, 300, 300));
  eng::engine().scenesLayer()->insert(g);
  for (int i = 0; i < 20; ++i) eng::engine().render(true);
  const long before = residentKB();
  ASSERT_GT(before, 0);
  // 200 frames: new 1280 x 720 content and mask targets at every frame would
  // be 1.4 GB. The bound leaves room for the sanitizer build, whose quarantine
  // holds up to 256 MB of the GL driver's freed scratch memory.
  for (int i = 0; i < 200; ++i) eng::engine().render(true);
  const long grown = residentKB() - before;
  EXPECT_LT(grown, 400 * 1024) << "resident memory grew by " << grown / 1024 << " MB";
  EXPECT_GT(eng::engine().stats().drawCalls, 1) << "the masked group was drawn";
  eng::engine().shutdown();
}

}  // namespace

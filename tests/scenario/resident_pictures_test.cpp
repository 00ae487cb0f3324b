// What each game keeps in texture memory, drawn at a phone's 1280 x 720 (one
// pixel per content unit, the 1x pictures): entered from the menu like a
// child does and at rest, its pictures and the menu's kept pages fit the 1x
// texture budget, and it holds no page of another game's pictures. A page is
// loaded whole, so one small picture packed with another game's backdrops
// costs that whole page for as long as the game is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_table.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "bench/scene_list.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "engine/render/textures.h"
#include "tests/support/app_runner.h"

namespace {

class ResidentPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogQuiet(true);
    eng::seedRandom(3);
    eng::setAssetRoot(CM_ASSET_DIR);
    eng::device() = eng::Device{};
    eng::device().language = "en-US";
    docs_ = cmtest::scratchDir("resident-pictures");
  }
  void TearDown() override {
    eng::engine().shutdown();
    cm::setStore(nullptr);
    eng::setLogQuiet(false);
  }
  std::filesystem::path docs_;
};

// The game folders whose pictures a page holds ("1x/atlas/barcas-0.png" ->
// "barcas"); pages of shared groups name no game.
std::string pageGroup(const std::string& key) {
  const auto slash = key.rfind('/');
  const auto dash = key.rfind('-');
  if (slash == std::string::npos || dash == std::string::npos || dash < slash) return {};
  return key.substr(slash + 1, dash - slash - 1);
}

TEST_F(ResidentPictures, EachGameHoldsItsOwnPagesWithinTheBudget) {
  eng::EngineConfig cfg;
  cfg.headless = true;
  cfg.screenW = 1280;
  cfg.screenH = 720;
  eng::Engine& e = eng::engine();
  ASSERT_TRUE(e.init(cfg));
  cm::setStore(std::make_unique<eng::TableStore>(docs_));
  cm::registerScenes();
  cm::startUp({});
  // Every eighth tick is drawn: enough for each scene at rest to load what
  // it shows and release the rest, at a fraction of the drawing.
  long ticks = 0;
  scenelist::Child child([&e, &ticks] {
    e.tick();
    if (++ticks % 8 == 0) e.render(true);
  });
  ASSERT_TRUE(child.waitFor("intro", 12000));
  child.wait(11000);

  std::vector<std::string> games;
  for (const cm::GameRow& r : cm::gameTable())
    if (cm::gameBuilt(r.number)) games.push_back(r.scene);
  ASSERT_FALSE(games.empty());
  for (const auto& entry : scenelist::scenes()) {
    bool isGame = false;
    for (const auto& g : games) isGame = isGame || g == entry.name;
    if (!isGame) continue;
    SCOPED_TRACE(entry.name);
    ASSERT_TRUE(child.goHome());
    ASSERT_TRUE(child.reach(entry));
    child.wait(3000);
    e.render(true);
    ASSERT_EQ(e.scenes().currentName(), entry.name);
    ASSERT_FALSE(e.scenes().transitioning());
    const eng::Textures& t = *e.textures();
    EXPECT_LE(t.bytes(), eng::Textures::kBudget1x) << "resident " << t.bytes() / 1048576.0 << " MB";
    for (const auto& r : t.residents()) {
      const std::string group = pageGroup(r.key);
      if (r.key.rfind("page|", 0) != 0 || group.empty()) continue;
      for (const auto& other : games)
        EXPECT_TRUE(other == entry.name || group != other)
            << entry.name << " holds " << r.key << " (" << r.bytes / 1048576.0 << " MB)";
    }
  }
}

// The splash's first frame is part of the start-up: the page it loads (decoded
// while the GL driver loads, uploaded on that frame) holds the pictures that
// frame draws and nothing the splash shows only later.
TEST_F(ResidentPictures, TheFirstSplashFrameLoadsOnlyThePageOfItsFirstPictures) {
  eng::EngineConfig cfg;
  cfg.headless = true;
  cfg.screenW = 1280;
  cfg.screenH = 720;
  cfg.decodeAhead = cm::firstScenePictures();
  ASSERT_FALSE(cfg.decodeAhead.empty());
  eng::Engine& e = eng::engine();
  ASSERT_TRUE(e.init(cfg));
  cm::setStore(std::make_unique<eng::TableStore>(docs_));
  cm::registerScenes();
  cm::startUp({});
  e.tick();
  e.render(true);
  ASSERT_NE(e.scenes().current(), nullptr);
  ASSERT_NE(e.scenes().current()->view(), nullptr);
  ASSERT_GT(e.stats().quads, 0) << "the splash's first frame drew nothing";
  const auto& first = cfg.decodeAhead;
  int pages = 0;
  for (const auto& r : e.textures()->residents()) {
    if (r.key.rfind("page|1x/atlas/", 0) != 0) continue;
    ++pages;
    const std::string file = r.key.substr(std::string("page|1x/atlas/").size());
    const auto dash = file.rfind('-');
    ASSERT_NE(dash, std::string::npos) << r.key;
    const std::string group = file.substr(0, dash);
    const int page = std::stoi(file.substr(dash + 1));
    std::ifstream in(std::string(CM_ASSET_DIR) + "/1x/atlas/" + group + ".json");
    ASSERT_TRUE(in) << group;
    const auto map = nlohmann::json::parse(in);
    for (const auto& [name, pic] : map.at("pictures").items()) {
      if (pic.at("page").get<int>() != page) continue;
      EXPECT_NE(std::find(first.begin(), first.end(), name), first.end())
          << r.key << " (" << r.bytes / 1048576.0 << " MB) also holds " << name << ", not drawn by the first frame";
    }
  }
  EXPECT_EQ(pages, 1) << "the first frame's pictures lie on one page";
}

}  // namespace

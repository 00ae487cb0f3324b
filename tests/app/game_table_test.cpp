// The game table: one row per game, found by number and by scene, each row's
// record rule its own; the registry builds a scene for a row's game.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/game_table.h"
#include "app/record.h"
#include "boot/registry.h"

using namespace cm;

namespace {

TEST(GameTable, OneRowPerGameInMenuOrder) {
  const auto& t = gameTable();
  ASSERT_EQ(t.size(), 12u);
  std::set<std::string> scenes;
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].number, static_cast<int>(i + 1));
    EXPECT_EQ(t[i].rule.game, t[i].number);
    EXPECT_EQ(std::string(t[i].rule.scene), t[i].scene);
    EXPECT_EQ(&recordRuleFor(t[i].number), &t[i].rule);
    scenes.insert(t[i].scene);
    EXPECT_EQ(gameRowByScene(t[i].scene), &t[i]);
  }
  EXPECT_EQ(scenes.size(), 12u);
  EXPECT_EQ(gameRow(0), nullptr);
  EXPECT_EQ(gameRow(13), nullptr);
  EXPECT_EQ(recordRuleFor(13).stars, Stars::None);
  EXPECT_TRUE(gameBuilt(10));
  EXPECT_TRUE(gameSceneFactory("parimpar")() != nullptr);
}

}  // namespace

// The record of the "show me" demonstrations seen, kept in the settings under
// "ShowMeSeen": the loaders keep it, a damaged value counts as none seen, and
// marking a game saves it at once beside the other settings.
#include <gtest/gtest.h>

#include <fstream>

#include "app/globals.h"
#include "app/saved.h"
#include "engine/core/log.h"
#include "kit/show_me.h"
#include "tests/support/test_util.h"

namespace {
using nlohmann::json;

class ShowMeSeenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogQuiet(true);
    cm::resetGlobals();
    cm::setStore(std::make_unique<eng::TableStore>(tmp.path()));
  }
  void TearDown() override {
    cm::setStore(nullptr);
    cm::resetGlobals();
    eng::setLogQuiet(false);
  }
  void write(const json& settings) { std::ofstream(tmp.path() / "TablaSettings.json") << settings.dump(); }
  json onDisk() const { return json::parse(cmtest::readFile(tmp.path() / "TablaSettings.json")); }
  cmtest::TempDir tmp;
};

TEST_F(ShowMeSeenTest, TheLoadersKeepTheRecordAndMarkingAddsToItOnDisk) {
  write({{"SoundOn", false}, {"MusicOn", true}, {"nivel", 2}, {"ShowMeSeen", {2, 7}}});
  cm::loadSavedTables();
  EXPECT_TRUE(cm::showMeSeen(2));
  EXPECT_TRUE(cm::showMeSeen(7));
  EXPECT_FALSE(cm::showMeSeen(5));
  cm::markShowMeSeen(5);
  cm::markShowMeSeen(5);  // once only
  EXPECT_EQ(onDisk(), (json{{"SoundOn", false}, {"MusicOn", true}, {"nivel", 2}, {"ShowMeSeen", {2, 7, 5}}}));
}

TEST_F(ShowMeSeenTest, ADamagedRecordCountsAsNoneSeenAndIsReplacedWhenAGameIsMarked) {
  for (const json& damaged : {json("2"), json{{"2", true}}, json(2), json::array({"2", 2.5, nullptr})}) {
    write({{"SoundOn", true}, {"MusicOn", true}, {"nivel", 1}, {"ShowMeSeen", damaged}});
    cm::loadSavedTables();
    EXPECT_FALSE(cm::showMeSeen(2)) << damaged.dump();
    cm::markShowMeSeen(2);
    EXPECT_TRUE(cm::showMeSeen(2)) << damaged.dump();
    const json seen = onDisk()["ShowMeSeen"];
    ASSERT_TRUE(seen.is_array()) << damaged.dump();
    EXPECT_NE(std::find(seen.begin(), seen.end(), json(2)), seen.end()) << damaged.dump();
    EXPECT_EQ(onDisk()["nivel"], 1);
  }
}

}  // namespace

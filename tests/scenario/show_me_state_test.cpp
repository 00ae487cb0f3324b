// The "show me" hand acts out a move without touching the game: every game of
// the table, entered in fresh documents and left untouched, runs the same with
// the hand as without it (the driver's runs repeat to the frame): the same
// display tree of the game once the hand's own layer is set aside, the same
// sounds, the same journal and progress, and settings that differ only by the
// record of the demonstrations seen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_table.h"
#include "boot/registry.h"
#include "tests/support/app_runner.h"
#include "tests/support/game_session.h"

using nlohmann::json;

namespace {

constexpr int kFirstDumpMs = 2000, kDumpEveryMs = 1000, kLastDumpMs = 30000;

// The game's view without the hand's layer, and without the view's own box,
// which a hand drawn past the game's pieces would widen.
json withoutHand(json node) {
  if (json* kids = node.contains("children") ? &node["children"] : nullptr) {
    json kept = json::array();
    for (const json& k : *kids)
      if (k.value("name", "") != "showme") kept.push_back(withoutHand(k));
    *kids = kept;
  }
  return node;
}

json readJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return json::parse(in, nullptr, false);
}

cmtest::AppRun visit(int game, bool showMe) {
  cmtest::AppOptions o;
  o.seed = static_cast<unsigned>(40 + game);
  o.showMe = showMe;
  std::vector<std::string> s = cmtest::enterGame(game, o);
  int at = cmtest::kMenuReadyMs + cmtest::kEnterMs;
  for (int t = kFirstDumpMs; t <= kLastDumpMs; t += kDumpEveryMs) {
    s.push_back(cmtest::wait(cmtest::kMenuReadyMs + cmtest::kEnterMs + t - at));
    at = cmtest::kMenuReadyMs + cmtest::kEnterMs + t;
    s.push_back("dump");
  }
  s.push_back("sounds");
  s.push_back("quit");
  return cmtest::runApp(s, o);
}

class ShowMeState : public ::testing::TestWithParam<int> {};

TEST_P(ShowMeState, TheGameRunsTheSameWithTheHandAsWithout) {
  const int game = GetParam();
  const std::string scene = cm::gameRow(game)->scene;
  const cmtest::AppRun with = visit(game, true), without = visit(game, false);
  ASSERT_EQ(with.exitCode, 0) << with.console;
  ASSERT_EQ(without.exitCode, 0) << without.console;
  ASSERT_EQ(with.dumps.size(), without.dumps.size());
  int shown = 0;
  for (size_t i = 0; i < with.dumps.size(); ++i) {
    const json& v = cmtest::gameView(with.dumps[i], scene);
    shown += cmtest::firstNamed(v, "showme-hand") != nullptr;
    json a = withoutHand(v), b = withoutHand(cmtest::gameView(without.dumps[i], scene));
    a.erase("bounds");
    b.erase("bounds");
    a.erase("touchBox");
    b.erase("touchBox");
    EXPECT_EQ(a, b) << "the game's tree differs at dump " << i;
  }
  EXPECT_GT(shown, 0) << "the hand never showed";
  EXPECT_GT(cmtest::countIn(with.console, "show me: whole"), 0) << with.console;
  EXPECT_EQ(cmtest::countIn(without.console, "show me:"), 0);
  ASSERT_EQ(with.sounds.size(), 1u);
  ASSERT_EQ(without.sounds.size(), 1u);
  EXPECT_EQ(with.sounds[0], without.sounds[0]);
  for (const char* table : {"TablaDiario.json", "TablaLEADER.json"})
    EXPECT_EQ(readJson(with.docs() / table), readJson(without.docs() / table)) << table;
  json settings = readJson(with.docs() / "TablaSettings.json");
  ASSERT_TRUE(settings.contains("ShowMeSeen"));
  EXPECT_EQ(settings["ShowMeSeen"], json::array({game}));
  settings.erase("ShowMeSeen");
  EXPECT_EQ(settings, readJson(without.docs() / "TablaSettings.json"));
}

std::vector<int> builtGames() {
  std::vector<int> out;
  for (const auto& row : cm::gameTable())
    if (cm::gameBuilt(row.number)) out.push_back(row.number);
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryGame, ShowMeState, ::testing::ValuesIn(builtGames()),
                         [](const ::testing::TestParamInfo<int>& i) { return "game" + std::to_string(i.param); });

}  // namespace

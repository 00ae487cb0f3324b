// The screen's geometry on any screen: a new size lays the screen out again
// with every control inside the visible area, the menu after a band game is
// the menu of the whole screen, and the level-complete overlay over a band
// game keeps to the area between the bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/game_table.h"
#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "bench/scene_list.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "scenes/celebration.h"
#include "tests/support/scenario.h"
#include "tests/support/launch.h"

namespace {

// The visible area of a screen of w x h pixels, in content units, worked out
// here from the letterbox (the content fits whole, centred).
struct Area {
  double left, top, right, bottom;
};
Area visibleArea(int w, int h) {
  const double s = std::min(w / 960.0, h / 720.0);
  const double vw = w / s, vh = h / s;
  return {(960 - vw) / 2, (720 - vh) / 2, (960 + vw) / 2, (720 + vh) / 2};
}
// Within the bands, for the band games: at most 160 units beside the content.
Area betweenBands(Area a) { return {std::max(a.left, -160.0), a.top, std::min(a.right, 1120.0), a.bottom}; }

// The visible nodes that answer touches and lie (partly) off the area, by
// name and box. A touch layer whose box covers the whole area answers touches
// anywhere on the screen, as it should; the menu's butterflies fly off the
// screen and back by design. A turning control (the gear) has a box that
// grows as it turns: up to 15% of that box beyond an edge is its corners.
std::vector<std::string> controlsOutside(const json& dump, Area a) {
  std::vector<std::string> out;
  std::function<void(const json&, bool)> walk = [&](const json& n, bool shown) {
    const bool vis = shown && n.value("visible", true);
    if (!vis) return;
    if (n.value("touch", false)) {
      const json& b = n["bounds"];
      const double x0 = b["xMin"], y0 = b["yMin"], x1 = b["xMax"], y1 = b["yMax"];
      const bool covers = x0 <= a.left + 1 && y0 <= a.top + 1 && x1 >= a.right - 1 && y1 >= a.bottom - 1;
      const double sx = 1 + 0.15 * (x1 - x0), sy = 1 + 0.15 * (y1 - y0);
      const bool inside = x0 >= a.left - sx && y0 >= a.top - sy && x1 <= a.right + sx && y1 <= a.bottom + sy;
      const std::string name = n.value("name", "?");
      if (!covers && !inside && name.rfind("mariposa", 0) != 0)
        out.push_back(name + " [" + std::to_string(std::lround(x0)) + ", " + std::to_string(std::lround(y0)) +
                      ", " + std::to_string(std::lround(x1)) + ", " + std::to_string(std::lround(y1)) + "]");
    }
    if (n.contains("children"))
      for (const json& c : n["children"]) walk(c, vis);
  };
  walk(dump["tree"], true);
  return out;
}

int controlCount(const json& dump) {
  int n = 0;
  std::function<void(const json&, bool)> walk = [&](const json& j, bool shown) {
    const bool vis = shown && j.value("visible", true);
    if (!vis) return;
    n += j.value("touch", false) ? 1 : 0;
    if (j.contains("children"))
      for (const json& c : j["children"]) walk(c, vis);
  };
  walk(dump["tree"], true);
  return n;
}

struct Size {
  int w, h;
};
const Size kResizes[] = {{800, 600}, {2340, 1080}, {720, 1280}};

// How a child reaches each screen from the menu, and the scene it shows.
struct ScreenCase {
  std::string name;
  std::vector<std::string> reach;
  std::string scene, overlay;
  bool bands = false;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ResizedScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ResizedScreen, EveryControlStaysInsideTheVisibleAreaAtEveryNewSize) {
  const ScreenCase& c = GetParam();
  // From the menu once it has slid to its game buttons (at 16300 ms).
  std::vector<std::string> script = {"wait 17000"};
  script.insert(script.end(), c.reach.begin(), c.reach.end());
  script.insert(script.end(), {"wait 2500", "dump"});
  for (const Size& s : kResizes)
    script.insert(script.end(), {"resize " + std::to_string(s.w) + " " + std::to_string(s.h), "wait 1500", "dump"});
  script.push_back("quit");
  AppRun r = cmtest::runApp(script);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 1 + std::size(kResizes));
  std::vector<Size> sizes = {{1280, 720}};
  sizes.insert(sizes.end(), std::begin(kResizes), std::end(kResizes));
  for (size_t i = 0; i < sizes.size(); ++i) {
    const json& d = r.dumps[i];
    const Area whole = visibleArea(sizes[i].w, sizes[i].h);
    const Area a = c.bands ? betweenBands(whole) : whole;
    SCOPED_TRACE(std::to_string(sizes[i].w) + "x" + std::to_string(sizes[i].h));
    EXPECT_EQ(d["scene"], c.scene);
    EXPECT_EQ(d["overlay"], c.overlay);
    EXPECT_GT(controlCount(d), 0);
    EXPECT_EQ(controlsOutside(d, a), std::vector<std::string>{});
    // The geometry globals describe the new screen (the band games' frame
    // between the bands).
    const json& g = d["globals"];
    EXPECT_NEAR(g["LEFT"].get<double>(), a.left, 0.01);
    EXPECT_NEAR(g["RIGHT"].get<double>(), a.right, 0.01);
    EXPECT_NEAR(g["TOP"].get<double>(), a.top, 0.01);
    EXPECT_NEAR(g["BOTTOM"].get<double>(), a.bottom, 0.01);
    EXPECT_NEAR(g["ANCHOt"].get<double>(), whole.right - whole.left, 0.01);
  }
  if (c.scene == "barco") {
    // The turn in play starts again with the number it had: a new size grows nothing.
    std::vector<std::string> targets;
    for (const json& d : r.dumps) {
      const json* badge = cmtest::firstNamed(d["tree"], "badge");
      ASSERT_NE(badge, nullptr);
      const json* number = cmtest::firstNamed(*badge, "badgeNumber");
      ASSERT_NE(number, nullptr);
      targets.push_back(number->value("text", ""));
    }
    EXPECT_FALSE(targets[0].empty());
    for (const std::string& t : targets) EXPECT_EQ(t, targets[0]);
    EXPECT_EQ(r.dumps.back()["globals"]["TablaLEADER"], r.dumps.front()["globals"]["TablaLEADER"]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ResizedScreen,
    ::testing::Values(ScreenCase{"menu", {}, "intro", ""},
                      ScreenCase{"options", {"tap buttonOptions"}, "intro", "options"},
                      ScreenCase{"calculator", {"tap buttonCALC"}, "calculator", ""},
                      ScreenCase{"barco", {"tap game3"}, "barco", "", true}),
    [](const auto& info) { return info.param.name; });

// A game button touched just before the screen changes size: its pop is cut
// short by the new layout, and its game still starts, as a fresh entry (its
// first target as without the new size), framed by the bands if it has them.
// The game and the first target a fresh entry at easy shows: grown from 4 by
// 3 in the fishing boat, by 1 + random(5) in the rabbits' game.
struct PopCase {
  int game, lowest, highest;
};
void PrintTo(const PopCase& c, std::ostream* os) { *os << "game " << c.game; }

class ResizeDuringAPop : public ::testing::TestWithParam<PopCase> {};

TEST_P(ResizeDuringAPop, TheTouchedGameStillStartsAsAFreshEntry) {
  const PopCase& c = GetParam();
  AppRun r = cmtest::runApp(
      {"wait 17000", "tap game" + std::to_string(c.game), "wait 100", "resize 2340 1080", "wait 1500", "dump", "quit"});
  ASSERT_EQ(r.dumps.size(), 1u) << r.console;
  const json& d = r.dumps[0];
  EXPECT_EQ(d["scene"], cm::gameRow(c.game)->scene);
  EXPECT_EQ(d["globals"]["nJuego"], c.game);
  const json* number = cmtest::firstNamed(d["tree"], "badgeNumber");
  ASSERT_NE(number, nullptr);
  const int target = std::stoi(number->value("text", "0"));
  EXPECT_GE(target, c.lowest) << "the first target of a fresh entry, grown from 4";
  EXPECT_LE(target, c.highest);
  const int game = c.game;
  if (!cm::gameRow(game)->bands) return;
  EXPECT_EQ(d["globals"]["LEFT"], -160);
  // The bands, made for the new screen, cover its margins beyond 160 units.
  const json* b1 = cmtest::firstNamed(d["tree"], "banda1");
  const json* b2 = cmtest::firstNamed(d["tree"], "banda2");
  ASSERT_NE(b1, nullptr);
  ASSERT_NE(b2, nullptr);
  EXPECT_TRUE(cmtest::isVisible(*b1));
  EXPECT_TRUE(cmtest::isVisible(*b2));
  EXPECT_NEAR((*b1)["bounds"]["xMax"].get<double>(), -160, 0.01);
  EXPECT_LE((*b1)["bounds"]["xMin"].get<double>(), -300);
  EXPECT_NEAR((*b2)["bounds"]["xMin"].get<double>(), 1120, 0.01);
  EXPECT_GE((*b2)["bounds"]["xMax"].get<double>(), 1260);
}

// The fishing boat (with bands, its first turn in show "did") and the rabbits
// (their first level started in show "will", while the new layout still runs).
INSTANTIATE_TEST_SUITE_P(Games, ResizeDuringAPop, ::testing::Values(PopCase{3, 7, 7}, PopCase{2, 6, 10}),
                         [](const auto& info) { return "game" + std::to_string(info.param.game); });

// ---------------------------------------------------------------------------
// The menu after a game: the same as a menu freshly started on that screen.

// The nodes of the menu that stand still once it has slid (the game buttons
// breathe about a fixed place, the gear turns), and whether their width is
// compared too (the scroll group's own box follows its drifting clouds).
const std::pair<const char*, bool> kMenuFixed[] = {
    {"scrollView", false}, {"sky", true},       {"arcoiris", true},      {"mapa_fondo", true},
    {"mapa", true},        {"glow", false},     {"scenery", false},      {"buttonOptions", false},
    {"buttonCALC", true},  {"game1", false},    {"game2", false},        {"game3", false},
    {"game4", false},      {"game5", false},    {"game6", false},        {"game7", false},
    {"game8", false},      {"game9", false},    {"game10", false},       {"game11", false},
    {"game12", false}};

// Where each of them differs between two dumps of the menu.
std::vector<std::string> menuDifferences(const json& fresh, const json& after) {
  std::vector<std::string> out;
  for (const auto& [name, width] : kMenuFixed) {
    const json* a = cmtest::firstNamed(fresh["tree"], name);
    const json* b = cmtest::firstNamed(after["tree"], name);
    if (!a || !b) {
      out.push_back(std::string("no ") + name);
      continue;
    }
    auto differs = [](double p, double q) { return std::abs(p - q) > 1; };
    if (differs((*a)["x"], (*b)["x"]) || differs((*a)["y"], (*b)["y"]))
      out.push_back(std::string(name) + " at " + (*b)["x"].dump() + ", " + (*b)["y"].dump() + " instead of " +
                    (*a)["x"].dump() + ", " + (*a)["y"].dump());
    if (width && differs(cmtest::widthOf(*a), cmtest::widthOf(*b)))
      out.push_back(std::string(name) + " " + std::to_string(cmtest::widthOf(*b)) + " wide instead of " +
                    std::to_string(cmtest::widthOf(*a)));
  }
  return out;
}

struct MenuCase {
  std::string size;
  int game;
};
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.size << " game " << c.game; }

const json& freshMenu(const std::string& size) {
  static std::map<std::string, json> menus;
  auto it = menus.find(size);
  if (it != menus.end()) return it->second;
  AppOptions o;
  o.size = size;
  // Shown at 6300 ms, slid from 14300 to 16300 ms.
  AppRun r = cmtest::runApp({"wait 17000", "dump", "quit"}, o);
  EXPECT_EQ(r.dumps.size(), 1u) << r.console;
  return menus[size] = r.dumps.empty() ? json::object() : r.dumps[0];
}

class MenuAfterGame : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuAfterGame, IsTheMenuOfAFreshStart) {
  const MenuCase& c = GetParam();
  const json& fresh = freshMenu(c.size);
  ASSERT_EQ(fresh.value("scene", ""), "intro");
  AppOptions o;
  o.size = c.size;
  // Into the game, and back by its home button once the menu has slid at once.
  AppRun r = cmtest::runApp({"wait 7000", "tap game" + std::to_string(c.game), "wait 2500", "dump", "tap home",
                             "wait 2500", "dump", "quit"},
                            o);
  ASSERT_EQ(r.dumps.size(), 2u) << r.console;
  ASSERT_EQ(r.dumps[0]["scene"], cm::gameRow(c.game)->scene);
  const json& after = r.dumps[1];
  ASSERT_EQ(after["scene"], "intro");
  EXPECT_EQ(after["globals"]["LEFT"], fresh["globals"]["LEFT"]);
  EXPECT_EQ(after["globals"]["RIGHT"], fresh["globals"]["RIGHT"]);
  EXPECT_EQ(menuDifferences(fresh, after), std::vector<std::string>{});
}

std::vector<MenuCase> menuCases() {
  std::vector<MenuCase> out;
  for (const char* size : {"2340x1080", "960x720"})
    for (const cm::GameRow& row : cm::gameTable()) out.push_back({size, row.number});
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryGame, MenuAfterGame, ::testing::ValuesIn(menuCases()), [](const auto& info) {
  std::string s = info.param.size;
  return "s" + s + "_game" + std::to_string(info.param.game);
});

// ---------------------------------------------------------------------------
// The level-complete overlay over a band game: its game card with the three
// stars, the character and the walls its bubbles settle against lie inside
// the area between the bands. The real app runs in this process, entered the
// way a child does; the win is set up as record a finished game leaves it.

struct OverlayCase {
  int w, h;
  int game;
};
void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.w << "x" << c.h << " game " << c.game; }

class OverlayOverBandGame : public ::testing::TestWithParam<OverlayCase> {
 protected:
  void SetUp() override {
    dir_ = cmtest::scratchDir("overlay-bands");
    cmtest::prepareRun(5, "en-US");
    ASSERT_TRUE(cmtest::launchApp(cmtest::logicOnly(GetParam().w, GetParam().h), dir_));
  }
  void TearDown() override { cmtest::endRun(); }
  // The nodes whose name starts with prefix (shown ones only, unless hidden too).
  static std::vector<const eng::Node*> named(const eng::Node& n, const std::string& prefix, bool hiddenToo = false) {
    std::vector<const eng::Node*> out;
    std::function<void(const eng::Node&)> walk = [&](const eng::Node& m) {
      if (m.name.rfind(prefix, 0) == 0 && (m.isVisible || hiddenToo)) out.push_back(&m);
      if (auto* g = dynamic_cast<const eng::Group*>(&m))
        for (const auto& c : g->children()) walk(*c);
    };
    walk(n);
    return out;
  }
  std::filesystem::path dir_;
};

TEST_P(OverlayOverBandGame, ItsCardCharacterAndWallsLieBetweenTheBands) {
  const OverlayCase& c = GetParam();
  eng::Engine& e = eng::engine();
  e.advance(7000);
  ASSERT_EQ(e.scenes().currentName(), "intro");
  eng::Node* button = scenelist::findOnScreen("game" + std::to_string(c.game));
  ASSERT_NE(button, nullptr);
  const eng::Bounds bb = button->contentBounds();
  e.touch(eng::TouchPhase::Began, (bb.xMin + bb.xMax) / 2, (bb.yMin + bb.yMax) / 2);
  e.touch(eng::TouchPhase::Ended, (bb.xMin + bb.xMax) / 2, (bb.yMin + bb.yMax) / 2);
  e.advance(1500);
  ASSERT_EQ(e.scenes().currentName(), cm::gameRow(c.game)->scene);
  // Three stars won: the card shows them all; the bubbles to pop, with walls.
  cm::G().CompletaNivel = true;
  cm::G().DesbloqueoNivel = false;
  cm::setLevelEntry(c.game, 3);
  cm::CelebrationScene::forceNextEffect(1);
  ASSERT_TRUE(e.scenes().showOverlay(cm::CelebrationScene::kName, true, eng::Effect::Fade, 300));
  e.advance(300 + 2600);  // the third star has popped in
  const eng::Group* view = e.scenes().overlay() ? e.scenes().overlay()->view() : nullptr;
  ASSERT_NE(view, nullptr);
  const Area a = betweenBands(visibleArea(c.w, c.h));
  auto inside = [&](const eng::Node& n) {
    const eng::Bounds b = n.contentBounds();
    return b.xMin >= a.left - 0.5 && b.xMax <= a.right + 0.5 && b.yMin >= a.top - 0.5 && b.yMax <= a.bottom + 0.5;
  };
  auto box = [](const eng::Node& n) {
    const eng::Bounds b = n.contentBounds();
    return std::to_string(b.xMin) + " to " + std::to_string(b.xMax);
  };
  const auto card = named(*view, "stars");
  ASSERT_EQ(card.size(), 1u);
  EXPECT_TRUE(inside(*card[0])) << "the card spans x " << box(*card[0]);
  for (int k = 1; k <= 3; ++k) {
    const auto star = named(*view, "star" + std::to_string(k));
    ASSERT_EQ(star.size(), 1u) << k;
    EXPECT_TRUE(inside(*star[0])) << "star " << k << " spans x " << box(*star[0]);
  }
  // The invisible walls stand at the edges of that area.
  const auto right = named(*view, "wallR", true), left = named(*view, "wallL", true);
  ASSERT_EQ(right.size(), 1u);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NEAR(right[0]->x, a.right, 0.01);
  EXPECT_NEAR(left[0]->x, a.left, 0.01);
  // The character cheers between the bands too (standing on the bottom edge,
  // its feet may reach a little below it).
  const auto body = named(*view, "character_");
  ASSERT_EQ(body.size(), 1u);
  const eng::Bounds cb = body[0]->contentBounds();
  EXPECT_TRUE(cb.xMin >= a.left && cb.xMax <= a.right) << "the character spans x " << box(*body[0]);
  // The bubbles, fallen and settled by 5000 ms on screen, lie between the walls.
  e.advance(5000 - 2600);
  int bubbles = 0;
  for (const eng::Node* b : named(*view, "")) {
    if (b->assetName().rfind("images/pop", 0) != 0 || b->alpha <= 0) continue;
    ++bubbles;
    EXPECT_GE(b->x, a.left) << "a bubble under the left band";
    EXPECT_LE(b->x, a.right) << "a bubble under the right band";
  }
  EXPECT_GT(bubbles, 100);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

std::vector<OverlayCase> overlayCases() {
  std::vector<OverlayCase> out;
  for (Size s : {Size{1280, 720}, Size{960, 720}, Size{2340, 1080}})
    for (const cm::GameRow& row : cm::gameTable())
      if (row.bands) out.push_back({s.w, s.h, row.number});
  return out;
}

INSTANTIATE_TEST_SUITE_P(BandGames, OverlayOverBandGame, ::testing::ValuesIn(overlayCases()), [](const auto& info) {
  return "s" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h) + "_game" +
         std::to_string(info.param.game);
});

}  // namespace

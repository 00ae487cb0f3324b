// Every control a child or a parent touches is at least a finger wide on a
// 6.5-inch phone of 2340 x 1080 pixels: 9 mm there is 140 pixels, 94 content
// units (1.5 pixels a unit). Each screen is dumped as it shows at rest and
// every node that answers touches is measured by its touch box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_table.h"
#include "boot/registry.h"
#include "tests/support/in_process.h"
#include "kit/game_frame.h"
#include "scenes/celebration.h"
#include "tests/support/scenario.h"

namespace {

constexpr double kNineMm = 94;
// Every game has its first pieces to drag or tap out by then.
constexpr int kItemsUpMs = 7000;

// The nodes that answer touches where they show: neither they nor a group
// above them hidden or fully transparent. Under a modal overlay only the
// overlay's own nodes can be reached.
void touchable(const json& n, std::vector<json>& out) {
  if (!n.value("visible", true) || n.value("alpha", 1.0) <= 0) return;
  if (n.value("touch", false)) out.push_back(n);
  if (n.contains("children"))
    for (const json& c : n["children"]) touchable(c, out);
}

double side(const json& b, const char* lo, const char* hi) { return b[hi].get<double>() - b[lo].get<double>(); }

void expectFingerWide(const json& dump, const std::string& where) {
  std::vector<json> nodes;
  const bool overlay = !dump.value("overlay", std::string()).empty();
  for (const json& layer : dump["tree"]["children"])
    if (layer.value("name", "") == (overlay ? "overlays" : "scenes")) touchable(layer, nodes);
  EXPECT_FALSE(nodes.empty()) << where;
  for (const json& n : nodes) {
    const json& box = n.contains("touchBox") ? n["touchBox"] : n["bounds"];
    const double smaller = std::min(side(box, "xMin", "xMax"), side(box, "yMin", "yMax"));
    EXPECT_GE(smaller, kNineMm) << where << ": " << n.value("type", "") << " \"" << n.value("name", "")
                                << "\" (" << n.value("asset", "") << n.value("text", "") << ") touch box "
                                << side(box, "xMin", "xMax") << " x " << side(box, "yMin", "yMax");
  }
}

AppOptions phone() {
  AppOptions o;
  o.size = "2340x1080";
  return o;
}

AppRun run(std::vector<std::string> lines, const AppOptions& o) {
  lines.push_back("quit");
  AppRun r = cmtest::runApp(lines, o);
  EXPECT_EQ(r.exitCode, 0) << r.console;
  return r;
}

TEST(TouchTargets, EveryControlOfTheMenuAndItsOverlaysIsAFingerWide) {
  const AppOptions o = phone();
  // The menu, the options, the parental gate over them; the calculator; the exit overlay.
  AppRun r = run({"wait " + std::to_string(cmtest::kMenuReadyMs), "dump", "tap buttonOptions", "wait 600", "dump",
                  "tap grownUpsButton", "wait 600", "dump"},
                 o);
  ASSERT_EQ(r.dumps.size(), 3u);
  expectFingerWide(r.dumps[0], "menu");
  EXPECT_EQ(r.dumps[1]["overlay"], "options");
  expectFingerWide(r.dumps[1], "options");
  ASSERT_NE(cmtest::firstNamed(r.dumps[2]["tree"], "gateKey1"), nullptr) << "no gate";
  expectFingerWide(r.dumps[2], "parental gate");
  // The gate answered: the grown-ups' page.
  std::vector<std::string> page = {"wait " + std::to_string(cmtest::kMenuReadyMs), "tap buttonOptions", "wait 600",
                                   "tap grownUpsButton", "wait 600"};
  for (int k : cmtest::gateAnswerKeys(r.dumps[2])) page.insert(page.end(), {"tap gateKey" + std::to_string(k), "wait 100"});
  page.insert(page.end(), {"wait 600", "dump"});
  AppRun p = run(page, o);
  ASSERT_EQ(p.dumps.size(), 1u);
  EXPECT_EQ(cmtest::firstNamed(p.dumps[0]["tree"], "gateKey1"), nullptr) << "the gate is still up";
  ASSERT_NE(cmtest::firstNamed(p.dumps[0]["tree"], "resetButton"), nullptr) << "no grown-ups' page";
  expectFingerWide(p.dumps[0], "grown-ups' page");
  AppRun c = run({"wait " + std::to_string(cmtest::kMenuReadyMs), "tap buttonCALC", "wait 1000", "dump"}, o);
  ASSERT_EQ(c.dumps.size(), 1u);
  EXPECT_EQ(c.dumps[0]["scene"], "calculator");
  expectFingerWide(c.dumps[0], "calculator");
  AppRun x = run({"wait " + std::to_string(cmtest::kMenuReadyMs), "key back", "wait 800", "dump"}, o);
  ASSERT_EQ(x.dumps.size(), 1u);
  EXPECT_EQ(x.dumps[0]["overlay"], "exitmenu");
  expectFingerWide(x.dumps[0], "exit overlay");
}

class GameTouchTargets : public ::testing::TestWithParam<int> {};

TEST_P(GameTouchTargets, EveryPieceAndButtonOfTheGameIsAFingerWide) {
  const int game = GetParam();
  const AppOptions o = phone();
  std::vector<std::string> lines = cmtest::enterGame(game, o);
  // As the game comes in, and once its first pieces to drag or tap are out.
  lines.insert(lines.end(), {"wait 2000", "dump", cmtest::wait(kItemsUpMs - 2000), "dump"});
  AppRun r = run(lines, o);
  ASSERT_EQ(r.dumps.size(), 2u);
  expectFingerWide(r.dumps[0], cm::gameRow(game)->scene + " coming in");
  expectFingerWide(r.dumps[1], cm::gameRow(game)->scene);
}

std::vector<int> builtGames() {
  std::vector<int> out;
  for (const auto& row : cm::gameTable())
    if (cm::gameBuilt(row.number)) out.push_back(row.number);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Games, GameTouchTargets, ::testing::ValuesIn(builtGames()),
                         [](const auto& info) { return cm::gameRow(info.param)->scene == "2048"
                                                           ? std::string("g2048")
                                                           : cm::gameRow(info.param)->scene; });

}  // namespace

namespace {

// A dragged item is taken by a touch anywhere on its disc or picture, not
// only on its glyphs: a finger down just inside the disc's edge, moved up,
// carries the item with it.
struct GripCase {
  int game;
  const char* item;  // the dragged item's name
  const char* disc;  // the disc it sits on; "" for the item's own picture
};
void PrintTo(const GripCase& c, std::ostream* os) { *os << "game " << c.game; }

class DraggedItemGrip : public ::testing::TestWithParam<GripCase> {};

std::pair<double, double> centre(const json& n) { return cmtest::centreOf(n); }

TEST_P(DraggedItemGrip, ATouchOnTheEdgeOfTheItemsDiscTakesIt) {
  const GripCase& c = GetParam();
  AppOptions o = phone();
  cmtest::GameSession s(c.game, o);
  s.add({cmtest::wait(kItemsUpMs), "dump"});
  AppRun first = s.run();
  ASSERT_EQ(first.dumps.size(), 1u);
  const json* item = cmtest::firstNamed(first.dumps[0]["tree"], c.item);
  ASSERT_NE(item, nullptr) << c.item;
  const json* disc = *c.disc ? cmtest::firstNamed(first.dumps[0]["tree"], c.disc) : item;
  ASSERT_NE(disc, nullptr) << c.disc;
  const json& b = (*disc)["bounds"];
  auto [cx, cy] = centre(*disc);
  // Just inside the left edge, level with the centre: clear of the glyphs on a disc.
  const double x = b["xMin"].get<double>() + 0.06 * (b["xMax"].get<double>() - b["xMin"].get<double>());
  const double y = cy;
  auto [ix, iy] = centre(*item);
  s.add(cmtest::dragLines(x, y, x, y - 150, {.moves = 6, .waitMs = 20, .waitAfterDown = true, .lift = false}));
  s.add({"dump"});
  AppRun r = s.run();
  ASSERT_EQ(r.dumps.size(), 2u);
  const json* moved = cmtest::firstNamed(r.dumps[1]["tree"], c.item);
  ASSERT_NE(moved, nullptr);
  auto [mx, my] = centre(*moved);
  EXPECT_LT(my, iy - 100) << "the item stayed at " << mx << "," << my << " (from " << ix << "," << iy
                          << "), touched at " << x << "," << y << " on a disc centred at " << cx << "," << cy;
}

INSTANTIATE_TEST_SUITE_P(Games, DraggedItemGrip,
                         ::testing::Values(GripCase{1, "item", "ring"}, GripCase{5, "item", "ring"},
                                           GripCase{9, "item", "disco"}, GripCase{8, "tile1", ""}),
                         [](const auto& info) { return cm::gameRow(info.param.game)->scene; });

}  // namespace

namespace {

// The level-complete overlay's touchable pieces (bubbles, ducks, particles to
// pop), with each of its six party effects, on the phone.
class CelebrationTouchTargets : public cmtest::InProcessApp, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    cm::CelebrationScene::forceNextEffect(0);
    cmtest::InProcessApp::TearDown();
  }
  static void touchNodes(eng::Node& n, std::vector<eng::Node*>& out) {
    if (!n.isVisible || n.alpha <= 0 || n.passesTouches) return;
    if (n.onTouch) out.push_back(&n);
    if (auto* g = dynamic_cast<eng::Group*>(&n))
      for (auto& c : g->children()) touchNodes(*c, out);
  }
};

TEST_P(CelebrationTouchTargets, EveryPieceToPopIsAFingerWide) {
  startApp(3, "celebration-touch", cmtest::kMenuReadyMs, {.w = 2340, .h = 1080});
  useRealCelebration();
  cm::CelebrationScene::forceNextEffect(GetParam());
  enterGame(1, "tren4", cmtest::kEnterMs);
  auto* game = dynamic_cast<cm::GameScene*>(eng::engine().scenes().current());
  ASSERT_NE(game, nullptr);
  game->winNow();
  int seen = 0;
  // Through the overlay's time on screen, every half second.
  for (int step = 0; step < 10; ++step) {
    eng::engine().advance(500);
    std::vector<eng::Node*> nodes;
    touchNodes(*eng::engine().overlayLayer(), nodes);
    for (eng::Node* n : nodes) {
      const eng::Bounds b = n->touchBounds();
      ++seen;
      EXPECT_GE(std::min(b.xMax - b.xMin, b.yMax - b.yMin), kNineMm)
          << n->typeName() << " \"" << n->name << "\" (" << n->assetName() << ") at " << step * 500 + 500 << " ms";
    }
  }
  EXPECT_GT(seen, 0);
}

INSTANTIATE_TEST_SUITE_P(Effects, CelebrationTouchTargets, ::testing::Range(1, 7));

}  // namespace

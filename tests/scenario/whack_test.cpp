// The whack game through the automation driver: the real app, entered from the
// main menu's second tile, read from its display tree at the three screen
// shapes. Play itself is covered in whack_play_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tests/support/scenario.h"

namespace {

json one(const json& dump, const std::string& name) {
  auto f = cmtest::nodesNamed(dump, name);
  EXPECT_EQ(f.size(), 1u) << name;
  return f.empty() ? json::object() : f[0];
}

double num(const json& n, const char* key) { return n.value(key, 0.0); }

struct Spot {
  double dx, dy, leftShare, width, height;  // the figure's on-screen width over 384, its height scale
};
const Spot kSpots[8] = {{0, -470, 0, 0.6, 0.6},      {-300, -460, 0, 0.6, 0.6},  {300, -460, 0, 0.6, 0.6},
                        {-160, -320, 0, 0.8, 0.8},   {160, -320, 0, 0.8, 0.8},   {0, -140, 0, 0.85, 0.9},
                        {-320, -150, 0.5, 0.9, 0.9}, {320, -150, -0.5, 0.9, 0.9}};

class WhackScreen : public ::testing::TestWithParam<std::string> {};

// The tap on the tile enters the game; 4000 ms after the level began, the
// first sign rises with the birds. Everything stands where the screen's shape
// puts it.
TEST_P(WhackScreen, EnteredFromTheTileTheHolesBadgeAndSignsStandInTheVisibleArea) {
  cmtest::AppOptions o;
  o.size = GetParam();
  auto r = cmtest::runApp({cmtest::wait(cmtest::kMenuReadyMs), cmtest::menuTap(2, o), "wait 1000", "dump", "wait 2900", "dump",
                           "wait 800", "dump", "sounds", "quit"},
                          o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 3u);
  const json& d = r.dumps[0];
  EXPECT_EQ(d["scene"], "whack");
  EXPECT_EQ(d["globals"]["nJuego"], 2);
  const double left = d["globals"]["LEFT"], right = d["globals"]["RIGHT"], anchoT = d["globals"]["ANCHOt"];

  // The target at easy on the first visit.
  const json number = one(d, "badgeNumber");
  const int target = std::stoi(number.value("text", "0"));
  EXPECT_GE(target, 6);
  EXPECT_LE(target, 10);
  EXPECT_EQ(number["type"], "embossedtext");
  const json badge = one(d, "badge");
  EXPECT_NEAR(num(badge, "x"), left + 115, 0.5);
  EXPECT_NEAR(num(badge, "y"), 115, 0.5);
  EXPECT_GE(badge["bounds"]["xMin"].get<double>(), left) << "the ring is not cut by the left edge";
  EXPECT_GE(badge["bounds"]["yMin"].get<double>(), 0) << "nor by the top";

  // Eight figures in three rows, the outer front ones following the left edge,
  // each with its sign's foot 50 units below, raised by the reach of the
  // rabbit's ears (67 frame units at the figure's height scale).
  for (int h = 1; h <= 8; ++h) {
    const Spot& s = kSpots[h - 1];
    const json f = one(d, "figure" + std::to_string(h)), sg = one(d, "sign" + std::to_string(h));
    EXPECT_TRUE(cmtest::isVisible(f)) << h;
    EXPECT_NEAR(num(f, "x"), 480 + s.dx + s.leftShare * left, 0.5) << h;
    EXPECT_NEAR(num(f, "y"), 720 + s.dy, 0.5) << h;
    EXPECT_NEAR(num(sg, "x"), num(f, "x"), 0.5) << h;
    EXPECT_NEAR(num(sg, "y"), num(f, "y") + 50 - 67 * s.height, 0.5) << h;
    const json& b = f["bounds"];
    EXPECT_NEAR(num(b, "xMax") - num(b, "xMin"), 384 * s.width, 1) << h;
    EXPECT_GE(num(b, "xMin"), left - 40) << h << ": the hole lies (nearly) inside the visible area";
    EXPECT_LE(num(b, "xMax"), right + 40) << h;
  }

  // The backdrops cover the visible width; the home button is inside it.
  for (const char* name : {"fondo", "escenario"}) {
    const json bg = one(d, name);
    EXPECT_LE(num(bg["bounds"], "xMin"), left + 0.5) << name;
    EXPECT_GE(num(bg["bounds"], "xMax"), right - 0.5) << name;
    EXPECT_GE(num(bg["bounds"], "xMax") - num(bg["bounds"], "xMin"), std::min(anchoT, 1280.0) - 0.5) << name;
  }
  const json home = one(d, "home");
  EXPECT_GE(num(home["bounds"], "xMin"), left);
  EXPECT_LE(num(home["bounds"], "yMax"), 720);
  EXPECT_NEAR(num(home, "alpha"), 0.8, 0.01);

  // No sign before the first pop; one just after it, its text a calculation of a value.
  auto upSigns = [](const json& dump) {
    int n = 0;
    for (const json& t : cmtest::nodesNamed(dump, "signText")) n += num(t, "alpha") > 0.5 ? 1 : 0;
    return n;
  };
  EXPECT_EQ(upSigns(r.dumps[0]), 0);
  EXPECT_EQ(upSigns(r.dumps[1]), 0);
  EXPECT_EQ(upSigns(r.dumps[2]), 1);
  const auto& log = r.sounds.at(0);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("played mp3/musica", 0) == 0; }), 1);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.rfind("played mp3/pajaros", 0) == 0 && l.find("channel 9") != std::string::npos; }),
            1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WhackScreen, ::testing::Values("1280x720", "960x720", "2340x1080"),
                         [](const auto& info) { return "s" + info.param; });

}  // namespace

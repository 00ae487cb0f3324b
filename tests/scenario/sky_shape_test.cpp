// The sky backdrops of the whack game and the sudoku stretch across a wide
// screen; their sun and clouds, pictures of their own, keep their proportions
// and stay where they stood in the sky.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/scenario.h"

namespace {

struct SkyCase {
  const char* label;
  int game;  // the game's button in the main menu
  // The pieces' own sizes (their SVG boxes) and their centres in the 1280 x 720 sky.
  std::map<std::string, std::tuple<double, double, double, double>> pieces;
};

const std::vector<SkyCase>& cases() {
  static const std::vector<SkyCase> c = {
      {"whack",
       2,
       {{"whack/sol.png", {220, 220, 1050, 96}},
        {"whack/nube1.png", {180, 84, 420, 80}},
        {"whack/nube2.png", {136, 64, 760, 150}},
        {"whack/nube3.png", {108, 52, 250, 190}},
        {"whack/nube4.png", {118, 56, 1180, 230}}}},
      {"sudoku",
       8,
       {{"tren/sol.png", {220, 220, 1060, 235}},
        {"tren/nube1.png", {180, 120, 232, 248}},
        {"tren/nube2.png", {147, 99, 641.5, 193.5}},
        {"tren/nube3.png", {112, 76, 861, 319}},
        {"tren/nube4.png", {104, 70, 61, 369}}}},
  };
  return c;
}

class SkyShape : public ::testing::TestWithParam<std::tuple<size_t, std::string>> {};

TEST_P(SkyShape, TheSunAndCloudsStayRoundWhereTheSkyStretches) {
  const SkyCase& c = cases()[std::get<0>(GetParam())];
  cmtest::AppOptions o;
  o.size = std::get<1>(GetParam());
  std::vector<std::string> script = cmtest::enterGame(c.game, o);
  script.insert(script.end(), {"dump", "quit"});
  const cmtest::AppRun r = cmtest::runApp(script, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 1u);
  const json& d = r.dumps[0];
  const std::vector<json> fondo = cmtest::nodesNamed(d, "fondo");
  ASSERT_EQ(fondo.size(), 1u);
  const json& fb = fondo[0]["bounds"];
  const double left = d["globals"]["LEFT"].get<double>(), right = d["globals"]["RIGHT"].get<double>();
  EXPECT_LE(fb["xMin"].get<double>(), left + 0.5);
  EXPECT_GE(fb["xMax"].get<double>(), right - 0.5);
  // The sky's stretch across and down, from its screen box.
  const double sx = cmtest::widthOf(fondo[0]) / 1280, sy = cmtest::heightOf(fondo[0]) / 720;
  const std::vector<json> sky = cmtest::nodesNamed(d, "cielo");
  ASSERT_EQ(sky.size(), c.pieces.size());
  for (const json& n : sky) {
    const std::string asset = n.value("asset", "");
    const auto it = c.pieces.find(asset);
    ASSERT_NE(it, c.pieces.end()) << asset;
    const auto [w, h, x, y] = it->second;
    EXPECT_NEAR(cmtest::widthOf(n) / cmtest::heightOf(n), w / h, 0.02) << asset;
    EXPECT_NEAR(cmtest::widthOf(n), w * sy, 1.0) << asset;  // drawn at the sky's height scale, not stretched
    const json& b = n["bounds"];
    const double cx = (b["xMin"].get<double>() + b["xMax"].get<double>()) / 2;
    const double cy = (b["yMin"].get<double>() + b["yMax"].get<double>()) / 2;
    EXPECT_NEAR(cx, fb["xMin"].get<double>() + x * sx, 1.0) << asset;
    EXPECT_NEAR(cy, fb["yMin"].get<double>() + y * sy, 1.0) << asset;
  }
}

INSTANTIATE_TEST_SUITE_P(GamesAndSizes, SkyShape,
                         ::testing::Combine(::testing::Values(size_t{0}, size_t{1}),
                                            ::testing::Values("1280x720", "960x720", "2340x1080")),
                         [](const auto& info) {
                           return std::string(cases()[std::get<0>(info.param)].label) + "_s" +
                                  std::get<1>(info.param);
                         });

}  // namespace

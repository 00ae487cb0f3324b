// The equations game's sea floor (its second turn; a second visit starts
// there): the three crabs stand whole on screen, apart from each other and
// clear of the home button, each under its disc, at every screen size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace {

class EcuacionesCrabs : public ::testing::TestWithParam<std::string> {};

TEST_P(EcuacionesCrabs, StandWholeApartAndUnderTheirDiscs) {
  cmtest::AppOptions o;
  o.size = GetParam();
  std::vector<std::string> script = cmtest::enterGame(7, o);
  // Home, and back in: the visit goes on with the sea floor, once the crabs have walked in.
  script.insert(script.end(), {"wait 2000", "tap home", "wait 3000", "tap game7", "wait 7500", "dump", "quit"});
  const cmtest::AppRun r = cmtest::runApp(script, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 1u);
  const json& d = r.dumps[0];
  ASSERT_EQ(cmtest::nodesNamed(d, "fondomar").size(), 1u) << "not the sea floor";
  const double left = std::max(0.0, d["globals"]["LEFT"].get<double>());
  const double right = d["globals"]["RIGHT"].get<double>();
  const std::vector<json> home = cmtest::nodesNamed(d, "home");
  ASSERT_EQ(home.size(), 1u);
  const json& hb = home[0]["bounds"];
  std::vector<json> crabs;
  for (int i = 1; i <= 3; ++i) {
    const std::vector<json> c = cmtest::nodesNamed(d, "cangrejo" + std::to_string(i));
    ASSERT_EQ(c.size(), 1u) << i;
    crabs.push_back(c[0]["bounds"]);
    const std::vector<json> disc = cmtest::nodesNamed(d, "disco" + std::to_string(i));
    ASSERT_EQ(disc.size(), 1u) << i;
    EXPECT_NEAR(cmtest::centreOf(disc[0]).first, cmtest::centreOf(c[0]).first, 5) << "disc " << i << " on its crab";
  }
  for (size_t i = 0; i < 3; ++i) {
    const json& b = crabs[i];
    EXPECT_GE(b["xMin"].get<double>(), left) << "crab " << i + 1 << " cut on the left";
    EXPECT_LE(b["xMax"].get<double>(), right) << "crab " << i + 1 << " cut on the right";
    EXPECT_LE(b["yMax"].get<double>(), d["globals"]["ALTO"].get<double>()) << "crab " << i + 1 << " cut below";
    const bool clearOfHome = b["xMin"].get<double>() >= hb["xMax"].get<double>() ||
                             b["yMax"].get<double>() <= hb["yMin"].get<double>();
    EXPECT_TRUE(clearOfHome) << "crab " << i + 1 << " under the home button";
    if (i > 0) {
      EXPECT_LE(crabs[i - 1]["xMax"].get<double>(), b["xMin"].get<double>()) << "crabs " << i << " and " << i + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EcuacionesCrabs, ::testing::Values("1280x720", "960x720", "2340x1080"),
                         [](const auto& info) { return "s" + info.param; });

}  // namespace

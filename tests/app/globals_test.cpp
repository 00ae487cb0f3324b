/*
 * Checks how the visible area is worked out from a screen size, and how the shared globals are
 * reset and dumped as JSON. computeGeometry returns nothing to the tests; it writes into the one
 * object behind G(), and the checks read the fields back from there. That object outlives each
 * test, so tests that depend on start values reset it first. The log is silenced during the
 * geometry calls, but its lines are still kept and can be compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/globals.h"
#include "engine/core/log.h"
#include "tests/support/param_names.h"

namespace {

// Expected values are in content units, with the 960 x 720 area centred in the visible one. For
// 2340 x 1080 the height fits, so the width is 2340 x 720 / 1080 = 1560; the 600 spare units split
// into 300 on each side, giving LEFT -300 and RIGHT 1260.
struct GeometryCase {
  int w, h;
  double anchoT, altoT, left, right, top, bottom;
};

// GoogleTest prints a failing parameter through this operator, and finds it because it stands in
// the same namespace as the type.
std::ostream& operator<<(std::ostream& os, const GeometryCase& c) { return os << c.w << "x" << c.h; }

class Geometry : public ::testing::TestWithParam<GeometryCase> {
 protected:
  void SetUp() override {
    eng::setLogQuiet(true);
    cm::resetGlobals();
  }
  void TearDown() override { eng::setLogQuiet(false); }
};

TEST_P(Geometry, VisibleAreaOfTheLetterboxedContent) {
  const GeometryCase c = GetParam();
  cm::computeGeometry(c.w, c.h);
  const cm::Globals& g = cm::G();
  EXPECT_DOUBLE_EQ(g.ANCHO, 960);
  EXPECT_DOUBLE_EQ(g.ALTO, 720);
  EXPECT_DOUBLE_EQ(g.ANCHOt, c.anchoT);
  EXPECT_DOUBLE_EQ(g.ALTOt, c.altoT);
  EXPECT_DOUBLE_EQ(g.LEFT, c.left);
  EXPECT_DOUBLE_EQ(g.RIGHT, c.right);
  EXPECT_DOUBLE_EQ(g.TOP, c.top);
  EXPECT_DOUBLE_EQ(g.BOTTOM, c.bottom);
}

// When the screen is narrower than 4:3 the spare room is above and below: 1000 x 1000 shows 960 x
// 960, so 240 units split into TOP -120 and BOTTOM 840. A zero or negative side falls back to the
// plain 4:3 area.
INSTANTIATE_TEST_SUITE_P(
    Screens, Geometry,
    ::testing::Values(GeometryCase{1024, 768, 960, 720, 0, 960, 0, 720},         // 4:3
                      GeometryCase{2048, 1536, 960, 720, 0, 960, 0, 720},        // 4:3, larger
                      GeometryCase{1920, 1080, 1280, 720, -160, 1120, 0, 720},   // 16:9
                      GeometryCase{1280, 720, 1280, 720, -160, 1120, 0, 720},    // 16:9
                      GeometryCase{2340, 1080, 1560, 720, -300, 1260, 0, 720},   // 19.5:9
                      GeometryCase{1000, 1000, 960, 960, 0, 960, -120, 840},     // 1:1, narrower
                      GeometryCase{768, 1024, 960, 1280, 0, 960, -280, 1000},    // 3:4
                      GeometryCase{0, 0, 960, 720, 0, 960, 0, 720},              // no size: 4:3
                      GeometryCase{-5, 300, 960, 720, 0, 960, 0, 720}), cmtest::ReadableName());

TEST(GeometryLog, EachGlobalIsLoggedInOrder) {
  eng::setLogQuiet(true);
  eng::clearLog();
  cm::computeGeometry(1920, 1080);
  eng::setLogQuiet(false);
  std::vector<std::string> expected = {"ANCHO=960",  "ALTO=720",  "ANCHOt=1280", "ALTOt=720",
                                       "LEFT=-160",  "RIGHT=1120", "TOP=0",      "BOTTOM=720"};
  EXPECT_EQ(eng::logLines(), expected);

  eng::setLogQuiet(true);
  eng::clearLog();
  // 1366 x 720 / 768 = 1280.625, and half of the spare 320.625 gives -160.3125. Fractions are
  // logged in full, while whole values above appear without a decimal point.
  cm::computeGeometry(1366, 768);  // not a whole number of units
  eng::setLogQuiet(false);
  ASSERT_EQ(eng::logLines().size(), 8u);
  EXPECT_EQ(eng::logLines()[2], "ANCHOt=1280.625");
  EXPECT_EQ(eng::logLines()[4], "LEFT=-160.3125");
}

TEST(Globals, ResetRestoresStartValues) {
  cm::G().nivel = 3;
  cm::G().MainMenu = true;
  cm::G().LEFT = -300;
  cm::G().TablaLEADER = {{"LEVELS", {1}}};
  cm::resetGlobals();
  const cm::Globals& g = cm::G();
  EXPECT_EQ(g.nivel, 1);
  EXPECT_FALSE(g.MainMenu);
  EXPECT_TRUE(g.SoundOn && g.MusicOn && g.muestraIntro);
  EXPECT_FALSE(g.CompletaNivel || g.DesbloqueoNivel || g.downPress);
  EXPECT_EQ(g.lastlevelOpen, 4);
  EXPECT_EQ(g.nJuego, 1);
  EXPECT_EQ(g.nTotJuegos, 12);
  EXPECT_DOUBLE_EQ(g.LEFT, 0);
  // The table goes back to null, not to an empty object, so code that reads it must allow for
  // null.
  EXPECT_TRUE(g.TablaLEADER.is_null());
}

TEST(Globals, JsonDumpCarriesTheValuesAndTheProgressButNotTheSettingsTable) {
  cm::resetGlobals();
  cm::G().nJuego = 7;
  cm::G().SoundOn = false;
  cm::G().LEFT = -160;
  cm::G().TablaLEADER = {{"LEVELS", {0, 2}}};
  // Filled on purpose: with the table left null, its absence from the dump would prove little.
  cm::G().TablaSettings = {{"secret", 1}};
  nlohmann::json j = cm::globalsToJson();
  EXPECT_EQ(j["nJuego"], 7);
  EXPECT_EQ(j["SoundOn"], false);
  EXPECT_EQ(j["LEFT"], -160.0);
  EXPECT_EQ(j["TablaLEADER"]["LEVELS"][1], 2);
  EXPECT_FALSE(j.contains("TablaSettings"));
  for (const char* k : {"ANCHO", "ALTO", "ANCHOt", "ALTOt", "RIGHT", "TOP", "BOTTOM", "MainMenu", "MusicOn",
                        "CompletaNivel", "DesbloqueoNivel", "muestraIntro", "downPress", "nivel",
                        "lastlevelOpen", "nTotJuegos"})
    EXPECT_TRUE(j.contains(k)) << k;
  cm::resetGlobals();
}

}  // namespace

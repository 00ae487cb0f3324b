// Start-up through the real app under the automation driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/scenario.h"

namespace {

// Runs the real app through short driver scripts and checks what each run leaves: tables on disk,
// console text, a screenshot and dumps of the scene and globals. A test sets its options,
// documents or assets before runApp, since the whole script is handed over at once and results are
// read after it returns. Dumps are numbered in script order, so a dump added to a script shifts
// the indices used below it.
json readJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

TEST(Startup, FreshDocumentsGetBothTablesWithTheirDefaults) {
  auto r = runApp({"wait 100", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  json s = readJson(r.docs() / "TablaSettings.json");
  // The whole object is compared, so a missing or an additional key fails too.
  EXPECT_EQ(s, json({{"SoundOn", true}, {"MusicOn", true}, {"nivel", 1}}));
  json p = readJson(r.docs() / "TablaLEADER.json");
  // The parentheses matter: they make sixteen ones, where braces would make the two elements 16
  // and 1.
  EXPECT_EQ(p["ESCENAS"], json(std::vector<int>(16, 1)));
  EXPECT_EQ(p["LEVELS"], json(std::vector<int>(16, 0)));
}

TEST(Startup, SweepsTemporariesThatAKilledSaveLeftBehind) {
  auto docs = cmtest::scratchDir("startup-sweep") / "docs";
  std::filesystem::create_directories(docs);
  // Each stream is a temporary that closes at the end of its statement, so both files are complete
  // on disk before the app starts.
  for (const char* leaf : {".TablaLEADER.json.Ab12Cd", ".Tabla2048.json.x1y2z3"})
    std::ofstream(docs / leaf) << "{\"half";
  AppOptions o;
  o.docs = docs;
  auto r = runApp({"wait 100", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_FALSE(std::filesystem::exists(docs / ".TablaLEADER.json.Ab12Cd"));
  EXPECT_FALSE(std::filesystem::exists(docs / ".Tabla2048.json.x1y2z3"));
  // The sweep must not take the real table, whose name is contained in the temporary's.
  EXPECT_TRUE(std::filesystem::exists(docs / "TablaLEADER.json"));
}

struct GeometryCase {
  std::string size;
  double anchoT, altoT, left, right, top, bottom;
};

// Must stay in the namespace of GeometryCase, where gtest finds it by argument-dependent lookup.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.size; }

class StartupGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(StartupGeometry, DumpShowsTheGeometryOfTheChosenSize) {
  const auto& c = GetParam();
  AppOptions o;
  o.size = c.size;
  auto r = runApp({"dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& g = r.dumps.at(0)["globals"];
  EXPECT_EQ(g["ANCHO"], 960);
  EXPECT_EQ(g["ALTO"], 720);
  EXPECT_NEAR(g["ANCHOt"].get<double>(), c.anchoT, 0.01);
  EXPECT_NEAR(g["ALTOt"].get<double>(), c.altoT, 0.01);
  EXPECT_NEAR(g["LEFT"].get<double>(), c.left, 0.01);
  EXPECT_NEAR(g["RIGHT"].get<double>(), c.right, 0.01);
  EXPECT_NEAR(g["TOP"].get<double>(), c.top, 0.01);
  EXPECT_NEAR(g["BOTTOM"].get<double>(), c.bottom, 0.01);
  // The geometry is logged at start-up, one global a line.
  EXPECT_NE(r.console.find("ANCHO=960\n"), std::string::npos) << r.console;
  // The side bands start hidden and sit beyond 160 units outside the content.
  auto b1 = cmtest::nodesNamed(r.dumps[0], "banda1");
  auto b2 = cmtest::nodesNamed(r.dumps[0], "banda2");
  ASSERT_EQ(b1.size(), 1u);
  ASSERT_EQ(b2.size(), 1u);
  EXPECT_FALSE(cmtest::isVisible(b1[0]));
  // Only sizes with side margins reach these checks. At 1280x720 left is -160, so banda1 spans
  // -320 to -160, and banda2 starts at 960 + 160 = 1120.
  if (c.left < 0) {
    EXPECT_NEAR(b1[0]["bounds"]["xMax"].get<double>(), -160, 0.01);
    EXPECT_NEAR(b1[0]["bounds"]["xMin"].get<double>(), -160 + c.left, 0.01);
    EXPECT_NEAR(b2[0]["bounds"]["xMin"].get<double>(), 1120, 0.01);
  }
}

// The expected values follow from fitting 960x720 into the screen and sharing the surplus equally.
// For 2340x1080 the scale is min(2340/960, 1080/720) = 1.5, the width 2340/1.5 = 1560, and LEFT
// (960 - 1560)/2 = -300. A square screen has its surplus above and below instead.
INSTANTIATE_TEST_SUITE_P(Screens, StartupGeometry,
                         ::testing::Values(GeometryCase{"1024x768", 960, 720, 0, 960, 0, 720},
                                           GeometryCase{"1280x720", 1280, 720, -160, 1120, 0, 720},
                                           GeometryCase{"2340x1080", 1560, 720, -300, 1260, 0, 720},
                                           GeometryCase{"1000x1000", 960, 960, 0, 960, -120, 840}),
                         [](const auto& info) { return "s" + info.param.size; });

TEST(Startup, SplashThenMainMenuAtSixSeconds) {
  // The dumps fall at about 1000, 5900 and 6400 ms, on both sides of the six-second change.
  auto r = runApp({"wait 1000", "dump", "wait 4900", "dump", "wait 500", "dump", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.dumps[0]["scene"], "brivelm");
  EXPECT_EQ(r.dumps[1]["scene"], "brivelm");
  EXPECT_EQ(r.dumps[2]["scene"], "intro");
  EXPECT_EQ(r.dumps[2]["globals"]["MainMenu"], true);
}

TEST(Startup, BackKeyOnTheSplashIsConsumedAndDoesNothing) {
  auto r = runApp({"wait 500", "key back", "wait 300", "dump", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.dumps[0]["scene"], "brivelm");
  EXPECT_EQ(r.dumps[0]["overlay"], "");
  // An unchanged scene would also result from a key that never arrived; this line and downPress
  // show that it did.
  EXPECT_NE(r.console.find("key: back"), std::string::npos);
  EXPECT_EQ(r.dumps[0]["globals"]["downPress"], true);
}

TEST(Startup, SavedSettingsAreMirroredIntoTheGlobals) {
  auto dir = cmtest::scratchDir("docs");
  // SoundOn and nivel differ from the defaults, so falling back to those would be noticed.
  std::ofstream(dir / "TablaSettings.json") << R"({"SoundOn":false,"MusicOn":true,"nivel":3,"extra":"kept"})";
  AppOptions o;
  o.docs = dir;
  auto r = runApp({"dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.dumps[0]["globals"]["SoundOn"], false);
  EXPECT_EQ(r.dumps[0]["globals"]["nivel"], 3);
  EXPECT_EQ(readJson(dir / "TablaSettings.json")["extra"], "kept");
}

TEST(Driver, ALineItDoesNotUnderstandStopsItWithAnErrorNamingTheLine) {
  auto r = runApp({"wait 10", "jump 3 4", "dump", "quit"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.console.find("script line 2"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("jump 3 4"), std::string::npos) << r.console;
}

TEST(Driver, ShotWritesThePictureAsTheUserSeesIt) {
  cmtest::AppOptions o;
  o.size = "640x360";
  auto r = runApp({"wait 1000", "shot screen.png", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  std::ifstream png(r.dir / "screen.png", std::ios::binary);
  unsigned char hdr[24] = {};
  ASSERT_TRUE(png.read(reinterpret_cast<char*>(hdr), 24));
  // PNG stores numbers with the high byte first. Width is at byte 16 and height at 20, after the
  // signature and the IHDR chunk's length and type; 640 arrives as 0, 0, 2, 128, which is 2 * 256
  // + 128.
  auto be = [&](int o) { return (hdr[o] << 24) | (hdr[o + 1] << 16) | (hdr[o + 2] << 8) | hdr[o + 3]; };
  EXPECT_EQ(be(16), 640);
  EXPECT_EQ(be(20), 360);
}

}  // namespace

namespace {

// A copy of the built assets made of links, in which the pages named are cut
// to half their length, as a damaged installation would hold them.
std::filesystem::path assetsWithCutPages(const std::vector<std::string>& pages) {
  namespace fs = std::filesystem;
  const fs::path from = CM_ASSET_DIR, to = cmtest::scratchDir("cut-assets") / "assets";
  // A std::function, because the lambda calls itself by name.
  std::function<void(const fs::path&, const fs::path&)> mirror = [&](const fs::path& src, const fs::path& dst) {
    fs::create_directories(dst);
    for (const auto& e : fs::directory_iterator(src)) {
      // Taken from the root rather than from src, so nested entries compare equal to names such as
      // "1x/atlas/logoi-0.png". A page name that matches nothing is silently ignored.
      const fs::path rel = fs::relative(e.path(), from);
      const bool cut = std::find(pages.begin(), pages.end(), rel.string()) != pages.end();
      bool onTheWay = false;  // a folder that holds a page to cut
      // The added slash makes this a whole-folder prefix test: "1x/" matches
      // "1x/atlas/logoi-0.png", but a folder called "1" does not.
      for (const auto& p : pages) onTheWay |= p.rfind(rel.string() + "/", 0) == 0;
      // These folders must be real ones: through a linked folder, the cut page would be written
      // into the built assets themselves.
      if (e.is_directory() && onTheWay) {
        mirror(e.path(), dst / e.path().filename());
      } else if (cut) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(dst / e.path().filename(), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
      } else {
        // Whole folders are linked here as well. A relative target would be resolved from the
        // link's own folder, so CM_ASSET_DIR has to be absolute.
        fs::create_symlink(e.path(), dst / e.path().filename());
      }
    }
  };
  mirror(from, to);
  return to;
}

}  // namespace

// Damaged pictures in the assets (the splash's and the menu's pages cut in
// half): each is logged, drawn as missing, and the app goes on to the menu.
// Under the sanitizer build nothing of the failed decoding may leak (the
// pages are decoded ahead on worker threads, where the decoder's error was
// kept and never freed).
TEST(Startup, DamagedPicturesAreLoggedAndDrawnAsMissing) {
  cmtest::AppOptions o;
  o.assets = assetsWithCutPages({"1x/atlas/launch-0.png", "1x/atlas/logoi-0.png", "1x/atlas/common-0.png"});
  // Seven seconds passes the change to the menu, and the shot then needs the menu drawn with its
  // common page damaged.
  auto r = cmtest::runApp({"wait 7000", "shot menu.png", "dump", "quit"}, o);
  // Shows just the last 3000 characters; the size test keeps the subtraction from wrapping round
  // on a shorter log, which would make substr throw.
  EXPECT_EQ(r.exitCode, 0) << r.console.substr(r.console.size() > 3000 ? r.console.size() - 3000 : 0);
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(r.dumps[0]["scene"], "intro");
  EXPECT_NE(r.console.find("damaged image ("), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("unusable atlas page 1x/atlas/common-0.png"), std::string::npos);
}

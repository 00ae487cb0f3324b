// The maker splash and the exit overlay, through the real app under the driver.
//
// Start-up goes to the splash with a 300 ms fade, so the splash is on screen
// from 300 ms after launch; its logo entries count from then.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "app/store_links.h"
#include "tests/support/scenario.h"

namespace {

// Plays timed scripts against the app and checks the node dumps, sound logs and console text each
// run returns. The waits in a script add up from launch, so changing one shifts the moment of each
// dump after it; the nth "dump" or "sounds" step fills the nth entry of the matching vector. The
// splash tests sample moments of the animation, while the overlay tests put the steps of
// openExitMenu in front of their own. The store tests go through throughGate, which needs two runs
// to answer the parental gate. The point kCx, kCy is the one the logo's offsets are measured from.
constexpr double kCx = 480, kCy = 360;

// The single node of that name in a dump.
json node(const json& dump, const std::string& name) {
  auto found = nodesNamed(dump, name);
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value. A
  // wrong count is recorded and the test goes on, with the first match or an empty object.
  EXPECT_EQ(found.size(), 1u) << "nodes named " << name;
  return found.empty() ? json::object() : found[0];
}

// Measured on the bounding box, so any stretch in force at the moment of the dump counts.
double width(const json& n) { return n["bounds"]["xMax"].get<double>() - n["bounds"]["xMin"].get<double>(); }
double height(const json& n) { return n["bounds"]["yMax"].get<double>() - n["bounds"]["yMin"].get<double>(); }

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Matches a whole line only: "exit" is not found inside "exitmenu". The newline put in front lets
// the first console line match too.
bool hasLine(const std::string& console, const std::string& line) {
  return ("\n" + console).find("\n" + line + "\n") != std::string::npos;
}

// A documents folder whose settings have the sound effects switched off.
std::filesystem::path docsWithSoundOff() {
  auto dir = cmtest::scratchDir("docs");
  // The temporary stream closes at the end of this statement, so the file is complete before an
  // app is started on the folder.
  std::ofstream(dir / "TablaSettings.json") << R"({"SoundOn":false,"MusicOn":false,"nivel":1})";
  return dir;
}

// dx and dy are the resting place as an offset from kCx, kCy, while from is an absolute coordinate
// on the axis of entry: x when horizontal, otherwise y. So letter1 waits at x = -1450 and comes to
// rest at x = 480 - 296 = 184, y = 360 - 56 = 304.
struct LogoPart {
  const char* name;
  double dx, dy;
  bool horizontal;
  double from;
};

const LogoPart kLogo[] = {
    {"letter1", -296, -56, true, -1450}, {"letter2", -164, -45, false, 1000}, {"letter3", -44, -79, true, -1000},
    {"letter4", 60, -21, true, 1250},    {"dot4", 69, -159, false, -400},     {"letter5", 167, -53, true, 1400},
    {"letter6", 280, -44, false, -1000}, {"word1", -116, 150, false, 1050},   {"word2", 213, 158, false, 1050},
};

// ---------------------------------------------------------------- the splash

TEST(Splash, LogoAssemblesFromItsEntryPointsAndIsCompleteAfterItsLastStretch) {
  // 100 ms after the splash is on screen no entry has begun; 2300 ms after, all
  // are done; 5800 ms after launch nothing has moved since.
  auto r = runApp({"wait 400", "dump", "wait 2200", "dump", "wait 3200", "dump", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json &early = r.dumps[0], &done = r.dumps[1], &late = r.dumps[2];
  ASSERT_EQ(done["scene"], "brivelm");
  ASSERT_EQ(late["scene"], "brivelm");
  for (const LogoPart& p : kLogo) {
    SCOPED_TRACE(p.name);
    json e = node(early, p.name), d = node(done, p.name), l = node(late, p.name);
    // Waiting at the entry coordinate, transparent.
    EXPECT_DOUBLE_EQ(e["alpha"].get<double>(), 0);
    // Only the axis of entry is checked here; the other coordinate is checked once the part is in
    // place.
    EXPECT_NEAR((p.horizontal ? e["x"] : e["y"]).get<double>(), p.from, 0.01);
    // In place, opaque and no longer stretched.
    EXPECT_NEAR(d["x"].get<double>(), kCx + p.dx, 0.01);
    EXPECT_NEAR(d["y"].get<double>(), kCy + p.dy, 0.01);
    EXPECT_DOUBLE_EQ(d["alpha"].get<double>(), 1);
    EXPECT_TRUE(cmtest::isVisible(d));
    // The late dump gives the resting size, so equal sizes mean the stretch was already over in
    // the earlier one. The minimum width below keeps two collapsed boxes from passing as equal.
    EXPECT_NEAR(width(d), width(l), 0.01);
    EXPECT_NEAR(height(d), height(l), 0.01);
    EXPECT_GT(width(d), 20);
  }
  json backing = node(done, "logo_backing");
  EXPECT_NEAR(backing["x"].get<double>(), kCx - 3, 0.01);
  EXPECT_NEAR(backing["y"].get<double>(), kCy - 52, 0.01);
  EXPECT_DOUBLE_EQ(backing["alpha"].get<double>(), 1);
  // The backing is wider than the word in front of it.
  EXPECT_GT(width(backing), node(done, "letter6")["bounds"]["xMax"].get<double>() -
                                node(done, "letter1")["bounds"]["xMin"].get<double>());
}

TEST(Splash, EntriesStartOneAfterAnotherInTheirOrder) {
  // Entry k starts k x 170 ms after the splash is on screen (300 ms after
  // launch): at 500 ms only number 1 has started, at 850 ms numbers 1 to 3.
  auto r = runApp({"wait 500", "dump", "wait 350", "dump", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  std::set<std::string> started0, started1;
  for (const LogoPart& p : kLogo) {
    // An entry counts as started once its alpha leaves 0. At 500 ms the splash has been up for 200
    // ms, past 170 but not 340; at 850 ms it has been up for 550 ms, past 510 but not 680. The
    // sets do not tell which of letter5 and letter4 came first.
    if (node(r.dumps[0], p.name)["alpha"].get<double>() > 0) started0.insert(p.name);
    if (node(r.dumps[1], p.name)["alpha"].get<double>() > 0) started1.insert(p.name);
  }
  EXPECT_EQ(started0, (std::set<std::string>{"letter3"}));
  EXPECT_EQ(started1, (std::set<std::string>{"letter3", "letter5", "letter4"}));
}

// startA is 480 plus the left edge of the visible area. At 720 units high, 2340x1080 is 1560 units
// wide, 300 more than 960 on each side, which gives 480 - 300 = 180.
struct SkyCase {
  std::string size;
  double startA;
};

void PrintTo(const SkyCase& c, std::ostream* os) { *os << c.size; }

class SplashSky : public ::testing::TestWithParam<SkyCase> {};

TEST_P(SplashSky, TwoSkyCopiesScrollLeftSideBySideOverTenSeconds) {
  AppOptions o;
  o.size = GetParam().size;
  auto r = runApp({"dump", "wait 5000", "dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  // The copies are 1280 wide but start 1279 apart, so they overlap by one unit. The gap grows to
  // 1280 at the end of the scroll, where they just touch.
  const double a0 = GetParam().startA, b0 = a0 + 1279;
  json a = node(r.dumps[0], "skyA"), b = node(r.dumps[0], "skyB");
  EXPECT_NEAR(a["x"].get<double>(), a0, 0.01);
  EXPECT_NEAR(b["x"].get<double>(), b0, 0.01);
  EXPECT_NEAR(a["y"].get<double>(), 360, 0.01);
  EXPECT_NEAR(width(a), 1280, 0.01);
  // Halfway through the linear scroll towards -800 and 480.
  json a5 = node(r.dumps[1], "skyA"), b5 = node(r.dumps[1], "skyB");
  // With a start of 320 the halfway point is (320 - 800) / 2 = -240. The scroll has to run from
  // launch for this to hold: a start 300 ms later would leave the sky over 30 units behind, far
  // beyond the tolerance of 1.
  EXPECT_NEAR(a5["x"].get<double>(), (a0 + -800) / 2, 1.0);
  EXPECT_NEAR(b5["x"].get<double>(), (b0 + 480) / 2, 1.0);
  // The two copies always join with no gap.
  EXPECT_LE(b5["bounds"]["xMin"].get<double>(), a5["bounds"]["xMax"].get<double>());
}

INSTANTIATE_TEST_SUITE_P(Screens, SplashSky,
                         ::testing::Values(SkyCase{"960x720", 480}, SkyCase{"1280x720", 320},
                                           SkyCase{"2340x1080", 180}),
                         [](const auto& info) { return "s" + info.param.size; });

TEST(Splash, GlowsStartTransparentInsideTheirRangesAndRise) {
  auto r = runApp({"dump", "wait 4000", "dump", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  auto g0 = nodesNamed(r.dumps[0], "glow");
  auto g1 = nodesNamed(r.dumps[1], "glow");
  ASSERT_EQ(g0.size(), 20u);
  ASSERT_EQ(g1.size(), 20u);
  // Glows share one name, so the two dumps are paired by index; this relies on both listing them
  // in the same order.
  for (size_t i = 0; i < g0.size(); ++i) {
    double x = g0[i]["x"].get<double>(), y = g0[i]["y"].get<double>();
    EXPECT_GE(x, 1);
    EXPECT_LE(x, 960);
    EXPECT_EQ(x, std::floor(x));
    EXPECT_GE(y, 200);
    EXPECT_LE(y, 1440);
    EXPECT_DOUBLE_EQ(g0[i]["alpha"].get<double>(), 0);
    // Faded in by 3600 ms at the latest, and risen.
    EXPECT_DOUBLE_EQ(g1[i]["alpha"].get<double>(), 1);
    EXPECT_LT(g1[i]["y"].get<double>(), y);
  }
}

TEST(Splash, PlaneFliesInHoldsItsPlaceWithMovingPartsAndLeavesToTheRight) {
  // In from 770 ms after the splash is on screen for 1200 ms; out from 3080 ms.
  auto r = runApp({"wait 2600", "dump", "wait 60", "dump", "wait 60", "dump", "wait 3114", "dump", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& d = r.dumps[0];
  json plane = node(d, "plane");
  EXPECT_NEAR(plane["x"].get<double>(), 0, 0.01);
  // A w of 0 means that the size of the piece is not checked.
  struct Piece {
    const char* name;
    double x, y, w, h;
  } pieces[] = {{"plane_body", 411, 467, 0, 0},
                {"pilot_head", 430, 185, 0, 0},
                {"pilot_scarf", 335, 381, 369, 88},
                {"propeller", 796, 498, 161, 364}};
  for (const Piece& p : pieces) {
    SCOPED_TRACE(p.name);
    json n = node(d, p.name);
    EXPECT_NEAR(n["x"].get<double>(), p.x, 0.01);
    EXPECT_NEAR(n["y"].get<double>(), p.y, 0.01);
    if (p.w > 0) {
      EXPECT_NEAR(width(n), p.w, 0.01);
      EXPECT_NEAR(height(n), p.h, 0.01);
    }
  }
  // Propeller and scarf turn through their frames.
  std::set<int> prop, scarf;
  for (int i = 0; i < 3; ++i) {
    prop.insert(node(r.dumps[i], "propeller")["frame"].get<int>());
    scarf.insert(node(r.dumps[i], "pilot_scarf")["frame"].get<int>());
  }
  // Two different frames in three samples are enough, since neighbouring samples may fall on the
  // same frame.
  EXPECT_GE(prop.size(), 2u);
  EXPECT_GE(scarf.size(), 2u);
  // 5834 ms after launch the plane is gone beyond the right edge, small.
  json gone = node(r.dumps[3], "plane_body");
  // 1120 is the right edge of the visible area at the default size.
  EXPECT_GT(gone["bounds"]["xMin"].get<double>(), 1120);
  EXPECT_LT(width(gone), width(node(d, "plane_body")) * 0.15);
}

TEST(Splash, JinglePlaysWithSoundEffectsOff) {
  AppOptions o;
  o.docs = docsWithSoundOff();
  auto r = runApp({"wait 1000", "dump", "sounds", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  // Makes sure the settings file took effect; otherwise the jingle would prove nothing about sound
  // being off.
  ASSERT_EQ(r.dumps[0]["globals"]["SoundOn"], false);
  EXPECT_TRUE(contains(r.sounds[0], "played mp3/logobrivel.mp3 on channel 1")) << r.sounds[0].size();
}

TEST(Splash, BackKeyDoesNothingAndTheMenuFollowsAtSixSeconds) {
  // The dumps fall at 1400, 5900 and 6400 ms, so the change to the menu must come between the last
  // two. The empty overlay in the first shows that the back key opened no exit menu.
  auto r = runApp({"wait 1000", "key back", "wait 400", "dump", "wait 4500", "dump", "wait 500", "dump", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.dumps[0]["scene"], "brivelm");
  EXPECT_EQ(r.dumps[0]["overlay"], "");
  EXPECT_EQ(r.dumps[1]["scene"], "brivelm");
  EXPECT_EQ(r.dumps[2]["scene"], "intro");
  EXPECT_EQ(r.dumps[2]["overlay"], "");
}

TEST(Splash, SetsTheGeometryAgainOnceOnScreen) {
  AppOptions o;
  o.size = "2340x1080";
  auto r = runApp({"wait 1000", "dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  size_t first = r.console.find("LEFT=-300\n");
  ASSERT_NE(first, std::string::npos) << r.console;
  // Searching from one past the first match demands a second printout of the same value, the one
  // made once the splash is on screen.
  EXPECT_NE(r.console.find("LEFT=-300\n", first + 1), std::string::npos) << r.console;
  EXPECT_EQ(r.dumps[0]["globals"]["LEFT"], -300);
}

// ---------------------------------------------------------------- the exit overlay

// From launch to the exit overlay open over the main menu.
std::vector<std::string> openExitMenu() { return {"wait 6600", "key back", "wait 300"}; }

// Takes the first script by value, so the caller's list stays as it was.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ExitMenu, BackKeyOnTheMenuOpensItOverTheMenu) {
  auto r = runApp(with(openExitMenu(), {"dump", "sounds", "quit"}));
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& d = r.dumps[0];
  EXPECT_EQ(d["scene"], "intro");
  EXPECT_EQ(d["overlay"], "exitmenu");
  EXPECT_EQ(d["globals"]["MainMenu"], true);
  json panel = node(d, "panel");
  EXPECT_NEAR(width(panel), 450, 0.01);
  EXPECT_NEAR(height(panel), 500, 0.01);
  // Veil over the whole visible width.
  json veil = node(d, "veil");
  EXPECT_LE(veil["bounds"]["xMin"].get<double>(), -160);
  EXPECT_GE(veil["bounds"]["xMax"].get<double>(), 1120);
  struct Button {
    const char* name;
    const char* image;
    const char* label;
    double y;
  } buttons[] = {{"exit", "button2.png", "texto_exit.png", 220},
                 {"rate", "button3.png", "texto_rate.png", 360},
                 {"more", "button4.png", "texto_more.png", 500}};
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.name);
    json button = node(d, std::string("button_") + b.name);
    json label = node(d, std::string("label_") + b.name);
    EXPECT_EQ(button["asset"], b.image);
    EXPECT_EQ(label["asset"], b.label);
    // These centres are the points that other tests tap as plain numbers ("tap 480 220", "tap 700
    // 120"). If the layout moves, those scripts must move with it.
    auto [bx, by] = cmtest::centreOf(button);
    EXPECT_NEAR(bx, 480, 0.5);
    EXPECT_NEAR(by, b.y, 0.5);
    EXPECT_NEAR(label["y"].get<double>(), b.y, 0.01);
    EXPECT_TRUE(cmtest::isVisible(button));
  }
  json close = node(d, "button_close");
  EXPECT_EQ(close["asset"], "backx.png");
  auto [cx, cy] = cmtest::centreOf(close);
  EXPECT_NEAR(cx, 700, 0.5);
  EXPECT_NEAR(cy, 120, 0.5);
  EXPECT_TRUE(contains(r.sounds[0], "load mp3/button1.wav"));
}

class ExitMenuClick : public ::testing::TestWithParam<bool> {};

TEST_P(ExitMenuClick, CloseButtonClicksWhateverTheSoundSettingAndCloses) {
  AppOptions o;
  if (!GetParam()) o.docs = docsWithSoundOff();
  auto r = runApp(with(openExitMenu(), {"tap 700 120", "sounds", "wait 300", "dump", "quit"}), o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  // Confirms that each parameter really ran with its own sound setting.
  EXPECT_EQ(r.dumps[0]["globals"]["SoundOn"], GetParam());
  EXPECT_EQ(r.dumps[0]["overlay"], "");
  EXPECT_EQ(r.dumps[0]["scene"], "intro");
  EXPECT_EQ(r.dumps[0]["globals"]["MainMenu"], true);
  // The panel must be gone from the tree, not just hidden.
  EXPECT_TRUE(nodesNamed(r.dumps[0], "panel").empty());
  bool clicked = false;
  // rfind with position 0 is a prefix test, so the channel named at the end of the line does not
  // matter.
  for (auto& l : r.sounds[0]) clicked |= l.rfind("played mp3/button1.wav", 0) == 0;
  EXPECT_TRUE(clicked);
}

INSTANTIATE_TEST_SUITE_P(SoundSetting, ExitMenuClick, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SoundOn" : "SoundOff"; });

TEST(ExitMenu, TouchOutsideTheButtonsClosesAsSoonAsItBegins) {
  // Outside the panel, and on the panel between two buttons; the finger stays down.
  for (const char* at : {"100 100", "480 290"}) {
    SCOPED_TRACE(at);
    // "down" sends no release, so the overlay can only have closed on the start of the touch. The
    // second point, y 290, is halfway between the buttons at 220 and 360.
    auto r = runApp(with(openExitMenu(), {std::string("down ") + at, "wait 300", "dump", "sounds", "quit"}));
    ASSERT_EQ(r.exitCode, 0) << r.console;
    EXPECT_EQ(r.dumps[0]["overlay"], "");
    EXPECT_EQ(r.dumps[0]["scene"], "intro");
    for (auto& l : r.sounds[0]) EXPECT_EQ(l.rfind("played mp3/button1.wav", 0), std::string::npos) << l;
  }
}

TEST(ExitMenu, ExitEndsTheAppAtOnceWithoutAClick) {
  auto r = runApp(with(openExitMenu(), {"tap 480 220", "sounds", "dump", "quit"}));
  EXPECT_EQ(r.exitCode, 0) << r.console;
  EXPECT_TRUE(hasLine(r.console, "exit")) << r.console;
  // The app ended at the tap: the script's later lines never ran.
  ASSERT_EQ(r.dumps.size(), 1u);
  // A step the app never reached still has its entry in the results, left empty; that is why the
  // size is one and the content nothing.
  EXPECT_TRUE(r.dumps[0].empty());
  ASSERT_EQ(r.sounds.size(), 1u);
  EXPECT_TRUE(r.sounds[0].empty());
  EXPECT_EQ(r.console.find("openURL"), std::string::npos);
}

TEST(ExitMenu, ExitOnApplesPlatformGoesBackToTheMenuInstead) {
  AppOptions o;
  o.platform = "iPhone OS";
  auto r = runApp(with(openExitMenu(), {"tap 480 220", "wait 300", "dump", "quit"}), o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_FALSE(hasLine(r.console, "exit")) << r.console;
  EXPECT_EQ(r.dumps[0]["overlay"], "");
  EXPECT_EQ(r.dumps[0]["scene"], "intro");
}

struct StoreCase {
  std::string platform;
  std::string rateUrl;  // empty: no page opened
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.platform; }

class ExitMenuStore : public ::testing::TestWithParam<StoreCase> {};

// The keys that answer the parental gate on screen.
std::vector<int> gateDigits(const json& dump) { return cmtest::gateAnswerKeys(dump); }

std::string tapNamed(const json& dump, const std::string& name) {
  auto nodes = cmtest::nodesNamed(dump, name);
  // With no such node the tap goes far off the screen, so the script stays valid and presses
  // nothing.
  if (nodes.empty()) return "tap -1000 -1000";
  auto [x, y] = cmtest::centreOf(nodes[0]);
  return "tap " + std::to_string(x) + " " + std::to_string(y);
}

// Presses a store button, answers the gate (rightly, or with the wrong first
// digit) and reports what happened afterwards.
cmtest::AppRun throughGate(const std::string& platform, const std::string& buttonTap, bool right) {
  AppOptions o;
  o.platform = platform;
  // The first run only reads the gate: its answer and where its keys stand. The second run replays
  // the same steps and types that answer, which works only if the gate asks the same question in
  // both runs.
  auto first = runApp(with(openExitMenu(), {buttonTap, "wait 100", "dump", "quit"}), o);
  std::vector<int> digits = gateDigits(first.dumps.at(0));
  EXPECT_GE(digits.size(), 2u) << "no gate over the exit overlay";
  // Stops here because the code below changes digits[0] and needs an answer to type.
  if (digits.size() < 2) return first;
  // Always another valid digit: 3 becomes 4, and 9 wraps round to 0.
  if (!right) digits[0] = (digits[0] + 1) % 10;
  std::vector<std::string> script = with(openExitMenu(), {buttonTap, "wait 100"});
  for (int d : digits) script.push_back(tapNamed(first.dumps[0], "gateKey" + std::to_string(d)));
  for (const char* l : {"sounds", "wait 300", "dump", "quit"}) script.push_back(l);
  return runApp(script, o);
}

TEST_P(ExitMenuStore, RateOpensThisAppsPageOnItsOwnStoreThroughTheGate) {
  cmtest::AppRun r;
  if (GetParam().rateUrl.empty()) {
    // Nothing would open: no gate, the button behaves as it always has.
    AppOptions o;
    o.platform = GetParam().platform;
    r = runApp(with(openExitMenu(), {"tap 480 360", "sounds", "wait 300", "dump", "quit"}), o);
    EXPECT_EQ(r.console.find("openURL"), std::string::npos) << r.console;
  } else {
    r = throughGate(GetParam().platform, "tap 480 360", true);
    EXPECT_TRUE(hasLine(r.console, "openURL " + GetParam().rateUrl)) << r.console;
    // First and last match at the same place means a single occurrence; the check above has
    // already ruled out none at all.
    EXPECT_EQ(r.console.find("openURL"), r.console.rfind("openURL")) << "one page only";
  }
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_TRUE(hasLine(r.console, "puntuando market")) << r.console;
  EXPECT_EQ(r.dumps.at(0)["overlay"], "");
  bool clicked = false;
  for (auto& l : r.sounds.at(0)) clicked |= l.rfind("played mp3/button1.wav", 0) == 0;
  EXPECT_TRUE(clicked);
}

TEST_P(ExitMenuStore, MoreGamesOpensThePublishersListThroughTheGate) {
  auto r = throughGate(GetParam().platform, "tap 480 500", true);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_TRUE(hasLine(r.console, "abriendo market")) << r.console;
  // The same address is expected on all three platforms, iPhone OS included, so the gate must
  // appear even on Linux, where the rate button opens nothing.
  EXPECT_TRUE(hasLine(r.console, "openURL " + cm::store::androidPublisherUrl())) << r.console;
  EXPECT_EQ(r.dumps.at(0)["overlay"], "");
  bool clicked = false;
  for (auto& l : r.sounds.at(0)) clicked |= l.rfind("played mp3/button1.wav", 0) == 0;
  EXPECT_TRUE(clicked);
}

TEST(ExitMenuGate, AWrongAnswerOpensNothingAndStaysInTheApp) {
  auto r = throughGate("Android", "tap 480 500", false);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.console.find("openURL"), std::string::npos) << r.console;
  // The remaining keys are still tapped after the wrong first digit, and the gate must have closed
  // by the end.
  EXPECT_TRUE(cmtest::nodesNamed(r.dumps.at(0), "parentalGate").empty());
  EXPECT_EQ(r.dumps[0]["scene"], "intro");
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, ExitMenuStore,
    ::testing::Values(StoreCase{"iPhone OS", cm::store::appleAppUrl(cm::store::kAppleAppIdExit)},
                      StoreCase{"Android", cm::store::androidAppUrl()}, StoreCase{"Linux", ""}),
    [](const auto& info) {
      // Test names may not contain spaces, so "iPhone OS" becomes "iPhoneOS".
      std::string n = info.param.platform;
      n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
      return n;
    });

TEST(StoreLinks, TheExitOverlayHasItsOwnAppleIdentifierAndLinksAreWellFormed) {
  // Compares the text of the two identifiers, not their pointers.
  EXPECT_STRNE(cm::store::kAppleAppIdExit, cm::store::kAppleAppIdOptions);
  EXPECT_EQ(cm::store::androidAppUrl(), std::string("market://details?id=") + cm::store::kAndroidPackage);
  // A space must become %20, not a plus sign, and the ampersand is escaped so that it cannot split
  // the query. The next check covers the characters that stay as they are: letters, digits, dot,
  // underscore, hyphen and tilde.
  EXPECT_EQ(cm::store::urlEncode("Kids & Co"), "Kids%20%26%20Co");
  EXPECT_EQ(cm::store::urlEncode("com.example.app_2-x~"), "com.example.app_2-x~");
}

}  // namespace

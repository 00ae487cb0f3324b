// The main menu: open and locked games, stars, launching a game, the title and
// its slide, sound off, the corner buttons and the back key. Most tests run the
// real app under the automation driver; the few that need a game scene to exist
// (entering it and coming back) run the app's code in this process with stand-in
// game scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "tests/support/scenario.h"
#include "tests/support/launch.h"

namespace {

// The menu comes 6000 ms after launch with a 300 ms fade; its opening counts from then.
constexpr int kMenuShownMs = 6300;

// Counts from the moment the menu is fully shown: waitUntilMenu(500) is "wait 6800". It is right
// only as a script's first step, because a wait is added to the time already spent.
std::string waitUntilMenu(int msAfterShown) { return "wait " + std::to_string(kMenuShownMs + msAfterShown); }

// Where game button i stands on the arch (scroll group units, before the slide).
std::pair<double, double> archPoint(int i) {
  // The buttons stand on an ellipse centred at 480, 900, a quarter of a radian apart, with y
  // growing downwards. Game 1 is at about 54, 816 and game 6 at about 449, 561. The division must
  // be by 4.0, since whole-number division would put games 1 to 3 on one point.
  return {480 - 440 * std::cos(i / 4.0), 900 - 340 * std::sin(i / 4.0)};
}
// Before the slide scrollY is 0; after it the group stands at -500, which brings game 4 from about
// y 614 to 114. No sideways shift or stretch is applied, so this suits only a screen on which the
// scroll group has neither.
std::string tapGame(int i, double scrollY = 0) {
  auto [x, y] = archPoint(i);
  return "tap " + std::to_string(x) + " " + std::to_string(y + scrollY);
}

// Makes a documents folder holding only the progress table, to be passed as AppOptions::docs
// before the launch. The first element of `levels` belongs to game 1.
std::filesystem::path docsWithLevels(const std::vector<int>& levels) {
  auto dir = cmtest::scratchDir("menu-docs");
  json t = {{"ESCENAS", std::vector<int>(16, 1)}, {"LEVELS", levels}};
  std::ofstream(dir / "TablaLEADER.json") << t.dump();
  return dir;
}

// Expects the name exactly once in the whole dump. A missing node fails the test and yields an
// empty object; a repeated one fails it too and yields the first.
json node(const json& dump, const std::string& name) {
  auto found = cmtest::nodesNamed(dump, name);
  EXPECT_EQ(found.size(), 1u) << name;
  return found.empty() ? json::object() : found[0];
}

// Looks at direct children only, which matters because every game button has children of the same
// names. Returns a copy, since the array searched is itself a temporary.
json child(const json& n, const std::string& name) {
  for (auto& c : n.value("children", json::array()))
    if (c.value("name", "") == name) return c;
  ADD_FAILURE() << "no child " << name;
  return json::object();
}

// Counts visible stars without regard to which ones they are. A button lacking one of the three
// nodes fails through child().
int starsShown(const json& button) {
  int n = 0;
  for (const char* s : {"star1", "star2", "star3"}) n += cmtest::isVisible(child(button, s));
  return n;
}

// Compares only the beginning of a log line, so anything logged after the file name is ignored.
// Pass the name with its extension: "mp3/toys1" alone would also match a longer name that begins
// that way.
bool played(const std::vector<std::string>& log, const std::string& sound) {
  return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind("played " + sound, 0) == 0; });
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------------------
// Open, locked and starred games.

TEST(MenuButtons, NewInstallationOpensAllTwelveGamesWithNoLockAndNoStar) {
  auto r = runApp({waitUntilMenu(500), "dump", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& d = r.dumps.at(0);
  EXPECT_EQ(d["scene"], "intro");
  // The number runs past the twelve buttons because the progress table has sixteen entries.
  EXPECT_EQ(d["globals"]["lastlevelOpen"], 15);
  EXPECT_TRUE(has(r.console, "lastlevelOpen 15")) << r.console;
  for (int i = 1; i <= 12; ++i) {
    json b = node(d, "game" + std::to_string(i));
    EXPECT_TRUE(cmtest::isVisible(child(b, "level"))) << i;
    EXPECT_FALSE(cmtest::isVisible(child(b, "lock"))) << i;
    EXPECT_EQ(starsShown(b), 0) << i;
    EXPECT_EQ(child(b, "level")["asset"], "levels/level" + std::to_string(i) + ".png");
    EXPECT_EQ(child(b, "lock")["asset"], "levels/lock" + std::to_string(i) + ".png");
    // On the arch: game 1 lower left, game 6 near the top, game 12 lower right.
    auto [x, y] = archPoint(i);
    // The dump comes 500 ms after the menu is shown, well before the slide, and x and y are the
    // button's own coordinates inside the scroll group, so archPoint applies unchanged.
    EXPECT_NEAR(b["x"].get<double>(), x, 0.01) << i;
    EXPECT_NEAR(b["y"].get<double>(), y, 0.01) << i;
  }
}

// One progress table and the highest open game expected from it; `what` becomes the test's name as
// well as its printed form.
struct LevelsCase {
  std::string what;
  std::vector<int> levels;
  // May be above 12, in which case every button is open.
  int lastOpen;
};

// GoogleTest finds this through the argument's type and prints the description instead of the raw
// bytes of the struct.
void PrintTo(const LevelsCase& c, std::ostream* os) { *os << c.what; }

class MenuLevels : public ::testing::TestWithParam<LevelsCase> {};

TEST_P(MenuLevels, OpensGamesUpToTheHighestOpenOne) {
  const LevelsCase& c = GetParam();
  AppOptions o;
  o.docs = docsWithLevels(c.levels);
  auto r = runApp({waitUntilMenu(500), "dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& d = r.dumps.at(0);
  EXPECT_EQ(d["globals"]["lastlevelOpen"], c.lastOpen);
  for (int i = 1; i <= 12; ++i) {
    json b = node(d, "game" + std::to_string(i));
    // A button is judged by its number against the highest open game, not by its own entry: with
    // two stars on game 4, game 5 must be open although its entry is -1.
    bool open = i <= c.lastOpen;
    EXPECT_EQ(cmtest::isVisible(child(b, "level")), open) << "game " << i;
    EXPECT_EQ(cmtest::isVisible(child(b, "lock")), !open) << "game " << i;
  }
}

// Fills the table up to its sixteen entries: levels({0, 0, 0, 2}, -1) is three zeros, a 2 and
// twelve times -1.
std::vector<int> levels(std::vector<int> head, int rest) {
  head.resize(16, rest);
  return head;
}

// The cases pin down how the highest open game is found. An open entry from the third on sets it,
// and two or more stars there add one: a 2 at game 4 gives 5, a 3 at game 12 gives 13, while a 1
// at game 7 stays at 7. If nothing from entry 3 on is open, the start value 4 remains, yet an open
// game 3 alone lowers it to 3.
INSTANTIATE_TEST_SUITE_P(
    Tables, MenuLevels,
    ::testing::Values(
        LevelsCase{"two stars on game 4 open game 5", levels({0, 0, 0, 2}, -1), 5},
        LevelsCase{"all from 3 locked keeps the start value", levels({0, 0}, -1), 4},
        LevelsCase{"game 3 open overwrites the start value", levels({0, 0, 0}, -1), 3},
        LevelsCase{"one star opens nothing more", levels({0, 0, 1, 1, 1, 1, 1}, -1), 7},
        LevelsCase{"entries 1 and 2 never count", levels({-1, -1}, 0), 15},
        LevelsCase{"game 12 at hard reaches entry 13", levels({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, -1), 13}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in a test's name, so every other
      // character is replaced. The descriptions must still differ from one another after that.
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(MenuButtons, StarsFollowTheProgressTable) {
  AppOptions o;
  // Game 6 is at -1 and game 7 at 0. Neither may show a star, so a negative entry must not be
  // taken for a count.
  o.docs = docsWithLevels(levels({3, 2, 1, 0, 2, -1}, 0));
  auto r = runApp({waitUntilMenu(500), "dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& d = r.dumps.at(0);
  const int expected[] = {3, 2, 1, 0, 2, 0, 0};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(starsShown(node(d, "game" + std::to_string(i))), expected[i - 1]) << "game " << i;
}

// ---------------------------------------------------------------------------
// Launching a game.

TEST(MenuLaunch, TouchingAnOpenGamePopsItAndAsksForItsSceneWithTheSideBandsForBoats) {
  struct Case {
    int game;
    std::string scene;
    bool bands;
  };
  for (const Case& c : {Case{2, "whack", false}, Case{3, "barco", true}, Case{9, "barcas", true}, Case{12, "2048", false}}) {
    // The first dump follows the tap with no wait between them, to catch the button at the very
    // start of its pop; the second comes after the scene change has had its time.
    auto r = runApp({waitUntilMenu(700), tapGame(c.game), "dump", "wait 900", "dump", "sounds", "quit"});
    ASSERT_EQ(r.exitCode, 0) << r.console;
    // The pop starts at one and a half times the button's size.
    json popping = node(r.dumps[0], "game" + std::to_string(c.game));
    // At rest the button is at most about 91 units wide (0.65 of 140), so 210 can only be the pop.
    EXPECT_NEAR(popping["bounds"]["xMax"].get<double>() - popping["bounds"]["xMin"].get<double>(), 140 * 1.5, 1) << c.game;
    const json& after = r.dumps[1];
    // Both outcomes are accepted. If the scene exists it must have been entered with the right
    // game number and bands; if not, the menu must show no trace of the attempt.
    if (after["scene"] == c.scene) {
      EXPECT_EQ(after["globals"]["nJuego"], c.game);
      EXPECT_EQ(cmtest::isVisible(node(after, "banda1")), c.bands) << c.game;
      EXPECT_EQ(cmtest::isVisible(node(after, "banda2")), c.bands) << c.game;
    } else {
      // Asked for, but not built yet: the menu stays as it was.
      EXPECT_TRUE(has(r.console, "scene missing: " + c.scene)) << c.game << " " << after["scene"] << "\n" << r.console;
      EXPECT_EQ(after["scene"], "intro");
      EXPECT_EQ(after["globals"]["nJuego"], 1) << c.game;
      EXPECT_FALSE(cmtest::isVisible(node(after, "banda1"))) << c.game;
      EXPECT_FALSE(cmtest::isVisible(node(after, "banda2"))) << c.game;
    }
    // The sound belongs to the touch, so it is expected in either case.
    EXPECT_TRUE(played(r.sounds[0], "mp3/pop1.mp3")) << c.game;
  }
}

TEST(MenuLaunch, ALockedGameDoesNothing) {
  AppOptions o;
  o.docs = docsWithLevels(levels({0, 0, 0, 0}, -1));  // games 1 to 4 open
  // Game 6 lies above the highest open game, which is 4 with this table.
  auto r = runApp({waitUntilMenu(700), tapGame(6), "wait 1000", "dump", "sounds", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  // 1 is the value found before any launch, so it shows that the touch did not set a game.
  EXPECT_EQ(r.dumps[0]["globals"]["nJuego"], 1);
  EXPECT_EQ(r.dumps[0]["scene"], "intro");
  EXPECT_FALSE(has(r.console, "scene missing: saltos"));
  EXPECT_FALSE(played(r.sounds[0], "mp3/pop1.mp3"));
  // It keeps breathing, between 0.6 and 0.65 of its 140 units.
  json b = node(r.dumps[0], "game6");
  // The width on screen stands in for the scale: the limits come to 82.6 and 92.4 units, far below
  // the 210 of a pop.
  double w = b["bounds"]["xMax"].get<double>() - b["bounds"]["xMin"].get<double>();
  EXPECT_GT(w, 140 * 0.59);
  EXPECT_LT(w, 140 * 0.66);
}

// ---------------------------------------------------------------------------
// The title and the slide.

TEST(MenuTitle, FirstShowingKeepsTheTitleForEightSecondsThenSlidesUp) {
  // The waits add up to 3000, 7800, 9000 and 10200 ms after the menu is shown, on both sides of
  // the slide that begins at about 8000. Changing one wait moves every later dump.
  auto r = runApp({waitUntilMenu(3000), "dump", "wait 4800", "dump", "wait 1200", "dump", "wait 1200", "dump", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  double y0 = node(r.dumps[0], "scrollView")["y"], y1 = node(r.dumps[1], "scrollView")["y"];
  double y2 = node(r.dumps[2], "scrollView")["y"], y3 = node(r.dumps[3], "scrollView")["y"];
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(y1, 0);  // 7800 ms: still the title
  EXPECT_LT(y2, -100);  // 9000 ms: on its way
  EXPECT_GT(y2, -500);
  EXPECT_NEAR(y3, -500, 0.01);  // 10200 ms: the buttons
  EXPECT_EQ(r.dumps[3]["globals"]["muestraIntro"], false);
  EXPECT_TRUE(has(r.console, "intro\n"));
}

TEST(MenuTitle, TheTitleIsCentredAndOpensPieceByPiece) {
  // The dumps fall at 200, 3000 and 7800 ms, the last one just before the title slides away.
  auto r = runApp({waitUntilMenu(200), "dump", "wait 2800", "dump", "wait 4800", "dump", "sounds", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  json early = node(r.dumps[0], "title"), words = node(r.dumps[1], "title"), late = node(r.dumps[2], "title");
  auto kids = [](const json& t) { return t["children"]; };
  ASSERT_EQ(kids(late).size(), 14u);
  const char* order[] = {"fondorelleno", "critter", "math", "park"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(kids(late)[k]["name"], order[k]);
  // The shapes are stacked in reverse: child 4 is forma10 and child 13 is forma1.
  for (int k = 4; k < 14; ++k) EXPECT_EQ(kids(late)[k]["name"], "forma" + std::to_string(14 - k));
  // Nothing shows before the first piece's turn at 400 ms; the backing and the words are
  // in place at 3000 ms; at 7800 ms the shapes are too.
  for (auto& c : kids(early)) EXPECT_FALSE(cmtest::isVisible(c)) << c["name"];
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(kids(words)[k]["alpha"].get<double>(), 1, 0.01) << k;
  for (auto& c : kids(late)) EXPECT_NEAR(c["alpha"].get<double>(), 1, 0.01) << c["name"];
  const json& b = late["bounds"];
  EXPECT_NEAR((b["xMin"].get<double>() + b["xMax"].get<double>()) / 2, 480, 1.0);
  EXPECT_GE(b["yMin"].get<double>(), -10);  // at the top of the sky
  EXPECT_LE(b["yMin"].get<double>(), 10);
  for (int k = 1; k <= 4; ++k) EXPECT_TRUE(played(r.sounds[0], "mp3/positive" + std::to_string(k) + ".mp3")) << k;
  // The scenery and the balloons are brought above the title.
  const json& scroll = node(r.dumps[2], "scrollView");
  // The order of the children tells what is in front: a greater index lies above a smaller one.
  std::vector<std::string> names;
  for (auto& c : scroll["children"]) names.push_back(c.value("name", ""));
  auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_GT(at("scenery"), at("title"));
  EXPECT_GT(at("globo01"), at("title"));
  EXPECT_GT(at("globo02"), at("title"));
}

// ---------------------------------------------------------------------------
// Sound on and off.

struct SoundCase {
  bool soundOn;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << (c.soundOn ? "sound on" : "sound off"); }

class MenuSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(MenuSound, EffectsAndAmbienceFollowTheSettingButTheCornerClicksAlwaysPlay) {
  bool on = GetParam().soundOn;
  auto dir = cmtest::scratchDir("menu-sound");
  std::ofstream(dir / "TablaSettings.json") << json({{"SoundOn", on}, {"MusicOn", true}, {"nivel", 1}}).dump();
  AppOptions o;
  o.docs = dir;
  // The butterflies' places depend only on the time, so a first run tells where one will be.
  auto probe = runApp({waitUntilMenu(1000), "dump", "quit"}, o);
  ASSERT_EQ(probe.exitCode, 0) << probe.console;
  auto [bx, by] = cmtest::centreOf(node(probe.dumps[0], "mariposa2"));
  json trainBefore = node(probe.dumps[0], "tren");
  // The tap on game 4 falls 10000 ms after the menu is shown, hence the -500 for the finished
  // slide. The 100 ms after it give the pop time to reach the sound log.
  auto r = runApp({waitUntilMenu(1000), "tap " + std::to_string(bx) + " " + std::to_string(by), "wait 9000", "dump",
                   tapGame(4, -500), "wait 100", "sounds", "quit"},  // the buttons have slid up by then
                  o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const auto& log = r.sounds[0];
  // Any one of the three toy sounds will do, as the test does not depend on which is picked.
  bool toy = played(log, "mp3/toys1.mp3") || played(log, "mp3/toys2.mp3") || played(log, "mp3/toys3.mp3");
  EXPECT_EQ(toy, on);
  EXPECT_EQ(played(log, "mp3/pop1.mp3"), on);
  EXPECT_EQ(played(log, "mp3/avioneta2.mp3"), on);
  EXPECT_EQ(played(log, "mp3/ambiente.mp3"), on);
  EXPECT_EQ(played(log, "mp3/positive1.mp3"), on);
  // The music has its own setting, which is on in both cases, so it must play even with the
  // effects off.
  EXPECT_TRUE(played(log, "mp3/musicintro.mp3"));
  // The train makes its trip only with sound on.
  json train = node(r.dumps[0], "tren");
  // The two positions come from different runs, 9000 ms apart on the menu's clock. A difference of
  // more than one unit counts as travel.
  bool moved = std::abs(train["x"].get<double>() - trainBefore["x"].get<double>()) > 1;
  EXPECT_EQ(moved, on);

  // The options button clicks whatever the setting.
  auto c = runApp({waitUntilMenu(500), "tap 1068 52", "wait 300", "dump", "sounds", "quit"}, o);
  ASSERT_EQ(c.exitCode, 0) << c.console;
  EXPECT_TRUE(played(c.sounds[0], "mp3/button.mp3"));
  EXPECT_TRUE(c.dumps[0]["overlay"] == "options" || has(c.console, "scene missing: options")) << c.console;
}

INSTANTIATE_TEST_SUITE_P(Settings, MenuSound, ::testing::Values(SoundCase{true}, SoundCase{false}),
                         [](const auto& info) { return info.param.soundOn ? std::string("On") : std::string("Off"); });

// The parameterised tests above run under the name Settings/MenuSound, so this plain test can
// share the suite name without sharing their fixture.
TEST(MenuSound, MusicOffPlaysNoMusicButKeepsTheAmbience) {
  auto dir = cmtest::scratchDir("menu-music");
  std::ofstream(dir / "TablaSettings.json") << json({{"SoundOn", true}, {"MusicOn", false}, {"nivel", 2}}).dump();
  AppOptions o;
  o.docs = dir;
  auto r = runApp({waitUntilMenu(500), "sounds", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_FALSE(played(r.sounds[0], "mp3/musicintro.mp3"));
  EXPECT_TRUE(played(r.sounds[0], "mp3/ambiente.mp3"));
}

// ---------------------------------------------------------------------------
// Plane, corner buttons and the back key.

TEST(MenuPlane, FliesPastFourSecondsAfterTheMenuIsBuilt) {
  // The dumps fall 3000, 6000 and 10000 ms after the menu is shown: with the plane still parked
  // off to the right, on its way, and at rest beyond the left edge.
  auto r = runApp({waitUntilMenu(3000), "dump", "wait 3000", "dump", "wait 4000", "dump", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  json waiting = node(r.dumps[0], "avion"), flying = node(r.dumps[1], "avion"), gone = node(r.dumps[2], "avion");
  EXPECT_NEAR(waiting["x"].get<double>(), 1400, 0.01);
  EXPECT_NEAR(waiting["y"].get<double>(), 500, 0.01);
  EXPECT_LT(flying["x"].get<double>(), 1400);
  // Only a range is checked in flight, so the test does not depend on the exact speed or easing.
  EXPECT_GT(flying["x"].get<double>(), -2000);
  EXPECT_NEAR(gone["x"].get<double>(), -2000, 0.01);
  EXPECT_NEAR(gone["y"].get<double>(), 0, 0.01);
  const json& b = gone["bounds"];
  EXPECT_NEAR(b["xMax"].get<double>() - b["xMin"].get<double>(), 3 * 320, 200);  // three times its size
}

TEST(MenuCorners, CalculatorButtonClicksAndAsksForTheCalculator) {
  // The mirror of the options button: 52 units in from the left edge at -160 gives -108.
  auto r = runApp({waitUntilMenu(500), "tap -108 52", "wait 400", "dump", "sounds", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_TRUE(played(r.sounds[0], "mp3/button.mp3"));
  EXPECT_TRUE(r.dumps[0]["scene"] == "calculator" || has(r.console, "scene missing: calculator")) << r.console;
}

TEST(MenuCorners, CornerButtonsSitInTheVisibleCornersOfEachScreen) {
  // The visible height is 720 units on all three screens, and the 960 units of content stay
  // centred. A 2340x1080 screen is 1560 units wide, so 300 units are added on each side, from -300
  // to 1260.
  for (auto [size, left, right] : {std::tuple{"1280x720", -160.0, 1120.0}, std::tuple{"960x720", 0.0, 960.0},
                                   std::tuple{"2340x1080", -300.0, 1260.0}}) {
    AppOptions o;
    o.size = size;
    auto r = runApp({waitUntilMenu(500), "dump", "quit"}, o);
    ASSERT_EQ(r.exitCode, 0) << r.console;
    json opt = node(r.dumps[0], "buttonOptions"), calc = node(r.dumps[0], "buttonCALC");
    EXPECT_NEAR(opt["x"].get<double>(), right - 52, 0.01) << size;
    EXPECT_NEAR(calc["x"].get<double>(), left + 52, 0.01) << size;
    EXPECT_NEAR(opt["y"].get<double>(), 52, 0.01) << size;
  }
}

TEST(MenuCorners, WiderThanSixteenByNineStretchesTheLandscape) {
  AppOptions o;
  o.size = "2340x1080";  // 1560 units wide
  auto r = runApp({waitUntilMenu(500), "dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& d = r.dumps[0];
  // The landscape is widened by 1560 / 1280 and then by a further 1.06, about 1.292 in all. Game
  // 6, at about 449 on the arch, so lands near 501 once the group's offset of -78.44 is added.
  double s = 1560.0 / 1280 * 1.06;
  EXPECT_NEAR(node(d, "scrollView")["x"].get<double>(), -78.44, 0.01);
  auto width = [](const json& n) { return n["bounds"]["xMax"].get<double>() - n["bounds"]["xMin"].get<double>(); };
  json map = node(d, "mapa"), under = node(d, "mapa_fondo");
  // The lower layer is wider than the map by the same ratio as the screen is wider than 1280,
  // about 1.219.
  EXPECT_NEAR(width(under) / width(map), 1560.0 / 1280, 0.001);
  for (int i : {1, 6, 12})  // the arch is stretched with it
    EXPECT_NEAR(node(d, "game" + std::to_string(i))["x"].get<double>(), -78.44 + s * archPoint(i).first, 0.01) << i;
  // The landscape covers the whole visible width.
  EXPECT_LE(map["bounds"]["xMin"].get<double>(), -300);
  // With the line above this covers both edges of the visible width, -300 and 1260, so no gap is
  // left at either side.
  EXPECT_GE(map["bounds"]["xMax"].get<double>(), 1260);
}

TEST(MenuBack, BackKeyOnTheMenuAsksForTheExitOverlay) {
  auto r = runApp({waitUntilMenu(500), "key back", "wait 300", "dump", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_TRUE(has(r.console, "key: back"));
  // Passes whether the overlay opens or is only asked for; in both cases the menu must remain the
  // current main menu below.
  EXPECT_TRUE(r.dumps[0]["overlay"] == "exitmenu" || has(r.console, "scene missing: exitmenu")) << r.console;
  EXPECT_EQ(r.dumps[0]["globals"]["MainMenu"], true);
}

// ---------------------------------------------------------------------------
// In this process, with stand-in game scenes: entering a game and coming back.

// A game scene that only starts a tween of its own when built.
class StandInGame : public eng::Scene {
 public:
  // The tween lasts 5000 ms, far longer than entering takes, so it is still running when the test
  // looks unless something has stopped it.
  void create(eng::Group& view) override {
    auto r = eng::Rect::create(480, 360, 100, 100);
    r->name = "standin";
    view.insert(r);
    tween = eng::tweenTo(r, {.time = 5000, .props = {{eng::Prop::X, 600}}});
  }
  // Kept so that a test can ask whether this scene's own animation survived the menu's departure.
  eng::TweenHandle tween;
};

// The stand-in game scenes last built, by name.
std::map<std::string, StandInGame*>& standIns() {
  static std::map<std::string, StandInGame*> m;
  return m;
}

// Runs the app's code here with a clock that moves only through advance(), so the tests can stop
// between two steps of a launch and read the globals and the shell directly.
class MenuInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = cmtest::scratchDir("menu-inproc");
    cmtest::prepareRun(3);
    // Set before the launch so that the menu is built under this platform. platform() is virtual,
    // and a derived fixture changes only that.
    eng::device().platform = platform();
    standIns().clear();
    ASSERT_TRUE(cmtest::launchApp(cmtest::logicOnly(2340, 1080), dir_, [] {
      // tren4 is the scene of game 1, without side bands, and barco that of game 3, with them.
      for (const char* n : {"tren4", "barco"})
        eng::engine().scenes().registerScene(n, [n] {
          // The pointer is noted before ownership passes to the caller through the return.
          auto s = std::make_unique<StandInGame>();
          standIns()[n] = s.get();
          return s;
        });
    }));
    // Stops 200 ms after the menu is shown, with the title still up and the buttons not yet slid.
    eng::engine().advance(kMenuShownMs + 200);
    ASSERT_EQ(eng::engine().scenes().currentName(), "intro");
  }
  void TearDown() override { cmtest::endRun(); }
  virtual std::string platform() const { return "Linux"; }
  // Goes through the scroll group's own transform, so it hits the button before, during and after
  // the slide, and on this stretched 2340x1080 screen, where tapGame would miss. No time passes
  // between touch and release: the caller has to advance the clock to see any effect.
  void tap(int game) {
    auto* scroll = findScroll();
    ASSERT_NE(scroll, nullptr);
    auto [x, y] = archPoint(game);
    eng::Vec2 p = scroll->localToContent(static_cast<float>(x), static_cast<float>(y));
    eng::engine().touch(eng::TouchPhase::Began, p.x, p.y);
    eng::engine().touch(eng::TouchPhase::Ended, p.x, p.y);
  }
  // Searches the scene that is current at the time of the call. After a scene change the group
  // must be fetched again, as an earlier pointer may belong to a menu that is gone.
  eng::Group* findScroll() {
    auto* v = eng::engine().scenes().current()->view();
    for (auto& c : v->children())
      if (c->name == "scrollView") return static_cast<eng::Group*>(c.get());
    return nullptr;
  }
  // The pointer belongs to the menu on screen and must not be kept beyond it. Null means that
  // there is no button of that number.
  eng::Node* findButton(int game) {
    for (auto& c : findScroll()->children())
      if (c->name == "game" + std::to_string(game)) return c.get();
    return nullptr;
  }
  std::filesystem::path dir_;
};

TEST_F(MenuInProcess, BoatGameEntersWithTheBandsAndTheMenuHidesThemOnReturnAndSlidesAtOnce) {
  tap(3);
  // 850 ms in all, enough for the pop and for the scene change that follows it.
  eng::engine().advance(300 + 500 + 50);
  EXPECT_EQ(eng::engine().scenes().currentName(), "barco");
  EXPECT_EQ(cm::G().nJuego, 3);
  EXPECT_TRUE(cm::shell().banda1->isVisible);
  EXPECT_TRUE(cm::shell().banda2->isVisible);
  EXPECT_FALSE(cm::G().MainMenu);
  // The game's own opening is not cut short by the menu leaving.
  ASSERT_TRUE(standIns().count("barco"));
  EXPECT_TRUE(eng::tweenActive(standIns()["barco"]->tween));

  eng::engine().advance(2000);
  eng::engine().scenes().gotoScene("intro", eng::Effect::Fade, 300);
  // Just past the 300 ms fade, so the new menu has come in and should already have hidden the
  // bands.
  eng::engine().advance(320);
  EXPECT_FALSE(cm::shell().banda1->isVisible);
  EXPECT_FALSE(cm::shell().banda2->isVisible);
  EXPECT_TRUE(cm::G().MainMenu);
  // A later showing slides up over 1030 ms, with no wait for the title.
  eng::engine().advance(500);
  // The clock stands 820 ms after the return was asked for. The first showing would still be at 0
  // here, waiting out its eight seconds.
  float mid = findScroll()->y;
  EXPECT_LT(mid, -100);
  EXPECT_GT(mid, -500);
  eng::engine().advance(600);
  EXPECT_NEAR(findScroll()->y, -500, 0.01);
  // A game launched again from this showing works: the launch guard was cleared.
  tap(1);
  eng::engine().advance(900);
  EXPECT_EQ(eng::engine().scenes().currentName(), "tren4");
  EXPECT_EQ(cm::G().nJuego, 1);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(MenuInProcess, TwoButtonsTouchedOneAfterTheOtherLaunchOnlyTheFirst) {
  // Clears the log so that the count at the end covers only the two touches made here.
  eng::audio().clearLog();
  tap(1);
  eng::engine().advance(100);
  tap(3);  // its pop ends after the first one's
  eng::engine().advance(1000);
  EXPECT_EQ(eng::engine().scenes().currentName(), "tren4");
  EXPECT_EQ(cm::G().nJuego, 1);
  EXPECT_FALSE(cm::shell().banda1->isVisible) << "the boat game's launch showed the bands";
  // count() is used because indexing the map would create the entry it is meant to find missing.
  EXPECT_EQ(standIns().count("barco"), 0u);
  long pops = std::count_if(eng::audio().playLog().begin(), eng::audio().playLog().end(),
                            [](const std::string& l) { return l.rfind("played mp3/pop1.mp3", 0) == 0; });
  // The second button still answers with its pop; only its launch is held back.
  EXPECT_EQ(pops, 2);
}

TEST_F(MenuInProcess, AGameWhoseSceneCannotBeEnteredLeavesEveryButtonWorking) {
  // Game 6's scene is taken out here; game 3 (with bands) and game 1 have stand-ins.
  eng::engine().scenes().unregisterScene("saltos");
  tap(6);
  eng::engine().advance(400);
  EXPECT_EQ(eng::engine().scenes().currentName(), "intro");
  EXPECT_FALSE(eng::engine().scenes().transitioning());
  // The failed entry must leave the game number at its earlier value, and the bands hidden.
  EXPECT_EQ(cm::G().nJuego, 1);
  EXPECT_FALSE(cm::shell().banda1->isVisible);
  EXPECT_FALSE(cm::shell().banda2->isVisible);
  // The button breathes again and answers again; so does every other one.
  auto* b6 = findButton(6);
  ASSERT_NE(b6, nullptr);
  // Two looks 1200 ms apart must differ, which a button left stopped after its pop would fail. The
  // limits that follow also rule out one stuck at the larger size of the pop.
  float s0 = b6->xScale;
  eng::engine().advance(1200);
  EXPECT_NE(b6->xScale, s0);
  EXPECT_GT(b6->xScale, 0.59f);
  EXPECT_LT(b6->xScale, 0.66f);
  // Without this the pop of the first touch would satisfy the check after the second.
  eng::audio().clearLog();
  tap(6);
  eng::engine().advance(400);
  EXPECT_EQ(eng::engine().scenes().currentName(), "intro");
  EXPECT_FALSE(eng::audio().playLog().empty()) << "the second touch popped it again";
  // Shows that the guard against a double launch was released for the other buttons too, not only
  // for the one that failed.
  tap(3);
  eng::engine().advance(300 + 500 + 50);
  EXPECT_EQ(eng::engine().scenes().currentName(), "barco");
  EXPECT_EQ(cm::G().nJuego, 3);
  EXPECT_TRUE(cm::shell().banda1->isVisible);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(MenuInProcess, LeavingBeforeThePlaneStartsSilencesItAndLeavesNothingRunning) {
  tap(1);
  eng::engine().advance(900);
  ASSERT_EQ(eng::engine().scenes().currentName(), "tren4");
  // From here on the log holds only what is played after the menu has been left, so any sound of
  // the plane in it comes from a timer that outlived the menu.
  eng::audio().clearLog();
  eng::engine().advance(12000);  // well past the plane's start
  for (auto& l : eng::audio().playLog()) EXPECT_EQ(l.find("avioneta2"), std::string::npos) << l;
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(MenuInProcess, NotAndroidLeavesTheSystemBarsAlone) { EXPECT_FALSE(eng::device().immersive); }

// SetUp calls platform() on the finished object, so this override is already in force when the app
// is launched.
class MenuOnAndroid : public MenuInProcess {
  std::string platform() const override { return "Android"; }
};

TEST_F(MenuOnAndroid, AsksForImmersiveSystemBars) { EXPECT_TRUE(eng::device().immersive); }

}  // namespace

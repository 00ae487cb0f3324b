// The calculator as a child uses it: opened from the main menu's calculator
// button, keys tapped where the dump says they are drawn.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace {

using Script = std::vector<std::string>;

// Long enough for the splash and the menu's opening to be over.
constexpr int kMenuSettledMs = 7000;
// Longer than the 300 ms change to the calculator and the 500 ms one back.
constexpr int kChangeMs = 700;

const char* const kKeyOrder[] = {"MC", "M+", "M-", "MR", "AC", "+/-", "%", "\u00F7", "7", "8", "9", "\u00D7",
                                 "4",  "5",  "6",  "\u2013", "1", "2", "3", "+", "0", ".", "="};

std::string tapAt(double x, double y) {
  std::ostringstream s;
  s << "tap " << x << " " << y;
  return s.str();
}
std::string tapOn(const json& node) {
  auto [x, y] = cmtest::centreOf(node);
  return tapAt(x, y);
}

Script operator+(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The menu's calculator button in a dump, if it is there.
std::optional<json> calcButton(const json& dump) {
  auto found = cmtest::findNodes(dump, [](const json& n) {
    return n.value("name", "") == "buttonCALC" || (n.value("asset", "") == "bcalc.png" && n.value("type", "") == "button");
  });
  if (found.empty()) found = cmtest::nodesWithAsset(dump, "bcalc.png");
  if (found.empty()) return std::nullopt;
  return found.front();
}

// One screen size: how to reach the calculator from launch, and where its
// keys are, read from the app's own dumps.
struct Layout {
  std::string size;
  Script open;  // launch to the calculator
  json dump;    // the calculator as first shown
  std::map<std::string, json> keys;  // by the label they start with
  json globals;

  AppOptions options() const {
    AppOptions o;
    o.size = size;
    return o;
  }
  // Taps on the keys named by a line of labels ("C" is the "AC" key).
  Script press(const std::string& labels) const {
    Script s;
    std::istringstream in(labels);
    std::string l;
    while (in >> l) {
      const std::string name = l == "C" ? "AC" : l == "x" ? "\u00D7" : l == "/" ? "\u00F7" : l == "-" ? "\u2013" : l;
      auto it = keys.find(name);
      if (it == keys.end()) {
        ADD_FAILURE() << "no key " << l;
        continue;
      }
      s.push_back(tapOn(it->second));
      s.push_back("wait 20");
    }
    return s;
  }
  double g(const char* name) const { return globals[name].get<double>(); }
};

// Taps the menu's calculator button and reads the calculator's layout.
// Nullptr (with a failure) when the way there is missing.
const Layout* layoutFor(const std::string& size) {
  static std::map<std::string, Layout> cache;
  if (auto it = cache.find(size); it != cache.end()) return &it->second;
  Layout l;
  l.size = size;
  const Script toMenu = {"wait " + std::to_string(kMenuSettledMs)};
  AppRun menu = runApp(toMenu + Script{"dump", "quit"}, l.options());
  if (menu.exitCode != 0 || menu.dumps.empty()) {
    ADD_FAILURE() << "the app did not run: " << menu.console;
    return nullptr;
  }
  auto button = calcButton(menu.dumps[0]);
  if (!button) {
    ADD_FAILURE() << "the main menu shows no calculator button (scene " << menu.dumps[0]["scene"] << ")";
    return nullptr;
  }
  l.open = toMenu + Script{tapOn(*button), "wait " + std::to_string(kChangeMs)};
  AppRun calc = runApp(l.open + Script{"dump", "quit"}, l.options());
  if (calc.exitCode != 0 || calc.dumps.empty() || calc.dumps[0]["scene"] != "calculator") {
    ADD_FAILURE() << "the calculator button did not open the calculator: " << calc.console;
    return nullptr;
  }
  l.dump = calc.dumps[0];
  l.globals = l.dump["globals"];
  for (const json& k : cmtest::findNodes(l.dump, [](const json& n) { return n.value("name", "").rfind("key:", 0) == 0; }))
    l.keys[k["name"].get<std::string>().substr(4)] = k;
  return &cache.emplace(size, std::move(l)).first->second;
}

json only(const std::vector<json>& nodes, const std::string& what) {
  EXPECT_EQ(nodes.size(), 1u) << what;
  return nodes.empty() ? json::object() : nodes.front();
}
json displayNode(const json& dump) { return only(cmtest::nodesNamed(dump, "displaytext"), "display text"); }
std::string display(const json& dump) { return displayNode(dump).value("text", "?"); }

double boxW(const json& n) { return n["bounds"]["xMax"].get<double>() - n["bounds"]["xMin"].get<double>(); }
double boxH(const json& n) { return n["bounds"]["yMax"].get<double>() - n["bounds"]["yMin"].get<double>(); }
double bnd(const json& n, const char* side) { return n["bounds"][side].get<double>(); }

// ---------------------------------------------------------------------------
// Layout

class CalculatorLayout : public ::testing::TestWithParam<std::string> {};

TEST_P(CalculatorLayout, KeysFillTheVisibleScreenBelowTheDisplay) {
  const Layout* l = layoutFor(GetParam());
  ASSERT_NE(l, nullptr);
  const double left = l->g("LEFT"), right = l->g("RIGHT"), top = l->g("TOP"), bottom = l->g("BOTTOM");
  const double w = l->g("ANCHOt") / 4, h = l->g("ALTOt") / 8;

  // The panel spans the visible width and the top two eighths.
  json panel = only(cmtest::nodesNamed(l->dump, "displaypanel"), "display panel");
  EXPECT_NEAR(bnd(panel, "xMin"), left, 0.5);
  EXPECT_NEAR(bnd(panel, "xMax"), right, 0.5);
  EXPECT_NEAR(bnd(panel, "yMin"), top, 0.5);
  EXPECT_NEAR(bnd(panel, "yMax"), top + 2 * h, 0.5);

  ASSERT_EQ(l->keys.size(), 23u);
  // Screen order: row by row from the top, left to right.
  std::vector<json> keys;
  for (auto& [label, k] : l->keys) keys.push_back(k);
  std::sort(keys.begin(), keys.end(), [](const json& a, const json& b) {
    if (std::abs(bnd(a, "yMin") - bnd(b, "yMin")) > 1) return bnd(a, "yMin") < bnd(b, "yMin");
    return bnd(a, "xMin") < bnd(b, "xMin");
  });
  std::vector<std::string> order;
  for (auto& k : keys) order.push_back(k["name"].get<std::string>().substr(4));
  EXPECT_EQ(order, std::vector<std::string>(std::begin(kKeyOrder), std::end(kKeyOrder)));

  // Six rows, each one eighth of the visible height, from the panel down to
  // the bottom edge; in each row the keys cover the visible width but for
  // the gaps between them.
  std::map<long, std::vector<json>> rows;
  for (auto& k : keys) rows[std::lround(bnd(k, "yMin"))].push_back(k);
  ASSERT_EQ(rows.size(), 6u);
  int r = 0;
  for (auto& [y, row] : rows) {
    EXPECT_NEAR(y, top + 2 * h + r * h, 1) << "row " << r;
    double covered = 0, prevRight = left;
    for (auto& k : row) {
      EXPECT_NEAR(boxH(k), h - 3, 0.5) << k["name"];
      EXPECT_GE(bnd(k, "xMin"), prevRight) << k["name"] << " overlaps its left neighbour";
      EXPECT_LE(bnd(k, "xMin") - prevRight, 3.5) << k["name"];
      prevRight = bnd(k, "xMax");
      covered += boxW(k);
    }
    EXPECT_GE(right - prevRight, 0);
    EXPECT_LE(right - prevRight, 2);
    EXPECT_NEAR(covered + 3 * (r == 5 ? 3 : 4), right - left, 1) << "row " << r;
    ++r;
  }
  const json& lastRow = rows.rbegin()->second.front();
  EXPECT_NEAR(bnd(lastRow, "yMax"), bottom, 3.5);

  // The wide "0" takes two columns and its label stands over the left one.
  const json& zero = l->keys.at("0");
  EXPECT_NEAR(boxW(zero), 2 * w - 3, 0.5);
  json zeroLabel = only(cmtest::findNodes(zero, [](const json& n) { return n.value("text", "") == "0"; }), "0 label");
  EXPECT_NEAR(cmtest::centreOf(zeroLabel).first, left + w / 2, 2);

  // The display shows "0" with its right edge at 95% of the visible width
  // and its bottom a little above the keys.
  json text = displayNode(l->dump);
  EXPECT_EQ(text["text"], "0");
  EXPECT_NEAR(bnd(text, "xMax"), left + 0.95 * (right - left), 0.5);
  EXPECT_LT(bnd(text, "yMax"), top + 2 * h - 8);
  EXPECT_GT(bnd(text, "yMax"), top + 2 * h - 20);

  // The home button, placed from the visible top-left corner, in the panel.
  json home = only(cmtest::nodesNamed(l->dump, "home"), "home button");
  EXPECT_EQ(home["asset"], "home.png");
  EXPECT_NEAR(home["alpha"].get<double>(), 0.8, 1e-3);
  EXPECT_NEAR(home["x"].get<double>(), left + 150, 0.5);
  EXPECT_NEAR(home["y"].get<double>(), top + 80, 0.5);
  EXPECT_LT(bnd(home, "yMax"), bnd(panel, "yMax")) << "the home button lies on the panel, not on the keys";
}

INSTANTIATE_TEST_SUITE_P(Screens, CalculatorLayout,
                         ::testing::Values("960x720", "1280x720", "2340x1080", "1280x1024", "720x1280"),
                         [](const auto& info) { return "s" + info.param; });

// ---------------------------------------------------------------------------
// Colours, read from screenshots

struct Rgb {
  int r, g, b;
};

class Shot {
 public:
  explicit Shot(const std::filesystem::path& p) {
    if (SDL_Surface* s = IMG_Load(p.string().c_str())) {
      surface_ = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(s);
    }
  }
  ~Shot() {
    if (surface_) SDL_FreeSurface(surface_);
  }
  Shot(const Shot&) = delete;
  Shot& operator=(const Shot&) = delete;
  bool ok() const { return surface_ != nullptr; }
  // The pixel at a point in content units.
  Rgb at(double cx, double cy) const {
    const double scale = std::min(surface_->w / 960.0, surface_->h / 720.0);
    const int px = static_cast<int>(cx * scale + (surface_->w - 960 * scale) / 2);
    const int py = static_cast<int>(cy * scale + (surface_->h - 720 * scale) / 2);
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + py * surface_->pitch;
    const Uint8* p = row + 4 * px;
    return {p[0], p[1], p[2]};
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

// The calculator as first shown at the layout's size: one picture per size,
// taken once for every test that reads its pixels.
const Shot* keysShot(const Layout& l) {
  static std::map<std::string, std::unique_ptr<Shot>> cache;
  if (auto it = cache.find(l.size); it != cache.end()) return it->second.get();
  AppRun r = runApp(l.open + Script{"shot keys.png", "quit"}, l.options());
  auto shot = std::make_unique<Shot>(r.dir / "keys.png");
  if (r.exitCode != 0 || !shot->ok()) {
    ADD_FAILURE() << "no picture of the calculator at " << l.size << ": " << r.console;
    return nullptr;
  }
  return cache.emplace(l.size, std::move(shot)).first->second.get();
}

void expectColour(Rgb got, double r, double g, double b, const std::string& what) {
  EXPECT_NEAR(got.r, r * 255, 3) << what;
  EXPECT_NEAR(got.g, g * 255, 3) << what;
  EXPECT_NEAR(got.b, b * 255, 3) << what;
}

struct KindColour {
  const char* key;
  double r, g, b;
};
const KindColour kKinds[] = {
    {"MC", 0.3632, 0.3984, 0.4461},  // memory
    {"AC", 0.8, 0.8, 0.8},           // AC, +/-, %
    {"\u00F7", 0.5276, 0.635, 0.7961},  // operators
    {"7", 0.7, 0.7, 0.7},            // digits and "."
};

// A point on a key's face clear of its label and its outline.
std::pair<double, double> facePoint(const json& key) { return {bnd(key, "xMin") + 12, bnd(key, "yMin") + 12}; }

TEST(CalculatorColours, EachKindOfKeyHasItsColourAndDarkensWhilePressed) {
  const Layout* l = layoutFor("1280x720");
  ASSERT_NE(l, nullptr);
  Script s = l->open + Script{"shot keys.png"};
  for (const auto& k : kKinds) {
    auto [x, y] = cmtest::centreOf(l->keys.at(k.key));
    s.push_back(tapAt(x, y).replace(0, 3, "down"));
    s.push_back("wait 20");
    s.push_back(std::string("shot pressed") + std::to_string(&k - kKinds) + ".png");
    s.push_back(tapAt(x, y).replace(0, 3, "up"));
    s.push_back("wait 20");
  }
  s.push_back("shot released.png");
  AppRun r = runApp(s + Script{"quit"}, l->options());
  ASSERT_EQ(r.exitCode, 0) << r.console;

  Shot keys(r.dir / "keys.png"), released(r.dir / "released.png");
  ASSERT_TRUE(keys.ok() && released.ok());
  // Every key of a kind, not just the one pressed below.
  const std::map<std::string, int> kindOf = {
      {"MC", 0}, {"M+", 0}, {"M-", 0}, {"MR", 0}, {"AC", 1}, {"+/-", 1}, {"%", 1}, {"\u00F7", 2},
      {"\u00D7", 2}, {"\u2013", 2}, {"+", 2}, {"=", 2}, {"0", 3}, {"1", 3}, {"5", 3}, {"9", 3}, {".", 3}};
  for (const auto& [label, kind] : kindOf) {
    auto [x, y] = facePoint(l->keys.at(label));
    const KindColour& c = kKinds[kind];
    expectColour(keys.at(x, y), c.r, c.g, c.b, label);
  }
  for (const auto& k : kKinds) {
    Shot pressed(r.dir / (std::string("pressed") + std::to_string(&k - kKinds) + ".png"));
    ASSERT_TRUE(pressed.ok());
    auto [x, y] = facePoint(l->keys.at(k.key));
    expectColour(pressed.at(x, y), k.r * 0.75, k.g * 0.75, k.b * 0.75, std::string(k.key) + " pressed");
    // Only the key under the finger darkens.
    auto [ox, oy] = facePoint(l->keys.at(k.key == std::string("7") ? "8" : "7"));
    expectColour(pressed.at(ox, oy), 0.7, 0.7, 0.7, "a key not touched");
    expectColour(released.at(x, y), k.r, k.g, k.b, std::string(k.key) + " released");
  }
  // The panel is dark grey.
  expectColour(keys.at(400, 20), 0.2, 0.2, 0.2, "panel");
}

double luminance(Rgb c) {
  auto lin = [](int v) {
    double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrast(Rgb a, Rgb b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The operator signs stand as tall and as bold as the digits and read at
// 4.5:1 or more on their keys, at every screen size.
TEST(CalculatorSigns, OperatorSignsAreAsLargeAsTheDigitsAndReadClearly) {
  for (const char* size : {"960x720", "2340x1080"}) {
    const Layout* l = layoutFor(size);
    ASSERT_NE(l, nullptr);
    const Shot* keys = keysShot(*l);
    ASSERT_NE(keys, nullptr);
    const Shot& shot = *keys;
    // A digit's drawn height: its rows of dark pixels on the "7" key.
    const json& seven = l->keys.at("7");
    auto [sx, sy] = cmtest::centreOf(seven);
    int inkRows = 0;
    for (double y = bnd(seven, "yMin") + 4; y < bnd(seven, "yMax") - 4; y += 0.5)
      for (double x = sx - 15; x <= sx + 15; x += 1)
        if (luminance(shot.at(x, y)) < 0.1) {
          ++inkRows;
          break;
        }
    const double digitH = inkRows * 0.5;
    EXPECT_GT(digitH, 30) << size;
    for (const char* sign : {"\u00F7", "\u00D7", "\u2013", "+", "="}) {
      const json& key = l->keys.at(sign);
      json drawn = only(cmtest::nodesNamed(key, "keysign"), std::string(sign) + " sign");
      EXPECT_TRUE(cmtest::isVisible(drawn)) << sign;
      double h = bnd(drawn, "yMax") - bnd(drawn, "yMin"), w = bnd(drawn, "xMax") - bnd(drawn, "xMin");
      // "–" and "=" are wide signs; the others as tall as a digit.
      EXPECT_GT(std::max(w, h), 0.8 * digitH) << sign << " " << size;
      // The darkest pixel of the sign against the key's face.
      auto [cx, cy] = cmtest::centreOf(drawn);
      Rgb ink{255, 255, 255};
      for (double y = cy - h / 2; y <= cy + h / 2; y += 1)
        for (double x = cx - w / 2; x <= cx + w / 2; x += 1)
          if (luminance(shot.at(x, y)) < luminance(ink)) ink = shot.at(x, y);
      auto [fx, fy] = facePoint(key);
      EXPECT_GE(contrast(ink, shot.at(fx, fy)), 4.5) << sign << " " << size;
    }
  }
}

// The decimal point is a bold round dot, wider and taller than a digit's
// stroke, not the font's speck.
TEST(CalculatorSigns, ThePointIsABoldDot) {
  for (const char* size : {"960x720", "2340x1080"}) {
    const Layout* l = layoutFor(size);
    ASSERT_NE(l, nullptr);
    const Shot* keys = keysShot(*l);
    ASSERT_NE(keys, nullptr);
    const Shot& shot = *keys;
    const json& point = l->keys.at(".");
    auto [cx, cy] = cmtest::centreOf(point);
    // The box of the dark pixels on the key, around its middle.
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (double y = bnd(point, "yMin") + 4; y < bnd(point, "yMax") - 4; y += 0.5)
      for (double x = cx - 40; x <= cx + 40; x += 0.5)
        if (luminance(shot.at(x, y)) < 0.1) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    ASSERT_LT(x0, x1) << size << ": no point on the key";
    EXPECT_GE(x1 - x0, 12) << size;
    EXPECT_GE(y1 - y0, 12) << size;
  }
}

TEST(CalculatorColours, TheGapsBetweenKeysAreGreyToTheEdgesOfAWideScreen) {
  const Layout* l = layoutFor("2340x1080");
  ASSERT_NE(l, nullptr);
  const Shot* keys = keysShot(*l);
  ASSERT_NE(keys, nullptr);
  const Shot& shot = *keys;
  // Between the two right-hand columns, and between the two bottom rows at
  // the far right.
  const json& div = l->keys.at("\u00F7");
  const json& plus = l->keys.at("+");
  expectColour(shot.at(bnd(div, "xMin") - 1.5, cmtest::centreOf(div).second), 0.4, 0.4, 0.4, "column gap");
  expectColour(shot.at(bnd(plus, "xMax") - 30, bnd(plus, "yMax") + 1.5), 0.4, 0.4, 0.4, "row gap");
}

// ---------------------------------------------------------------------------
// Touches

TEST(CalculatorTouch, AKeyActsWhenTheTouchThatBeganOnItEnds) {
  const Layout* l = layoutFor("1280x720");
  ASSERT_NE(l, nullptr);
  auto [x7, y7] = cmtest::centreOf(l->keys.at("7"));
  auto [x8, y8] = cmtest::centreOf(l->keys.at("8"));
  auto at = [](const char* cmd, double x, double y) { return tapAt(x, y).replace(0, 3, cmd); };
  AppRun r = runApp(l->open + Script{at("down", x7, y7), "wait 20", "dump",  // pressed: nothing yet
                                     at("move", x8, y8), at("up", x8, y8), "wait 20", "dump",
                                     // Begun on the panel, ended on a key: ignored.
                                     at("down", 400, 100), at("move", x8, y8), at("up", x8, y8), "wait 20", "dump",
                                     "quit"},
                    l->options());
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(display(r.dumps[0]), "0");
  EXPECT_EQ(display(r.dumps[1]), "7");  // the key it began on, though it ended on "8"
  EXPECT_EQ(display(r.dumps[2]), "7");
}

// ---------------------------------------------------------------------------
// Typing and computing

struct SequenceCase {
  const char* name;
  const char* keys;
  const char* shown;
};
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.keys; }

class CalculatorSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(CalculatorSequence, ShowsTheExpectedText) {
  const Layout* l = layoutFor("1280x720");
  ASSERT_NE(l, nullptr);
  AppRun r = runApp(l->open + l->press(GetParam().keys) + Script{"wait 100", "dump", "quit"}, l->options());
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(display(r.dumps.at(0)), GetParam().shown);
  EXPECT_TRUE(cmtest::isVisible(displayNode(r.dumps[0])));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CalculatorSequence,
    ::testing::Values(
        // Typing.
        SequenceCase{"ZeroOnZero", "0 0 0", "0"}, SequenceCase{"PointStartsWithZero", ".", "0."},
        SequenceCase{"SecondPointIgnored", "1 . 5 . 2", "1.52"},
        SequenceCase{"ShownAsTyped", "0 . 5 0", "0.50"}, SequenceCase{"TrailingPoint", "7 .", "7."},
        SequenceCase{"PointAfterResultStartsAnew", "2 + 3 = .", "0."},
        SequenceCase{"DigitAfterResultStartsAnew", "2 + 3 = 4", "4"},
        // Sign.
        SequenceCase{"SignOnZero", "+/-", "0"}, SequenceCase{"SignOnTwelve", "1 2 +/-", "-12"},
        SequenceCase{"DigitAfterSignStartsAnew", "1 2 +/- 5", "5"},
        SequenceCase{"SignedNumberGoesToTheOperator", "3 +/- + 2 =", "-1"},
        SequenceCase{"SignedResultGoesToTheOperator", "3 + 2 = +/- x 2 =", "-10"},
        SequenceCase{"SignedRightOperand", "5 + 3 +/- =", "2"},
        // Operators.
        SequenceCase{"Adds", "2 + 3 =", "5"}, SequenceCase{"RepeatedEquals", "2 + 3 = = =", "11"},
        SequenceCase{"Chains", "2 + 3 x 4 =", "20"}, SequenceCase{"ChainShowsTheStep", "2 + 3 x", "5"},
        SequenceCase{"SecondOperatorReplacesTheFirst", "2 + x 3 =", "6"},
        SequenceCase{"Subtracts", "9 - 1 2 =", "-3"}, SequenceCase{"Percent", "5 0 % 1 0 =", "5"},
        SequenceCase{"Thirds", "1 / 3 =", "0.33333333333333"}, SequenceCase{"Tenths", ". 1 + . 2 =", "0.3"},
        // Division by zero.
        SequenceCase{"DivideByZero", "7 / 0 =", "ERROR"},
        SequenceCase{"ErrorUntilAC", "7 / 0 = 6 / 3 =", "ERROR"},
        SequenceCase{"ErrorThroughClear", "7 / 0 = C 6 / 3 =", "ERROR"},
        SequenceCase{"EqualsOnError", "7 / 0 = =", "ERROR"}, SequenceCase{"SignOnError", "7 / 0 = +/-", "ERROR"},
        SequenceCase{"MemoryAddOnError", "7 / 0 = M+", "ERROR"},
        SequenceCase{"ErrorCountsAsZeroForMemory", "2 M+ 7 / 0 = M+ M- C AC MR", "2"},
        // The key reads "C" since the 7; "C" then "AC" clears everything.
        SequenceCase{"ACEndsTheError", "7 / 0 = C AC 6 / 3 =", "2"},
        // Clearing.
        SequenceCase{"ClearShowsZero", "5 + 3 C", "0"},
        SequenceCase{"ClearKeepsThePendingOperator", "2 + 3 = C =", "5"},
        SequenceCase{"AllClearDropsIt", "2 + 3 = C AC =", "0"},
        // Memory.
        SequenceCase{"MemoryAddKeepsTheDisplay", "4 M+", "4"},
        SequenceCase{"MemoryAdds", "4 M+ 6 M+ AC MR", "10"},
        SequenceCase{"RecallIsAnOperand", "4 M+ 6 M+ AC MR + 5 =", "15"},
        SequenceCase{"MemorySubtracts", "9 M+ 4 M- MR", "5"}, SequenceCase{"MemoryClears", "9 M+ MC MR", "0"},
        SequenceCase{"RecallAsRightOperand", "5 M+ 2 x MR =", "10"},
        SequenceCase{"MemoryClearKeepsTheTypedNumber", "5 MC + 3 =", "8"},
        SequenceCase{"MemoryKeptByAC", "7 M+ C AC MR", "7"}),
    [](const auto& info) { return std::string(info.param.name); });

// A division by zero reads in the device's language; the word still counts as
// 0 for the memory and stays until all clear.
struct ErrorWordCase {
  const char* lang;
  const char* word;
};
void PrintTo(const ErrorWordCase& c, std::ostream* os) { *os << c.lang; }

class CalculatorErrorWord : public ::testing::TestWithParam<ErrorWordCase> {};

TEST_P(CalculatorErrorWord, ShowsTheErrorInTheDeviceLanguage) {
  const Layout* l = layoutFor("1280x720");
  ASSERT_NE(l, nullptr);
  AppOptions o = l->options();
  o.lang = GetParam().lang;
  AppRun r = runApp(l->open + l->press("2 M+ 7 / 0 =") + Script{"wait 100", "dump"} + l->press("M+ MR") +
                        Script{"wait 100", "dump", "quit"},
                    o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(display(r.dumps.at(0)), GetParam().word);
  EXPECT_EQ(display(r.dumps.at(1)), "2") << "the error's word counts as 0";
}

INSTANTIATE_TEST_SUITE_P(Languages, CalculatorErrorWord,
                         ::testing::Values(ErrorWordCase{"es-ES", "ERROR"}, ErrorWordCase{"en-GB", "ERROR"},
                                           ErrorWordCase{"fr-FR", "ERREUR"}, ErrorWordCase{"it-IT", "ERRORE"},
                                           ErrorWordCase{"pt-PT", "ERRO"}, ErrorWordCase{"ru-RU", "ОШИБКА"},
                                           ErrorWordCase{"de-DE", "FEHLER"}, ErrorWordCase{"ja-JP", "ERROR"}),
                         [](const auto& info) {
                           std::string n = info.param.lang;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

TEST(CalculatorKeys, TheClearKeyReadsCWhileANumberIsBegunAndACAfterClearing) {
  const Layout* l = layoutFor("1280x720");
  ASSERT_NE(l, nullptr);
  auto label = [](const json& dump) {
    json k = only(cmtest::findNodes(dump, [](const json& n) {
                    const std::string name = n.value("name", "");
                    return name == "key:AC" || name == "key:C";
                  }),
                  "clear key");
    json t = only(cmtest::nodesNamed(k, "keylabel"), "clear key label");
    EXPECT_EQ(k["name"], "key:" + t.value("text", "")) << "name and label agree";
    return t.value("text", "");
  };
  AppRun r = runApp(l->open + Script{"dump"} + l->press("5") + Script{"dump"} + l->press("+") + Script{"dump"} +
                        l->press("C") + Script{"dump"} + l->press(".") + Script{"dump"},
                    l->options());
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 5u);
  EXPECT_EQ(label(r.dumps[0]), "AC");
  EXPECT_EQ(label(r.dumps[1]), "C");
  EXPECT_EQ(label(r.dumps[2]), "C");  // an operator does not switch it back
  EXPECT_EQ(label(r.dumps[3]), "AC");
  EXPECT_EQ(display(r.dumps[3]), "0");
  EXPECT_EQ(label(r.dumps[4]), "C");  // a point begins a number too
}

TEST(CalculatorKeys, SignClearAndOperatorsBlinkTheDisplayForFiftyMilliseconds) {
  const Layout* l = layoutFor("1280x720");
  ASSERT_NE(l, nullptr);
  // Each key, then a dump at once and another after the blink.
  const std::vector<std::pair<std::string, bool>> keys = {
      {"5", false}, {".", false}, {"M+", false}, {"M-", false}, {"MR", false}, {"MC", false},
      {"+/-", true}, {"C", true},   {"AC", false}, {"+", true},  {"-", true},  {"x", true},
      {"/", true},   {"%", true},   {"=", true}};
  Script s = l->open;
  for (auto& [key, blinks] : keys) {
    Script tap = l->press(key);
    s.push_back(tap.front());  // no wait: the dump sees the first tick's state
    s.push_back("dump");
    s.push_back("wait 20");
    s.push_back("dump");
    s.push_back("wait 60");
    s.push_back("dump");
  }
  AppRun r = runApp(s + Script{"quit"}, l->options());
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 3 * keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto& [key, blinks] = keys[i];
    EXPECT_EQ(cmtest::isVisible(displayNode(r.dumps[3 * i])), !blinks) << key << " at once";
    EXPECT_EQ(cmtest::isVisible(displayNode(r.dumps[3 * i + 1])), !blinks) << key << " after 20 ms";
    EXPECT_TRUE(cmtest::isVisible(displayNode(r.dumps[3 * i + 2]))) << key << " after 80 ms";
  }
}

TEST(CalculatorKeys, KeysMakeNoSound) {
  const Layout* l = layoutFor("1280x720");
  ASSERT_NE(l, nullptr);
  AppRun r = runApp(l->open + Script{"sounds"} + l->press("1 + 2 = M+ MR +/- C AC .") + Script{"sounds", "quit"},
                    l->options());
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.sounds.size(), 2u);
  EXPECT_EQ(r.sounds[1], r.sounds[0]);
}

// ---------------------------------------------------------------------------
// Display fitting

TEST(CalculatorDisplay, FortyThreeDigitsShowTheFirstFortyTwoShrinkingInStepsOfFour) {
  const Layout* l = layoutFor("960x720");
  ASSERT_NE(l, nullptr);
  const std::string typed = "1234567890123456789012345678901234567890123";
  ASSERT_EQ(typed.size(), 43u);
  Script s = l->open;
  for (char c : typed) s = s + l->press(std::string(1, c)) + Script{"dump"};
  AppRun r = runApp(s + Script{"quit"}, l->options());
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 43u);

  // The number keeps clear of the home button on its left.
  const json home = only(cmtest::nodesNamed(l->dump, "home"), "home button");
  const double right = l->g("LEFT") + 0.95 * l->g("ANCHOt");
  const double maxW = right - bnd(home, "xMax") - 24;
  // A text's height is its size times the font's line height; the first
  // digit is shown at the largest size, 96.
  const double heightAt96 = boxH(displayNode(r.dumps[0]));
  double lastSize = 96;
  for (size_t i = 0; i < 42; ++i) {
    json t = displayNode(r.dumps[i]);
    ASSERT_EQ(t["text"], typed.substr(0, i + 1));
    const double size = 96 * boxH(t) / heightAt96;
    const double step = std::round(size / 4) * 4;
    EXPECT_NEAR(size, step, 1.0) << "digit " << i + 1 << ": not a multiple of 4";
    EXPECT_LE(step, lastSize) << "digit " << i + 1;
    EXPECT_LE(boxW(t), maxW + 0.5) << "digit " << i + 1 << " too wide";
    EXPECT_GT(bnd(t, "xMin"), bnd(home, "xMax") + 20) << "digit " << i + 1 << " runs under the home button";
    EXPECT_LT(bnd(t, "yMax"), l->g("TOP") + l->g("ALTOt") / 4 - 8) << "digit " << i + 1 << " sits on the keys";
    // The largest size that fits: one step up would not.
    if (step < 96) {
      EXPECT_GT(boxW(t) * (step + 4) / step, maxW * 0.99) << "digit " << i + 1 << " smaller than needed";
    }
    lastSize = step;
  }
  EXPECT_LT(lastSize, 96);
  EXPECT_GT(lastSize, 4);
  // The 43rd digit is not taken.
  EXPECT_EQ(displayNode(r.dumps[42]), displayNode(r.dumps[41]));
}

// ---------------------------------------------------------------------------
// Leaving and coming back

// The calculator's key layout is the same at every entry; only the way back
// to it from the menu has to be found again.
struct Visit {
  Script script;  // launch, first visit, home, back in the calculator
  bool ok = false;
};

Visit leaveAndReturn(const Layout& l, const Script& firstVisit) {
  Visit v;
  const json home = only(cmtest::nodesNamed(l.dump, "home"), "home button");
  Script toMenu = l.open + firstVisit + Script{tapOn(home), "wait " + std::to_string(kMenuSettledMs)};
  AppRun menu = runApp(toMenu + Script{"dump", "quit"}, l.options());
  if (menu.exitCode != 0 || menu.dumps.empty() || menu.dumps[0]["scene"] != "intro") {
    ADD_FAILURE() << "the home button did not lead to the menu: " << menu.console;
    return v;
  }
  auto button = calcButton(menu.dumps[0]);
  if (!button) {
    ADD_FAILURE() << "no calculator button on the menu after a visit";
    return v;
  }
  v.script = toMenu + Script{tapOn(*button), "wait " + std::to_string(kChangeMs)};
  v.ok = true;
  return v;
}

// What the calculator held when it was left, shown when it is entered again,
// then keys pressed after the return and what the display reads after each.
struct ReturnCase {
  std::string name, firstVisit, shown;
  std::vector<std::pair<std::string, std::string>> then;
};

class CalculatorReturn : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(CalculatorReturn, TheDisplayAndWhatIsPendingOutlastTheVisit) {
  const ReturnCase& c = GetParam();
  const Layout* l = layoutFor("1280x720");
  ASSERT_NE(l, nullptr);
  Visit v = leaveAndReturn(*l, l->press(c.firstVisit));
  ASSERT_TRUE(v.ok);
  Script s = v.script + Script{"dump"};
  for (const auto& [keys, shown] : c.then) s = s + l->press(keys) + Script{"dump"};
  AppRun r = runApp(s, l->options());
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), c.then.size() + 1);
  EXPECT_EQ(r.dumps[0]["scene"], "calculator");
  EXPECT_EQ(display(r.dumps[0]), c.shown);
  EXPECT_EQ(cmtest::nodesNamed(r.dumps[0], "key:AC").size(), 1u);  // built afresh
  EXPECT_EQ(cmtest::nodesNamed(r.dumps[0], "home").size(), 1u);
  for (size_t i = 0; i < c.then.size(); ++i) EXPECT_EQ(display(r.dumps[i + 1]), c.then[i].second) << c.then[i].first;
}

INSTANTIATE_TEST_SUITE_P(
    Visits, CalculatorReturn,
    ::testing::Values(
        // The number being typed is shown and continued.
        ReturnCase{"NumberBeingTyped", "1 2", "12", {{"3", "123"}, {"+ 4 =", "127"}}},
        // The pending operation and the memory are kept.
        ReturnCase{"PendingOperationAndMemory", "4 M+ 2 + 3", "3", {{"=", "5"}, {"MR", "4"}}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Home button

std::vector<std::string> newLines(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  EXPECT_GE(after.size(), before.size());
  return {after.begin() + static_cast<long>(std::min(before.size(), after.size())), after.end()};
}

// The home button returns to the menu; its click sounds only while sound is on.
struct HomeCase {
  std::string name;
  bool soundOn;
};

class CalculatorHome : public ::testing::TestWithParam<HomeCase> {};

TEST_P(CalculatorHome, ReturnsToTheMenuWithAClickWhileSoundIsOn) {
  const HomeCase& c = GetParam();
  const Layout* l = layoutFor("1280x720");
  ASSERT_NE(l, nullptr);
  AppOptions o = l->options();
  if (!c.soundOn) {
    o.docs = cmtest::scratchDir("calc-docs");
    std::ofstream(o.docs / "TablaSettings.json") << R"({"SoundOn": false, "MusicOn": false, "nivel": 1})";
  }
  // Sound off must not move the menu's calculator button; check that the
  // calculator opened.
  const json home = only(cmtest::nodesNamed(l->dump, "home"), "home button");
  AppRun r = runApp(l->open + Script{"dump", "sounds", tapOn(home), "wait 100", "sounds", "wait 600", "dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.at(0)["scene"], "calculator");
  EXPECT_EQ(r.dumps.at(0)["globals"]["SoundOn"], c.soundOn);
  auto played = newLines(r.sounds.at(0), r.sounds.at(1));
  if (c.soundOn) {
    EXPECT_NE(std::find_if(played.begin(), played.end(),
                           [](const std::string& s) { return s.rfind("played mp3/button.mp3", 0) == 0; }),
              played.end())
        << ::testing::PrintToString(played);
  } else {
    for (const auto& line : played) EXPECT_EQ(line.rfind("played", 0), std::string::npos) << line;
  }
  EXPECT_EQ(r.dumps.at(1)["scene"], "intro");
}

INSTANTIATE_TEST_SUITE_P(Sound, CalculatorHome,
                         ::testing::Values(HomeCase{"On", true}, HomeCase{"Off", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace

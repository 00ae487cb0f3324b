// Every built game, at a phone, a 4:3 tablet and a very wide phone size:
// entered from its menu button, its touchable pieces all on the screen, played
// roughly (random taps, drags that leave the screen, two fingers, the back
// key, taps during the scene changes), then left with its home button. The
// menu comes back at rest with its game buttons breathing, and no looping
// sound of the game is left playing. One launch of the app per game and size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_table.h"
#include "boot/registry.h"
#include "tests/support/scenario.h"

namespace {

// The menu is up 6300 ms after launch and has slid to its game buttons by 16500 ms.
constexpr int kMenuReadyMs = 16500;
// A game button pops for 300 ms, then the game fades in over 500 ms; the first
// turn's pieces have come in by then.
constexpr int kGameUpMs = 3000;
// Home: a 500 ms zoom out to the menu, whose buttons then settle to their breathing.
constexpr int kMenuBackMs = 2500;

struct Case {
  int game = 0;
  std::string size;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "game" << c.game << "_" << c.size; }

std::vector<Case> builtCases() {
  std::vector<Case> out;
  for (const auto& row : cm::gameTable())
    if (cm::gameBuilt(row.number))
      for (const char* s : {"1280x720", "960x720", "2340x1080"}) out.push_back({row.number, s});
  return out;
}

struct Area {
  double left = 0, right = 960, top = 0, bottom = 720;
  bool inside(const json& b, double slack = 2) const {
    return b["xMin"].get<double>() >= left - slack && b["xMax"].get<double>() <= right + slack &&
           b["yMin"].get<double>() >= top - slack && b["yMax"].get<double>() <= bottom + slack;
  }
  // Most of it shows, its centre too: a finger finds it even where a piece
  // is drawn partly past the edge on purpose.
  bool reachable(const json& b) const {
    double x0 = b["xMin"].get<double>(), x1 = b["xMax"].get<double>(), y0 = b["yMin"].get<double>(),
           y1 = b["yMax"].get<double>();
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    double shown = std::max(0.0, std::min(x1, right) - std::max(x0, left)) *
                   std::max(0.0, std::min(y1, bottom) - std::max(y0, top));
    double all = std::max(1e-6, (x1 - x0) * (y1 - y0));
    return cx >= left && cx <= right && cy >= top && cy <= bottom && shown >= all / 2;
  }
  bool covered(const json& b) const {
    return b["xMin"].get<double>() <= left && b["xMax"].get<double>() >= right && b["yMin"].get<double>() <= top &&
           b["yMax"].get<double>() >= bottom;
  }
};

// The part of the 960 x 720 content a screen of this size shows (letterboxed,
// centred); a band game is drawn at most 1280 units wide.
Area visibleArea(const std::string& size, bool bands) {
  int w = 0, h = 0;
  char x = 0;
  std::istringstream(size) >> w >> x >> h;
  double scale = std::min(w / 960.0, h / 720.0), vw = w / scale, vh = h / scale;
  Area a{480 - vw / 2, 480 + vw / 2, 360 - vh / 2, 360 + vh / 2};
  if (bands) a.left = std::max(a.left, -160.0), a.right = std::min(a.right, 1120.0);
  return a;
}

const json* findFirst(const json& n, const std::string& name) {
  if (!n.is_object()) return nullptr;
  if (n.value("name", "") == name) return &n;
  if (auto kids = n.find("children"); kids != n.end())
    for (const auto& c : *kids)
      if (const json* f = findFirst(c, name)) return f;
  return nullptr;
}

std::string boxText(const json& b) {
  char s[96];
  std::snprintf(s, sizeof s, "[%.0f..%.0f x %.0f..%.0f]", b["xMin"].get<double>(), b["xMax"].get<double>(),
                b["yMin"].get<double>(), b["yMax"].get<double>());
  return s;
}

// Every visible node of the game's view that answers touches, keyed by its path
// of names and child indexes (so the same node is found in a later dump).
void touchables(const json& n, const std::string& path, std::map<std::string, json>* out) {
  if (!n.is_object() || !n.value("visible", false)) return;
  if (n.value("touch", false)) (*out)[path] = n;
  if (auto kids = n.find("children"); kids != n.end())
    for (size_t i = 0; i < kids->size(); ++i)
      touchables((*kids)[i], path + "/" + (*kids)[i].value("name", "") + "#" + std::to_string(i), out);
}

bool sameBox(const json& a, const json& b) {
  for (const char* k : {"xMin", "xMax", "yMin", "yMax"})
    if (std::abs(a[k].get<double>() - b[k].get<double>()) > 0.5) return false;
  return true;
}

// Channels holding a looping sound at the end of this sound log.
std::map<int, std::string> loopingChannels(const std::vector<std::string>& log) {
  std::map<int, std::string> on;
  for (const auto& l : log) {
    if (l == "stop all") on.clear();
    int ch = 0;
    if (std::sscanf(l.c_str(), "stop channel %d", &ch) == 1) on.erase(ch);
    auto at = l.find(" on channel ");
    if (l.rfind("played ", 0) == 0 && at != std::string::npos) {
      ch = std::atoi(l.c_str() + at + 12);
      if (l.find(" loops ") != std::string::npos) on[ch] = l;
      else on.erase(ch);
    }
  }
  return on;
}

class EveryGame : public ::testing::TestWithParam<Case> {};

TEST_P(EveryGame, EnteredPlayedRoughlyAndLeftWithHome) {
  const Case& c = GetParam();
  const cm::GameRow* row = cm::gameRow(c.game);
  ASSERT_NE(row, nullptr);
  const Area game = visibleArea(c.size, row->bands), screen = visibleArea(c.size, false);

  std::mt19937 rng(static_cast<unsigned>(c.game * 31 + c.size.size()));
  auto pickX = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto pt = [](double x, double y) { return std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y)); };
  // A point on the game's screen away from the home button's side (the left
  // edge) and from the top-right corner, where the planes keep theirs.
  auto anywhere = [&] {
    double x = pickX(game.left + 230, game.right - 10), y = pickX(game.top + 10, game.bottom - 10);
    if (x > game.right - 140 && y < game.top + 140) y += 150;
    return pt(x, y);
  };
  auto offScreen = [&] {
    switch (rng() % 4) {
      case 0: return pt(screen.left - 120, pickX(0, 720));
      case 1: return pt(screen.right + 120, pickX(0, 720));
      case 2: return pt(pickX(screen.left, screen.right), -150);
      default: return pt(pickX(screen.left, screen.right), 900);
    }
  };

  std::vector<std::string> s = {"wait " + std::to_string(kMenuReadyMs), "tap game" + std::to_string(c.game),
                                // Touches while the game fades in.
                                "wait 150", "tap " + anywhere(), "wait 250", "down " + anywhere(), "wait 200",
                                "up " + anywhere(), "wait " + std::to_string(kGameUpMs), "dump", "wait 700", "dump"};
  for (int i = 0; i < 70; ++i) {
    switch (rng() % 7) {
      case 0:
      case 1:
        s.push_back("tap " + anywhere());
        break;
      case 2:
      case 3: {  // a drag that leaves the screen and ends there
        s.push_back("down " + anywhere());
        for (int k = 0; k < 3; ++k) s.push_back("wait 30"), s.push_back("move " + anywhere());
        s.push_back("move " + offScreen());
        s.push_back("wait 50");
        s.push_back("up " + offScreen());
        break;
      }
      case 4: {  // two fingers, lifted in the wrong order
        std::string a = anywhere(), b = anywhere();
        s.insert(s.end(), {"down " + a + " 1", "down " + b + " 2", "wait 40", "move " + anywhere() + " 1",
                           "move " + anywhere() + " 2", "up " + b + " 2", "wait 40", "up " + anywhere() + " 1"});
        break;
      }
      case 5:
        s.push_back("key back");
        break;
      default:
        s.push_back("wait " + std::to_string(200 + rng() % 900));
    }
    s.push_back("wait " + std::to_string(rng() % 120));
  }
  // Whatever the play led to (a win, its celebration) has run its course.
  s.insert(s.end(), {"wait 9000", "dump", "sounds", "tap home",
                     // Touches and the back key during the way out.
                     "wait 100", "tap " + anywhere(), "key back", "wait " + std::to_string(kMenuBackMs), "dump",
                     "wait 450", "dump", "sounds", "quit"});
  cmtest::AppOptions o;
  o.size = c.size;
  o.seed = static_cast<unsigned>(c.game);
  cmtest::AppRun r = cmtest::runApp(s, o);
  ASSERT_EQ(r.exitCode, 0) << r.console.substr(0, 3000);
  ASSERT_EQ(r.dumps.size(), 5u);
  ASSERT_EQ(r.sounds.size(), 2u);

  // The game is up, with its number set.
  const json &up = r.dumps[0], &later = r.dumps[1], &played = r.dumps[2], &back = r.dumps[3], &still = r.dumps[4];
  EXPECT_EQ(up["scene"], row->scene);
  EXPECT_EQ(up["overlay"], "");
  EXPECT_EQ(up["globals"]["nJuego"], c.game);
  const json* view = findFirst(up["tree"], row->scene);
  ASSERT_NE(view, nullptr) << "no view named " << row->scene;

  // Its home button and every piece a child must touch that has come to rest
  // are on the part of the screen the game is drawn on. A node covering all
  // of it (a catcher of taps anywhere) and pieces still on their way in are
  // not asked to.
  const json* home = findFirst(*view, "home");
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->value("visible", false));
  EXPECT_TRUE(game.inside((*home)["bounds"])) << "home at " << boxText((*home)["bounds"]);
  std::map<std::string, json> first, second;
  touchables(*view, "", &first);
  if (const json* v2 = findFirst(later["tree"], row->scene)) touchables(*v2, "", &second);
  EXPECT_FALSE(first.empty());
  for (const auto& [path, n] : first) {
    auto again = second.find(path);
    if (again == second.end() || !sameBox(n["bounds"], again->second["bounds"]) || game.covered(n["bounds"])) continue;
    // A button shows whole; a piece to drag may be drawn partly past the edge.
    const bool button = n.value("type", "") == "button";
    EXPECT_TRUE(button ? game.inside(n["bounds"]) : game.reachable(n["bounds"]))
        << n.value("type", "") << " " << path << " "
                                          << n.value("asset", "") << " at " << boxText(n["bounds"]) << ", the game shows "
                                          << boxText(json{{"xMin", game.left}, {"xMax", game.right},
                                                          {"yMin", game.top}, {"yMax", game.bottom}});
  }

  // Rough play does not end the game or lose its home button.
  EXPECT_EQ(played["scene"], row->scene);
  EXPECT_EQ(played["overlay"], "") << "an overlay still up after the play";

  // The menu is back, at rest, its game buttons at their breathing size and moving.
  EXPECT_EQ(back["scene"], "intro");
  EXPECT_EQ(back["overlay"], "");
  EXPECT_TRUE(back["globals"]["MainMenu"].get<bool>());
  int moved = 0;
  for (int i = 1; i <= cm::kGameCount; ++i) {
    std::string name = "game" + std::to_string(i);
    const json* a = findFirst(back["tree"], name);
    const json* b = findFirst(still["tree"], name);
    ASSERT_TRUE(a && b) << name;
    EXPECT_TRUE(a->value("visible", false)) << name;
    const json& box = (*a)["bounds"];
    // 140 units high at a breathing scale of 0.6 to 0.65, a little more when
    // turned (the width follows the menu's stretch on very wide screens).
    double h = box["yMax"].get<double>() - box["yMin"].get<double>();
    EXPECT_GT(h, 140 * 0.59) << name;
    EXPECT_LT(h, 140 * 0.70) << name;
    EXPECT_TRUE(screen.inside(box, 20)) << name << " at " << boxText(box);
    if (!sameBox(box, (*b)["bounds"])) ++moved;
  }
  EXPECT_GE(moved, cm::kGameCount / 2) << "the menu's buttons are not breathing";

  // Nothing of the game loops on after it left.
  std::map<int, std::string> before = loopingChannels(r.sounds[0]);
  std::map<int, std::string> after = loopingChannels(r.sounds[1]);
  for (const auto& [ch, line] : before) {
    auto it = after.find(ch);
    EXPECT_FALSE(it != after.end() && it->second == line &&
                 std::count(r.sounds[1].begin(), r.sounds[1].end(), line) ==
                     std::count(r.sounds[0].begin(), r.sounds[0].end(), line))
        << "still playing on the menu: " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Built, EveryGame, ::testing::ValuesIn(builtCases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string s = i.param.size;
                           for (char& ch : s)
                             if (ch == 'x') ch = '_';
                           return "game" + std::to_string(i.param.game) + "_" + s;
                         });

}  // namespace

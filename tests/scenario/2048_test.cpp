// The 2048 game, played as a child would: from the main menu's twelfth
// button, swiping on the board, reading the tiles, the score and the best
// score from the display tree. The driver's runs repeat to the frame for a
// given seed and script, so one run with a dump after every swipe can be
// checked step by step against the board rule. The win and no-move panels
// start from a prepared board, laid out through the scene's test hook in a
// run inside this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "games/2048/scene2048.h"
#include "tests/support/in_process.h"
#include "tests/support/scenario.h"

namespace g = cm::g2048;

namespace {

// Longer than a slide, a spawn and a merged tile's removal.
constexpr int kSettleMs = 400;

// Where a finger starts its swipes: over the middle of the board.
constexpr int kMidX = 620, kMidY = 360;

// A swipe of `dist` units from the board's middle, in steps of 20 units.
std::vector<std::string> swipeLines(g::Dir d, int dist = 160) {
  int dx = d == g::Dir::Left ? -1 : d == g::Dir::Right ? 1 : 0;
  int dy = d == g::Dir::Up ? -1 : d == g::Dir::Down ? 1 : 0;
  std::vector<std::string> out{"down " + std::to_string(kMidX) + " " + std::to_string(kMidY)};
  for (int s = 20; s <= dist; s += 20)
    out.push_back("move " + std::to_string(kMidX + dx * s) + " " + std::to_string(kMidY + dy * s));
  out.push_back("up " + std::to_string(kMidX + dx * dist) + " " + std::to_string(kMidY + dy * dist));
  return out;
}

std::string textOf(const json& dump, const std::string& name) {
  const json* n = firstNamed(dump["tree"], name);
  EXPECT_NE(n, nullptr) << "no " << name;
  return n ? n->value("text", "") : "";
}

// The board as drawn: every tile group's number, in the cell under its centre.
g::Board boardOf(const json& dump, int* tiles = nullptr) {
  g::Board b;
  int n = 0;
  const json* board = firstNamed(dump["tree"], "board");
  EXPECT_NE(board, nullptr);
  if (!board) return b;
  for (const auto& t : (*board)["children"]) {
    if (t.value("name", "") != "tile") continue;
    auto [cx, cy] = cmtest::centreOf(t);
    const int col = static_cast<int>(std::lround((cx - 402) / 148)) + 1;
    const int row = static_cast<int>(std::lround((cy - 139) / 148)) + 1;
    EXPECT_NEAR(cx, 402 + 148 * (col - 1), 0.5) << "a tile between cells";
    EXPECT_NEAR(cy, 139 + 148 * (row - 1), 0.5) << "a tile between cells";
    const json* num = firstNamed(t, "tileNumber");
    EXPECT_NE(num, nullptr);
    if (!num || row < 1 || row > 4 || col < 1 || col > 4) continue;
    EXPECT_TRUE(b.empty({row, col})) << "two tiles in one cell";
    b.set({row, col}, std::stoi(num->value("text", "0")));
    ++n;
  }
  if (tiles) *tiles = n;
  return b;
}

// `after` is `before` moved in d plus exactly one new 2 or 4 in a free cell.
void expectOneMoveAndASpawn(const g::Board& before, g::Dir d, const g::Board& after, int* gained) {
  g::Board moved = before;
  auto r = moved.move(d);
  ASSERT_TRUE(r.changed) << "the test swiped a move that changes nothing: " << before.str();
  int extra = 0;
  for (int row = 1; row <= 4; ++row)
    for (int col = 1; col <= 4; ++col) {
      const int want = moved.at({row, col}), got = after.at({row, col});
      if (want == got) continue;
      EXPECT_EQ(want, 0) << "cell " << row << "," << col << ": " << after.str() << " from " << before.str();
      EXPECT_TRUE(got == 2 || got == 4) << after.str();
      ++extra;
    }
  EXPECT_EQ(extra, 1) << "expected one spawn: " << after.str() << " from " << before.str() << " moved "
                      << g::dirName(d);
  *gained = r.gained;
}

// A direction that changes the board, preferring one that merges.
g::Dir pickMove(const g::Board& b) {
  std::optional<g::Dir> any;
  for (g::Dir d : {g::Dir::Left, g::Dir::Down, g::Dir::Right, g::Dir::Up}) {
    g::Board t = b;
    auto r = t.move(d);
    if (r.gained > 0) return d;
    if (r.changed && !any) any = d;
  }
  return any.value_or(g::Dir::Left);
}

AppRun runScript(std::vector<std::string> lines, const AppOptions& o) {
  lines.push_back("quit");
  AppRun r = cmtest::runApp(lines, o);
  EXPECT_EQ(r.exitCode, 0) << r.console;
  return r;
}

// ---------------------------------------------------------------------------

// One visit played step by step. The swipes are chosen from the board read
// in an earlier run of the same script, which the next run repeats exactly.
TEST(Game2048Play, SwipesMoveOncePerTouchScoreTheMergesAndTheBestScoreIsSavedAndShownAtTheNextEntry) {
  AppOptions o;
  o.docs = cmtest::scratchDir("2048-play-docs");
  std::vector<std::string> lines = cmtest::enterGame(12, o);
  lines.push_back("dump");  // 0: fresh
  // A swipe of exactly 100 units does nothing.
  for (auto& l : swipeLines(g::Dir::Left, 100)) lines.push_back(l);
  lines.push_back("wait " + std::to_string(kSettleMs));
  lines.push_back("dump");  // 1: unchanged
  std::vector<g::Dir> dirs;
  constexpr int kSwipes = 8;
  std::vector<g::Board> boards;
  AppRun r;
  // Each round runs the script so far, reads the last board and picks the next swipe.
  for (int step = 0; step <= kSwipes; ++step) {
    std::filesystem::remove_all(o.docs);
    r = runScript(lines, o);
    ASSERT_EQ(r.dumps.size(), static_cast<size_t>(2 + step)) << r.console;
    if (step == kSwipes) break;
    const g::Dir d = pickMove(boardOf(r.dumps.back()));
    dirs.push_back(d);
    // The finger goes on past its move, and across, in the same touch: still one move.
    auto sw = swipeLines(d, 300);
    sw.insert(sw.end() - 1, {"move " + std::to_string(kMidX + 200) + " " + std::to_string(kMidY + 200),
                             "move " + std::to_string(kMidX - 200) + " " + std::to_string(kMidY - 200)});
    for (auto& l : sw) lines.push_back(l);
    lines.push_back("wait " + std::to_string(kSettleMs));
    lines.push_back("dump");
  }

  int tiles = 0;
  const g::Board fresh = boardOf(r.dumps[0], &tiles);
  EXPECT_EQ(tiles, 2) << "two tiles at the start";
  EXPECT_EQ(fresh.tileCount(), 2);
  for (int row = 1; row <= 4; ++row)
    for (int col = 1; col <= 4; ++col) EXPECT_TRUE(fresh.at({row, col}) == 0 || fresh.at({row, col}) <= 4);
  EXPECT_EQ(textOf(r.dumps[0], "score"), "0");
  EXPECT_EQ(textOf(r.dumps[0], "record"), "0");
  EXPECT_EQ(boardOf(r.dumps[1]), fresh) << "a swipe of 100 units moved the tiles";

  int score = 0;
  for (int k = 0; k < kSwipes; ++k) {
    SCOPED_TRACE("swipe " + std::to_string(k + 1) + " " + g::dirName(dirs[k]));
    int gained = 0;
    expectOneMoveAndASpawn(boardOf(r.dumps[1 + k]), dirs[k], boardOf(r.dumps[2 + k]), &gained);
    score += gained;
    EXPECT_EQ(textOf(r.dumps[2 + k], "score"), std::to_string(score));
    // The best score follows the score of a first game.
    EXPECT_EQ(textOf(r.dumps[2 + k], "record"), std::to_string(score));
  }
  ASSERT_GT(score, 0) << "no swipe merged anything";
  const json saved = json::parse(std::ifstream(o.docs / "Tabla2048.json"));
  EXPECT_EQ(saved, json({{"record", {score}}}));

  // Home, then the game again, in a later run of the app on the same files:
  // a new board, the score back at 0 and the best score shown.
  AppRun again = runScript(
      [&] {
        auto l = cmtest::enterGame(12, o);
        l.push_back("dump");
        return l;
      }(),
      o);
  ASSERT_EQ(again.dumps.size(), 1u);
  EXPECT_EQ(textOf(again.dumps[0], "score"), "0");
  EXPECT_EQ(textOf(again.dumps[0], "record"), std::to_string(score));
  EXPECT_EQ(boardOf(again.dumps[0]).tileCount(), 2);
}

TEST(Game2048Play, HomeLeadsBackToTheMenuAndTheNextEntryShowsTheBestOfTheRun) {
  AppOptions o;
  std::vector<std::string> lines = cmtest::enterGame(12, o);
  // A few swipes in a square; some of them merge on most boards.
  for (g::Dir d : {g::Dir::Left, g::Dir::Down, g::Dir::Right, g::Dir::Up, g::Dir::Left, g::Dir::Down}) {
    for (auto& l : swipeLines(d)) lines.push_back(l);
    lines.push_back("wait 250");
  }
  lines.push_back("dump");
  lines.push_back("sounds");
  AppRun first = runScript(lines, o);
  ASSERT_EQ(first.dumps.size(), 1u);
  auto home = cmtest::nodesNamed(first.dumps[0], "home");
  ASSERT_EQ(home.size(), 1u);
  EXPECT_EQ(home[0].value("asset", ""), "images/bhome2.png");
  const std::string best = textOf(first.dumps[0], "record");

  // Leave in the middle of a slide, come back.
  for (auto& l : swipeLines(g::Dir::Right)) lines.push_back(l);
  lines.push_back("wait 50");
  lines.push_back(cmtest::tapOn(home[0], /*whole=*/true));
  lines.push_back("wait 1000");
  lines.push_back("dump");
  lines.push_back("wait 3000");  // the menu slides back to its buttons
  lines.push_back(cmtest::menuTap(12, o));
  lines.push_back("wait " + std::to_string(kEnterMs));
  lines.push_back("dump");
  lines.push_back("sounds");
  AppRun r = runScript(lines, o);
  ASSERT_EQ(r.dumps.size(), 3u);
  EXPECT_EQ(r.dumps[1]["scene"], "intro");
  EXPECT_EQ(r.dumps[2]["scene"], "2048");
  EXPECT_EQ(textOf(r.dumps[2], "score"), "0");
  EXPECT_GE(std::stoi(textOf(r.dumps[2], "record")), std::stoi(best));
  EXPECT_EQ(boardOf(r.dumps[2]).tileCount(), 2);
  // The game plays no music: only its effects and the menu's own sounds.
  ASSERT_EQ(first.sounds.size(), 1u);
  // The game loads its effects when shown; no stream starts after that.
  const auto& log = first.sounds[0];
  auto shown = std::find(log.begin(), log.end(), "load mp3/junta2048.mp3");
  ASSERT_NE(shown, log.end());
  for (auto it = shown; it != log.end(); ++it) EXPECT_EQ(it->rfind("stream ", 0), std::string::npos) << *it;
}

TEST(Game2048Saved, ADamagedFileIsRepairedKeepingItsBestScoreAndWithSoundOffNoEffectPlays) {
  AppOptions o;
  o.docs = cmtest::scratchDir("2048-damaged-docs");
  {
    std::ofstream(o.docs / "Tabla2048.json") << "{\"record\":[3612,";
    std::ofstream(o.docs / "TablaSettings.json") << R"({"SoundOn":false,"MusicOn":true,"nivel":1})";
  }
  std::vector<std::string> lines = cmtest::enterGame(12, o);
  lines.push_back("dump");
  for (g::Dir d : {g::Dir::Left, g::Dir::Right, g::Dir::Up, g::Dir::Down, g::Dir::Left, g::Dir::Right}) {
    for (auto& l : swipeLines(d)) lines.push_back(l);
    lines.push_back("wait 250");
  }
  lines.push_back("sounds");
  AppRun r = runScript(lines, o);
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(r.dumps[0]["scene"], "2048");
  EXPECT_EQ(textOf(r.dumps[0], "record"), "3612");
  EXPECT_EQ(json::parse(std::ifstream(o.docs / "Tabla2048.json")), json::parse(R"({"record":[3612]})"));
  EXPECT_NE(r.console.find("Tabla2048.json repaired"), std::string::npos) << r.console;
  ASSERT_EQ(r.sounds.size(), 1u);
  for (const auto& l : r.sounds[0]) {
    EXPECT_EQ(l.find("junta2048"), std::string::npos) << l;
    EXPECT_EQ(l.find("played mp3/button.mp3"), std::string::npos) << l;
    EXPECT_EQ(l.find("positive3"), std::string::npos) << l;
  }
}

// ---------------------------------------------------------------------------
// In this process: prepared boards through the scene's hook.

class Game2048InProcess : public cmtest::InProcessApp {
 protected:
  void SetUp() override { start(1280, 720, true); }
  void start(int w, int h, bool noRenderer) {
    startApp(7, "2048-inproc", kMenuReadyMs, {.w = w, .h = h, .noRenderer = noRenderer, .headless = true});
  }
  // A tap whose finger stays down for 20 ms.
  static void tap(const eng::Node* n) {
    ASSERT_NE(n, nullptr);
    eng::Vec2 c = centre(n);
    eng::engine().touch(eng::TouchPhase::Began, c.x, c.y);
    eng::engine().advance(20);
    eng::engine().touch(eng::TouchPhase::Ended, c.x, c.y);
  }
  static void swipe(g::Dir d, float dist = 160) {
    float dx = d == g::Dir::Left ? -1 : d == g::Dir::Right ? 1 : 0;
    float dy = d == g::Dir::Up ? -1 : d == g::Dir::Down ? 1 : 0;
    eng::engine().touch(eng::TouchPhase::Began, kMidX, kMidY);
    for (float s = 20; s <= dist; s += 20) {
      eng::engine().touch(eng::TouchPhase::Moved, kMidX + dx * s, kMidY + dy * s);
      eng::engine().advance(1000.0 / 60);
    }
    eng::engine().touch(eng::TouchPhase::Ended, kMidX + dx * dist, kMidY + dy * dist);
  }
  cm::Scene2048* enter() {
    tap(inView("game12"));
    eng::engine().advance(kEnterMs);
    EXPECT_EQ(eng::engine().scenes().currentName(), "2048");
    return static_cast<cm::Scene2048*>(eng::engine().scenes().find("2048"));
  }
  static std::string text(const std::string& name) {
    auto* t = dynamic_cast<eng::Text*>(inView(name));
    return t ? t->text() : "?";
  }
};

TEST_F(Game2048InProcess, Making2048ShowsTheWinPanelAndTheTouchThatHidesItMovesNoTile) {
  cm::Scene2048* game = enter();
  ASSERT_NE(game, nullptr);
  game->setBoard(g::Board::fromRows({{{1024, 1024, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 2, 0}}}));
  eng::Node* panel = inView("winPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FLOAT_EQ(panel->alpha, 0);
  swipe(g::Dir::Left);
  eng::engine().advance(kSettleMs);
  EXPECT_TRUE(game->won());
  EXPECT_EQ(game->board().at({1, 1}), 2048);
  EXPECT_EQ(game->score(), 2048);
  EXPECT_FLOAT_EQ(panel->alpha, 1);
  EXPECT_EQ(panel->parent()->children().back().get(), panel) << "the panel lies over the tiles";
  EXPECT_EQ(text("winScore"), "2048");
  EXPECT_EQ(text("score"), "2048");
  EXPECT_EQ(text("record"), "2048");

  // The touch that hides the panel is a full swipe: it moves nothing.
  const g::Board before = game->board();
  swipe(g::Dir::Right, 300);
  eng::engine().advance(kSettleMs);
  EXPECT_FALSE(game->won());
  EXPECT_FLOAT_EQ(panel->alpha, 0);
  EXPECT_EQ(game->board(), before);
  // Play goes on on the same board.
  swipe(g::Dir::Right);
  eng::engine().advance(kSettleMs);
  EXPECT_NE(game->board(), before);
  EXPECT_EQ(game->board().at({1, 4}), 2048);
  EXPECT_FLOAT_EQ(panel->alpha, 0);
  EXPECT_EQ(game->best(), 2048);
  EXPECT_EQ(json::parse(std::ifstream(dir_ / "Tabla2048.json")), json::parse(R"({"record":[2048]})"));

  // Nothing of the game runs after it is left.
  tap(inView("home"));
  eng::engine().advance(1500);
  EXPECT_EQ(eng::engine().scenes().currentName(), "intro");
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

// A new size of the screen lays the game out again on the board in play:
// the same tiles, the score, and the win panel still waiting for its touch.
TEST_F(Game2048InProcess, ANewScreenSizeKeepsTheBoardTheScoreAndTheWinPanel) {
  cm::Scene2048* game = enter();
  ASSERT_NE(game, nullptr);
  game->setBoard(g::Board::fromRows({{{1024, 1024, 0, 0}, {0, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 2, 0}}}));
  swipe(g::Dir::Left);
  eng::engine().advance(kSettleMs);
  ASSERT_TRUE(game->won());
  const g::Board before = game->board();
  eng::engine().resize(720, 1280);
  eng::engine().advance(500);
  EXPECT_EQ(game->board(), before);
  EXPECT_EQ(game->score(), 2048);
  EXPECT_EQ(text("score"), "2048");
  EXPECT_TRUE(game->won());
  eng::Node* panel = inView("winPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FLOAT_EQ(panel->alpha, 1);
  int tiles = 0;
  std::function<void(const eng::Node&)> count = [&](const eng::Node& n) {
    tiles += n.name == "tile";
    if (auto* grp = dynamic_cast<const eng::Group*>(&n))
      for (const auto& c : grp->children()) count(*c);
  };
  count(*eng::engine().scenes().current()->view());
  EXPECT_EQ(tiles, before.tileCount()) << "one tile drawn for each of the board's";
  // The touch that hides the panel still moves nothing; play goes on.
  swipe(g::Dir::Right, 300);
  eng::engine().advance(kSettleMs);
  EXPECT_FALSE(game->won());
  EXPECT_EQ(game->board(), before);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(Game2048InProcess, AStuckBoardOffersANewOneThatKeepsTheBestScore) {
  cm::Scene2048* game = enter();
  ASSERT_NE(game, nullptr);
  // Left merges the two 2s of the last row; whatever comes next, nothing moves any more.
  game->setBoard(g::Board::fromRows({{{2, 4, 2, 4}, {4, 2, 4, 2}, {2, 4, 2, 8}, {2, 2, 8, 16}}}));
  eng::Node* panel = inView("noMovesPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->effectivelyVisible());
  swipe(g::Dir::Left);
  eng::engine().advance(800);
  EXPECT_FALSE(game->board().canMove()) << game->board().str();
  EXPECT_EQ(game->score(), 4);
  EXPECT_TRUE(panel->effectivelyVisible());
  EXPECT_FLOAT_EQ(panel->alpha, 1);
  // Swipes do nothing now; the panel's button deals a new board.
  const g::Board stuck = game->board();
  swipe(g::Dir::Up);
  EXPECT_EQ(game->board(), stuck);
  tap(inView("newBoard"));
  eng::engine().advance(kSettleMs);
  EXPECT_FALSE(panel->effectivelyVisible());
  EXPECT_EQ(game->board().tileCount(), 2);
  EXPECT_EQ(game->score(), 0);
  EXPECT_EQ(text("score"), "0");
  EXPECT_EQ(game->best(), 4);
  EXPECT_EQ(text("record"), "4");
}

TEST_F(Game2048InProcess, TheInfoScreenTakesEveryTouchUntilATouchFadesItOut) {
  cm::Scene2048* game = enter();
  ASSERT_NE(game, nullptr);
  game->setBoard(g::Board::fromRows({{{2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}));
  eng::Node* info = inView("infoScreen");
  ASSERT_NE(info, nullptr);
  tap(inView("info"));
  eng::engine().advance(400);
  EXPECT_FLOAT_EQ(info->alpha, 1);
  // Its picture is centred on the content area.
  eng::Vec2 c = centre(inView("infoPicture"));
  EXPECT_NEAR(c.x, 480, 0.5);
  EXPECT_NEAR(c.y, 360, 0.5);
  // A swipe over it fades it out and moves nothing; the home button under it is not pressed.
  swipe(g::Dir::Right);
  eng::engine().advance(400);
  EXPECT_EQ(game->board().at({1, 1}), 2);
  EXPECT_FLOAT_EQ(info->alpha, 0);
  tap(inView("home"));  // the home button is reachable again
  eng::engine().advance(1500);
  EXPECT_EQ(eng::engine().scenes().currentName(), "intro");
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(Game2048InProcess, TwoFingersMakeOneMoveEachAndATapDuringASlideIsHarmless) {
  cm::Scene2048* game = enter();
  ASSERT_NE(game, nullptr);
  game->setBoard(g::Board::fromRows({{{2, 0, 0, 2}, {0, 0, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0}}}));
  auto& e = eng::engine();
  e.touch(eng::TouchPhase::Began, 500, 300, 1);
  e.touch(eng::TouchPhase::Began, 700, 300, 2);
  e.touch(eng::TouchPhase::Moved, 350, 300, 1);  // finger 1: left
  e.touch(eng::TouchPhase::Moved, 700, 450, 2);  // finger 2: down
  e.touch(eng::TouchPhase::Moved, 200, 300, 1);  // no second move
  e.touch(eng::TouchPhase::Ended, 200, 300, 1);
  e.touch(eng::TouchPhase::Ended, 700, 450, 2);
  e.advance(kSettleMs);
  // One move for each finger: left merged the 2s, then down.
  EXPECT_EQ(game->moves(), 2);
  EXPECT_GE(game->score(), 4);
  // Swipes and taps while tiles slide: the board stays whole and every tile is drawn where it belongs.
  for (g::Dir d : {g::Dir::Up, g::Dir::Right, g::Dir::Down, g::Dir::Left}) {
    swipe(d, 120);
    e.touch(eng::TouchPhase::Began, 600, 400);
    e.touch(eng::TouchPhase::Ended, 600, 400);
  }
  e.advance(kSettleMs);
  int drawn = 0;
  for (auto& n : static_cast<eng::Group*>(inView("board"))->children())
    if (n->name == "tile") ++drawn;
  EXPECT_EQ(drawn, game->board().tileCount());
  e.key("back", "down");
  e.key("back", "up");
  e.advance(200);
  EXPECT_EQ(e.scenes().currentName(), "2048") << "the back key does nothing in a game";
}

// ---------------------------------------------------------------------------
// Words: every text of the game in the device's language, each inside its panel.

struct WordsCase {
  const char* lang;
  std::vector<std::string> words;  // score, record, win, win's score, touch, no moves, new board
};
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.lang; }

class Game2048Words : public ::testing::TestWithParam<WordsCase> {};

TEST_P(Game2048Words, EveryTextFollowsTheDeviceLanguageAndFitsItsPanel) {
  AppOptions o;
  o.lang = GetParam().lang;
  std::vector<std::string> lines = cmtest::enterGame(12, o);
  lines.push_back("dump");
  AppRun r = runScript(lines, o);
  ASSERT_EQ(r.dumps.size(), 1u);
  const json& d = r.dumps[0];
  const json& view = cmtest::gameView(d, "2048");
  for (const std::string& w : GetParam().words)
    EXPECT_FALSE(cmtest::findNodes(view, [&](const json& n) { return n.value("text", "") == w; }).empty())
        << "no text " << w;
  // The English words are gone in another language.
  if (std::string(GetParam().words[0]) != "SCORE") {
    for (const char* english : {"SCORE", "You Win!", "No more moves", "New board"}) {
      EXPECT_TRUE(cmtest::findNodes(view, [&](const json& n) { return n.value("text", "") == english; }).empty())
          << english;
    }
  }
  // Each text lies inside what it is written on.
  auto within = [&](const std::string& text, const json& box) {
    for (const json& t : cmtest::findNodes(view, [&](const json& n) { return n.value("text", "") == text; })) {
      EXPECT_GE(t["bounds"]["xMin"].get<double>(), box["xMin"].get<double>()) << text;
      EXPECT_LE(t["bounds"]["xMax"].get<double>(), box["xMax"].get<double>()) << text;
    }
  };
  const json* win = firstNamed(view, "winPanel");
  const json* stuck = firstNamed(view, "noMovesPanel");
  const json* button = firstNamed(view, "newBoard");
  const json* panel = firstNamed(view, "scorePanel");
  ASSERT_TRUE(win && stuck && button && panel);
  const auto& w = GetParam().words;
  within(w[0], (*panel)["children"][0]["bounds"]);
  within(w[1], (*panel)["children"][1]["bounds"]);
  for (int i : {2, 3, 4}) within(w[i], (*win)["bounds"]);
  within(w[5], (*stuck)["children"][0]["bounds"]);
  within(w[6], (*button)["children"][0]["bounds"]);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, Game2048Words,
    ::testing::Values(
        WordsCase{"es-ES",
                  {"PUNTOS", "RÉCORD", "¡Has ganado!", "Puntos", "Toca para seguir", "No quedan jugadas",
                   "Otro tablero"}},
        WordsCase{"en-US",
                  {"SCORE", "RECORD", "You Win!", "Score", "Touch to continue", "No more moves", "New board"}},
        WordsCase{"fr-FR",
                  {"SCORE", "RECORD", "Tu as gagné !", "Score", "Touche pour continuer", "Plus de coups possibles",
                   "Nouvelle grille"}},
        WordsCase{"it-IT",
                  {"PUNTI", "RECORD", "Hai vinto!", "Punti", "Tocca per continuare", "Nessuna mossa possibile",
                   "Nuova griglia"}},
        WordsCase{"pt-BR",
                  {"PONTOS", "RECORDE", "Vitória!", "Pontos", "Toque para continuar", "Sem jogadas possíveis",
                   "Novo tabuleiro"}},
        WordsCase{"ru-RU",
                  {"СЧЁТ", "РЕКОРД", "Победа!", "Счёт", "Коснись, чтобы продолжить", "Ходов больше нет",
                   "Новое поле"}},
        WordsCase{"de-DE",
                  {"PUNKTE", "REKORD", "Gewonnen!", "Punkte", "Tippe zum Weiterspielen", "Keine Züge mehr",
                   "Neues Spielfeld"}}),
    [](const auto& info) {
      std::string n = info.param.lang;
      std::replace(n.begin(), n.end(), '-', '_');
      return n;
    });

struct ScreenCase {
  int w, h;
};

class Game2048Screens : public Game2048InProcess, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  void SetUp() override { start(GetParam().w, GetParam().h, false); }
};

TEST_P(Game2048Screens, PanelButtonsAndBoardLieInsideTheVisibleArea) {
  cm::Scene2048* game = enter();
  ASSERT_NE(game, nullptr);
  const eng::Bounds v = eng::engine().visibleContent();
  const std::string size = std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h);
  auto inside = [&](const char* name) {
    eng::Node* n = inView(name);
    ASSERT_NE(n, nullptr) << name;
    eng::Bounds b = n->contentBounds();
    EXPECT_GE(b.xMin, v.xMin) << name;
    EXPECT_LE(b.xMax, v.xMax) << name;
    EXPECT_GE(b.yMin, v.yMin) << name;
    EXPECT_LE(b.yMax, v.yMax) << name;
  };
  for (const char* n : {"scorePanel", "info", "home", "boardFrame"}) inside(n);
  // The background and the info screen cover all that shows.
  eng::Bounds bg = inView("fondo")->contentBounds();
  EXPECT_LE(bg.xMin, v.xMin + 0.5f);
  EXPECT_GE(bg.xMax, v.xMax - 0.5f);
  // The score panel lies left of the board, the info button under it and home at the bottom.
  EXPECT_LT(inView("scorePanel")->contentBounds().xMax, inView("boardFrame")->contentBounds().xMin);
  EXPECT_GT(centre(inView("info")).y, inView("scorePanel")->contentBounds().yMax);
  EXPECT_GT(centre(inView("home")).y, centre(inView("info")).y);

  const std::filesystem::path shots = cmtest::scratchDir("2048-shots-" + size);
  EXPECT_TRUE(eng::engine().saveShot((shots / "fresh.png").string()));
  game->setBoard(g::Board::fromRows({{{2, 4, 8, 16}, {32, 64, 128, 256}, {512, 1024, 0, 0}, {4096, 8192, 0, 2}}}));
  eng::engine().advance(100);
  EXPECT_TRUE(eng::engine().saveShot((shots / "colours.png").string()));
  game->setBoard(g::Board::fromRows({{{1024, 1024, 0, 0}, {4, 0, 0, 0}, {8, 2, 0, 0}, {16, 0, 0, 0}}}));
  swipe(g::Dir::Left);
  eng::engine().advance(kSettleMs);
  EXPECT_TRUE(eng::engine().saveShot((shots / "win.png").string()));
  swipe(g::Dir::Down);
  eng::engine().advance(kSettleMs);
  game->setBoard(g::Board::fromRows({{{2, 4, 2, 4}, {4, 2, 4, 2}, {2, 4, 2, 8}, {2, 2, 8, 16}}}));
  swipe(g::Dir::Left);
  eng::engine().advance(800);
  EXPECT_TRUE(eng::engine().saveShot((shots / "nomoves.png").string()));
  inside("newBoard");
  tap(inView("newBoard"));
  eng::engine().advance(kSettleMs);
  tap(inView("info"));
  eng::engine().advance(400);
  EXPECT_TRUE(eng::engine().saveShot((shots / "info.png").string()));
  std::printf("screenshots in %s\n", shots.string().c_str());
}

INSTANTIATE_TEST_SUITE_P(Sizes, Game2048Screens,
                         ::testing::Values(ScreenCase{1280, 720}, ScreenCase{960, 720}, ScreenCase{2340, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace

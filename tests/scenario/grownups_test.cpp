// The grown-ups' page, reached as a parent would: the options overlay, its
// "parents" button, the parental gate; then the figures of a prepared week of
// play, and the reset behind its second question.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "app/game_table.h"
#include "tests/support/scenario.h"

namespace fs = std::filesystem;

namespace {

// The wait that opens a script when the caller gives no first steps of its own. The options button
// has to be on screen when it ends, because the next dump looks that button up to learn where to
// tap.
constexpr int kMenuReadyMs = 9000;

// Gives the local date `back` days ago in the form the journal uses as its keys. Counting from the
// present keeps the prepared days in place whenever the test runs: day(0) and day(3) fall inside
// the week, day(20) outside it.
std::string day(int back) {
  std::time_t t = std::time(nullptr) - static_cast<std::time_t>(back) * 86400;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Takes the left script by value, so a script kept in a variable stays as it was and can be
// continued in several ways, as the tests do with `s` and `page`.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Turns a node of one run's dump into a tap for a later run. This holds only while the later run
// lays the screen out the same way at that moment.
std::string tapAt(const json& node) {
  auto c = cmtest::centreOf(node);
  return "tap " + std::to_string(c.first) + " " + std::to_string(c.second);
}

// A wrong count is recorded as a failure but does not stop the test: the first node is still
// returned, or a static null value when there is none. The result refers into `nodes`, so when
// that is a temporary it must be used within the same expression, as in tapAt(only(...)).
const json& only(const std::vector<json>& nodes, const std::string& what) {
  static const json none;
  EXPECT_EQ(nodes.size(), 1u) << what;
  return nodes.empty() ? none : nodes[0];
}

// The keys a grown-up taps to pass the gate on screen in this dump: the
// digits it spells out, or the product it asks for.
std::vector<int> gateAnswer(const json& dump) {
  // Only these words count as numbers; the rest of the question's wording fails the lookup and
  // drops out. The match is exact, so a capitalised number word would not be found.
  static const std::map<std::string, int> words = {
      {"zero", 0}, {"one", 1},    {"two", 2},     {"three", 3},  {"four", 4},    {"five", 5},
      {"six", 6},  {"seven", 7},  {"eight", 8},   {"nine", 9},   {"ten", 10},    {"eleven", 11},
      {"twelve", 12}};
  // Joins the texts of the nodes whose name begins with "gate", with a space after each so that
  // words from neighbouring labels do not run together. A key captioned with a bare digit matches
  // too, but is stripped to nothing below.
  std::string text;
  for (const auto& n : cmtest::findNodes(dump["tree"], [](const json& n) {
         return n.value("name", "").rfind("gate", 0) == 0 && n.contains("text") && !n["text"].get<std::string>().empty();
       }))
    text += n["text"].get<std::string>() + " ";
  std::vector<int> found;
  std::string w;
  std::istringstream in(text);
  // Drops trailing characters that are not letters, so "seven," is looked up as "seven". The cast
  // to unsigned char is needed because the bytes of "×" can be negative as plain char, which
  // isalpha does not accept.
  while (in >> w) {
    while (!w.empty() && !std::isalpha(static_cast<unsigned char>(w.back()))) w.pop_back();
    auto it = words.find(w);
    if (it != words.end()) found.push_back(it->second);
  }
  // A multiplication is answered with the digits of its product: "seven times eight" gives 56, so
  // the keys are 5 and then 6.
  if (text.find("times") != std::string::npos || text.find("×") != std::string::npos) {
    int p = 1;
    for (int n : found) p *= n;
    std::vector<int> digits;
    for (char c : std::to_string(p)) digits.push_back(c - '0');
    return digits;
  }
  // Without a multiplication each number word is a key of its own, in reading order. An empty
  // result means that no number word was recognised.
  return found;
}

// From the launch (after `first`, the menu up by then) to the gate on screen:
// options, then the parents' button.
std::vector<std::string> toTheGate(const AppOptions& o,
                                   std::vector<std::string> first = {"wait " + std::to_string(kMenuReadyMs)}) {
  // Each runApp starts the app again and replays the script from its beginning. The script
  // therefore grows one tap at a time, each placed from the dump of the run before, and "dump" is
  // added only to the copy that is run.
  std::vector<std::string> s = std::move(first);
  AppRun r = cmtest::runApp(s + std::vector<std::string>{"dump"}, o);
  s.push_back(tapAt(only(cmtest::nodesNamed(r.dumps.at(0), "buttonOptions"), "options button")));
  s.push_back("wait 600");
  r = cmtest::runApp(s + std::vector<std::string>{"dump"}, o);
  s.push_back(tapAt(only(cmtest::nodesNamed(r.dumps.at(0), "grownUpsButton"), "parents button")));
  s.push_back("wait 400");
  return s;
}

// On to the page: the gate answered right.
std::vector<std::string> toThePage(const AppOptions& o,
                                   std::vector<std::string> first = {"wait " + std::to_string(kMenuReadyMs)}) {
  std::vector<std::string> s = toTheGate(o, std::move(first));
  // The question is read in this run and answered in a later one, so the gate must ask the same
  // thing whenever the same steps are replayed.
  AppRun r = cmtest::runApp(s + std::vector<std::string>{"dump"}, o);
  const json& gate = r.dumps.at(0);
  for (int k : gateAnswer(gate)) {
    s.push_back(tapAt(only(cmtest::nodesNamed(gate, "gateKey" + std::to_string(k)), "gate key")));
    s.push_back("wait 100");
  }
  s.push_back("wait 500");
  return s;
}

// Writes the saved documents before a test's first launch. All runs given `o` share that folder,
// so a run that answers "yes" to the reset leaves cleared files for every later run of the same
// test.
class GrownUps : public ::testing::Test {
 protected:
  void SetUp() override {
    docs = cmtest::scratchDir("grownups") / "docs";
    fs::create_directories(docs);
    // Day, then game number, then that day's tally. Only game 1 has been played: twice within the
    // week and once twenty days back. That oldest day names no kinds, so it adds to the totals but
    // not to the choice of the hardest kind.
    json journal = {{"days",
                     {{day(0), {{"1", {{"won", 2}, {"right", 9}, {"wrong", 1}, {"seconds", 300},
                                       {"kinds", {{"addition 1-10", {{"right", 9}, {"wrong", 1}}}}}}}}},
                      {day(3), {{"1", {{"won", 1}, {"right", 6}, {"wrong", 4}, {"seconds", 600},
                                       {"kinds", {{"addition 11-20", {{"right", 6}, {"wrong", 4}}}}}}}}},
                      {day(20), {{"1", {{"won", 5}, {"right", 5}, {"wrong", 0}, {"seconds", 60}, {"kinds", json::object()}}}}}}},
                    {"totals", json::object()}};
    std::ofstream(docs / "TablaDiario.json") << journal.dump();
    // One entry per game from game 1: stars on the first three, -1 for a locked game from 4 to 12.
    // The page test relies on game 2 having three stars and game 4 being locked.
    json progress = {{"ESCENAS", std::vector<int>(16, 1)},
                     {"LEVELS", {2, 3, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0}}};
    std::ofstream(docs / "TablaLEADER.json") << progress.dump();
    // The reset test compares this whole document afterwards, so a key added here must be added
    // there as well.
    std::ofstream(docs / "TablaSettings.json") << R"({"SoundOn":false,"MusicOn":true,"nivel":3})";
    o.docs = docs;
  }
  // Reads the file from disk, so it shows what a finished run saved and not what the app held in
  // memory. A missing or malformed file makes the parse throw, which fails the test.
  json readDoc(const std::string& name) {
    std::ifstream in(docs / name);
    return json::parse(in);
  }
  fs::path docs;
  AppOptions o;
};

TEST_F(GrownUps, ThePageShowsTheWeekAndTheHistoryOfEachGame) {
  AppRun r = cmtest::runApp(toThePage(o) + std::vector<std::string>{"dump"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& d = r.dumps.at(0);
  EXPECT_EQ(d["overlay"], "grownups");
  auto card = cmtest::findNodes(d["tree"], [](const json& n) { return n.value("name", "") == "card1"; });
  ASSERT_EQ(card.size(), 1u);
  // Gives "?" for a missing label, so the comparison fails with a readable message instead of
  // indexing an empty list.
  auto textOf = [&](const json& c, const std::string& name) {
    auto n = cmtest::findNodes(c, [&](const json& k) { return k.value("name", "") == name; });
    return n.empty() ? std::string("?") : n[0]["text"].get<std::string>();
  };
  // Wins are 2 + 1 = 3 for the week, and the 5 of twenty days ago make 8.
  EXPECT_EQ(textOf(card[0], "won"), "3 · 8");           // this week · in all
  EXPECT_EQ(textOf(card[0], "right"), "75% · 80%");     // 15 of 20 this week, 20 of 25 in all
  // 300 + 600 seconds are 15 minutes; the 60 seconds of the oldest day are left out.
  EXPECT_EQ(textOf(card[0], "minutes"), "15'");
  // The other kind, addition 1-10, stands at 9 of 10, so 11-20 is the weaker one.
  EXPECT_EQ(textOf(card[0], "hardest"), "!  +  11-20");  // 6 of 10 right
  // Stars as the menu shows them; locked games show their lock.
  auto card2 = cmtest::findNodes(d["tree"], [](const json& n) { return n.value("name", "") == "card2"; });
  ASSERT_EQ(card2.size(), 1u);
  EXPECT_FALSE(cmtest::findNodes(card2[0], [](const json& n) { return n.value("asset", "") == "levels/star3.png"; }).empty());
  auto card4 = cmtest::findNodes(d["tree"], [](const json& n) { return n.value("name", "") == "card4"; });
  ASSERT_EQ(card4.size(), 1u);
  EXPECT_FALSE(cmtest::findNodes(card4[0], [](const json& n) { return n.value("asset", "") == "levels/lock4.png"; }).empty());
  // The journal has no entry for game 4, and its card must still show zeros.
  EXPECT_EQ(textOf(card4[0], "won"), "0 · 0");
  // Every card lies inside the visible screen.
  for (int g = 1; g <= 12; ++g) {
    auto c = cmtest::findNodes(d["tree"], [g](const json& n) { return n.value("name", "") == "card" + std::to_string(g); });
    ASSERT_EQ(c.size(), 1u) << g;
    EXPECT_GE(c[0]["bounds"]["xMin"].get<double>(), 0) << g;
    EXPECT_LE(c[0]["bounds"]["xMax"].get<double>(), 960) << g;
  }
}

TEST_F(GrownUps, AWrongGateAnswerKeepsThePageClosed) {
  std::vector<std::string> s = toTheGate(o);
  AppRun r = cmtest::runApp(s + std::vector<std::string>{"dump"}, o);
  const json& gate = r.dumps.at(0);
  std::vector<int> right = gateAnswer(gate);
  ASSERT_FALSE(right.empty());
  // One digit above the right first key, with 9 wrapping round to 0 so that the key still exists
  // on the pad.
  const int bad = (right[0] + 1) % 10;
  r = cmtest::runApp(
      s + std::vector<std::string>{tapAt(only(cmtest::nodesNamed(gate, "gateKey" + std::to_string(bad)), "key")),
                                   "wait 600", "dump"},
      o);
  EXPECT_NE(r.dumps.at(0)["overlay"], "grownups");
  EXPECT_TRUE(cmtest::nodesNamed(r.dumps.at(0), "cards").empty());
}

TEST_F(GrownUps, ResetAsksFirstThenClearsStarsAndJournalAndKeepsTheSettings) {
  std::vector<std::string> s = toThePage(o);
  AppRun r = cmtest::runApp(s + std::vector<std::string>{"dump"}, o);
  const json& page = r.dumps.at(0);
  // `page` refers into `r`, and the next assignment to `r` ends it. The tap is therefore turned
  // into a string first; the same goes for `no` and `yes` below.
  const std::string reset = tapAt(only(cmtest::nodesNamed(page, "resetButton"), "reset"));
  // First the question, and "No" changes nothing.
  r = cmtest::runApp(s + std::vector<std::string>{reset, "wait 300", "dump"}, o);
  const json& asked = r.dumps.at(0);
  const std::string no = tapAt(only(cmtest::nodesNamed(asked, "resetNo"), "no"));
  const std::string yes = tapAt(only(cmtest::nodesNamed(asked, "resetYes"), "yes"));
  r = cmtest::runApp(s + std::vector<std::string>{reset, "wait 300", no, "wait 300", "dump"}, o);
  EXPECT_TRUE(cmtest::nodesNamed(r.dumps.at(0), "confirmReset").empty());
  // Game 2 still has the three stars from SetUp. This check has to come before the "yes" run,
  // which clears the shared files.
  EXPECT_EQ(readDoc("TablaLEADER.json")["LEVELS"][1], 3);

  r = cmtest::runApp(s + std::vector<std::string>{reset, "wait 300", yes, "wait 300", "dump"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  // Zeros throughout, also where the table held -1: the reset opens the locked games as well as
  // taking the stars.
  const json fresh = {{"ESCENAS", std::vector<int>(16, 1)}, {"LEVELS", std::vector<int>(16, 0)}};
  EXPECT_EQ(readDoc("TablaLEADER.json"), fresh);
  // The table in memory must match the file, not only the file the expected one.
  EXPECT_EQ(r.dumps.at(0)["globals"]["TablaLEADER"], fresh);
  EXPECT_EQ(readDoc("TablaDiario.json"), (json{{"days", json::object()}, {"totals", json::object()}}));
  EXPECT_EQ(readDoc("TablaSettings.json"), (json{{"SoundOn", false}, {"MusicOn", true}, {"nivel", 3}}));
  // The page shows the cleared figures at once.
  auto card = cmtest::findNodes(r.dumps.at(0)["tree"], [](const json& n) { return n.value("name", "") == "card1"; });
  ASSERT_EQ(card.size(), 1u);
  auto won = cmtest::findNodes(card[0], [](const json& n) { return n.value("name", "") == "won"; });
  ASSERT_EQ(won.size(), 1u);
  EXPECT_EQ(won[0]["text"], "0 · 0");
}

// What each game button of the menu shows: its lock or its picture, and its stars.
std::map<std::string, bool> buttonState(const json& dump) {
  // Keys look like "game3/star1", with the child's visibility as the value, so two menus can be
  // compared whole and a mismatch names the part that differs.
  std::map<std::string, bool> out;
  for (int g = 1; g <= 12; ++g) {
    const std::string b = "game" + std::to_string(g);
    auto button = cmtest::nodesNamed(dump, b);
    EXPECT_EQ(button.size(), 1u) << b;
    if (button.empty()) continue;
    for (const json& c : button[0]["children"]) out[b + "/" + c.value("name", "")] = c.value("visible", false);
  }
  return out;
}

// The "?" keeps a missing label apart from a shown score of "0".
std::string bestShown(const json& dump) {
  auto best = cmtest::nodesNamed(dump, "record");
  return best.empty() ? "?" : best[0].value("text", "?");
}

TEST_F(GrownUps, AfterAResetTheMenuIsAFreshInstallsAndEveryTileEntersItsGame) {
  // Stars on the first three games, the others locked, a 2048 best score.
  std::ofstream(docs / "TablaLEADER.json")
      << json{{"ESCENAS", std::vector<int>(16, 1)}, {"LEVELS", {2, 3, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}}}
             .dump();
  std::ofstream(docs / "Tabla2048.json") << R"({"record":[512]})";
  const std::vector<std::string> page = toThePage(o);
  AppRun r = cmtest::runApp(page + std::vector<std::string>{"dump"}, o);
  const json& shown = r.dumps.at(0);
  // Here the table's last four entries are -1 too, unlike in SetUp, so game 3 is the highest open
  // one.
  EXPECT_EQ(shown["globals"]["lastlevelOpen"], 3);
  const std::string reset = tapAt(only(cmtest::nodesNamed(shown, "resetButton"), "reset"));
  const std::string back = tapAt(only(cmtest::nodesNamed(shown, "buttonBack"), "back"));
  r = cmtest::runApp(page + std::vector<std::string>{reset, "wait 300", "dump"}, o);
  const std::string yes = tapAt(only(cmtest::nodesNamed(r.dumps.at(0), "resetYes"), "yes"));
  // Reset, close the page, and let the menu come to rest at its game buttons.
  const std::vector<std::string> reseted = page + std::vector<std::string>{reset, "wait 300", yes, "wait 300", back,
                                                                           "wait 6000"};
  // The first run that answers "yes", and so the one in which the reset meets stars, locks and a
  // best of 512. The runs in the loop below replay it on files already cleared.
  r = cmtest::runApp(reseted + std::vector<std::string>{"dump"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& menu = r.dumps.at(0);
  EXPECT_EQ(menu["scene"], "intro");
  EXPECT_EQ(menu["overlay"], "");
  EXPECT_EQ(menu["globals"]["lastlevelOpen"], 15);
  EXPECT_EQ(json::parse(std::ifstream(docs / "Tabla2048.json")), (json{{"record", {0}}}));

  // The menu of a fresh install.
  AppRun fresh = cmtest::runApp({"wait 16500", "dump"});
  const auto expected = buttonState(fresh.dumps.at(0));
  // Twelve buttons with five children each: picture, lock and three stars.
  ASSERT_EQ(expected.size(), 12u * 5);
  // Checks the reference itself, since two menus that were wrong in the same way would still
  // compare equal.
  for (int g = 1; g <= 12; ++g) {
    EXPECT_TRUE(expected.at("game" + std::to_string(g) + "/level")) << g;
    EXPECT_FALSE(expected.at("game" + std::to_string(g) + "/star1")) << g;
  }
  EXPECT_EQ(buttonState(menu), expected);

  // Each tile, touched on the menu the reset left, enters its game; 2048 shows no best score.
  for (const cm::GameRow& row : cm::gameTable()) {
    SCOPED_TRACE(row.scene);
    AppRun entered = cmtest::runApp(reseted + std::vector<std::string>{"tap game" + std::to_string(row.number),
                                                                      "wait 1500", "dump"},
                                    o);
    ASSERT_EQ(entered.exitCode, 0) << entered.console;
    EXPECT_EQ(entered.dumps.at(0)["scene"], row.scene);
    if (row.scene == "2048") {
      EXPECT_EQ(bestShown(entered.dumps.at(0)), "0");
    }
  }
}

TEST_F(GrownUps, AResetAfterPlayingTwentyFortyEightClearsTheBestItHolds) {
  std::ofstream(docs / "Tabla2048.json") << R"({"record":[2048]})";
  // Into 2048 and back before the grown-up comes: its scene holds the best score it loaded.
  const std::vector<std::string> entered = {"wait 16500", "tap game12", "wait 1500"};
  AppRun r = cmtest::runApp(entered + std::vector<std::string>{"dump"}, o);
  EXPECT_EQ(r.dumps.at(0)["scene"], "2048");
  EXPECT_EQ(bestShown(r.dumps.at(0)), "2048");
  // The visit to 2048 takes the place of the default first wait, so the gate and the page are
  // reached in the same launch that loaded the best score.
  const std::vector<std::string> page = toThePage(o, entered + std::vector<std::string>{"tap home", "wait 2500"});
  r = cmtest::runApp(page + std::vector<std::string>{"dump"}, o);
  const json& shown = r.dumps.at(0);
  const std::string reset = tapAt(only(cmtest::nodesNamed(shown, "resetButton"), "reset"));
  const std::string back = tapAt(only(cmtest::nodesNamed(shown, "buttonBack"), "back"));
  r = cmtest::runApp(page + std::vector<std::string>{reset, "wait 300", "dump"}, o);
  const std::string yes = tapAt(only(cmtest::nodesNamed(r.dumps.at(0), "resetYes"), "yes"));
  // There is no relaunch between the reset and the second visit, so clearing the file alone would
  // not be enough: the best the scene already holds must go too.
  r = cmtest::runApp(page + std::vector<std::string>{reset, "wait 300", yes, "wait 300", back, "wait 1500",
                                                     "tap game12", "wait 1500", "dump"},
                     o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& again = r.dumps.at(0);
  EXPECT_EQ(again["scene"], "2048");
  EXPECT_EQ(bestShown(again), "0");
  EXPECT_EQ(json::parse(std::ifstream(docs / "Tabla2048.json")), (json{{"record", {0}}}));
}

}  // namespace

// Several children on one tablet, as a family uses it: with one child the
// app starts as it always did; with two, the menu's corner shows the child
// playing and its picture chooser switches child; the grown-ups' page adds
// and removes a child behind its gate.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/app_runner.h"

using cmtest::AppOptions;
using cmtest::AppRun;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// First wait of the scripts here, counted in ms from launch; the menu's nodes are looked for only
// after it.
constexpr int kMenuReadyMs = 9000;

// Joins a script and its next steps. The left side is taken by value, so a shared prefix such as
// menu or page stays unchanged for later runs. A bare braced list cannot be an operand, which is
// why callers spell out the vector type.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Turns a node found in one dump into a tap for a longer replay of the same script. If several
// nodes share the name, the last one is tapped. If there is none, the test is marked failed and a
// harmless wait keeps the script valid.
std::string tapOn(const json& dump, const std::string& name) {
  auto nodes = cmtest::nodesNamed(dump, name);
  EXPECT_FALSE(nodes.empty()) << name;
  if (nodes.empty()) return "wait 1";
  auto c = cmtest::centreOf(nodes.back());
  return "tap " + std::to_string(c.first) + " " + std::to_string(c.second);
}

// Binary mode, so the exact comparisons with the constants below see the bytes as stored.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stars the menu's button of game k shows.
int starsShown(const json& dump, int k) {
  // A missing button gives -1, which no star count can equal, so it is not mistaken for a game
  // with no stars.
  auto button = cmtest::nodesNamed(dump, "game" + std::to_string(k));
  if (button.empty()) return -1;
  int n = 0;
  for (const char* s : {"star1", "star2", "star3"})
    for (const json& star : cmtest::findNodes(button[0], [&](const json& x) { return x.value("name", "") == s; }))
      n += star.value("visible", false) ? 1 : 0;
  // Stars that are present but hidden, or that carry no visible field, add nothing to the count.
  return n;
}

const std::string kSettings = "{\"SoundOn\":false,\"MusicOn\":true,\"nivel\":2}\n";
// LEVELS is indexed from 0 while the buttons count from 1: the leading 3 and 2 are the stars
// expected on game1 and game2.
const std::string kFirst = "{\"ESCENAS\":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],\"LEVELS\":[3,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}\n";
const std::string kJournal = "{\"days\":{\"2026-12-29\":{\"1\":{\"won\":4,\"right\":20,\"wrong\":3,\"seconds\":300.0,"
                             "\"kinds\":{}}}},\"totals\":{}}\n";
const std::string kBest = "{\"record\":[1024]}\n";

// Fixture whose runs within a test share one documents folder. Each runApp replays its script from
// launch, but files written by the previous run are still there, so a test must restore them
// wherever a leftover would change the replay.
class Family : public ::testing::Test {
 protected:
  void SetUp() override {
    docs = cmtest::scratchDir("profiles") / "docs";
    fs::create_directories(docs);
    o.docs = docs;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next run starts. An existing file is replaced.
  void put(const std::string& name, const std::string& text) { std::ofstream(docs / (name + ".json")) << text; }
  std::string get(const std::string& name) { return readText(docs / (name + ".json")); }
  bool has(const std::string& name) { return fs::exists(docs / (name + ".json")); }
  // Every run replays its script from the start: the documents as they were.
  void afresh() {
    // Clearing the whole folder also drops files the app added, such as TablaPerfiles or
    // TablaLEADER_2, which rewriting the four documents would leave behind.
    fs::remove_all(docs);
    fs::create_directories(docs);
    today();
  }
  // One child's documents: plain names without a suffix and no TablaPerfiles.
  void today() {
    put("TablaSettings", kSettings);
    put("TablaLEADER", kFirst);
    put("TablaDiario", kJournal);
    put("Tabla2048", kBest);
  }
  // Two children; the second, a koala, plays, with one star in game 1.
  void twoChildren() {
    today();
    // Child 1 keeps the unsuffixed files and child 2 uses those ending in _2. The nivel of 1 here
    // differs from the 2 in kSettings, so a switch of child shows in the difficulty too.
    put("TablaPerfiles", R"({"current":2,"profiles":[{"id":1,"animal":1,"colour":1},{"id":2,"animal":2,"colour":2,"nivel":1}]})");
    put("TablaLEADER_2", R"({"ESCENAS":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"LEVELS":[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})");
  }
  // Through the options and the gate to the grown-ups' page.
  std::vector<std::string> toThePage() {
    // Built in stages: each run replays the steps so far, and its dump tells where the next tap
    // goes. The dump step is never stored in the script, so a caller that appends one finds it at
    // index 0.
    std::vector<std::string> s = {"wait " + std::to_string(kMenuReadyMs)};
    AppRun r = cmtest::runApp(s + std::vector<std::string>{"dump"}, o);
    s.push_back(tapOn(r.dumps.at(0), "buttonOptions"));
    s.push_back("wait 600");
    r = cmtest::runApp(s + std::vector<std::string>{"dump"}, o);
    s.push_back(tapOn(r.dumps.at(0), "grownUpsButton"));
    s.push_back("wait 400");
    r = cmtest::runApp(s + std::vector<std::string>{"dump"}, o);
    // The answer is read from one run and typed in a later one, so this relies on the gate asking
    // the same question on every replay.
    for (int k : cmtest::gateAnswerKeys(r.dumps.at(0))) {
      s.push_back(tapOn(r.dumps.at(0), "gateKey" + std::to_string(k)));
      s.push_back("wait 100");
    }
    s.push_back("wait 500");
    return s;
  }
  fs::path docs;
  AppOptions o;
};

TEST_F(Family, AFreshInstallStartsAsTodayWithOneChild) {
  AppRun r = cmtest::runApp({"wait " + std::to_string(kMenuReadyMs), "dump"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.dumps.at(0)["scene"], "intro");
  EXPECT_TRUE(cmtest::nodesNamed(r.dumps.at(0), "profileCurrent").empty());
  EXPECT_TRUE(has("TablaSettings"));
  EXPECT_TRUE(has("TablaLEADER"));
  EXPECT_FALSE(has("TablaPerfiles"));
  // An underscore marks a further child's file, as in TablaLEADER_2, so a fresh install must have
  // none.
  for (const auto& e : fs::directory_iterator(docs))
    EXPECT_EQ(e.path().filename().string().find('_'), std::string::npos) << e.path();
}

TEST_F(Family, TodaysFilesStayByteForByteAndShowTheirStars) {
  today();
  AppRun r = cmtest::runApp({"wait " + std::to_string(kMenuReadyMs), "dump"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& d = r.dumps.at(0);
  EXPECT_TRUE(cmtest::nodesNamed(d, "profileCurrent").empty());
  EXPECT_EQ(starsShown(d, 1), 3);
  EXPECT_EQ(starsShown(d, 2), 2);
  // Checked after the run, so a start that merely reformatted a document would fail as well.
  EXPECT_EQ(get("TablaSettings"), kSettings);
  EXPECT_EQ(get("TablaLEADER"), kFirst);
  EXPECT_EQ(get("TablaDiario"), kJournal);
  EXPECT_EQ(get("Tabla2048"), kBest);
  EXPECT_FALSE(has("TablaPerfiles"));
}

TEST_F(Family, TheCornerPictureOpensTheChooserAndEachChildHasItsOwnMenu) {
  twoChildren();
  const std::vector<std::string> menu = {"wait " + std::to_string(kMenuReadyMs)};
  AppRun r = cmtest::runApp(menu + std::vector<std::string>{"dump"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& second = r.dumps.at(0);
  ASSERT_EQ(cmtest::nodesNamed(second, "profileCurrent").size(), 1u);
  EXPECT_EQ(starsShown(second, 1), 1);  // the koala's one star
  EXPECT_EQ(starsShown(second, 2), 0);

  // The reference second points into r, so its tap must be worked out before r is assigned again
  // on the next statement.
  const std::vector<std::string> chooser = menu + std::vector<std::string>{tapOn(second, "profileCurrent"), "wait 500"};
  r = cmtest::runApp(chooser + std::vector<std::string>{"dump"}, o);
  const json& open = r.dumps.at(0);
  EXPECT_EQ(open["overlay"], "profiles");
  EXPECT_EQ(cmtest::nodesNamed(open, "profile1").size(), 1u);
  EXPECT_EQ(cmtest::nodesNamed(open, "profile2").size(), 1u);
  EXPECT_TRUE(cmtest::nodesNamed(open, "profile3").empty());

  r = cmtest::runApp(chooser + std::vector<std::string>{tapOn(open, "profile1"), "wait 600", "dump"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& first = r.dumps.at(0);
  // A dump with no overlay entry counts as closed, just like one with an empty name.
  EXPECT_TRUE(first.value("overlay", std::string()).empty());
  EXPECT_EQ(starsShown(first, 1), 3);  // the first child's stars, at once
  EXPECT_EQ(starsShown(first, 2), 2);
  EXPECT_EQ(first["globals"]["nivel"], 2);  // and that child's difficulty
  EXPECT_EQ(json::parse(get("TablaPerfiles"))["current"], 1);
  // Switching changed no child's progress.
  EXPECT_EQ(get("TablaLEADER"), kFirst);
  EXPECT_EQ(json::parse(get("TablaLEADER_2"))["LEVELS"][0], 1);
}

TEST_F(Family, TheGrownUpsPageAddsAChildAndRemovesItBehindAQuestion) {
  today();
  const std::vector<std::string> page = toThePage();
  AppRun r = cmtest::runApp(page + std::vector<std::string>{"dump"}, o);
  ASSERT_EQ(r.dumps.at(0)["overlay"], "grownups");
  EXPECT_EQ(cmtest::nodesNamed(r.dumps.at(0), "profile1").size(), 1u);
  // The button is in the tree but hidden; at(0) would throw if it were absent altogether.
  EXPECT_FALSE(cmtest::isVisible(cmtest::nodesNamed(r.dumps.at(0), "removeProfile").at(0)));  // the only child

  const std::vector<std::string> added = page + std::vector<std::string>{tapOn(r.dumps.at(0), "addProfile"), "wait 300"};
  // The runs so far used this folder; the child must be added to the one-child documents.
  afresh();
  r = cmtest::runApp(added + std::vector<std::string>{"dump"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json two = r.dumps.at(0);
  EXPECT_EQ(cmtest::nodesNamed(two, "profile2").size(), 1u);
  EXPECT_TRUE(has("TablaLEADER_2"));
  EXPECT_EQ(json::parse(get("TablaPerfiles"))["profiles"].size(), 2u);
  // The page shows the new child, afresh; the first child's file is as it was.
  EXPECT_EQ(two["globals"]["TablaLEADER"]["LEVELS"][0], 0);
  EXPECT_EQ(get("TablaLEADER"), kFirst);

  // Removing asks first; "No" keeps the child.
  const std::string remove = tapOn(two, "removeProfile");
  // The last run saved a second child. Replaying the adding steps over that would start from two
  // children instead of one.
  afresh();
  r = cmtest::runApp(added + std::vector<std::string>{remove, "wait 300", "dump"}, o);
  const json asked = r.dumps.at(0);
  ASSERT_EQ(cmtest::nodesNamed(asked, "confirmRemove").size(), 1u);
  // Both answers come from one dump, since the two scripts below are identical up to the question.
  const std::string no = tapOn(asked, "removeNo"), yes = tapOn(asked, "removeYes");
  afresh();
  r = cmtest::runApp(added + std::vector<std::string>{remove, "wait 300", no, "wait 300", "dump"}, o);
  EXPECT_TRUE(has("TablaLEADER_2"));
  EXPECT_EQ(json::parse(get("TablaPerfiles"))["profiles"].size(), 2u);

  afresh();
  r = cmtest::runApp(added + std::vector<std::string>{remove, "wait 300", yes, "wait 300", "dump"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_FALSE(has("TablaLEADER_2"));
  EXPECT_FALSE(has("TablaDiario_2"));
  // The removed child's profile entry is kept in a document of its own, while its progress file is
  // gone.
  EXPECT_EQ(json::parse(get("TablaPerfilQuitado"))["profile"]["id"], 2);
  EXPECT_EQ(json::parse(get("TablaPerfiles"))["profiles"].size(), 1u);
  EXPECT_TRUE(cmtest::nodesNamed(r.dumps.at(0), "profile2").empty());
  EXPECT_EQ(get("TablaLEADER"), kFirst);
  EXPECT_EQ(get("TablaDiario"), kJournal);
  EXPECT_EQ(get("Tabla2048"), kBest);
}

TEST_F(Family, TheKindsAndGrowthAreSetPerChildOnThePage) {
  twoChildren();
  const std::vector<std::string> page = toThePage();
  AppRun r = cmtest::runApp(page + std::vector<std::string>{"dump"}, o);
  const json& d = r.dumps.at(0);
  ASSERT_EQ(d["overlay"], "grownups");
  EXPECT_TRUE(cmtest::nodesNamed(d, "paceLevel").empty());  // no levels while it does not grow
  // Puts the profile list back before the replay, so the switches start from a child with no kinds
  // or grows stored.
  put("TablaPerfiles", R"({"current":2,"profiles":[{"id":1,"animal":1,"colour":1},{"id":2,"animal":2,"colour":2,"nivel":1}]})");
  r = cmtest::runApp(page + std::vector<std::string>{tapOn(d, "kindSubtraction"), "wait 200", tapOn(d, "kindProduct"),
                                                     "wait 200", tapOn(d, "kindAddition"), "wait 200",
                                                     tapOn(d, "growsSwitch"), "wait 300", "dump"},
                     o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  // Read from disk, so this proves the choices were saved and not just shown. Entry 1 is the child
  // with id 2, the current one.
  const json list = json::parse(get("TablaPerfiles"));
  const json& child = list["profiles"][1];
  // Subtraction and product go off in turn; the third tap, on addition, is refused because it is
  // the last kind left.
  EXPECT_EQ(child["kinds"], (json{{"addition", true}, {"subtraction", false}, {"product", false}}));  // one stays on
  EXPECT_EQ(child["grows"], true);
  // The default covers a profile with no grows field, which means the same as false.
  EXPECT_EQ(list["profiles"][0].value("grows", false), false);  // the other child's stay
  EXPECT_EQ(cmtest::nodesNamed(r.dumps.at(0), "paceLevel").size(), 12u);  // each game says its level
}

}  // namespace

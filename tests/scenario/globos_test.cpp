// The balloons game, played as a child would: wait for the main menu, tap game
// 5, read the balloons and the sum from the display tree and drag the sum. The
// driver's runs repeat to the frame for a given seed and script, so a turn is
// read from one run and answered by a longer run of the same script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace {

// From the tap on the game's button: the turn starts about 800 ms later, its
// balloons have come down 3800 ms after that and the first sum shows. Bobbing
// starts 4000 ms into the turn.
constexpr int kFirstSumMs = 4800;
constexpr double kRingX = 480, kRingY = 620;

struct BalloonView {
  double x = 0, y = 0;
  int number = 0;
  std::string picture, rider, placed;  // placed: the text of a sum placed on it
  bool sad = false, happy = false;     // the rider's eyes
  json numberNode, placedNode;
};

struct TurnView {
  std::vector<BalloonView> balloons;  // 1..3 in order
  std::string sum;                    // the sum to place, "" if none
  json item;
  bool sparkles = false;
};

const json* findFirst(const json& n, const std::function<bool(const json&)>& pred) {
  if (!n.is_object()) return nullptr;
  if (pred(n)) return &n;
  auto kids = n.find("children");
  if (kids == n.end()) return nullptr;
  for (const auto& c : *kids)
    if (const json* f = findFirst(c, pred)) return f;
  return nullptr;
}

bool hasAssetPart(const json& n, const std::string& part) {
  return findFirst(n, [&](const json& x) { return x.value("asset", "").find(part) != std::string::npos; }) != nullptr;
}

TurnView readTurn(const json& dump) {
  TurnView t;
  const json* view = firstNamed(dump["tree"], "globos");
  EXPECT_NE(view, nullptr) << "no game view in the dump";
  if (!view) return t;
  for (int i = 1; i <= 3; ++i) {
    const json* g = firstNamed(*view, "globo" + std::to_string(i));
    EXPECT_NE(g, nullptr) << "balloon " << i;
    if (!g) continue;
    BalloonView b;
    b.x = (*g)["x"].get<double>();
    b.y = (*g)["y"].get<double>();
    for (const auto& k : (*g)["children"]) {
      const std::string name = k.value("name", "");
      if (name == "picture") b.picture = k.value("asset", "");
      if (name == "number") {
        b.number = std::stoi(k["text"].get<std::string>());
        b.numberNode = k;
      }
      if (name == "item") {
        b.placed = k["text"].get<std::string>();
        b.placedNode = k;
      }
      if (name.find(".json") != std::string::npos) {
        b.rider = name.substr(0, name.find('/'));
        b.sad = hasAssetPart(k, "eye_sad");
        b.happy = hasAssetPart(k, "eye_happy");
      }
    }
    t.balloons.push_back(b);
  }
  if (const json* icons = firstNamed(*view, "iconos")) {
    if (const json* item = firstNamed(*icons, "item")) {
      t.sum = (*item)["text"].get<std::string>();
      t.item = *item;
    }
    t.sparkles = hasAssetPart(*icons, "brillo");
  }
  return t;
}

int valueOf(const std::string& sum) {
  const size_t plus = sum.find('+');
  if (plus == std::string::npos) return -1;
  return std::stoi(sum.substr(0, plus)) + std::stoi(sum.substr(plus + 1));
}

// The balloon (0-based) whose number the sum makes.
int ownBalloon(const TurnView& t) {
  for (size_t i = 0; i < t.balloons.size(); ++i)
    if (t.balloons[i].number == valueOf(t.sum)) return static_cast<int>(i);
  ADD_FAILURE() << "no balloon shows " << valueOf(t.sum) << " for " << t.sum;
  return 0;
}

// A drag of the sum from the ring to (x, y), let go there.
std::vector<std::string> dragTo(double x, double y) {
  return {at("down", kRingX, kRingY), at("move", (kRingX + x) / 2, (kRingY + y) / 2), at("move", x, y), at("up", x, y)};
}

// A game session: the script so far, replayed from the launch at every run.
class Session : public cmtest::GameSession {
 public:
  explicit Session(AppOptions o = {}) : GameSession(5, std::move(o), kFirstSumMs) {}
};

std::filesystem::path docsWith(const json& settings) {
  auto dir = cmtest::scratchDir("globos-docs");
  std::ofstream(dir / "TablaSettings.json") << settings.dump();
  return dir;
}

// ---------------------------------------------------------------------------

TEST(GlobosTurn, WrongDropsShakeTheOwnRidersHeadTheRuleFollowsTheBobbingAndThreeRightDropsWin) {
  // The turn as it stands, and where the balloons have bobbed to at the moments of the drops below.
  Session s;
  Session probe = s;
  probe.add({"dump", "wait 1700", "dump", "wait 1000", "dump"});
  AppRun r1 = probe.run();
  ASSERT_EQ(r1.dumps.size(), 3u);
  const json& d1 = r1.dumps[0];
  EXPECT_EQ(d1["scene"], "globos");
  EXPECT_EQ(d1["globals"]["nJuego"], 5);
  const TurnView t1 = readTurn(d1);
  ASSERT_EQ(t1.balloons.size(), 3u);
  std::set<int> numbers;
  const double x1 = 480 - 300 - 160 / 2.0, rest[3][2] = {{x1, 250}, {480, 280}, {960 - x1, 210}};
  for (int i = 0; i < 3; ++i) {
    const BalloonView& b = t1.balloons[static_cast<size_t>(i)];
    numbers.insert(b.number);
    EXPECT_GE(b.number, 2);
    EXPECT_LE(b.number, 16) << "nivel 1, first turn: R = 11";
    EXPECT_NEAR(b.x, rest[i][0], 0.01) << "balloon " << i + 1;
    EXPECT_NEAR(b.y, rest[i][1], 0.5) << "balloon " << i + 1;
    EXPECT_TRUE(b.picture == "barcas/globo" + std::to_string(i + 1) + ".png" ||
                b.picture == "barcas/globo" + std::to_string(i + 2) + ".png")
        << b.picture;
    EXPECT_NEAR(b.numberNode["y"].get<double>(), b.y - 30, 0.5);
    EXPECT_TRUE(b.placed.empty());
  }
  EXPECT_EQ(numbers.size(), 3u) << "three distinct numbers";
  // Three neighbours of the standard list ride.
  const std::vector<std::string> list = {"ardilla", "koala", "conejo", "mapache", "mofeta", "zorro"};
  auto place = [&](const std::string& n) { return std::find(list.begin(), list.end(), n) - list.begin(); };
  EXPECT_EQ(place(t1.balloons[1].rider), place(t1.balloons[0].rider) + 1) << t1.balloons[0].rider << " " << t1.balloons[1].rider;
  EXPECT_EQ(place(t1.balloons[2].rider), place(t1.balloons[0].rider) + 2) << t1.balloons[2].rider;
  ASSERT_FALSE(t1.sum.empty()) << "the first sum shows once the balloons are down";
  EXPECT_NEAR(t1.item["x"].get<double>(), kRingX, 0.01);
  EXPECT_NEAR(t1.item["y"].get<double>(), kRingY, 0.01);
  const int own = ownBalloon(t1), other = (own + 1) % 3;

  // The moments of the two later drops: there the own balloon has bobbed more
  // than 5 units below its rest, so a point 135 units above the bobbed spot is
  // under 130 from the resting one, and 125 units below it over 130.
  const BalloonView missAt = readTurn(r1.dumps[1]).balloons[static_cast<size_t>(own)];
  const BalloonView hitAt = readTurn(r1.dumps[2]).balloons[static_cast<size_t>(own)];
  const double restY = rest[own][1];
  ASSERT_GT(missAt.y - restY, 5.5) << "the test needs the balloon well down at its drop";
  ASSERT_GT(hitAt.y - restY, 5.5);
  const double missX = missAt.x, missY = missAt.y - 40 - 135;
  const double hitX = hitAt.x, hitY = hitAt.y - 40 + 125;
  ASSERT_LT(std::hypot(missX - missAt.x, missY - (restY - 40)), 130);
  ASSERT_GT(std::hypot(hitX - hitAt.x, hitY - (restY - 40)), 130);

  // 1. Onto another balloon, right on its spot: wrong.
  const BalloonView& ob = t1.balloons[static_cast<size_t>(other)];
  s.add(dragTo(ob.x, ob.y - 40));
  s.add({"wait 300", "dump", "wait 500", "dump", "wait 300", "dump"});
  // 2. Beside its own balloon, 135 from the bobbed spot: wrong.
  s.add({"wait 600"}).add(dragTo(missX, missY)).add({"wait 300", "dump", "wait 700"});
  // 3. 125 from the bobbed spot: right.
  s.add(dragTo(hitX, hitY)).add({"wait 100", "dump", "wait 300", "dump", "wait 1100", "dump", "sounds"});
  AppRun r2 = s.run();
  ASSERT_EQ(r2.dumps.size(), 3u + 1u + 3u);
  const TurnView w1 = readTurn(r2.dumps[0]);
  ASSERT_EQ(w1.balloons.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w1.balloons[static_cast<size_t>(i)].sad, i == own) << "only the sum's own rider shakes its head; balloon " << i + 1;
    EXPECT_TRUE(w1.balloons[static_cast<size_t>(i)].placed.empty());
  }
  EXPECT_EQ(w1.sum, t1.sum) << "the sum stays to be placed";
  const TurnView w2 = readTurn(r2.dumps[1]), w3 = readTurn(r2.dumps[2]);
  EXPECT_NEAR(w2.item["x"].get<double>(), kRingX, 0.5) << "back in the ring";
  EXPECT_NEAR(w2.item["y"].get<double>(), kRingY, 0.5);
  // Back at its own size and no longer wobbling.
  EXPECT_NEAR(widthOf(w2.item), widthOf(w3.item), 0.01);
  EXPECT_NEAR(heightOf(w2.item), heightOf(w3.item), 0.01);
  EXPECT_LT(heightOf(w3.item), 110) << "not left enlarged by the grow-in the drag stopped";
  const TurnView w4 = readTurn(r2.dumps[3]);
  EXPECT_TRUE(w4.balloons[static_cast<size_t>(own)].sad) << "the near miss is wrong too";
  EXPECT_TRUE(w4.balloons[static_cast<size_t>(own)].placed.empty());

  const TurnView p1 = readTurn(r2.dumps[4]);
  const BalloonView& placed = p1.balloons[static_cast<size_t>(own)];
  EXPECT_EQ(placed.placed, t1.sum + "=") << "the sum stays on its balloon with = appended";
  EXPECT_TRUE(p1.sum.empty()) << "no next sum yet";
  EXPECT_TRUE(p1.sparkles) << "a star burst where it landed";
  EXPECT_NEAR(placed.placedNode["x"].get<double>(), placed.x, 0.5);
  EXPECT_NEAR(placed.placedNode["y"].get<double>(), placed.y - 100, 0.5) << "above the number";
  const TurnView p2 = readTurn(r2.dumps[5]);
  EXPECT_TRUE(p2.balloons[static_cast<size_t>(own)].happy) << "its rider cheers";
  EXPECT_LT(heightOf(p2.balloons[static_cast<size_t>(own)].placedNode), heightOf(w3.item)) << "shrunk";
  const TurnView second = readTurn(r2.dumps[6]);
  ASSERT_FALSE(second.sum.empty()) << "the next sum 1400 ms later";
  const int own2 = ownBalloon(second);
  EXPECT_NE(own2, own);
  EXPECT_EQ(second.balloons[static_cast<size_t>(own)].placed, t1.sum + "=") << "the placed sum rides on";

  const auto& log = r2.sounds.at(0);
  EXPECT_EQ(countStartingWith(log, "played mp3/pop2.mp3"), 3);
  EXPECT_EQ(countStartingWith(log, "played mp3/click10.mp3"), 3) << "each touch of the sum";
  EXPECT_EQ(countStartingWith(log, "played mp3/wrong5.mp3"), 2);
  EXPECT_EQ(countStartingWith(log, "played mp3/click6.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/confirm2.mp3"), 1);
  // One chime for each new sum (after the balloons' pops: the turn's jingle may be this one too).
  const auto firstPopAt = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("played mp3/pop2.mp3", 0) == 0; });
  EXPECT_EQ(countStartingWith(std::vector<std::string>(firstPopAt, log.end()), "played mp3/positive1.mp3"), 2);
  EXPECT_EQ(countStartingWith(log, "played mp3/musica"), 1);

  // The second and third sums, each read from the run before.
  s.add(dragTo(second.balloons[static_cast<size_t>(own2)].x, second.balloons[static_cast<size_t>(own2)].y - 40));
  s.add({"wait 1500", "dump"});
  AppRun r3 = s.run();
  const TurnView third = readTurn(r3.dumps.back());
  ASSERT_FALSE(third.sum.empty());
  const int own3 = ownBalloon(third);
  EXPECT_EQ(third.balloons[static_cast<size_t>(own2)].placed, second.sum + "=");
  EXPECT_EQ(std::set<int>({own, own2, own3}).size(), 3u) << "each balloon is asked once";

  Session leave = s;  // the same game, left during the 1000 ms before the win
  s.add(dragTo(third.balloons[static_cast<size_t>(own3)].x, third.balloons[static_cast<size_t>(own3)].y - 40));
  // The last sum's pause of 1400 ms, then 1000 ms to the win.
  s.add({"wait 2300", "dump", "wait 200", "dump", "sounds", "wait 6700", "dump", "wait 200", "dump", "sounds"});
  AppRun r4 = s.run();
  const size_t n = r4.dumps.size();
  ASSERT_GE(n, 4u);
  const json& before = r4.dumps[n - 4];
  const json& won = r4.dumps[n - 3];
  EXPECT_EQ(before["globals"]["TablaLEADER"]["LEVELS"][4], 0) << "not yet at 2300 ms";
  EXPECT_NE(before["overlay"], "celebration");
  EXPECT_EQ(won["overlay"], "celebration");
  EXPECT_EQ(won["globals"]["TablaLEADER"]["LEVELS"][4], 1);
  EXPECT_EQ(won["globals"]["CompletaNivel"], true);
  EXPECT_EQ(won["globals"]["nivel"], 1) << "the first win raises nothing";
  json saved = json::parse(std::ifstream(r4.docs() / "TablaLEADER.json"));
  EXPECT_EQ(saved["LEVELS"][4], 1);
  const TurnView done = readTurn(won);
  for (int i = 0; i < 3; ++i) {
    const BalloonView& b = done.balloons[static_cast<size_t>(i)];
    EXPECT_EQ(valueOf(b.placed.substr(0, b.placed.size() - 1)), b.number) << b.placed;
    EXPECT_EQ(b.placed.back(), '=');
  }
  ASSERT_EQ(r4.sounds.size(), 3u);
  const auto& winLog = r4.sounds[1];
  ASSERT_GE(winLog.size(), 2u);
  EXPECT_EQ(countStartingWith(winLog, "played mp3/aplausos1.mp3"), 1);
  EXPECT_EQ(countStartingWith(winLog, "played mp3/win4.mp3"), 1);
  // All audio stops before the applause: the turn's music ends with the win.
  auto applause = std::find_if(winLog.begin(), winLog.end(), [](const std::string& l) { return l.rfind("played mp3/aplausos1.mp3", 0) == 0; });
  ASSERT_NE(applause, winLog.end());
  auto lastOther = std::find_if(std::make_reverse_iterator(applause), winLog.rend(),
                                [](const std::string& l) { return l.rfind("load ", 0) != 0; });
  ASSERT_NE(lastOther, winLog.rend());
  EXPECT_EQ(*lastOther, "stop all");

  // 7000 ms after the win: the next turn, its range widened by 10 (numbers 2 .. 26).
  const TurnView still = readTurn(r4.dumps[n - 2]);
  EXPECT_FALSE(still.balloons.at(0).placed.empty()) << "the old turn until 7000 ms";
  const TurnView next = readTurn(r4.dumps[n - 1]);
  std::set<int> nextNumbers;
  for (const BalloonView& b : next.balloons) {
    nextNumbers.insert(b.number);
    EXPECT_GE(b.number, 2);
    EXPECT_LE(b.number, 26);
    EXPECT_TRUE(b.placed.empty());
    EXPECT_LT(b.y, 0) << "the new balloons start coming down";
  }
  EXPECT_EQ(nextNumbers.size(), 3u);
  EXPECT_EQ(countIn(r4.console, "nuevoturno"), 2);
  EXPECT_EQ(countStartingWith(r4.sounds[2], "played mp3/musica"), 2) << "a fresh track for the new turn";

  // Leaving in the 1000 ms before the win records nothing, and nothing follows.
  AppRun r0 = cmtest::runApp({"wait " + std::to_string(kMenuReadyMs), menuTap(5, {}), "wait 1000", "dump", "quit"});
  auto home = cmtest::nodesNamed(r0.dumps.at(0), "home");
  ASSERT_EQ(home.size(), 1u);
  leave.add(dragTo(third.balloons[static_cast<size_t>(own3)].x, third.balloons[static_cast<size_t>(own3)].y - 40));
  leave.add({"wait 1900", tapOn(home[0]), "wait 1500", "dump", "wait 8000", "dump"});
  AppRun r5 = leave.run();
  const json& left = r5.dumps.back();
  EXPECT_EQ(left["scene"], "intro");
  EXPECT_NE(left["overlay"], "celebration");
  EXPECT_EQ(left["globals"]["TablaLEADER"]["LEVELS"][4], 0);
  json notSaved = json::parse(std::ifstream(r5.docs() / "TablaLEADER.json"));
  EXPECT_EQ(notSaved["LEVELS"][4], 0);
  EXPECT_EQ(countIn(r5.console, "nuevoturno"), 1);
}

// ---------------------------------------------------------------------------
// Layout at the three screen shapes.

TEST(GlobosLayout, BalloonsRingAndSkyFitEachScreenShape) {
  for (const char* size : {"960x720", "1280x720", "2340x1080"}) {
    AppOptions o;
    o.size = size;
    Session s(o);
    s.add({"dump"});
    AppRun r = s.run();
    ASSERT_EQ(r.dumps.size(), 1u) << size;
    const json& d = r.dumps[0];
    const double left = d["globals"]["LEFT"].get<double>(), right = d["globals"]["RIGHT"].get<double>();
    const TurnView t = readTurn(d);
    ASSERT_EQ(t.balloons.size(), 3u) << size;
    const double xs[3] = {480 - 300 + left / 2, 480, 480 + 300 - left / 2};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(t.balloons[static_cast<size_t>(i)].x, xs[i], 0.01) << size << " balloon " << i + 1;
      const json* g = firstNamed(d["tree"], "globo" + std::to_string(i + 1));
      ASSERT_NE(g, nullptr);
      EXPECT_GE((*g)["bounds"]["xMin"].get<double>(), left) << size << " balloon " << i + 1;
      EXPECT_LE((*g)["bounds"]["xMax"].get<double>(), right) << size << " balloon " << i + 1;
      EXPECT_GE((*g)["bounds"]["yMin"].get<double>(), 0) << size << " balloon " << i + 1;
      // The number fits inside the envelope.
      const json& num = t.balloons[static_cast<size_t>(i)].numberNode;
      EXPECT_LE(widthOf(num), 200.5) << size;
    }
    const json* sky = firstNamed(d["tree"], "cielo");
    ASSERT_NE(sky, nullptr);
    EXPECT_LE((*sky)["bounds"]["xMin"].get<double>(), left + 0.5) << size;
    EXPECT_GE((*sky)["bounds"]["xMax"].get<double>(), right - 0.5) << size;
    auto bands = cmtest::nodesNamed(d, "nubes0");
    ASSERT_EQ(bands.size(), 2u);
    const double bandL = std::min(bands[0]["bounds"]["xMin"].get<double>(), bands[1]["bounds"]["xMin"].get<double>());
    const double bandR = std::max(bands[0]["bounds"]["xMax"].get<double>(), bands[1]["bounds"]["xMax"].get<double>());
    EXPECT_LE(bandL, left) << size << ": the cloud band covers the screen";
    EXPECT_GE(bandR, right) << size;
    auto home = cmtest::nodesNamed(d, "home");
    ASSERT_EQ(home.size(), 1u);
    EXPECT_GE(home[0]["bounds"]["xMin"].get<double>(), left) << size;
    EXPECT_FALSE(t.sum.empty()) << size;
  }
}

// ---------------------------------------------------------------------------
// Sound settings.

TEST(GlobosSound, EffectsOnlyWhileSoundOnMusicOnlyWhileMusicOn) {
  struct Case {
    bool sound, music;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    AppOptions o;
    o.docs = docsWith({{"SoundOn", c.sound}, {"MusicOn", c.music}, {"nivel", 1}});
    // The sounds from the moment the game is entered (the splash and the menu had theirs).
    AppRun menu = cmtest::runApp({"wait " + std::to_string(kMenuReadyMs), "sounds", "quit"}, o);
    Session s(o);
    s.add(dragTo(100, 100)).add({"wait 600", "sounds"});
    AppRun r = s.run();
    const auto& all = r.sounds.at(0);
    ASSERT_GE(all.size(), menu.sounds.at(0).size());
    const std::vector<std::string> log(all.begin() + static_cast<long>(menu.sounds.at(0).size()), all.end());
    const int music = countStartingWith(log, "played mp3/musica");
    int effects = 0;
    for (const auto& l : log)
      if (l.rfind("played", 0) == 0 && l.find("mp3/musica") == std::string::npos) ++effects;
    if (c.sound) {
      EXPECT_EQ(music, 0) << "music off";
      EXPECT_EQ(countStartingWith(log, "played mp3/pop2.mp3"), 3);
      EXPECT_EQ(countStartingWith(log, "played mp3/wrong5.mp3"), 1);
    } else {
      EXPECT_EQ(music, 1) << "music plays with the effects off";
      EXPECT_EQ(effects, 0) << ::testing::PrintToString(log);
    }
  }
}

}  // namespace

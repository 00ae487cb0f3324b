// The even-and-odd game, played as a child would: wait for the main menu,
// let it slide to the game buttons, tap game 10, read the queue from the
// display tree and press the arrows. The driver's runs are repeatable to the
// frame for a given seed and script, so a turn is read from one run and
// answered by a longer run of the same script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "games/parimpar/parimpar.h"
#include "tests/support/in_process.h"
#include "tests/support/scenario.h"

namespace {

// After a win the next turn starts at 7000 ms; the level-complete overlay may
// hold the screen a little longer, so play resumes after this.
constexpr int kNextTurnPlayMs = 7500;

constexpr double kAlto = 720, kMid = 480;

struct Critter {
  int number = 0;
  double x = 0, y = 0, width = 0;
};

struct Turn {
  std::vector<Critter> queue;  // far end first, front item last
  std::vector<Critter> targets;
  bool dead = false;           // the warning picture is up
};

Critter critterOf(const json& group) {
  Critter c;
  c.x = group["x"].get<double>();
  c.y = group["y"].get<double>();
  for (const auto& k : group["children"])
    if (k.value("name", "") == "pic") {
      std::string a = k["asset"];  // critter/figN.png
      c.number = std::stoi(a.substr(std::string("critter/fig").size()));
      c.width = k["bounds"]["xMax"].get<double>() - k["bounds"]["xMin"].get<double>();
    }
  return c;
}

Turn readTurn(const json& dump) {
  Turn t;
  const json& v = gameView(dump, "parimpar");
  if (const json* q = firstNamed(v, "queue"))
    for (const auto& c : (*q)["children"]) t.queue.push_back(critterOf(c));
  if (const json* g = firstNamed(v, "targets"))
    for (const auto& c : (*g)["children"]) t.targets.push_back(critterOf(c));
  t.dead = firstNamed(v, "dead") != nullptr;
  return t;
}

// A game session: the script so far, replayed from the launch at every run.
class Session : public cmtest::GameSession {
 public:
  explicit Session(AppOptions o = {}) : GameSession(10, std::move(o)) {}
  Session& add(const std::vector<std::string>& more) {
    GameSession::add(more);
    return *this;
  }
  // The arrows, read from a dump of the game.
  std::string tapSide(const json& dump, int side) const {
    auto b = cmtest::nodesNamed(dump, side < 0 ? "buttonLeft" : "buttonRight");
    EXPECT_EQ(b.size(), 1u);
    return b.empty() ? "tap 0 0" : tapAt(cmtest::centreOf(b[0]));
  }
  static int sideOf(int number) { return number % 2 == 0 ? -1 : 1; }
  // Answers every item of the turn right, front first, each after the last one has landed.
  Session& answerAll(const json& dump) {
    Turn t = readTurn(dump);
    for (size_t k = t.queue.size(); k-- > 0;) {
      lines_.push_back(tapSide(dump, sideOf(t.queue[k].number)));
      if (k > 0) lines_.push_back("wait 200");
    }
    return *this;
  }
};

void expectTargetsSorted(const Turn& t, const std::vector<double>& factors) {
  ASSERT_EQ(t.targets.size(), factors.size());
  for (size_t j = 0; j < factors.size(); ++j) {
    const Critter& c = t.targets[j];
    EXPECT_NEAR(c.x, kMid + 300 * factors[j], 0.5) << "target " << j + 1;
    EXPECT_NEAR(c.y, 350, 0.5) << "target " << j + 1;
    // Targets 1, 3 show even numbers, on the left; 2, 4 odd ones, on the right.
    EXPECT_EQ(c.number % 2 == 0, j % 2 == 0) << "target " << j + 1 << " shows " << c.number;
  }
  for (const Critter& q : t.queue)
    EXPECT_TRUE(std::any_of(t.targets.begin(), t.targets.end(), [&](const Critter& c) { return c.number == q.number; }))
        << "an item shows " << q.number << ", which no target shows";
}

// ---------------------------------------------------------------------------

TEST(ParImparTurns, ThreeTurnsGrowSortingEveryItemRightWinsAndTheThirdWinRaisesTheDifficulty) {
  Session s;
  s.add({"dump"});
  AppRun r1 = s.run();
  ASSERT_EQ(r1.dumps.size(), 1u);
  const json& d1 = r1.dumps[0];
  EXPECT_EQ(d1["scene"], "parimpar");
  EXPECT_EQ(d1["globals"]["nJuego"], 10);
  Turn t1 = readTurn(d1);
  ASSERT_EQ(t1.queue.size(), 13u);
  expectTargetsSorted(t1, {-1, 1});
  // The front item stands full size at ALTO - 200; the far end is tiny, near y = 50.
  EXPECT_NEAR(t1.queue.back().y, kAlto - 200, 0.5);
  EXPECT_NEAR(t1.queue.front().y, 50 + 470 * std::pow(1 / 13.0, 5), 0.5);
  EXPECT_GT(t1.queue.back().width, 20 * t1.queue.front().width);
  for (size_t i = 1; i < t1.queue.size(); ++i) EXPECT_GT(t1.queue[i].y, t1.queue[i - 1].y);

  // Sort all 13; the last one lands on its target and stays. Presses during the wait count for nothing.
  s.answerAll(d1).add({"wait 200", "dump", s.tapSide(d1, -1), s.tapSide(d1, 1), "wait 6700", "dump", "wait 200",
                       "dump", "sounds"});
  AppRun r2 = s.run();
  ASSERT_EQ(r2.dumps.size(), 4u);
  const json& won = r2.dumps[1];
  Turn tw = readTurn(won);
  ASSERT_EQ(tw.queue.size(), 1u);
  EXPECT_NEAR(tw.queue[0].y, 350, 0.5);
  EXPECT_TRUE(std::any_of(tw.targets.begin(), tw.targets.end(),
                          [&](const Critter& c) { return std::abs(c.x - tw.queue[0].x) < 0.5 && c.number == tw.queue[0].number; }));
  // Recorded: one star at easy, saved; easy unlocks nothing in this game.
  EXPECT_EQ(won["globals"]["TablaLEADER"]["LEVELS"][9], 1);
  EXPECT_EQ(won["globals"]["CompletaNivel"], true);
  EXPECT_EQ(won["globals"]["DesbloqueoNivel"], false);
  EXPECT_EQ(won["globals"]["nivel"], 1);
  json saved = json::parse(std::ifstream(r2.docs() / "TablaLEADER.json"));
  EXPECT_EQ(saved["LEVELS"][9], 1);
  // The level-complete overlay is asked for (it may not be built into this app yet).
  EXPECT_TRUE(won["overlay"] == "celebration" || r2.console.find("scene missing: celebration") != std::string::npos)
      << r2.console;

  // Still the old turn at 6900 ms, the next one at 7100 ms: 16 items, 2 targets.
  Turn waiting = readTurn(r2.dumps[2]);
  EXPECT_EQ(waiting.queue.size(), 1u);
  EXPECT_EQ(countIn(r2.console, "nuevoturno"), 2) << "one turn at entry and one after the win";
  Turn t2 = readTurn(r2.dumps[3]);
  EXPECT_EQ(t2.queue.size(), 16u);
  expectTargetsSorted(t2, {-1, 1});

  const auto& log = r2.sounds.at(0);
  EXPECT_EQ(countStartingWith(log, "played mp3/confirm"), 13);
  EXPECT_EQ(countStartingWith(log, "played mp3/coloca5.mp3"), 12) << "the last item wins without its landing sound";
  EXPECT_EQ(countStartingWith(log, "played mp3/wrong5.mp3"), 0);
  EXPECT_EQ(countStartingWith(log, "played mp3/aplausos1.mp3"), 1);
  // The win sounds come right after the last confirm, and the music changes with the turn.
  auto lastConfirm = std::find_if(log.rbegin(), log.rend(), [](const std::string& l) { return l.rfind("played mp3/confirm", 0) == 0; });
  ASSERT_NE(lastConfirm, log.rend());
  auto before = std::vector<std::string>(log.begin(), lastConfirm.base());
  EXPECT_EQ(countStartingWith(before, "played mp3/boton1.mp3"), 13) << "each press clicks";
  auto after = std::vector<std::string>(lastConfirm.base(), log.end());
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[0].rfind("played mp3/aplausos1.mp3", 0), 0u) << after[0];
  EXPECT_EQ(after[1].rfind("played mp3/positive3.mp3", 0), 0u) << after[1];
  EXPECT_EQ(countStartingWith(after, "played mp3/positive3.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/musica"), 2);

  // Third turn: 19 items and 3 targets, two of them even.
  s.add({"wait " + std::to_string(kNextTurnPlayMs - 7000)}).answerAll(r2.dumps[3]).add(
      {"wait " + std::to_string(kNextTurnPlayMs), "dump"});
  AppRun r3 = s.run();
  const json& d3 = r3.dumps.back();
  Turn t3 = readTurn(d3);
  EXPECT_EQ(t3.queue.size(), 19u);
  expectTargetsSorted(t3, {-1.3, 1, -0.7});
  EXPECT_EQ(d3["globals"]["nivel"], 1);

  // The third win raises nivel (in memory only); the fourth queue grows by 3 x 2.
  s.answerAll(d3).add({"wait 200", "dump", "wait " + std::to_string(kNextTurnPlayMs), "dump"});
  AppRun r4 = s.run();
  const json& third = r4.dumps[r4.dumps.size() - 2];
  EXPECT_EQ(readTurn(third).queue.size(), 1u);
  EXPECT_EQ(third["globals"]["nivel"], 2);
  EXPECT_EQ(third["globals"]["TablaLEADER"]["LEVELS"][9], 1) << "won at easy: the raise comes after the record";
  json settings = json::parse(std::ifstream(r4.docs() / "TablaSettings.json"));
  EXPECT_EQ(settings["nivel"], 1);
  Turn t4 = readTurn(r4.dumps.back());
  EXPECT_EQ(t4.queue.size(), 25u);
  EXPECT_EQ(t4.targets.size(), 3u);
}

TEST(ParImparAnswers, AWrongAnswerWarnsAndLocksTheArrowsFor3300MsAndTheItemStays) {
  Session s;
  s.add({"dump"});
  AppRun r0 = s.run();
  const json& d = r0.dumps.at(0);
  Turn t = readTurn(d);
  ASSERT_EQ(t.queue.size(), 13u);
  const Critter front = t.queue.back();
  const int right = Session::sideOf(front.number);
  s.add({s.tapSide(d, -right), "wait 100", "dump",                          // 100 ms: the warning grows
         "wait 1400", s.tapSide(d, right), s.tapSide(d, -right), "wait 100", "dump",  // 1600 ms: both ignored
         "wait 1550", s.tapSide(d, right), "wait 50", "dump",               // 3200 ms: still locked
         "wait 250", "dump",                                                // 3450 ms: warning gone
         s.tapSide(d, right), "wait 250", "dump", "sounds"});
  AppRun r = s.run();
  ASSERT_EQ(r.dumps.size(), 6u);
  for (int k = 1; k <= 3; ++k) {
    Turn now = readTurn(r.dumps[k]);
    EXPECT_EQ(now.queue.size(), 13u) << "dump " << k;
    EXPECT_EQ(now.queue.back().number, front.number) << "dump " << k;
    EXPECT_NEAR(now.queue.back().y, front.y, 0.5) << "dump " << k;
    EXPECT_TRUE(now.dead) << "dump " << k;
  }
  auto dead = cmtest::nodesNamed(r.dumps[1], "dead");
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0]["asset"], "images/dead.png");
  EXPECT_NEAR(dead[0]["x"].get<double>(), front.x, 0.5);
  EXPECT_NEAR(dead[0]["y"].get<double>(), front.y, 0.5);
  Turn gone = readTurn(r.dumps[4]);
  EXPECT_FALSE(gone.dead);
  EXPECT_EQ(gone.queue.size(), 13u);
  EXPECT_EQ(readTurn(r.dumps[5]).queue.size(), 12u) << "answered again once the lock is over";
  const auto& log = r.sounds.at(0);
  EXPECT_EQ(countStartingWith(log, "played mp3/wrong5.mp3"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/confirm"), 1);
  EXPECT_EQ(countStartingWith(log, "played mp3/boton1.mp3"), 5);
}

TEST(ParImparAnswers, EveryAnswerAndTheWonTurnAreKeptInTheProgressJournal) {
  Session s;
  s.add({"dump"});
  AppRun r0 = s.run();
  const json& d = r0.dumps.at(0);
  Turn t = readTurn(d);
  ASSERT_EQ(t.queue.size(), 13u);
  const int right = Session::sideOf(t.queue.back().number);
  s.add({s.tapSide(d, -right), "wait 3400"});
  s.answerAll(d).add({"wait 7600", "dump"});
  AppRun r1 = s.run();
  auto home = cmtest::nodesNamed(r1.dumps.at(1), "home");
  ASSERT_EQ(home.size(), 1u);
  s.add({tapAt(cmtest::centreOf(home[0])), "wait 700", "dump"});
  AppRun r = s.run();
  EXPECT_EQ(r.dumps.at(2)["scene"], "intro");
  std::ifstream jf(r.docs() / "TablaDiario.json");
  ASSERT_TRUE(jf.good());
  const json journal = json::parse(jf);
  ASSERT_EQ(journal["days"].size(), 1u);
  const json& e = journal["days"].begin().value()["10"];
  EXPECT_EQ(e["right"], 13);
  EXPECT_EQ(e["wrong"], 1);
  EXPECT_EQ(e["won"], 1);
  EXPECT_EQ(e["kinds"]["parity 1-10"], (json{{"right", 13}, {"wrong", 1}}));
  // Time played: the visit from the tile to home, about 15 s of the clock.
  EXPECT_GT(e["seconds"].get<double>(), 10.0);
  EXPECT_LT(e["seconds"].get<double>(), 25.0);
}

TEST(ParImparAnswers, APressDuringTheFlightCountsForNothingAndTheQueueStepsForward) {
  Session s;
  s.add({"dump"});
  const json d = s.run().dumps.at(0);
  Turn t = readTurn(d);
  ASSERT_EQ(t.queue.size(), 13u);
  // The second press is the right answer for the next item, but comes while the first one flies.
  s.add({s.tapSide(d, Session::sideOf(t.queue[12].number)), s.tapSide(d, Session::sideOf(t.queue[11].number)),
         "wait 1100", "dump", "sounds"});
  AppRun r = s.run();
  Turn after = readTurn(r.dumps.at(1));
  ASSERT_EQ(after.queue.size(), 12u);
  EXPECT_EQ(after.queue.back().number, t.queue[11].number);
  EXPECT_EQ(countStartingWith(r.sounds.at(0), "played mp3/confirm"), 1);
  EXPECT_EQ(countStartingWith(r.sounds.at(0), "played mp3/coloca5.mp3"), 1);
  // With m = 12 left, item i stands at y = 50 + 470 i^5 / (m^4 (m + 1)) at scale (i/m)^3.
  const double m = 12;
  for (int i : {1, 6, 12}) {
    const Critter& c = after.queue[static_cast<size_t>(i - 1)];
    EXPECT_NEAR(c.y, 50 + 470 * std::pow(i, 5) / (std::pow(m, 4) * (m + 1)), 0.5) << i;
    EXPECT_NEAR(c.width / after.queue.back().width, std::pow(i / m, 3), 0.01) << i;
  }
}

// ---------------------------------------------------------------------------
// Screen layout and labels.

struct LangCase {
  std::string lang, even, odd;
};

void PrintTo(const LangCase& c, std::ostream* os) { *os << '"' << c.lang << '"'; }

class ParImparLabels : public ::testing::TestWithParam<LangCase> {};

TEST_P(ParImparLabels, TheArrowsAreLabelledInTheDevicesLanguage) {
  AppOptions o;
  o.lang = GetParam().lang;
  Session s(o);
  s.add({"dump"});
  AppRun r = s.run();
  const json& d = r.dumps.at(0);
  auto left = cmtest::nodesNamed(d, "labelLeft"), right = cmtest::nodesNamed(d, "labelRight");
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(left[0]["text"], GetParam().even);
  EXPECT_EQ(right[0]["text"], GetParam().odd);
  EXPECT_EQ(left[0]["type"], "embossedtext");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ParImparLabels,
    ::testing::Values(LangCase{"es-ES", "PAR", "IMPAR"}, LangCase{"en-GB", "EVEN", "ODD"},
                      LangCase{"fr-FR", "PAIR", "IMPAIR"}, LangCase{"it-IT", "PARI", "DISPARI"},
                      LangCase{"pt-BR", "PAR", "IMPAR"}, LangCase{"ru", "ЧЕТНЫЕ", "НЕЧЕТНЫЕ"},
                      LangCase{"de-DE", "GERADE", "UNGERADE"},
                      LangCase{"ja-JP", "EVEN", "ODD"},     // no match: English
                      LangCase{"es-DE", "GERADE", "UNGERADE"}  // a later match wins
                      ),
    [](const auto& info) {
      std::string n = info.param.lang;
      std::replace(n.begin(), n.end(), '-', '_');
      return n;
    });

class ParImparLayout : public ::testing::TestWithParam<std::string> {};

TEST_P(ParImparLayout, ArrowsLabelsAndHomeStandInTheirCornersOfTheVisibleArea) {
  AppOptions o;
  o.size = GetParam();
  Session s(o);
  s.add({"dump"});
  const json d = s.run().dumps.at(0);
  const double left = d["globals"]["LEFT"], right = d["globals"]["RIGHT"];
  auto one = [&](const std::string& name) {
    auto f = cmtest::nodesNamed(d, name);
    EXPECT_EQ(f.size(), 1u) << name;
    return f.empty() ? json::object() : f[0];
  };
  json bl = one("buttonLeft"), br = one("buttonRight"), home = one("home"), bg = one("fondo");
  EXPECT_NEAR(bl["x"].get<double>(), left + 180, 0.5);
  EXPECT_NEAR(br["x"].get<double>(), right - 180, 0.5);
  EXPECT_NEAR(bl["y"].get<double>(), kAlto - 150, 0.5);
  EXPECT_NEAR(br["y"].get<double>(), kAlto - 150, 0.5);
  EXPECT_NEAR(bl["alpha"].get<double>(), 0.5, 0.01);
  EXPECT_EQ(bl["asset"], "images/next.png");
  EXPECT_EQ(br["asset"], "images/next.png");
  EXPECT_NEAR(one("labelLeft")["x"].get<double>(), left + 180, 0.5);
  EXPECT_NEAR(one("labelRight")["y"].get<double>(), kAlto - 50, 0.5);
  EXPECT_NEAR(home["x"].get<double>(), left + 150, 0.5);
  EXPECT_NEAR(home["y"].get<double>(), 42, 0.5);
  EXPECT_NEAR(home["alpha"].get<double>(), 0.8, 0.01);
  EXPECT_EQ(home["asset"], "home.png");
  // The backdrop covers the visible width, and every piece lies inside it.
  EXPECT_LE(bg["bounds"]["xMin"].get<double>(), left + 0.5);
  EXPECT_GE(bg["bounds"]["xMax"].get<double>(), right - 0.5);
  for (const json* n : {&bl, &br, &home}) {
    EXPECT_GE((*n)["bounds"]["xMin"].get<double>(), left - 0.5) << (*n)["name"];
    EXPECT_LE((*n)["bounds"]["xMax"].get<double>(), right + 0.5) << (*n)["name"];
  }
  for (const Critter& c : readTurn(d).targets) {
    EXPECT_GE(c.x - c.width / 2, left - 0.5);
    EXPECT_LE(c.x + c.width / 2, right + 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ParImparLayout, ::testing::Values("1280x720", "960x720"),
                         [](const auto& info) { return "s" + info.param; });

TEST(ParImparSound, WithSoundOffOnlyTheMusicPlays) {
  auto docs = cmtest::scratchDir("parimpar-soundoff");
  std::ofstream(docs / "TablaSettings.json") << R"({"SoundOn":false,"MusicOn":true,"nivel":1})";
  AppOptions o;
  o.docs = docs;
  Session s(o);
  s.add({"dump"});
  const json d = s.run().dumps.at(0);
  Turn t = readTurn(d);
  ASSERT_FALSE(t.queue.empty());
  const int right = Session::sideOf(t.queue.back().number);
  s.add({s.tapSide(d, right), "wait 300", s.tapSide(d, right), "wait 100", "sounds"});
  AppRun r = s.run();
  const auto& log = r.sounds.at(0);
  EXPECT_EQ(countStartingWith(log, "played mp3/musica"), 1);
  for (const auto& l : log)
    for (const char* effect : {"boton1", "confirm", "coloca5", "wrong5"}) EXPECT_EQ(l.find(effect), std::string::npos) << l;
}

// ---------------------------------------------------------------------------
// Leaving during the wait after a win, in this process: the real app with a
// stand-in level-complete overlay that can be closed at once, so that the home
// button is free while the next turn is pending.

class ParImparInProcess : public cmtest::InProcessApp {
 protected:
  void SetUp() override { startApp(5, "parimpar-inproc", kMenuReadyMs); }
  static std::vector<int> queueNumbers() {
    std::vector<int> out;
    auto* q = dynamic_cast<eng::Group*>(inView("queue"));
    if (!q) return out;
    for (auto& item : q->children()) {
      auto* pic = find(item.get(), "pic");
      std::string a = pic ? pic->assetName() : "";
      out.push_back(a.empty() ? 0 : std::stoi(a.substr(std::string("critter/fig").size())));
    }
    return out;
  }
  void enterFromMenu() { enterGame(10, "parimpar", kEnterMs); }
  void winTurn() {
    auto numbers = queueNumbers();
    ASSERT_FALSE(numbers.empty());
    for (size_t k = numbers.size(); k-- > 0;) {
      tap(inView(numbers[k] % 2 == 0 ? "buttonLeft" : "buttonRight"));
      eng::engine().advance(200);
    }
  }
};

TEST_F(ParImparInProcess, LeavingDuringTheWaitCancelsTheNextTurnAndComingBackStartsOneAtOnce) {
  enterFromMenu();
  auto* game = static_cast<cm::ParImparScene*>(eng::engine().scenes().find("parimpar"));
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(turnsLogged(), 1);
  winTurn();
  EXPECT_EQ(eng::engine().scenes().overlayName(), "celebration");
  EXPECT_EQ(cm::levelEntry(10), 1);
  eng::engine().scenes().hideOverlay();
  eng::engine().advance(1000);
  // With the overlay gone, presses during the wait click and change nothing.
  eng::audio().clearLog();
  tap(inView("buttonLeft"));
  tap(inView("buttonRight"));
  eng::engine().advance(400);
  const auto& log = eng::audio().playLog();
  EXPECT_EQ(countStartingWith(log, "played mp3/boton1.mp3"), 2);
  EXPECT_EQ(countStartingWith(log, "played mp3/confirm"), 0);
  EXPECT_EQ(countStartingWith(log, "played mp3/wrong5.mp3"), 0);
  EXPECT_EQ(inView("dead"), nullptr);
  EXPECT_EQ(queueNumbers().size(), 1u) << "the last critter stays on its target";

  goHome();
  eng::engine().advance(10000);
  EXPECT_EQ(turnsLogged(), 1) << "the pending turn was cancelled";
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(cm::levelEntry(10), 1) << "the win stays recorded";

  // Back in: a new turn at once, and the run state goes on (13 + 3 items, counter 2.68).
  enterFromMenu();
  EXPECT_EQ(turnsLogged(), 2);
  EXPECT_EQ(queueNumbers().size(), 16u);
  EXPECT_EQ(game->queueLength(), 16);
  EXPECT_NEAR(game->targetCounter(), 2.68, 1e-9);
  EXPECT_EQ(dynamic_cast<eng::Group*>(inView("targets"))->numChildren(), 2u);
}

TEST_F(ParImparInProcess, EveryEntryCountsAsATurnEvenWhenTheTurnWasLeftUnfinished) {
  enterFromMenu();
  auto* game = static_cast<cm::ParImparScene*>(eng::engine().scenes().find("parimpar"));
  ASSERT_NE(game, nullptr);
  std::vector<size_t> targets;
  for (int visit = 1; visit <= 6; ++visit) {
    if (visit > 1) enterFromMenu();
    EXPECT_EQ(static_cast<int>(queueNumbers().size()), 10 + 3 * visit) << visit;
    targets.push_back(dynamic_cast<eng::Group*>(inView("targets"))->numChildren());
    tap(inView("home"));
    eng::engine().advance(600 + 1200);  // the menu slides back to its buttons at once
    ASSERT_EQ(eng::engine().scenes().currentName(), "intro");
  }
  EXPECT_EQ(targets, (std::vector<size_t>{2, 2, 3, 3, 3, 4}));
  EXPECT_EQ(cm::levelEntry(10), 0) << "nothing was won";
}

}  // namespace

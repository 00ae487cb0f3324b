// Saving the progress must survive the app being killed at any moment: after
// a SIGKILL the file is either the table before the interrupted save or the
// one it was writing, never a mix, and the temporaries of cut-short saves do
// not pile up in the documents directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/globals.h"
#include "app/journal.h"
#include "app/profiles.h"
#include "app/saved.h"
#include "engine/core/log.h"
#include "engine/core/store.h"
#include "tests/support/test_util.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

json progressWithLevels(int value) {
  json t = cm::defaultProgress();
  for (auto& v : t["LEVELS"]) v = value;
  return t;
}

// Two valid progress tables; save number n writes tables[n % 2].
const json kTables[2] = {progressWithLevels(1), progressWithLevels(2)};

// Counters shared with the forked savers, in memory that survives the fork.
struct Shared {
  std::atomic<long> started{0};    // saves begun (the next save's number)
  std::atomic<long> completed{0};  // saves that returned
  std::atomic<bool> loaded{false};  // the saver has read its table and starts saving
};

// Waits (up to 5 s) until the forked saver has read its table, so that the
// kill's random delay falls among its saves and not into its start.
void waitUntilLoaded(const Shared* shared) {
  for (int i = 0; i < 50000 && !shared->loaded.load(); ++i) usleep(100);
}

std::vector<std::string> temporariesOf(const fs::path& dir, const std::string& table) {
  std::vector<std::string> found;
  for (const std::string& leaf : cmtest::listDir(dir))
    if (leaf.rfind("." + table + ".json.", 0) == 0) found.push_back(leaf);
  return found;
}

// The forked child: saves the progress through the app's path for ever,
// alternating the two tables, until it is killed.
[[noreturn]] void saveForEver(Shared* shared) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
  alarm(10);
  for (;;) {
    long n = shared->started.load();
    cm::G().TablaLEADER = kTables[n % 2];
    shared->started.store(n + 1);
    bool ok = cm::saveProgress();
    if (!ok) _exit(3);
    shared->completed.store(n + 1);
  }
}

class KillSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogQuiet(true);
    cm::resetGlobals();
    cm::setStore(std::make_unique<eng::TableStore>(tmp.path()));
  }
  void TearDown() override {
    cm::setStore(nullptr);
    cm::resetProfiles();
    cm::resetGlobals();
    eng::setLogQuiet(false);
  }
  cmtest::TempDir tmp;
};

TEST_F(KillSaveTest, ProgressFileIsAlwaysOneWholeTableAfterSigkill) {
  unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  if (const char* s = std::getenv("CM_KILL_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  std::printf("kill test seed %u (set CM_KILL_SEED to repeat)\n", seed);
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 rng(seed);

  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  Shared* shared = new (mem) Shared;

  // Kills come 0.3 to 4 ms after the fork, or up to three saves' time where
  // the disk is slow (at most 15 ms), so that saves do complete between them.
  using Clock = std::chrono::steady_clock;
  std::vector<long> saveUs;
  for (int i = 0; i < 5; ++i) {
    cm::G().TablaLEADER = kTables[(i + 1) % 2];
    const auto t0 = Clock::now();
    ASSERT_TRUE(cm::saveProgress());
    saveUs.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
  }
  std::sort(saveUs.begin(), saveUs.end());
  int maxDelay = static_cast<int>(std::clamp(3 * saveUs[2], 4000L, 15000L));
  std::printf("a save takes about %ld us; kills 300 to %d us after the fork\n", saveUs[2], maxDelay);

  // Save number 0 is the starting file.
  cm::G().TablaLEADER = kTables[0];
  ASSERT_TRUE(cm::saveProgress());
  shared->started = 1;
  shared->completed = 1;

  const fs::path file = tmp.path() / "TablaLEADER.json";
  // CM_KILL_COUNT sets how many kills a run makes (a longer hunt needs no code change).
  int kKills = 500;
  if (const char* n = std::getenv("CM_KILL_COUNT")) kKills = std::max(1, std::atoi(n));
  std::printf("kill test: %d kills (set CM_KILL_COUNT to change)\n", kKills);
  int midSave = 0, temporariesLeft = 0, childrenThatSaved = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const long completedBefore = shared->completed.load();
    std::fflush(nullptr);  // nothing buffered is written twice by the child
    pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) saveForEver(shared);
    // On a loaded machine a fork and its first save take longer than measured
    // above: when too few savers get a save done, the kills come later.
    if (kill >= 50 && kill % 50 == 0 && childrenThatSaved < kill / 8 && maxDelay < 120000) maxDelay *= 2;
    const int delay = std::uniform_int_distribution<int>(300, maxDelay)(rng);
    usleep(static_cast<useconds_t>(delay));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saver ended by itself (status " << status << "): a save failed";

    const long started = shared->started.load(), completed = shared->completed.load();
    const std::string context = "kill " + std::to_string(kill) + " after " + std::to_string(delay) +
                                " us, seed " + std::to_string(seed) + ", saves started " + std::to_string(started) +
                                ", completed " + std::to_string(completed);
    json onDisk;
    try {
      onDisk = json::parse(cmtest::readFile(file));
    } catch (const std::exception& e) {
      FAIL() << context << ": TablaLEADER.json does not parse: " << e.what();
    }
    // Between two saves the file is the last one completed; in the middle of
    // save n it is that one or table n.
    const json& last = kTables[(completed - 1) % 2];
    if (started == completed) {
      ASSERT_EQ(onDisk, last) << context;
    } else {
      ++midSave;
      ASSERT_TRUE(onDisk == last || onDisk == kTables[completed % 2]) << context << ": " << onDisk.dump();
    }
    if (completed > completedBefore) ++childrenThatSaved;

    // A cut-short save may leave its own temporary, but the next save
    // removes it: there is never more than the one of the interrupted save.
    std::vector<std::string> temps = temporariesOf(tmp.path(), "TablaLEADER");
    ASSERT_LE(temps.size(), 1u) << context << ": temporaries pile up, e.g. " << temps.front();
    temporariesLeft += static_cast<int>(temps.size());
  }
  std::printf("%d kills: %ld saves completed, %d savers completed one or more, %d kills inside a save, "
              "%d left a temporary\n",
              kKills, shared->completed.load() - 1, childrenThatSaved, midSave, temporariesLeft);

  // The kills must really have landed inside saves, and saves must have
  // completed between them, or the test proved nothing.
  EXPECT_GE(midSave, kKills / 4);
  EXPECT_GE(childrenThatSaved, kKills / 10);

  // The next save (the app's next record) leaves the directory clean, and the
  // next start loads the table that was saved, without repairing it.
  cm::G().TablaLEADER = kTables[1];
  ASSERT_TRUE(cm::saveProgress());
  EXPECT_EQ(cmtest::listDir(tmp.path()), std::vector<std::string>{"TablaLEADER.json"});
  eng::clearLog();
  cm::G().TablaLEADER = nullptr;
  cm::loadProgress();
  EXPECT_EQ(cm::G().TablaLEADER, kTables[1]);
  EXPECT_EQ(cmtest::countLogLinesContaining("repaired"), 0);

  shared->~Shared();
  munmap(mem, sizeof(Shared));
}

// A save removes the temporaries that cut-short saves of the same table left,
// and nothing else: not another table's, not a file that only looks similar.
TEST_F(KillSaveTest, SaveRemovesStaleTemporariesOfItsOwnTableOnly) {
  const std::vector<std::string> others = {
      ".TablaSettings.json.Ab12Cd",  // another table's temporary
      ".TablaLEADER.json.Ab12Cd7",   // not a temporary of ours: wrong length
      ".TablaLEADER.json",           // likewise
      "TablaLEADER.json.Ab12Cd",     // no leading dot
      "notes.txt",
  };
  for (const std::string& leaf : others) cmtest::writeFile(tmp.path() / leaf, "keep");
  cmtest::writeFile(tmp.path() / ".TablaLEADER.json.Ab12Cd", "{\"LEVELS\":[3,");
  cmtest::writeFile(tmp.path() / ".TablaLEADER.json.zZ9yY8", "");
  fs::create_directory(tmp.path() / ".TablaLEADER.json.dir123");  // not a file: left alone

  cm::G().TablaLEADER = kTables[0];
  ASSERT_TRUE(cm::saveProgress());

  std::vector<std::string> expected = others;
  expected.push_back(".TablaLEADER.json.dir123");
  expected.push_back("TablaLEADER.json");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(cmtest::listDir(tmp.path()), expected);
  for (const std::string& leaf : others) EXPECT_EQ(cmtest::readFile(tmp.path() / leaf), "keep") << leaf;
  EXPECT_EQ(json::parse(cmtest::readFile(tmp.path() / "TablaLEADER.json")), kTables[0]);
}

// The journal saved under a wrong clock, set back to 1995 and then forward to
// 2030, each saver starting as the app does (loading the journal first) and
// killed at any moment: the file is always whole, no day of it is dropped,
// and every turn saved is still counted.
std::int64_t wonOf(const json& journal, const std::string& game) {
  std::int64_t won = 0;
  for (auto& [day, games] : journal["days"].items())
    if (games.contains(game)) won += games[game]["won"].get<std::int64_t>();
  if (journal["totals"].contains(game)) won += journal["totals"][game]["won"].get<std::int64_t>();
  return won;
}

[[noreturn]] void playJournalForEver(Shared* shared, const char* today) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  alarm(10);
  cm::setJournalClock([today] { return std::string(today); });
  cm::loadJournal();
  // The count starts from what this start found (a save cut short before its
  // rename is not counted, as it is not on disk).
  const long found = static_cast<long>(wonOf(cm::journal(), "3"));
  shared->completed.store(found);
  shared->started.store(found);
  shared->loaded.store(true);
  for (;;) {
    const long n = shared->started.load();
    cm::journalTurnWon(3);
    shared->started.store(n + 1);
    if (!cm::saveJournal()) _exit(3);
    shared->completed.store(n + 1);
  }
}

TEST_F(KillSaveTest, JournalUnderAWrongClockLosesNoDayAfterSigkill) {
  unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  if (const char* s = std::getenv("CM_KILL_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  std::printf("journal kill test seed %u (set CM_KILL_SEED to repeat)\n", seed);
  std::mt19937 rng(seed);

  json days = json::object();
  for (const char* d : {"2026-12-01", "2026-12-08", "2026-12-15", "2026-12-22"})
    days[d] = {{"4", {{"won", 2}, {"right", 5}, {"wrong", 1}, {"seconds", 60.0}, {"kinds", json::object()}}}};
  const fs::path file = tmp.path() / "TablaDiario.json";
  cmtest::writeFile(file, json{{"days", days}, {"totals", json::object()}}.dump());

  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  Shared* shared = new (mem) Shared;

  const int kKills = 150;
  int midSave = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const char* today = kill < kKills / 2 ? "1995-03-04" : "2030-06-01";
    std::fflush(nullptr);
    shared->loaded.store(false);
    pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) playJournalForEver(shared, today);
    waitUntilLoaded(shared);
    const int delay = std::uniform_int_distribution<int>(500, 8000)(rng);
    usleep(static_cast<useconds_t>(delay));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saver ended by itself: a save failed";

    const long started = shared->started.load(), completed = shared->completed.load();
    const std::string context = "kill " + std::to_string(kill) + " (clock " + today + "), seed " +
                                std::to_string(seed) + ", saves started " + std::to_string(started) +
                                ", completed " + std::to_string(completed);
    json onDisk;
    try {
      onDisk = json::parse(cmtest::readFile(file));
    } catch (const std::exception& e) {
      FAIL() << context << ": TablaDiario.json does not parse: " << e.what();
    }
    // Nothing was ever dropped: the original days' turns and every turn saved.
    ASSERT_EQ(wonOf(onDisk, "4"), 8) << context << ": " << onDisk.dump();
    const std::int64_t won = wonOf(onDisk, "3");
    if (started != completed) ++midSave;
    ASSERT_TRUE(won == completed || won == started) << context << ": " << won << " turns on disk";
    // Under the clock set back, the newest day written is still the last
    // December's, so its days stay days; the 1995 day is far older and is
    // folded into the totals, never dropped.
    if (kill < kKills / 2) {
      for (const char* d : {"2026-12-01", "2026-12-08", "2026-12-15", "2026-12-22"}) {
        ASSERT_TRUE(onDisk["days"].contains(d)) << context << ": " << d << " is gone";
      }
    }
    ASSERT_FALSE(fs::exists(tmp.path() / "TablaDiario.json.bad")) << context << ": a repair was needed";
  }
  std::printf("%d kills: %ld journal saves completed, %d inside a save\n", kKills, shared->completed.load(), midSave);
  EXPECT_GE(shared->completed.load(), kKills / 2) << "saves must complete between the kills";

  shared->~Shared();
  munmap(mem, sizeof(Shared));
}

// A later child's tables and the list of children: the saver records wins for
// child 2 (its own progress file) and changes that child's settings (the list)
// for ever; after every kill both files are whole tables of their own, the
// first child's file is untouched, and the next start finds both children.
[[noreturn]] void saveSecondChildForEver(Shared* shared) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  alarm(10);
  for (;;) {
    long n = shared->started.load();
    shared->started.store(n + 1);
    cm::G().TablaLEADER = kTables[n % 2];
    if (!cm::saveProgress()) _exit(3);
    cm::setGrows(n % 2 == 1);
    if (!cm::saveProfiles()) _exit(3);
    shared->completed.store(n + 1);
  }
}

TEST_F(KillSaveTest, ASecondChildsFilesAreAlwaysWholeAfterSigkill) {
  unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  if (const char* s = std::getenv("CM_KILL_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  std::printf("profiles kill test seed %u (set CM_KILL_SEED to repeat)\n", seed);
  std::mt19937 rng(seed);

  cm::resetProfiles();
  cm::G().TablaLEADER = kTables[1];
  ASSERT_TRUE(cm::saveProgress());  // the first child's
  const std::string first = cmtest::readFile(tmp.path() / "TablaLEADER.json");
  ASSERT_EQ(cm::addProfile(), 2);
  cm::G().TablaLEADER = kTables[0];
  ASSERT_TRUE(cm::saveProgress());  // save number 0: the second child's starting file
  const fs::path progress = tmp.path() / "TablaLEADER_2.json", list = tmp.path() / "TablaPerfiles.json";

  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  Shared* shared = new (mem) Shared;

  const int kKills = 150;
  int midSave = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) saveSecondChildForEver(shared);
    const int delay = std::uniform_int_distribution<int>(300, 8000)(rng);
    usleep(static_cast<useconds_t>(delay));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saver ended by itself: a save failed";
    if (shared->started.load() != shared->completed.load()) ++midSave;
    const std::string context = "kill " + std::to_string(kill) + ", seed " + std::to_string(seed);
    json onDisk, profiles;
    try {
      onDisk = json::parse(cmtest::readFile(progress));
      profiles = json::parse(cmtest::readFile(list));
    } catch (const std::exception& e) {
      FAIL() << context << ": a file does not parse: " << e.what();
    }
    ASSERT_TRUE(onDisk == kTables[0] || onDisk == kTables[1]) << context << ": " << onDisk.dump();
    ASSERT_EQ(profiles["profiles"].size(), 2u) << context << ": " << profiles.dump();
    ASSERT_LE(temporariesOf(tmp.path(), "TablaLEADER_2").size(), 1u) << context;
    ASSERT_LE(temporariesOf(tmp.path(), "TablaPerfiles").size(), 1u) << context;
    ASSERT_EQ(cmtest::readFile(tmp.path() / "TablaLEADER.json"), first) << context;
  }
  std::printf("%d kills: %ld saves completed, %d inside a save\n", kKills, shared->completed.load(), midSave);
  EXPECT_GE(shared->completed.load(), kKills / 2) << "saves must complete between the kills";

  // The next start loads both children without a repair.
  eng::clearLog();
  cm::resetProfiles();
  cm::loadProfiles();
  EXPECT_EQ(cm::profiles().size(), 2u);
  EXPECT_EQ(cm::currentProfile().id, 2);
  cm::loadProgress();
  EXPECT_TRUE(cm::G().TablaLEADER == kTables[0] || cm::G().TablaLEADER == kTables[1]);
  EXPECT_EQ(cmtest::countLogLinesContaining("repaired"), 0);
  cm::resetProfiles();

  shared->~Shared();
  munmap(mem, sizeof(Shared));
}

}  // namespace

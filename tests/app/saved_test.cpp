/*
 * Exercises the loading, repair and saving of the settings and progress tables, from JSON files to
 * the globals and back. The fixture points a store at a fresh temporary directory; a typical test
 * puts files there, runs a load, then compares the tables in memory with the files and the log.
 * Two outcomes recur: a damaged file is kept beside itself as .bad and rewritten in repaired form,
 * or the table is held, so play goes on in memory while saves return false. Store, globals and log
 * are shared by the whole process, so the fixture has to reset them around the tests.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>

#include "app/globals.h"
#include "app/record.h"
#include "app/saved.h"
#include "engine/core/log.h"
#include "tests/support/test_util.h"
#include "tests/support/param_names.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

json levels(std::vector<int> v) {
  // Starting from array() makes an empty list come out as [] rather than null.
  json a = json::array();
  for (int x : v) a.push_back(x);
  return a;
}
// Sixteen is the length the loader gives both ESCENAS and LEVELS, so this builds a whole default
// column.
json filled(int value) { return levels(std::vector<int>(16, value)); }

class SavedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Quiet mode does not stop lines from being counted: tests below expect counts of 1 and 2
    // while it is on.
    eng::setLogQuiet(true);
    // Lines left by an earlier test in the same process would otherwise be included in the counts.
    eng::clearLog();
    cm::resetGlobals();
    cm::setStore(std::make_unique<eng::TableStore>(tmp.path()));
  }
  void TearDown() override {
    // The store works inside tmp, which is destroyed with the fixture after TearDown, so the store
    // is let go first.
    cm::setStore(nullptr);
    cm::resetGlobals();
    eng::setLogQuiet(false);
  }
  fs::path file(const char* name) const { return tmp.path() / (std::string(name) + ".json"); }
  // Text that is not valid JSON makes parse throw, which fails the test, so a comparison through
  // this helper also proves that the file is well formed.
  json onDisk(const char* name) const { return json::parse(cmtest::readFile(file(name))); }

  cmtest::TempDir tmp;
};

TEST_F(SavedTest, FirstRunWritesBothTablesWithDefaults) {
  // These two values differ from the defaults, so the checks on SoundOn and nivel below can pass
  // only if the load really sets the globals.
  cm::G().SoundOn = false;  // overwritten by the loaded settings
  cm::G().nivel = 3;
  cm::loadSavedTables();
  EXPECT_EQ(onDisk("TablaSettings"), (json{{"SoundOn", true}, {"MusicOn", true}, {"nivel", 1}}));
  EXPECT_EQ(onDisk("TablaLEADER"), (json{{"ESCENAS", filled(1)}, {"LEVELS", filled(0)}}));
  EXPECT_EQ(cm::G().TablaSettings, onDisk("TablaSettings"));
  EXPECT_EQ(cm::G().TablaLEADER, onDisk("TablaLEADER"));
  EXPECT_TRUE(cm::G().SoundOn);
  EXPECT_TRUE(cm::G().MusicOn);
  EXPECT_EQ(cm::G().nivel, 1);
  // Game numbers start at 1: entry k is LEVELS[k - 1].
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(cm::levelEntry(k), 0) << k;
}

TEST_F(SavedTest, ValidTablesAreUsedAsTheyAreAndNotRewritten) {
  // The keys are deliberately not in sorted order. The JSON library's default object type sorts
  // its keys when dumped, so a needless rewrite would change the bytes even with equal values.
  const std::string settings = R"({"SoundOn":false,"MusicOn":false,"nivel":3,"idioma":"ru","extra":{"a":[1,2]}})";
  // -1 is a legal entry and must come through a load unchanged, not be raised to 0.
  json progress = {{"ESCENAS", filled(1)}, {"LEVELS", levels({3, 2, 1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1})}};
  cmtest::writeFile(file("TablaSettings"), settings);
  cmtest::writeFile(file("TablaLEADER"), progress.dump());
  cm::loadSavedTables();
  EXPECT_FALSE(cm::G().SoundOn);
  EXPECT_FALSE(cm::G().MusicOn);
  EXPECT_EQ(cm::G().nivel, 3);
  EXPECT_EQ(cm::G().TablaSettings, json::parse(settings));
  EXPECT_EQ(cm::G().TablaLEADER, progress);
  EXPECT_EQ(cmtest::readFile(file("TablaSettings")), settings);  // byte for byte
  EXPECT_EQ(cmtest::countLogLinesContaining("repaired"), 0);
}

// One damaged file and the table it must turn into; shared by the settings and the progress cases.
struct Damage {
  const char* what;
  std::string text;  // the file as found
  json expected;     // the table after the repair (in memory and on disk)
};

// GoogleTest uses this operator to print a failing parameter, so the case is named by its text
// instead of a raw dump.
std::ostream& operator<<(std::ostream& os, const Damage& c) { return os << c.what; }

class SettingsRepair : public SavedTest, public ::testing::WithParamInterface<Damage> {};

// Runs one damaged settings file through the load and checks four results: the table in memory,
// the rewritten file, the globals copied from the table, and the backup with the original bytes.
TEST_P(SettingsRepair, KeepsValidValuesAndUnknownKeysAndSaves) {
  const Damage& c = GetParam();
  cmtest::writeFile(file("TablaSettings"), c.text);
  cm::loadSettings();
  EXPECT_EQ(cm::G().TablaSettings, c.expected) << c.what;
  EXPECT_EQ(onDisk("TablaSettings"), c.expected) << c.what;
  EXPECT_EQ(cm::G().SoundOn, c.expected["SoundOn"].get<bool>());
  EXPECT_EQ(cm::G().MusicOn, c.expected["MusicOn"].get<bool>());
  EXPECT_EQ(cm::G().nivel, c.expected["nivel"].get<int>());
  // One line per load, however many values were wrong: the case with three wrong types still logs
  // a single repair.
  EXPECT_EQ(cmtest::countLogLinesContaining("TablaSettings.json repaired"), 1) << c.what;
  // Compared with == inside EXPECT_TRUE so that a failure does not print the text, which is over
  // 10,000 characters in the deeply nested case.
  EXPECT_TRUE(cmtest::readFile(tmp.path() / "TablaSettings.json.bad") == c.text) << c.what << ": the original is kept";
}

const json kDefaultSettings = {{"SoundOn", true}, {"MusicOn", true}, {"nivel", 1}};

// A bad value falls back to its default by itself, and its neighbours stay. nivel is not clamped:
// 7, 0 and 2.5 all give 1, while the string "2" gives 2 and "2x" gives 1. Flags are not converted
// either, so MusicOn 0 becomes true, not false. An object alone in an array is unwrapped. Text
// that does not parse is still searched for whole values: the file cut off inside "niv" keeps both
// flags as false and gets nivel 1.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsRepair,
    ::testing::Values(
        Damage{"not JSON", "{\"SoundOn\": fal", kDefaultSettings},
        Damage{"empty file", "", kDefaultSettings},
        Damage{"an array", "[true, false, 2]", kDefaultSettings},
        Damage{"a number", "3", kDefaultSettings},
        Damage{"missing keys", R"({"SoundOn":false,"z":[1]})",
               {{"SoundOn", false}, {"MusicOn", true}, {"nivel", 1}, {"z", {1}}}},
        Damage{"wrong types, nivel written as a string", R"({"SoundOn":"yes","MusicOn":0,"nivel":"2","lang":"fr"})",
               {{"SoundOn", true}, {"MusicOn", true}, {"nivel", 2}, {"lang", "fr"}}},
        Damage{"nivel a string that is no plain number", R"({"SoundOn":true,"MusicOn":true,"nivel":"2x"})",
               kDefaultSettings},
        Damage{"wrapped alone in an array", R"([{"SoundOn":false,"MusicOn":true,"nivel":3}])",
               {{"SoundOn", false}, {"MusicOn", true}, {"nivel", 3}}},
        Damage{"nivel too high", R"({"SoundOn":false,"MusicOn":false,"nivel":7})",
               {{"SoundOn", false}, {"MusicOn", false}, {"nivel", 1}}},
        Damage{"nivel zero", R"({"SoundOn":true,"MusicOn":false,"nivel":0})",
               {{"SoundOn", true}, {"MusicOn", false}, {"nivel", 1}}},
        Damage{"nivel fractional", R"({"SoundOn":true,"MusicOn":true,"nivel":2.5})", kDefaultSettings},
        Damage{"nivel huge", R"({"SoundOn":true,"MusicOn":true,"nivel":1e308})", kDefaultSettings},
        Damage{"number beyond double (not valid JSON)", R"({"SoundOn":true,"MusicOn":true,"nivel":1e999})", kDefaultSettings},
        Damage{"nested garbage", R"({"SoundOn":[[{"a":[]}]],"MusicOn":{"x":{"y":null}},"nivel":3})",
               {{"SoundOn", true}, {"MusicOn", true}, {"nivel", 3}}},
        // The file is refused as a whole, but what can still be read of it is salvaged.
        Damage{"nested too deep", "{\"nivel\":2,\"x\":" + std::string(5000, '[') + std::string(5000, ']') + "}",
               {{"SoundOn", true}, {"MusicOn", true}, {"nivel", 2}}},
        Damage{"truncated after two keys", R"({"SoundOn":false,"MusicOn":false,"niv)",
               {{"SoundOn", false}, {"MusicOn", false}, {"nivel", 1}}}),
    cmtest::ReadableName());

// The counterpart of the 2.5 case: 3.0 has no fractional part, so it counts as a valid nivel and
// the load logs no repair.
TEST_F(SavedTest, WholeNumberWrittenAsFloatIsAcceptedWithoutRepair) {
  cmtest::writeFile(file("TablaSettings"), R"({"SoundOn":true,"MusicOn":true,"nivel":3.0})");
  cm::loadSettings();
  EXPECT_EQ(cm::G().nivel, 3);
  EXPECT_EQ(cmtest::countLogLinesContaining("repaired"), 0);
}

class ProgressRepair : public SavedTest, public ::testing::WithParamInterface<Damage> {};

// Same path as the settings test, but no separate globals mirror this table, so memory, disk, log
// and backup are all there is to compare.
TEST_P(ProgressRepair, KeepsValidValuesAndUnknownKeysAndSaves) {
  const Damage& c = GetParam();
  cmtest::writeFile(file("TablaLEADER"), c.text);
  cm::loadProgress();
  EXPECT_EQ(cm::G().TablaLEADER, c.expected) << c.what;
  EXPECT_EQ(onDisk("TablaLEADER"), c.expected) << c.what;
  EXPECT_EQ(cmtest::countLogLinesContaining("TablaLEADER.json repaired"), 1) << c.what;
  EXPECT_EQ(cmtest::readFile(tmp.path() / "TablaLEADER.json.bad"), c.text) << c.what << ": the original is kept";
}

// The expected table after a first run, and also whenever nothing of the progress could be read.
const json kDefaultProgress = {{"ESCENAS", filled(1)}, {"LEVELS", filled(0)}};

// Unlike nivel, numbers in LEVELS are rounded down and clamped to -1..3: 2.5 gives 2, -0.5 gives
// -1, 7 and 1e300 give 3, -5 gives -1. Strings holding a plain number count ("2.0" gives 2), but "
// 2" and "0x3" give 0, as do null, true and [3]. ESCENAS keeps whatever number it finds, so 5 and
// -2.5 stay and "a" becomes 1. Short arrays are filled up to 16, with 0 for LEVELS and 1 for
// ESCENAS; longer ones keep their extra entries, clamped in the same way (2, 9 becomes 2, 3).
INSTANTIATE_TEST_SUITE_P(
    Files, ProgressRepair,
    ::testing::Values(
        Damage{"truncated in LEVELS", "{\"LEVELS\": [1, 2",
               {{"LEVELS", levels({1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}, {"ESCENAS", filled(1)}}},
        Damage{"an array", "[0,0,0]", kDefaultProgress},
        Damage{"wrapped alone in an array",
               R"([{"ESCENAS":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"LEVELS":[3,2,1,0,0,0,0,0,0,0,0,0,0,0,0,0]}])",
               {{"ESCENAS", filled(1)}, {"LEVELS", levels({3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}}},
        Damage{"LEVELS written as strings",
               R"({"ESCENAS":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"LEVELS":["3","2","1","0","-1"," 2","2.0","","0x3"]})",
               {{"ESCENAS", filled(1)}, {"LEVELS", levels({3, 2, 1, 0, -1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0})}}},
        Damage{"short LEVELS, no ESCENAS, unknown key",
               R"({"LEVELS":[2,3,-1],"mine":{"k":"v"}})",
               {{"ESCENAS", filled(1)},
                {"LEVELS", levels({2, 3, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
                {"mine", {{"k", "v"}}}}},
        Damage{"LEVELS not an array", R"({"ESCENAS":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"LEVELS":"3"})",
               kDefaultProgress},
        Damage{"odd LEVELS entries",
               R"({"ESCENAS":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],)"
               R"("LEVELS":[2.5,7,-5,"2",null,true,[3],-0.5,1e300,18446744073709551615,184467440737095516150,-1e300,3,2,1,0]})",
               {{"ESCENAS", filled(1)},
                {"LEVELS", levels({2, 3, -1, 2, 0, 0, 0, -1, 3, 3, 3, -1, 3, 2, 1, 0})}}},
        Damage{"odd ESCENAS entries, extra LEVELS kept",
               R"({"ESCENAS":[5,"a",-2.5],"LEVELS":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,9]})",
               {{"ESCENAS", json::array({5, 1, -2.5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})},
                {"LEVELS", levels({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3})}}}), cmtest::ReadableName());

// A file that is refused keeps its bytes beside it, and the stars that can
// still be read survive.
struct Refused {
  const char* what;
  std::string text;
  // May be shorter than 16; the test fills the rest with 0, as the repair does.
  std::vector<int> levels;  // LEVELS after the repair
};
std::ostream& operator<<(std::ostream& os, const Refused& c) { return os << c.what; }

class RefusedProgress : public SavedTest, public ::testing::WithParamInterface<Refused> {};

// Loads a file the parser or the size limit refuses, checks the salvaged levels in memory and on
// disk, then damages the file a second time to see what becomes of the first backup.
TEST_P(RefusedProgress, KeepsABackupAndSalvagesTheLevels) {
  const Refused& c = GetParam();
  cmtest::writeFile(file("TablaLEADER"), c.text);
  cm::loadProgress();
  std::vector<int> want = c.levels;
  // For example {3, 0, 2} becomes 3, 0, 2 and thirteen zeros.
  want.resize(16, 0);
  EXPECT_EQ(cm::G().TablaLEADER["LEVELS"], levels(want));
  EXPECT_EQ(onDisk("TablaLEADER")["LEVELS"], levels(want));
  const fs::path bad = tmp.path() / "TablaLEADER.json.bad";
  ASSERT_TRUE(fs::exists(bad));
  EXPECT_TRUE(cmtest::readFile(bad) == c.text) << "the whole file is kept, never a cut copy";

  // The next refusal replaces the one backup.
  cmtest::writeFile(file("TablaLEADER"), "{oops");
  // This second load finds "{oops", so the .bad file must now hold those bytes and not the first
  // case's text.
  cm::loadProgress();
  EXPECT_EQ(cmtest::readFile(bad), "{oops");
  // Only loadProgress has run here, so no settings file is expected in the listing.
  EXPECT_EQ(cmtest::listDir(tmp.path()).size(), 2u);  // the table and its backup, no temporaries
}

// The inside of an object without its braces, so that each case can add its own faulty tail. The
// levels must match kGoodLevels below.
const std::string kGood = R"("ESCENAS":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"LEVELS":[3,2,1,0,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1])";
const std::vector<int> kGoodLevels{3, 2, 1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// In most cases the fault lies outside LEVELS, so all sixteen entries must survive. "truncated
// end" cuts 12 characters, exactly "-1,-1,-1,-1]", which leaves twelve entries; the last four then
// come back as 0 instead of -1. A NaN inside LEVELS costs only its own slot: [3,NaN,2] gives 3, 0,
// 2, and the 2 does not move up. The padded case exceeds the limit by its padding alone, whatever
// the rest adds.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedProgress,
    ::testing::Values(
        Refused{"NaN elsewhere", "{" + kGood + R"(,"x":NaN})", kGoodLevels},
        Refused{"Infinity elsewhere", "{" + kGood + R"(,"x":Infinity})", kGoodLevels},
        Refused{"1e309 elsewhere", "{" + kGood + R"(,"x":1e309})", kGoodLevels},
        Refused{"trailing comma", "{" + kGood + ",}", kGoodLevels},
        Refused{"truncated end", "{" + kGood.substr(0, kGood.size() - 12), {3, 2, 1, 0, -1, -1, -1, -1, -1, -1, -1, -1}},
        Refused{"a NaN among the levels", R"({"LEVELS":[3,NaN,2]})", {3, 0, 2}},
        Refused{"deep unrelated key", "{" + kGood + ",\"deep\":" + std::string(200, '[') + std::string(200, ']') + "}",
                kGoodLevels},
        Refused{"over the size limit", "{" + kGood + ",\"pad\":\"" + std::string(eng::TableStore::kMaxFileBytes, 'p') + "\"}",
                kGoodLevels}), cmtest::ReadableName());

#ifndef _WIN32
// Follows a held table through its life: held at load, saves refused while the file is unreadable,
// then merged and released at the first save that can read it.
TEST_F(SavedTest, AFileThatCannotBeReadIsNeverSavedOverUntilItCanBeMerged) {
  cmtest::writeFile(file("TablaSettings"), R"({"SoundOn":true,"MusicOn":true,"nivel":1})");
  // A named pipe exists under the table's name but is no regular file. Opening one for reading
  // normally blocks until a writer appears, so the load returning at all is part of what is
  // tested.
  ASSERT_EQ(::mkfifo(file("TablaLEADER").c_str(), 0644), 0);
  cm::loadSavedTables();
  EXPECT_TRUE(cm::tableHeld("TablaLEADER"));
  EXPECT_EQ(cm::G().TablaLEADER, kDefaultProgress);

  // A win in this run: recorded in memory, nothing written over the file.
  cm::G().nJuego = 2;
  // A win of game 2 at nivel 1 puts 1 into LEVELS[1], the entry looked for after the merge.
  cm::G().nivel = 1;
  cm::WinsState wins(2);
  cm::RecordOutcome out = cm::recordFinishedGame(wins);
  EXPECT_TRUE(out.recorded);
  EXPECT_FALSE(out.saved);
  // A second refused save, so that the count of 1 below shows the message is not repeated.
  EXPECT_FALSE(cm::saveProgress());
  EXPECT_TRUE(fs::is_fifo(file("TablaLEADER")));
  EXPECT_EQ(cmtest::countLogLinesContaining("not saved over it"), 1);  // logged once

  // The file comes back readable with stars of its own: merged, none lost.
  fs::remove(file("TablaLEADER"));
  // Chosen so that each side has a star the other lacks: LEVELS[1] is 0 here and 1 in memory,
  // LEVELS[2] is 3 here and 0 in memory. The higher value must win in both places.
  json old = {{"ESCENAS", filled(1)}, {"LEVELS", levels({0, 0, 3, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1})},
              {"mine", "kept"}};
  cmtest::writeFile(file("TablaLEADER"), old.dump());
  ASSERT_TRUE(cm::saveProgress());
  EXPECT_FALSE(cm::tableHeld("TablaLEADER"));
  json disk = onDisk("TablaLEADER");
  EXPECT_EQ(disk["LEVELS"][1], 1);  // this run's star
  EXPECT_EQ(disk["LEVELS"][2], 3);  // the file's stars
  EXPECT_EQ(disk["mine"], "kept");
  // The merge also goes back into memory, including the key "mine" that this run had never seen;
  // otherwise the next save would drop it.
  EXPECT_EQ(cm::G().TablaLEADER, disk);
}
#endif

// A repair replaces a file only once the whole of it is kept beside it.
// Where the backup cannot be written, the app plays on the repaired table in
// memory, leaves the file as it was and says why.
TEST_F(SavedTest, ARepairWhoseBackupCannotBeWrittenLeavesTheFileAlone) {
  // The string "3" is the one thing wrong here, enough to make the load want a repair and
  // therefore a backup.
  const std::string damaged = R"({"ESCENAS":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"LEVELS":["3",2,1,0,0,0,0,0,0,0,0,0,0,0,0,0]})";
  const std::string broken = R"({"SoundOn":false,"MusicOn":false,"nivel":3,)";
  cmtest::writeFile(file("TablaLEADER"), damaged);
  cmtest::writeFile(file("TablaSettings"), broken);
  // A directory under the backup's name keeps a file from being put there, without relying on
  // permissions.
  fs::create_directory(tmp.path() / "TablaLEADER.json.bad");
  fs::create_directory(tmp.path() / "TablaSettings.json.bad");
  cm::loadSavedTables();
  EXPECT_EQ(cmtest::readFile(file("TablaLEADER")), damaged);
  EXPECT_EQ(cmtest::readFile(file("TablaSettings")), broken);
  EXPECT_EQ(cm::levelEntry(1), 3);  // repaired in memory
  EXPECT_EQ(cm::G().nivel, 3);
  // One message for each of the two tables.
  EXPECT_EQ(cmtest::countLogLinesContaining("not saved over it in this run"), 2);
  EXPECT_EQ(cmtest::countLogLinesContaining("kept as"), 0) << "no backup is claimed";

  // Play goes on; nothing is written over the files in this run.
  cm::G().nJuego = 2;
  cm::G().nivel = 2;
  cm::WinsState wins(2);
  // Entry 2 is already 2 in the damaged text, so this win changes no star, yet a save is still
  // attempted and must report failure.
  EXPECT_FALSE(cm::recordFinishedGame(wins).saved);
  EXPECT_EQ(cm::levelEntry(2), 2);
  EXPECT_FALSE(cm::saveSettings());
  EXPECT_EQ(cmtest::readFile(file("TablaLEADER")), damaged);
  EXPECT_EQ(cmtest::readFile(file("TablaSettings")), broken);
}

// The same with a disk that has no room for the backup (here a cap on the
// size of files the process may write, in a forked child).
TEST_F(SavedTest, ARepairOnAFullDiskLeavesTheFileAlone) {
  // The "fast" style forks without starting the program again, so the child inherits this
  // fixture's store, directory and damaged file.
  GTEST_FLAG_SET(death_test_style, "fast");
  // The "x" calls for a repair, and the 20,000 characters of padding make a full backup larger
  // than the 12 KB cap set in the child.
  std::string damaged = R"({"ESCENAS":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"LEVELS":[3,"x",1,0,0,0,0,0,0,0,0,0,0,0,0,0],"pad":")" +
                        std::string(20000, 'p') + "\"}";
  cmtest::writeFile(file("TablaLEADER"), damaged);
  auto loadWithTwelveKilobytesLeft = [] {
    // By default this signal ends a process that exceeds its file size limit. Ignored, the write
    // fails with an error instead, as it would on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim = {12 * 1024, 12 * 1024};
    setrlimit(RLIMIT_FSIZE, &lim);
    cm::loadProgress();
    // _exit skips the exit handlers and buffered output inherited from the parent. Status 0 means
    // both that the first star was repaired into memory and that the table is held; the files are
    // checked in the parent, where the cap does not apply.
    _exit(cm::levelEntry(1) == 3 && cm::tableHeld("TablaLEADER") ? 0 : 1);
  };
  EXPECT_EXIT(loadWithTwelveKilobytesLeft(), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(cmtest::readFile(file("TablaLEADER")) == damaged) << "the damaged file is left as it was";
  EXPECT_FALSE(fs::exists(tmp.path() / "TablaLEADER.json.bad")) << "no cut copy";
}

// A file that is a link to something outside the documents directory is not
// one of ours: nothing of it is read or copied, and it is not saved over.
TEST_F(SavedTest, ALinkToOutsideTheDocumentsIsLeftAlone) {
  cmtest::TempDir outside;
  const fs::path secret = outside.path() / "passwd";
  cmtest::writeFile(secret, "root:x:0:0:root:/root:/bin/bash\n");
  fs::create_symlink(secret, file("TablaSettings"));
  cm::loadSavedTables();
  EXPECT_EQ(cm::G().TablaSettings, kDefaultSettings);
  // A backup here would copy the outside file's content into the documents directory.
  EXPECT_FALSE(fs::exists(tmp.path() / "TablaSettings.json.bad"));
  EXPECT_FALSE(cm::saveSettings());
  // Checked together with the content below: a save that renames a new file into place would
  // replace the link, and one that writes through it would change the target.
  EXPECT_TRUE(fs::is_symlink(file("TablaSettings")));
  EXPECT_EQ(cmtest::readFile(secret), "root:x:0:0:root:/root:/bin/bash\n");

  // A link to a table inside the documents directory is read as that table.
  cmtest::writeFile(tmp.path() / "stars.json", R"({"ESCENAS":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"LEVELS":[2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})");
  // The load above created this file with defaults, and create_symlink throws if the name is
  // taken.
  fs::remove(file("TablaLEADER"));
  fs::create_symlink(tmp.path() / "stars.json", file("TablaLEADER"));
  cm::loadProgress();
  EXPECT_EQ(cm::levelEntry(1), 2);
}

// Ten MiB of white space before a sound table: the table is read, no star lost.
TEST_F(SavedTest, ATableBehindLongWhiteSpaceIsRead) {
  const std::string table = R"({"ESCENAS":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"LEVELS":[3,3,2,0,0,0,0,0,0,0,0,0,0,0,0,0]})";
  // 10 << 20 is 10,485,760 spaces; the newline and tab add the other kinds of white space JSON
  // allows.
  cmtest::writeFile(file("TablaLEADER"), std::string(10 << 20, ' ') + "\n\t" + table);
  cm::loadProgress();
  EXPECT_EQ(cm::levelEntry(1), 3);
  EXPECT_EQ(cm::levelEntry(3), 2);
  EXPECT_EQ(cmtest::countLogLinesContaining("repaired"), 0);
}

TEST_F(SavedTest, StartUpSweepsStaleTemporariesOfEveryTable) {
  // Temporaries are named with a dot, the final file name and a random-looking suffix. The three
  // cover a loaded table, a table this load does not read, and a backup.
  for (const char* leaf : {".TablaSettings.json.a1B2c3", ".Tabla2048.json.Zz9yY8", ".TablaLEADER.json.bad.q1w2e3"})
    cmtest::writeFile(tmp.path() / leaf, "{\"half\":");
  // Neither this hidden file nor the finished Tabla2048.json fits that pattern, so both must
  // outlast the sweep.
  cmtest::writeFile(tmp.path() / ".notours", "x");
  cmtest::writeFile(tmp.path() / "Tabla2048.json", R"({"best":128})");
  cm::loadSavedTables();
  auto leaves = cmtest::listDir(tmp.path());
  // Sorted so that the comparison does not depend on the order in which the directory is listed.
  std::sort(leaves.begin(), leaves.end());
  EXPECT_EQ(leaves, (std::vector<std::string>{".notours", "Tabla2048.json", "TablaLEADER.json", "TablaSettings.json"}));
}

// A table that cannot be read must not hold up the other one: settings run on defaults while the
// progress file is created as on a first run.
TEST_F(SavedTest, ADirectoryInPlaceOfAFileLeavesItAloneAndRunsOnDefaults) {
  fs::create_directory(file("TablaSettings"));
  cm::loadSavedTables();
  EXPECT_TRUE(fs::is_directory(file("TablaSettings")));
  EXPECT_EQ(cm::G().TablaSettings, kDefaultSettings);
  EXPECT_EQ(cm::G().nivel, 1);
  EXPECT_EQ(onDisk("TablaLEADER"), kDefaultProgress);  // the progress is unaffected
}

TEST_F(SavedTest, UnwritableDirectoryKeepsTheAppRunningOnTablesInMemory) {
  // A directory cannot be created beneath a regular file, whoever runs the test; permission bits
  // would not stop root.
  fs::path blocker = tmp.path() / "blocker";
  cmtest::writeFile(blocker, "a file where the directory's parent should be");
  cm::setStore(std::make_unique<eng::TableStore>(blocker / "docs"));
  cm::loadSavedTables();
  EXPECT_EQ(cm::G().TablaSettings, kDefaultSettings);
  EXPECT_EQ(cm::G().TablaLEADER, kDefaultProgress);
  EXPECT_FALSE(cm::saveSettings());

  cm::G().nJuego = 4;
  cm::G().nivel = 2;
  cm::WinsState wins(4);
  // recorded and saved part ways here: the win counts in memory although the write fails. Game 4
  // played at nivel 2 stores 2 as its entry and then raises nivel to 3.
  cm::RecordOutcome out = cm::recordFinishedGame(wins);
  EXPECT_TRUE(out.recorded);
  EXPECT_FALSE(out.saved);
  EXPECT_TRUE(out.showOverlay);
  EXPECT_EQ(cm::levelEntry(4), 2);  // the table in memory is still the truth
  EXPECT_EQ(cm::G().nivel, 3);
}

TEST_F(SavedTest, NoStoreMeansMemoryOnly) {
  cm::setStore(nullptr);
  cm::loadSavedTables();
  EXPECT_EQ(cm::G().TablaLEADER, kDefaultProgress);
  EXPECT_FALSE(cm::saveProgress());
  // The directory from SetUp still exists but no store uses it, so a stray write would show up
  // here.
  EXPECT_TRUE(cmtest::listDir(tmp.path()).empty());
}

TEST_F(SavedTest, SavingWritesTheWholeTableAsChanged) {
  cmtest::writeFile(file("TablaSettings"), R"({"SoundOn":true,"MusicOn":true,"nivel":1,"keep":"me"})");
  cm::loadSavedTables();
  // The change is made in the table, not in G().nivel or G().MusicOn, because the table is what
  // gets saved.
  cm::G().TablaSettings["nivel"] = 2;
  cm::G().TablaSettings["MusicOn"] = false;
  ASSERT_TRUE(cm::saveSettings());
  EXPECT_EQ(onDisk("TablaSettings"),
            (json{{"SoundOn", true}, {"MusicOn", false}, {"nivel", 2}, {"keep", "me"}}));

  ASSERT_TRUE(cm::setLevelEntry(5, 0));
  ASSERT_TRUE(cm::saveProgress());
  // Game 5 is index 4.
  EXPECT_EQ(onDisk("TablaLEADER")["LEVELS"][4], 0);

  // The next start reads back what was saved.
  cm::resetGlobals();
  cm::loadSavedTables();
  EXPECT_EQ(cm::G().nivel, 2);
  EXPECT_FALSE(cm::G().MusicOn);
}

TEST_F(SavedTest, LevelEntriesOutsideTheTableAndADamagedTableInMemory) {
  cm::G().TablaLEADER = nullptr;  // never loaded
  // Reading an entry is enough to rebuild a missing table, so this call changes TablaLEADER as the
  // next line shows.
  EXPECT_EQ(cm::levelEntry(3), 0);
  EXPECT_EQ(cm::G().TablaLEADER, kDefaultProgress);

  // {3, "x"} becomes a JSON array because its first element is not a string. The repair in memory
  // follows the rules for files: "x" gives 0, the array grows to 16 and the unknown key stays.
  cm::G().TablaLEADER = {{"LEVELS", {3, "x"}}, {"mine", 1}};
  EXPECT_EQ(cm::levelEntry(1), 3);
  EXPECT_EQ(cm::levelEntry(2), 0);
  EXPECT_EQ(cm::G().TablaLEADER["mine"], 1);
  EXPECT_EQ(cm::G().TablaLEADER["LEVELS"].size(), 16u);

  // Valid numbers are 1 to 16. Outside them a read gives 0, which looks the same as an entry that
  // is really 0; only the setter's false tells the two apart.
  for (int k : {0, -1, 17, 1000}) {
    EXPECT_EQ(cm::levelEntry(k), 0) << k;
    EXPECT_FALSE(cm::setLevelEntry(k, 2)) << k;
  }
  // The last valid number; 9 is clamped to 3 and still counts as success.
  EXPECT_TRUE(cm::setLevelEntry(16, 9));
  EXPECT_EQ(cm::levelEntry(16), 3);
}

// Uses no fixture because no store or table is involved. A given path comes back unchanged;
// without one, the test asks only that some directory is chosen.
TEST(DocumentsDir, DocsOptionWins) {
  EXPECT_EQ(cm::chooseDocumentsDir(fs::path("/tmp/cm-docs")), fs::path("/tmp/cm-docs"));
  EXPECT_FALSE(cm::chooseDocumentsDir(std::nullopt).empty());
}

}  // namespace

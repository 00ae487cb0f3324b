/*
 * Drives the table store against real files in a fresh temporary directory, checking what it
 * reports and what is left on disk. A save goes through the store and is then read back both as
 * plain file text and through the store, so an error shared by its writer and reader cannot hide.
 * Bad input goes the other way: the test plants the file and the store must classify it. The
 * fixture empties the log before each test because one of them counts log lines exactly.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/store.h"
#include "tests/support/test_util.h"
#include "tests/support/param_names.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using Status = eng::LoadResult::Status;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogQuiet(true);
    eng::clearLog();
  }
  void TearDown() override { eng::setLogQuiet(false); }
  cmtest::TempDir tmp;
};

TEST_F(StoreTest, SaveThenLoadRoundTripsAndLeavesNoTemporaryFile) {
  eng::TableStore store(tmp.path());
  json t = {{"record", {0}}, {"texto", "Привет, ñandú"}, {"x", 2.5}};
  ASSERT_TRUE(store.save("Tabla2048", t));
  // Lists the whole directory, so a temporary file left by the save would show up as a second
  // entry.
  EXPECT_EQ(cmtest::listDir(tmp.path()), std::vector<std::string>{"Tabla2048.json"});
  EXPECT_EQ(json::parse(cmtest::readFile(tmp.path() / "Tabla2048.json")), t);
  std::optional<json> back = store.load("Tabla2048");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, t);

  // Has none of the keys texto and x, so the comparison fails if the second save merges into the
  // old table instead of replacing it.
  json t2 = {{"record", {512}}};
  ASSERT_TRUE(store.save("Tabla2048", t2));
  EXPECT_EQ(store.load("Tabla2048"), t2);
  EXPECT_EQ(cmtest::listDir(tmp.path()).size(), 1u);
}

TEST_F(StoreTest, CreatesAMissingDocumentsDirectory) {
  fs::path docs = tmp.path() / "a" / "b" / "docs";
  eng::TableStore store(docs);
  EXPECT_EQ(store.loadRaw("T").status, Status::Absent);
  ASSERT_TRUE(store.save("T", json{{"k", 1}}));
  EXPECT_TRUE(fs::is_regular_file(docs / "T.json"));
}

struct BadFile {
  const char* what;
  std::string text;
  Status status;
};

// Must stay in the same namespace as BadFile: googletest finds the operator by argument-dependent
// lookup and would otherwise print the parameter as raw bytes.
std::ostream& operator<<(std::ostream& os, const BadFile& c) { return os << c.what; }

class StoreBadFile : public StoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(StoreBadFile, IsPresentButNotUsable) {
  const BadFile& c = GetParam();
  cmtest::writeFile(tmp.path() / "T.json", c.text);
  eng::TableStore store(tmp.path());
  eng::LoadResult r = store.loadRaw("T");
  EXPECT_EQ(r.status, c.status) << c.what << ": " << r.error;
  EXPECT_TRUE(r.present());
  EXPECT_FALSE(r.error.empty());
  EXPECT_FALSE(store.load("T").has_value());
}

// Balanced brackets, so nested(2) is "[[]]" and a refusal can only come from the depth, not from
// the syntax.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The last two cases are well-formed JSON refused for size alone: 200000 nested arrays, and an
// empty array padded with blanks to kMaxFileBytes + 2 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, StoreBadFile,
    ::testing::Values(BadFile{"empty", "", Status::Invalid},
                      BadFile{"truncated", "{\"SoundOn\": tr", Status::Invalid},
                      BadFile{"trailing garbage", "{\"a\":1} x", Status::Invalid},
                      BadFile{"not utf-8", "{\"a\":\"\xff\xfe\"}", Status::Invalid},
                      BadFile{"NaN", "{\"a\": NaN}", Status::Invalid},
                      BadFile{"deep nesting", "{\"a\":" + nested(200000) + "}", Status::Invalid},
                      BadFile{"too large", "[" + std::string(eng::TableStore::kMaxFileBytes, ' ') + "]",
                              Status::Invalid}), cmtest::ReadableName());

TEST_F(StoreTest, ModerateNestingIsAccepted) {
  // The object is one level and the arrays add kMaxDepth - 1, so this sits exactly on the limit,
  // which is still accepted.
  cmtest::writeFile(tmp.path() / "T.json", "{\"a\":" + nested(eng::TableStore::kMaxDepth - 1) + "}");
  EXPECT_EQ(eng::TableStore(tmp.path()).loadRaw("T").status, Status::Ok);
}

TEST_F(StoreTest, DirectoryInPlaceOfTheFileIsUnreadableAndCannotBeSavedOver) {
  fs::create_directory(tmp.path() / "T.json");
  eng::TableStore store(tmp.path());
  EXPECT_EQ(store.loadRaw("T").status, Status::Unreadable);
  EXPECT_FALSE(store.save("T", json::object()));
  EXPECT_TRUE(fs::is_directory(tmp.path() / "T.json"));
  EXPECT_EQ(cmtest::listDir(tmp.path()), std::vector<std::string>{"T.json"});  // no temporary left
}

TEST_F(StoreTest, NamesThatCouldLeaveTheDirectoryAreRefused) {
  fs::path docs = tmp.path() / "docs";
  eng::TableStore store(docs);
  // Sits where "../outside" would lead from docs and holds valid JSON, so a store that followed
  // the name would report Ok instead of BadName.
  cmtest::writeFile(tmp.path() / "outside.json", "{}");
  // The explicit length 3 keeps the NUL inside the last name; without it the string would end at
  // "a".
  for (std::string name : std::vector<std::string>{"../outside", "a/b", "", "..", ".hidden", "a\\b", std::string("a\0b", 3)}) {
    EXPECT_FALSE(eng::TableStore::validName(name)) << name;
    EXPECT_EQ(store.loadRaw(name).status, Status::BadName) << name;
    EXPECT_FALSE(store.save(name, json{{"x", 1}})) << name;
  }
  EXPECT_EQ(cmtest::readFile(tmp.path() / "outside.json"), "{}");
  EXPECT_FALSE(fs::exists(docs / "b.json"));
  EXPECT_TRUE(eng::TableStore::validName("TablaLEADER"));
}

TEST_F(StoreTest, UnwritableDirectoryFailsAndLogsEveryFailedSave) {
  // Root may write anywhere, so make the directory impossible: its parent is a file.
  fs::path blocker = tmp.path() / "blocker";
  cmtest::writeFile(blocker, "not a directory");
  eng::TableStore store(blocker / "docs");
  EXPECT_FALSE(store.save("T", json{{"a", 1}}));
  EXPECT_FALSE(store.save("T", json{{"a", 2}}));
  // One line for each failed save: the second failure is not swallowed as a repeat of the first.
  EXPECT_EQ(cmtest::countLogLinesContaining("TableStore:"), 2);
  EXPECT_NE(store.lastError().find("Not a directory"), std::string::npos) << store.lastError();

  // The same store object must work once the obstacle is gone, so a failure may not be remembered
  // as permanent.
  fs::remove(blocker);
  EXPECT_TRUE(store.save("T", json{{"a", 3}}));
  EXPECT_EQ(store.load("T"), (json{{"a", 3}}));
  EXPECT_EQ(cmtest::countLogLinesContaining("TableStore:"), 2);
}

// Runs in a forked child: caps the size of files it may write, then saves.
// Exits 0 when the save reported failure, as it must.
[[noreturn]] void saveUnderFileSizeLimit(eng::TableStore& store, const char* name, const json& t, rlim_t cap) {
  // The default action of SIGXFSZ kills the process. Ignored, the write fails with an error
  // instead and save can return false.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit lim{cap, cap};
  setrlimit(RLIMIT_FSIZE, &lim);
  // _exit skips the exit handlers and stream flushing that the child inherited from the test
  // process.
  _exit(store.save(name, t) ? 1 : 0);
}

// A write that fails half-way (here: the file size limit is hit) must leave
// the previous file exactly as it was.
TEST_F(StoreTest, FailedWriteLeavesTheOldFileIntact) {
  // The child must be a fork (the default "fast" style) so that it writes
  // into this very directory.
  GTEST_FLAG_SET(death_test_style, "fast");
  eng::TableStore store(tmp.path());
  json old = {{"LEVELS", {1, 2, 3}}};
  ASSERT_TRUE(store.save("TablaLEADER", old));
  const std::string before = cmtest::readFile(tmp.path() / "TablaLEADER.json");

  // The pad alone is 65536 bytes against a cap of 8192, so the write cannot complete.
  json big = {{"LEVELS", {1, 2, 3}}, {"pad", std::string(64 * 1024, 'x')}};
  EXPECT_EXIT(saveUnderFileSizeLimit(store, "TablaLEADER", big, 8 * 1024), ::testing::ExitedWithCode(0), "");

  EXPECT_EQ(cmtest::readFile(tmp.path() / "TablaLEADER.json"), before);
  EXPECT_EQ(cmtest::listDir(tmp.path()), std::vector<std::string>{"TablaLEADER.json"});
  EXPECT_EQ(store.load("TablaLEADER"), old);
}

TEST(DefaultDocumentsDir, EndsWithOrganisationAndApp) {
  fs::path p = eng::defaultDocumentsDir("CmTestOrg", "CmTestApp");
  std::string s = p.string();
  EXPECT_NE(s.find("CmTestOrg"), std::string::npos) << s;
  EXPECT_NE(s.find("CmTestApp"), std::string::npos) << s;
  // SDL may have created the preference path; tidy it up.
  std::error_code ec;
  // A path that ends in a separator has an empty filename. Dropping that separator makes
  // dir.parent_path() below name the organisation's folder and not the application's again.
  fs::path dir = p.has_filename() ? p : p.parent_path();
  // Only empty folders go, so real data under these names would survive, and the error_code
  // overloads keep a failed tidy-up from throwing.
  if (fs::is_directory(dir, ec) && fs::is_empty(dir, ec)) {
    fs::remove(dir, ec);
    if (fs::is_empty(dir.parent_path(), ec)) fs::remove(dir.parent_path(), ec);
  }
}

}  // namespace

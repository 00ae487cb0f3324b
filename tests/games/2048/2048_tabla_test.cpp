// The 2048 game's saved best score: creation, repair of damaged or
// wrong-typed files, the saves, and an unreadable file left alone.
#include <gtest/gtest.h>

#include "app/saved.h"
#include "engine/core/log.h"
#include "games/2048/tabla2048.h"
#include "tests/support/test_util.h"

namespace {
using nlohmann::json;
namespace g = cm::g2048;

class Tabla2048 : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogQuiet(true);
    cm::setStore(std::make_unique<eng::TableStore>(dir_.path()));
  }
  void TearDown() override {
    cm::setStore(nullptr);
    eng::setLogQuiet(false);
  }
  std::filesystem::path file() const { return dir_.path() / "Tabla2048.json"; }
  json onDisk() const { return json::parse(cmtest::readFile(file())); }
  cmtest::TempDir dir_;
};

TEST_F(Tabla2048, AMissingFileIsCreatedWithABestOfZero) {
  g::BestScore b;
  b.load();
  EXPECT_EQ(b.best(), 0);
  EXPECT_EQ(onDisk(), json::parse(R"({"record":[0]})"));
  EXPECT_EQ(b.saves(), 1);
}

TEST_F(Tabla2048, ASoundFileIsReadAndNotWritten) {
  cmtest::writeFile(file(), R"({"record":[1234],"note":"kept"})");
  auto before = std::filesystem::last_write_time(file());
  g::BestScore b;
  b.load();
  EXPECT_EQ(b.best(), 1234);
  EXPECT_EQ(b.saves(), 0);
  EXPECT_EQ(std::filesystem::last_write_time(file()), before);
}

struct RepairCase {
  const char* file;
  std::int64_t best;
  const char* saved;  // what the file holds afterwards
};

TEST_F(Tabla2048, DamagedOrWrongTypedFilesAreRepairedKeepingAValidBestScore) {
  const RepairCase cases[] = {
      {R"({"record":[1500.7]})", 1500, R"({"record":[1500]})"},
      {R"({"record":[-20]})", 0, R"({"record":[0]})"},
      {R"({"record":["900"]})", 900, R"({"record":[900]})"},
      {R"({"record":["9e2"]})", 0, R"({"record":[0]})"},
      {R"([{"record":[512],"k":1}])", 512, R"({"record":[512],"k":1})"},
      {R"({"record":[null, 5]})", 0, R"({"record":[0, 5]})"},
      {R"({"record":[]})", 0, R"({"record":[0]})"},
      {R"({"record":640})", 640, R"({"record":[640]})"},
      {R"({"record":"x"})", 0, R"({"record":[0]})"},
      {R"({"record":[1e300]})", 0, R"({"record":[0]})"},
      {R"({"other":1})", 0, R"({"other":1,"record":[0]})"},
      {R"([1,2,3])", 0, R"({"record":[0]})"},
      {R"("text")", 0, R"({"record":[0]})"},
      // Not JSON: the number after "record" is salvaged when there is one.
      {R"({"record":[4096)", 4096, R"({"record":[4096]})"},
      {R"({"record": [ 88, ]})", 88, R"({"record":[88]})"},
      {"\x01\x02garbage", 0, R"({"record":[0]})"},
      {"", 0, R"({"record":[0]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    cmtest::writeFile(file(), c.file);
    g::BestScore b;
    b.load();
    EXPECT_EQ(b.best(), c.best);
    EXPECT_EQ(onDisk(), json::parse(c.saved));
    // Every repair keeps the file as it was found, whole, beside it.
    EXPECT_EQ(cmtest::readFile(dir_.path() / "Tabla2048.json.bad"), c.file);
    std::filesystem::remove(dir_.path() / "Tabla2048.json.bad");
    // What was repaired loads back as it is.
    g::BestScore again;
    again.load();
    EXPECT_EQ(again.best(), c.best);
    EXPECT_EQ(again.saves(), 0);
  }
}

// No backup can be kept (a directory in its place): the damaged file is left
// as it is for the run, and the best score is played on in memory.
TEST_F(Tabla2048, ARepairWhoseBackupCannotBeWrittenLeavesTheFileAlone) {
  const std::string damaged = R"({"record":["700"],"mine":1})";
  cmtest::writeFile(file(), damaged);
  std::filesystem::create_directory(dir_.path() / "Tabla2048.json.bad");
  g::BestScore b;
  b.load();
  EXPECT_EQ(b.best(), 700);
  EXPECT_TRUE(b.held());
  EXPECT_TRUE(b.offer(900));
  EXPECT_EQ(b.best(), 900);
  EXPECT_EQ(cmtest::readFile(file()), damaged);
  EXPECT_EQ(b.saves(), 0);
}

TEST_F(Tabla2048, AHigherScoreBecomesTheBestAndIsSavedALowerOneIsNot) {
  g::BestScore b;
  b.load();
  EXPECT_FALSE(b.offer(0));
  EXPECT_TRUE(b.offer(120));
  EXPECT_EQ(onDisk(), json::parse(R"({"record":[120]})"));
  const int saves = b.saves();
  EXPECT_FALSE(b.offer(100));
  EXPECT_FALSE(b.offer(120));
  EXPECT_EQ(b.saves(), saves);
  EXPECT_EQ(b.best(), 120);
  g::BestScore next;
  next.load();
  EXPECT_EQ(next.best(), 120);
}

TEST_F(Tabla2048, AFileThatCannotBeReadIsNeverSavedOver) {
  std::filesystem::create_directory(file());  // a folder where the file should be
  g::BestScore b;
  b.load();
  EXPECT_TRUE(b.held());
  EXPECT_EQ(b.best(), 0);
  EXPECT_TRUE(b.offer(500));  // the game goes on with its best in memory
  EXPECT_EQ(b.best(), 500);
  EXPECT_TRUE(std::filesystem::is_directory(file()));
  EXPECT_EQ(b.saves(), 0);
}

TEST(Tabla2048Repair, ASoundTableIsKeptAsItIs) {
  auto r = g::repairTable(json::parse(R"({"record":[7, 3],"x":true})"));
  EXPECT_TRUE(r.fixes.empty());
  EXPECT_EQ(r.table, json::parse(R"({"record":[7, 3],"x":true})"));
  EXPECT_EQ(g::bestOf(r.table), 7);
  EXPECT_EQ(g::bestOf(json()), 0);
}

}  // namespace

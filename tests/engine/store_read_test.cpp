// Reading a table file: the whole file is read whatever its size up to the
// store's cap, and one byte more is refused.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/store.h"
#include "tests/support/test_util.h"

namespace {
using nlohmann::json;
using Status = eng::LoadResult::Status;

// A JSON object of exactly `bytes` bytes: {"s":"xxx...x"}.
std::string objectOfSize(size_t bytes) { return "{\"s\":\"" + std::string(bytes - 8, 'x') + "\"}"; }

TEST(StoreRead, FilesUpToTheCapAreReadWholeAndLargerOnesRefused) {
  eng::setLogQuiet(true);
  cmtest::TempDir tmp;
  eng::TableStore store(tmp.path());
  const size_t cap = eng::TableStore::kMaxFileBytes;
  // Sizes around the read buffer's chunk and around the cap.
  for (size_t size : {size_t{9}, size_t{16 * 1024 - 1}, size_t{16 * 1024}, size_t{16 * 1024 + 1},
                      size_t{100 * 1000}, cap - 1, cap}) {
    const std::string text = objectOfSize(size);
    ASSERT_EQ(text.size(), size);
    cmtest::writeFile(tmp.path() / "T.json", text);
    eng::LoadResult r = store.loadRaw("T");
    ASSERT_EQ(r.status, Status::Ok) << size << ": " << r.error;
    EXPECT_EQ(r.value["s"].get<std::string>().size(), size - 8) << size;
  }
  cmtest::writeFile(tmp.path() / "T.json", objectOfSize(cap + 1));
  EXPECT_EQ(store.loadRaw("T").status, Status::Invalid);
  eng::setLogQuiet(false);
}

}  // namespace

// Fuzzes the load of the 2048 game's best score: the bytes are the content of
// "Tabla2048.json" and go through the real path (the table store, the repair,
// the save of the repaired table). Whatever the file held, the table in
// memory is sound, the file on disk reads back as it, a refused file is kept
// beside it, and a new best is saved and read back.
#include "fuzz_support.h"
#include "games/2048/tabla2048.h"

namespace {
const char* const kFile = "Tabla2048";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cmfuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = cmfuzz::placeInput(kFile, data, size);
  const eng::LoadResult seen = cm::tableStore()->loadRaw(kFile);

  cm::g2048::BestScore best;
  best.load();
  const nlohmann::json t = best.table();
  CMFUZZ_CHECK(cm::g2048::repairTable(t).fixes.empty(), "the loaded table still needs repair: ", t.dump());
  CMFUZZ_CHECK(best.best() >= 0 && best.best() <= cm::g2048::kMaxBest, "best ", best.best());
  CMFUZZ_CHECK(best.best() == cm::g2048::bestOf(t), "best differs from the table");

  const eng::LoadResult after = cm::tableStore()->loadRaw(kFile);
  CMFUZZ_CHECK(after.ok(), "file on disk is ", eng::toString(after.status), ": ", after.error);
  CMFUZZ_CHECK(after.value == t, "file on disk ", after.value.dump(), " != table ", t.dump());
  cmfuzz::checkOnlyFile(kFile, seen, std::string(reinterpret_cast<const char*>(data), size));

  // A better score is saved and comes back at the next load.
  const std::int64_t better = best.best() + 1 + static_cast<std::int64_t>(size % 7);
  if (better <= cm::g2048::kMaxBest) {
    CMFUZZ_CHECK(best.offer(better), "a better score was not taken");
    cm::g2048::BestScore again;
    again.load();
    CMFUZZ_CHECK(again.best() == better, "saved best ", again.best(), " != ", better);
  }
  return 0;
}

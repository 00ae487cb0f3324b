// Fuzzes the start-up load of the list of children: the bytes are the content
// of "TablaPerfiles.json" and go through the real path (the table store, the
// repair with its backup and the save of the repaired list), then through a
// save and a second load.
#include <set>

#include "app/profiles.h"
#include "fuzz_support.h"

namespace {

const char* const kFile = "TablaPerfiles";

// The fields the app reads, for comparing two loads.
std::string summary() {
  std::string s = std::to_string(cm::currentProfile().id) + ":";
  for (const cm::Profile& p : cm::profiles()) {
    s += std::to_string(p.id) + "/" + std::to_string(p.animal) + "/" + std::to_string(p.colour) + "/" +
         std::to_string(p.nivel) + "/" + (p.grows ? "g" : "-") + (p.addition ? "+" : "") + (p.subtraction ? "-" : "") +
         (p.product ? "x" : "") + "/" + p.name;
    for (const cm::Pace& q : p.pace) s += std::to_string(q.level) + std::to_string(q.up) + std::to_string(q.down);
    s += ";";
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cmfuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = cmfuzz::placeInput(kFile, data, size);
  const eng::LoadResult seen = cm::tableStore()->loadRaw(kFile);
  cm::loadProfiles();

  const auto& list = cm::profiles();
  CMFUZZ_CHECK(!list.empty() && list.size() <= static_cast<size_t>(cm::kMaxProfiles), list.size(), " profiles");
  std::set<int> ids;
  bool current = false;
  for (const cm::Profile& p : list) {
    CMFUZZ_CHECK(p.id >= 1 && p.id <= cm::kMaxProfiles && ids.insert(p.id).second, "id ", p.id);
    CMFUZZ_CHECK(p.animal >= 1 && p.animal <= cm::kProfileAnimals, "animal ", p.animal);
    CMFUZZ_CHECK(p.colour >= 1 && p.colour <= cm::kProfileAnimals, "colour ", p.colour);
    CMFUZZ_CHECK(p.nivel >= 1 && p.nivel <= 3, "nivel ", p.nivel);
    CMFUZZ_CHECK(p.addition || p.subtraction || p.product, "no kind of sum on");
    for (const cm::Pace& q : p.pace) CMFUZZ_CHECK(q.level >= 0 && q.level <= 3, "pace level ", q.level);
    current = current || p.id == cm::currentProfile().id;
  }
  CMFUZZ_CHECK(current, "the current child is not in the list");
  // A file the loader changed is kept whole beside it first.
  const eng::LoadResult after = cm::tableStore()->loadRaw(kFile);
  CMFUZZ_CHECK(after.ok(), "file on disk is ", eng::toString(after.status), ": ", after.error);
  cmfuzz::checkOnlyFile(kFile, seen, std::string(reinterpret_cast<const char*>(data), size));

  // A second load reads the same children and repairs nothing.
  const std::string first = summary(), text = cmfuzz::readText(path);
  eng::clearLog();
  cm::loadProfiles();
  CMFUZZ_CHECK(summary() == first, "second load gave ", summary(), " after ", first);
  CMFUZZ_CHECK(cmfuzz::readText(path) == text, "second load rewrote the file");

  // What is saved reads back as it was.
  CMFUZZ_CHECK(cm::saveProfiles(), "saveProfiles failed");
  cm::loadProfiles();
  CMFUZZ_CHECK(summary() == first, "saved and loaded ", summary(), " after ", first);
  return 0;
}

// Fuzzes the start-up load of the progress: the bytes are the content of
// "TablaLEADER.json" and go through the real path (the table store, the
// repair and the save of the repaired table), then through the accessors the
// main menu and the record of a finished game use.
#include <cmath>

#include "fuzz_support.h"

namespace {
using nlohmann::json;

const char* const kFile = "TablaLEADER";

// An array of at least 16 entries, each accepted by `ok`.
template <class Ok>
void checkArray(const json& t, const char* key, Ok ok) {
  CMFUZZ_CHECK(t.contains(key) && t[key].is_array(), key, " in ", t.dump());
  const json& a = t[key];
  CMFUZZ_CHECK(a.size() >= static_cast<size_t>(cm::kProgressEntries), key, " has ", a.size(), " entries");
  for (size_t i = 0; i < a.size(); ++i) CMFUZZ_CHECK(ok(a[i]), key, "[", i + 1, "] = ", a[i].dump());
}

bool isLevel(const json& v) {
  return v.is_number_integer() && v.get<long long>() >= -1 && v.get<long long>() <= 3;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cmfuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = cmfuzz::placeInput(kFile, data, size);
  const eng::LoadResult seen = cm::tableStore()->loadRaw(kFile);

  cm::Globals& g = cm::G();
  g.TablaLEADER = nullptr;
  cm::loadProgress();

  const json t = g.TablaLEADER;
  CMFUZZ_CHECK(t.is_object(), t.dump());
  checkArray(t, "LEVELS", isLevel);
  checkArray(t, "ESCENAS", [](const json& v) { return v.is_number() && std::isfinite(v.get<double>()); });

  if (seen.ok() && seen.value.is_object()) {
    const json& in = seen.value;
    // Entries that were already valid are kept where they were.
    if (in.contains("LEVELS") && in["LEVELS"].is_array()) {
      const json& a = in["LEVELS"];
      CMFUZZ_CHECK(t["LEVELS"].size() == std::max<size_t>(a.size(), cm::kProgressEntries), "LEVELS resized");
      for (size_t i = 0; i < a.size(); ++i)
        if (a[i].is_number() && std::isfinite(a[i].get<double>()) && a[i].get<double>() >= -1 &&
            a[i].get<double>() <= 3 && a[i].get<double>() == std::floor(a[i].get<double>()))
          CMFUZZ_CHECK(t["LEVELS"][i] == a[i], "LEVELS[", i + 1, "] changed from ", a[i].dump());
    }
    cmfuzz::checkForeignKeysKept(in, t, {"LEVELS", "ESCENAS"});
  } else {
    // A refused file is salvaged (checked above: a valid table, kept beside
    // it as a backup); a file that parses but is no object gives the defaults.
    if (seen.ok() && !cmfuzz::wrappedTable(seen.value)) CMFUZZ_CHECK(t == cm::defaultProgress(), "unusable file did not give the defaults: ", t.dump());
  }

  const eng::LoadResult after = cm::tableStore()->loadRaw(kFile);
  CMFUZZ_CHECK(after.ok(), "file on disk is ", eng::toString(after.status), ": ", after.error);
  CMFUZZ_CHECK(after.value == t, "file on disk ", after.value.dump(), " != table ", t.dump());
  cmfuzz::checkOnlyFile(kFile, seen, std::string(reinterpret_cast<const char*>(data), size));

  // The menu's and the record's view of the loaded table agrees with it and
  // needs no repair in memory.
  for (int k = 1; k <= cm::kProgressEntries; ++k)
    CMFUZZ_CHECK(cm::levelEntry(k) == t["LEVELS"][k - 1].get<int>(), "levelEntry(", k, ")");
  CMFUZZ_CHECK(g.TablaLEADER == t, "levelEntry changed the table");

  const std::string text = cmfuzz::readText(path);
  eng::clearLog();
  cm::loadProgress();
  CMFUZZ_CHECK(g.TablaLEADER == t, "second load gave ", g.TablaLEADER.dump());
  CMFUZZ_CHECK(eng::logLines().empty(), "second load logged: ", eng::logLines().front());
  CMFUZZ_CHECK(cmfuzz::readText(path) == text, "second load rewrote the file");

  // The record path writes an entry and saves: the saved file reads back.
  const int k = 1 + static_cast<int>(size % cm::kProgressEntries);
  const int v = static_cast<int>(size % 5) - 1;
  CMFUZZ_CHECK(cm::setLevelEntry(k, v), "setLevelEntry(", k, ")");
  CMFUZZ_CHECK(cm::saveProgress(), "saveProgress failed");
  const eng::LoadResult saved = cm::tableStore()->loadRaw(kFile);
  CMFUZZ_CHECK(saved.ok() && saved.value == g.TablaLEADER && cm::levelEntry(k) == v, "saved progress differs");
  return 0;
}

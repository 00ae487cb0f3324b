// Fuzzes the start-up load of the settings: the bytes are the content of
// "TablaSettings.json" and go through the real path (the table store, the
// repair, the save of the repaired table, the copy into the globals).
#include "fuzz_support.h"

namespace {
using nlohmann::json;

const char* const kFile = "TablaSettings";

bool wholeLevel(const json& v) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  return d == 1 || d == 2 || d == 3;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cmfuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = cmfuzz::placeInput(kFile, data, size);
  // What the store makes of the file, before the loader may rewrite it.
  const eng::LoadResult seen = cm::tableStore()->loadRaw(kFile);

  cm::Globals& g = cm::G();
  g.TablaSettings = nullptr;
  g.nivel = 0;  // loadSettings must set all three
  g.SoundOn = !(size % 2);
  g.MusicOn = !(size % 3);
  cm::loadSettings();

  const json t = g.TablaSettings;
  CMFUZZ_CHECK(t.is_object(), t.dump());
  CMFUZZ_CHECK(t.contains("SoundOn") && t["SoundOn"].is_boolean(), t.dump());
  CMFUZZ_CHECK(t.contains("MusicOn") && t["MusicOn"].is_boolean(), t.dump());
  CMFUZZ_CHECK(t.contains("nivel") && t["nivel"].is_number_integer(), t.dump());
  const int nivel = t["nivel"].get<int>();
  CMFUZZ_CHECK(nivel >= 1 && nivel <= 3, nivel);
  CMFUZZ_CHECK(g.nivel == nivel && g.SoundOn == t["SoundOn"].get<bool>() && g.MusicOn == t["MusicOn"].get<bool>(),
               "globals do not mirror ", t.dump());

  if (seen.ok() && seen.value.is_object()) {
    const json& in = seen.value;
    // What was valid is kept; what the loader does not own is kept as it was.
    for (const char* key : {"SoundOn", "MusicOn"})
      if (in.contains(key) && in[key].is_boolean()) CMFUZZ_CHECK(t[key] == in[key], key, " changed");
    if (in.contains("nivel") && wholeLevel(in["nivel"])) CMFUZZ_CHECK(t["nivel"] == in["nivel"], "nivel changed");
    cmfuzz::checkForeignKeysKept(in, t, {"SoundOn", "MusicOn", "nivel"});
  } else {
    // A refused file is salvaged (checked above: a valid table, kept beside
    // it as a backup); a file that parses but is no object gives the defaults.
    if (seen.ok() && !cmfuzz::wrappedTable(seen.value)) CMFUZZ_CHECK(t == cm::defaultSettings(), "unusable file did not give the defaults: ", t.dump());
  }

  // The file on disk now reads back as the very table in memory, and nothing
  // else is left in the directory.
  const eng::LoadResult after = cm::tableStore()->loadRaw(kFile);
  CMFUZZ_CHECK(after.ok(), "file on disk is ", eng::toString(after.status), ": ", after.error);
  CMFUZZ_CHECK(after.value == t, "file on disk ", after.value.dump(), " != table ", t.dump());
  cmfuzz::checkOnlyFile(kFile, seen, std::string(reinterpret_cast<const char*>(data), size));

  // A repaired file is stable: loading it again changes and rewrites nothing.
  const std::string text = cmfuzz::readText(path);
  eng::clearLog();
  cm::loadSettings();
  CMFUZZ_CHECK(g.TablaSettings == t, "second load gave ", g.TablaSettings.dump());
  CMFUZZ_CHECK(eng::logLines().empty(), "second load logged: ", eng::logLines().front());
  CMFUZZ_CHECK(cmfuzz::readText(path) == text, "second load rewrote the file");
  return 0;
}

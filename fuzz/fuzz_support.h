#pragma once
#include <algorithm>
#include <fstream>
#include <iterator>
// What the two loader fuzz targets share: one scratch documents directory per
// process (on tmpfs when there is one, so the store's fsyncs stay cheap), the
// store pointed at it, and a check that aborts with a message, which
// libFuzzer reports as a crash and saves the input for.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/globals.h"
#include "app/saved.h"
#include "engine/core/log.h"
#include "engine/core/store.h"

namespace cmfuzz {

namespace fs = std::filesystem;

#define CMFUZZ_CHECK(cond, ...)                                                     \
  do {                                                                              \
    if (!(cond)) ::cmfuzz::failed(__FILE__, __LINE__, #cond, ::cmfuzz::str(__VA_ARGS__)); \
  } while (0)

template <class... A>
std::string str(const A&... a) {
  std::ostringstream s;
  (s << ... << a);
  return s.str();
}

[[noreturn]] inline void failed(const char* file, int line, const char* cond, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: invariant failed: %s\n%s\n", file, line, cond, detail.c_str());
  std::abort();
}

inline fs::path& docsDir() {
  static fs::path dir;
  return dir;
}

inline void removeDocsDir() {
  std::error_code ec;
  if (!docsDir().empty()) fs::remove_all(docsDir(), ec);
}

// Creates the scratch directory and points the app's store at it. It goes
// under $CM_FUZZ_TMPDIR when set (the run script gives one it removes, since
// a crashing input ends the process without running atexit), else on tmpfs.
inline void setUp() {
  eng::setLogQuiet(true);
  std::error_code ec;
  fs::path base;
  if (const char* env = std::getenv("CM_FUZZ_TMPDIR"); env && *env)
    base = env;
  else
    base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string tmpl = (base / "cm-fuzz-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  docsDir() = buf.data();
  std::atexit(removeDocsDir);
  cm::setStore(std::make_unique<eng::TableStore>(docsDir()));
}

inline fs::path fileOf(const char* table) { return docsDir() / (std::string(table) + ".json"); }

inline void writeBytes(const fs::path& p, const uint8_t* data, size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CMFUZZ_CHECK(out.good(), "cannot write ", p);
}

inline std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The directory must hold exactly the one table file: no temporary left over,
// beside it the backup when the loader repaired the file (it refused it, or
// the table it keeps differs from the one the file held), and that backup is
// the input whole, byte for byte.
inline void checkOnlyFile(const char* table, const eng::LoadResult& seen, const std::string& input) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(docsDir())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  const std::string file = std::string(table) + ".json";
  const bool backup = std::find(names.begin(), names.end(), file + ".bad") != names.end();
  std::vector<std::string> want{file};
  if (backup) want.push_back(file + ".bad");
  CMFUZZ_CHECK(names == want, "directory holds ", names.size(), " entries, first ", names.empty() ? "" : names[0]);
  const eng::LoadResult now = cm::tableStore()->loadRaw(table);
  const bool repaired = seen.status == eng::LoadResult::Status::Invalid || (seen.ok() && now.value != seen.value);
  CMFUZZ_CHECK(backup == repaired, repaired ? "a repair kept no backup" : "a backup without a repair");
  if (backup) {
    std::ifstream in(docsDir() / (file + ".bad"), std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    CMFUZZ_CHECK(kept == input, "the backup is not the whole file as it was");
  }
}

// A table wrapped alone in an array, which the loaders take out of it.
inline bool wrappedTable(const nlohmann::json& v) { return v.is_array() && v.size() == 1 && v[0].is_object(); }

// Removes what an earlier input left (the backup of refused bytes).
inline void clearBackups(const char* table) {
  std::error_code ec;
  fs::remove(docsDir() / (std::string(table) + ".json.bad"), ec);
}

// Starts a run: a clear log, no backup left from an earlier input, and the
// input's bytes as the table's file. Returns the file's path.
inline fs::path placeInput(const char* table, const uint8_t* data, size_t size) {
  eng::clearLog();
  clearBackups(table);
  const fs::path path = fileOf(table);
  writeBytes(path, data, size);
  return path;
}

// Entries that the input held and that the loader must have kept unchanged:
// every key it does not own, with its value.
inline void checkForeignKeysKept(const nlohmann::json& input, const nlohmann::json& loaded,
                                 std::initializer_list<const char*> owned) {
  if (!input.is_object()) return;
  for (auto it = input.begin(); it != input.end(); ++it) {
    bool own = false;
    for (const char* k : owned) own = own || it.key() == k;
    if (own) continue;
    auto found = loaded.find(it.key());
    CMFUZZ_CHECK(found != loaded.end() && *found == it.value(), "key ", it.key(), " was not kept");
  }
}

}  // namespace cmfuzz

#include "engine/core/store.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <SDL.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/core/log.h"

namespace eng {
namespace fs = std::filesystem;
using nlohmann::json;

const char* toString(LoadResult::Status s) {
  switch (s) {
    case LoadResult::Status::Ok: return "ok";
    case LoadResult::Status::Absent: return "absent";
    case LoadResult::Status::Invalid: return "invalid";
    case LoadResult::Status::Unreadable: return "unreadable";
    case LoadResult::Status::BadName: return "bad name";
  }
  return "?";
}

TableStore::TableStore(fs::path documentsDir) : dir_(std::move(documentsDir)) {}

bool TableStore::validName(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  // The length 3 is passed explicitly because the literal contains a NUL, at which the string
  // constructor would otherwise stop and leave NUL out of the search.
  if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
  return name.find("..") == std::string::npos;
}

fs::path TableStore::pathOf(const std::string& name) const {
  if (!validName(name)) return {};
  return dir_ / (name + ".json");
}

std::optional<json> TableStore::load(const std::string& name) const {
  LoadResult r = loadRaw(name);
  if (!r.ok()) return std::nullopt;
  return std::move(r.value);
}

LoadResult TableStore::loadRaw(const std::string& name) const {
  LoadResult r;
  if (!validName(name)) {
    r.status = LoadResult::Status::BadName;
    r.error = "table name not allowed: \"" + name + "\"";
    return r;
  }
  const fs::path path = pathOf(name);
  std::error_code ec;
  fs::file_status link = fs::symlink_status(path, ec);
  if (link.type() == fs::file_type::not_found) {
    r.status = LoadResult::Status::Absent;
    return r;
  }
  if (!ec && link.type() == fs::file_type::symlink) {
    // A link may point to another file of the documents directory; anything
    // else is not a table of ours, and nothing of it is read or copied.
    fs::path target = fs::weakly_canonical(path, ec);
    fs::path home = fs::weakly_canonical(dir_, ec);
    auto rel = target.lexically_relative(home);
    if (ec || rel.empty() || *rel.begin() == ".." || rel.is_absolute()) {
      r.status = LoadResult::Status::Unreadable;
      r.error = "a link to outside the documents directory";
      return r;
    }
  }
  fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) {
    r.status = LoadResult::Status::Unreadable;  // a link to nothing: left alone
    r.error = "a link to nothing";
    return r;
  }
  if (ec || st.type() != fs::file_type::regular) {
    r.status = LoadResult::Status::Unreadable;
    r.error = ec ? ec.message() : "not a regular file";
    return r;
  }
  std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    r.status = LoadResult::Status::Unreadable;
    r.error = ec.message();
    return r;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.status = LoadResult::Status::Unreadable;
    r.error = std::strerror(errno);
    return r;
  }
  // Read in chunks and stop one byte past the cap, in case the file grew
  // meanwhile. White space before the table is passed over and not kept, so
  // a table behind a long run of it is still read. The buffer follows the
  // file's size rather than the cap, so a small table costs a small
  // allocation.
  std::string text;
  text.reserve(static_cast<size_t>(std::min<std::uintmax_t>(size, kMaxFileBytes)) + 1);
  char chunk[16 * 1024];
  while (text.size() <= kMaxFileBytes) {
    in.read(chunk, sizeof chunk);
    size_t n = static_cast<size_t>(in.gcount()), from = 0;
    if (text.empty())
      while (from < n && (chunk[from] == ' ' || chunk[from] == '\n' || chunk[from] == '\r' || chunk[from] == '\t')) ++from;
    text.append(chunk + from, n - from);
    if (!in) break;
  }
  if (in.bad()) {
    r.status = LoadResult::Status::Unreadable;
    r.error = "read error";
    return r;
  }
  if (text.size() > kMaxFileBytes) {
    r.status = LoadResult::Status::Invalid;
    r.error = "file too large (over " + std::to_string(kMaxFileBytes) + " bytes)";
    text.resize(kMaxFileBytes);
    r.raw = std::move(text);
    return r;
  }

  bool tooDeep = false;
  json::parser_callback_t limitDepth = [&tooDeep](int depth, json::parse_event_t, json&) {
    if (depth > kMaxDepth) {
      tooDeep = true;
      return false;  // drop the value; the whole file is refused below
    }
    return true;
  };
  json value = json::parse(text, limitDepth, /*allow_exceptions=*/false);
  if (tooDeep) {
    r.status = LoadResult::Status::Invalid;
    r.error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    r.raw = std::move(text);
    return r;
  }
  if (value.is_discarded()) {
    r.status = LoadResult::Status::Invalid;
    r.error = "not valid JSON";
    r.raw = std::move(text);
    return r;
  }
  r.status = LoadResult::Status::Ok;
  r.value = std::move(value);
  r.raw = std::move(text);
  return r;
}

bool TableStore::fail(const std::string& what) {
  lastError_ = what;
  log("TableStore: ", what);
  return false;
}

namespace {

// write() may accept only part of the data: if 4 of 10 bytes go out, the loop continues with the
// remaining 6. An interrupted call is retried, and other errors leave errno set for the caller.
bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

void syncDirectory(const fs::path& dir) {
#if defined(__EMSCRIPTEN__)
  // In the page the documents directory is kept in the browser's own storage:
  // the file just renamed into place is written through to it now (the page
  // runs one write at a time and one more after it if saves came meanwhile).
  EM_ASM({ if (Module.cmPersist) Module.cmPersist(); });
#endif
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems cannot sync a directory; the file itself is already
  // safely on disk, so this only makes the rename durable where possible.
  (void)::fsync(fd);
  ::close(fd);
}

// The temporaries of a table are ".<name>.json.XXXXXX" (mkstemp's six
// characters). One is left behind only when a save was cut short (the app was
// killed or the device lost power between creating and renaming it); it can
// never be picked up as a table, so it is simply removed. The length check
// keeps the temporaries of other tables apart, since no table file starts
// with a dot.
void removeStaleTemporaries(const fs::path& dir, const std::string& prefix) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string leaf = it->path().filename().string();
    // For table "a" the prefix ".a.json." has 8 characters, so only 14-character names match. The
    // temporary of its refused copy, ".a.json.bad." plus six, has 18 and is left alone.
    if (leaf.size() == prefix.size() + 6 && leaf.compare(0, prefix.size(), prefix) == 0) {
      std::error_code rmEc;
      if (it->is_regular_file(rmEc)) fs::remove(it->path(), rmEc);
    }
  }
}

}  // namespace

bool TableStore::save(const std::string& name, const json& table) {
  if (!validName(name)) return fail("table name not allowed: \"" + name + "\"");
  const fs::path path = pathOf(name);

  std::string text;
  try {
    text = table.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return fail("cannot encode " + name + ": " + e.what());
  }
  text += '\n';

  return writeAtomic(path, "." + name + ".json.", [&text](int fd) { return writeAll(fd, text); });
}

bool TableStore::keepOriginal(const std::string& name) {
  if (!validName(name)) return fail("table name not allowed: \"" + name + "\"");
  const fs::path from = pathOf(name), path = dir_ / (name + ".json.bad");
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(from, ec);
  if (ec) return fail("cannot keep a backup of " + from.string() + ": " + ec.message());
  if (size > kMaxBackupBytes)
    return fail("cannot keep a backup of " + from.string() + ": larger than " + std::to_string(kMaxBackupBytes) +
                " bytes");
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail("cannot keep a backup of " + from.string() + ": " + std::strerror(errno));
  bool ok = writeAtomic(path, "." + name + ".json.bad.", [in](int fd) {
    char chunk[64 * 1024];
    for (;;) {
      ssize_t n = ::read(in, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      if (!writeAll(fd, std::string(chunk, static_cast<size_t>(n)))) return false;
    }
  });
  ::close(in);
  return ok;
}

bool TableStore::remove(const std::string& name) {
  if (!validName(name)) return fail("table name not allowed: \"" + name + "\"");
  for (const fs::path& path : {pathOf(name), dir_ / (name + ".json.bad")}) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) return fail("cannot remove " + path.string() + ": " + ec.message());
  }
  syncDirectory(dir_);
  return true;
}

bool TableStore::writable(std::string* why) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    *why = "cannot make " + dir_.string() + ": " + ec.message();
    return false;
  }
  if (!fs::is_directory(dir_, ec)) {
    *why = dir_.string() + " is not a directory";
    return false;
  }
  std::string tmpl = (dir_ / ".probe.XXXXXX").string();
  std::vector<char> tmpPath(tmpl.begin(), tmpl.end());
  tmpPath.push_back('\0');
  int fd = ::mkstemp(tmpPath.data());
  if (fd < 0) {
    *why = "cannot write in " + dir_.string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = writeAll(fd, "probe\n") && ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  ::unlink(tmpPath.data());
  if (!ok) *why = "cannot write in " + dir_.string() + ": " + std::strerror(err);
  return ok;
}

// Recognises temporaries by shape alone, so it would also delete the one belonging to a save in
// progress; call it when no save is running.
void TableStore::sweepTemporaries() {
  std::error_code ec;
  fs::directory_iterator it(dir_, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string leaf = it->path().filename().string();
    // ".<name>.json.XXXXXX" or ".<name>.json.bad.XXXXXX", as mkstemp made them.
    const size_t dot = leaf.size() >= 7 ? leaf.size() - 7 : std::string::npos;
    // The length test must come first, since for short names dot is npos and must not be used as
    // an index. In ".a.json.Ab12Cd", 14 characters long, dot is 7 and the stem is ".a.json".
    if (leaf.size() < 13 || leaf[0] != '.' || leaf[dot] != '.') continue;
    const std::string stem = leaf.substr(0, dot);
    // The minimum sizes demand at least one character of table name between the leading dot and
    // the suffix, so ".json" by itself does not qualify.
    const bool ours = stem.size() > 6 && (stem.compare(stem.size() - 5, 5, ".json") == 0 ||
                                          (stem.size() > 10 && stem.compare(stem.size() - 9, 9, ".json.bad") == 0));
    std::error_code rmEc;
    if (ours && it->is_regular_file(rmEc)) fs::remove(it->path(), rmEc);
  }
}

bool TableStore::writeAtomic(const fs::path& path, const std::string& tmpPrefix,
                             const std::function<bool(int fd)>& write) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) return fail("cannot create " + dir_.string() + ": " + ec.message());

  removeStaleTemporaries(dir_, tmpPrefix);
  std::string tmpl = (dir_ / (tmpPrefix + "XXXXXX")).string();
  std::vector<char> tmpPath(tmpl.begin(), tmpl.end());
  tmpPath.push_back('\0');
  int fd = ::mkstemp(tmpPath.data());
  if (fd < 0) return fail("cannot write in " + dir_.string() + ": " + std::strerror(errno));
  ::fchmod(fd, 0644);

  auto abandon = [&](const char* step) {
    std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::unlink(tmpPath.data());
    return fail(std::string("cannot save ") + path.string() + " (" + step + "): " + reason);
  };
  if (!write(fd)) return abandon("write");
  if (::fsync(fd) != 0) return abandon("fsync");
  int closing = fd;
  fd = -1;
  if (::close(closing) != 0) return abandon("close");
  if (::rename(tmpPath.data(), path.c_str()) != 0) return abandon("rename");
  syncDirectory(dir_);

  return true;
}

fs::path defaultDocumentsDir(const std::string& org, const std::string& app) {
  if (char* pref = SDL_GetPrefPath(org.c_str(), app.c_str())) {
    fs::path p(pref);
    SDL_free(pref);
    return p;
  }
  // A variable that is set but empty counts as unset, which avoids building a path relative to the
  // working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / org / app;
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / org / app;
  return fs::current_path() / org / app;
}

}  // namespace eng

#pragma once
// The JSON table store: each table is one file "<name>.json" in the app's
// documents directory.
//
// Saving never leaves a half-written file: the text goes to a temporary file
// in the same directory, which is flushed to disk and then renamed over the
// old file, and the directory itself is synced. If anything fails the old
// file stays as it was, save() returns false and the caller keeps working on
// its table in memory. A temporary left by a save that was cut short (the
// process killed mid-save) is removed by the next save of the same table.
// One process saves a given table at a time; two writers of the same table
// could remove each other's temporary, which fails that save but never
// damages the file.
//
// Loading tells an absent file apart from one that is present but cannot be
// used (not JSON, too large, nested too deeply, or not a readable file). White
// space before the table does not count towards the size cap. A table that is
// a symbolic link to something outside the documents directory is not read:
// it is reported unreadable, so nothing of what it points at is copied.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

struct LoadResult {
  enum class Status {
    Ok,          // value holds the table
    Absent,      // no such file
    Invalid,     // present, but not valid JSON, too large or nested too deeply
    Unreadable,  // present, but not a regular file or an I/O error occurred
    BadName,     // the table name is not allowed
  };
  Status status = Status::Absent;
  nlohmann::json value;  // null unless status is Ok
  std::string error;     // why the file could not be used
  std::string raw;       // Ok, Invalid: the bytes read, leading white space left out (at most kMaxFileBytes)

  bool ok() const { return status == Status::Ok; }
  bool present() const { return status != Status::Absent && status != Status::BadName; }
};

const char* toString(LoadResult::Status s);

class TableStore {
 public:
  // Files larger than this are not tables of ours and are not read.
  static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;
  // Deeper nesting than this is refused when loading (it cannot come from
  // the app and would make later recursive walks of the value unsafe).
  static constexpr int kMaxDepth = 64;

  explicit TableStore(std::filesystem::path documentsDir);

  const std::filesystem::path& directory() const { return dir_; }

  // The table, or nullopt when the file is absent or cannot be used.
  std::optional<nlohmann::json> load(const std::string& name) const;
  // The table with the reason it could not be used, if so.
  LoadResult loadRaw(const std::string& name) const;

  // Writes the whole table atomically. Creates the documents directory if it
  // is missing. Returns false, and logs why, at every save that could not be
  // written.
  bool save(const std::string& name, const nlohmann::json& table);

  // Keeps a copy of the whole file "<name>.json" as it is now beside it as
  // "<name>.json.bad" (one backup, replaced by the next), written the same
  // atomic way as a table. False, with the reason in lastError(), when the
  // copy could not be made whole (no space, a directory in the backup's
  // place, a file larger than kMaxBackupBytes): the caller must then not
  // replace the file.
  bool keepOriginal(const std::string& name);
  static constexpr std::uintmax_t kMaxBackupBytes = 64u << 20;

  // Why the last failed save or backup failed.
  const std::string& lastError() const { return lastError_; }

  // Whether tables can be saved here: the directory exists or can be made,
  // and a file can be created and written in it. False with the reason.
  bool writable(std::string* why);

  // Removes the file of table `name` and its backup "<name>.json.bad", the
  // directory then synced. True when neither is left (also when there was
  // none); false, with the reason in lastError(), when one could not go.
  bool remove(const std::string& name);

  // Removes the temporaries that saves cut short left behind, of every table.
  void sweepTemporaries();

  // "<dir>/<name>.json", or empty for a name that is not allowed.
  std::filesystem::path pathOf(const std::string& name) const;

  // A table name is allowed when it is non-empty, contains neither '/',
  // '\\', NUL nor "..", and does not start with '.'.
  static bool validName(const std::string& name);

 private:
  bool fail(const std::string& what);
  bool writeAtomic(const std::filesystem::path& path, const std::string& tmpPrefix,
                   const std::function<bool(int fd)>& write);

  std::filesystem::path dir_;
  std::string lastError_;
};

// The desktop's per-user data directory for an app ("<base>/<org>/<app>/"):
// SDL's preference path, else $XDG_DATA_HOME, else ~/.local/share, else the
// current directory. SDL creates its preference path; for the fallbacks the
// directory is created by the first save.
std::filesystem::path defaultDocumentsDir(const std::string& org, const std::string& app);

}  // namespace eng

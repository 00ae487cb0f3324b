#pragma once
// The 2048 game's saved best score, the table "Tabla2048" kept as
// "Tabla2048.json" in the documents directory: {"record":[best]}.
//
// Loading never fails:
// - no file: {"record":[0]} is used and saved at once;
// - a file that is not an object, lacks "record", or whose "record" is not a
//   list starting with a whole number from 0 up: repaired (a lone number is
//   taken as the list, a fraction is cut down, anything else gives 0; other
//   keys and later list entries are kept), logged and saved;
// - a file that does not parse: its bytes are kept beside it as
//   "Tabla2048.json.bad", the first number after "record" is salvaged when
//   there is one, and the repaired table is saved;
// - a file that is present but cannot be read (an I/O error, a directory in
//   its place): 0 is used in memory and the file is never saved over in this
//   run, so what it holds is not lost.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cm::g2048 {

inline constexpr const char* kTable = "Tabla2048";
// No game reaches this score; a larger stored number is not one of ours.
inline constexpr std::int64_t kMaxBest = 1'000'000'000;

nlohmann::json defaultTable();  // {"record":[0]}

struct TableRepair {
  nlohmann::json table;
  std::vector<std::string> fixes;  // empty when the table was sound
};
TableRepair repairTable(const nlohmann::json& loaded);
// The best score held by a sound table.
std::int64_t bestOf(const nlohmann::json& table);

class BestScore {
 public:
  // Loads (or creates, or repairs) the current child's table through the
  // app's table store (cm::profileTable).
  void load();
  // The table it was loaded from ("Tabla2048", or a later child's copy).
  const std::string& name() const { return name_; }
  std::int64_t best() const { return best_; }
  const nlohmann::json& table() const { return table_; }
  // A score above the best becomes the best and the table is saved. True
  // when the best changed (whether or not the file could be written).
  bool offer(std::int64_t score);
  // No best score any more (a grown-up reset the progress): 0, saved at once.
  void clear();
  // The file was present but unreadable: saves are held back in this run.
  bool held() const { return held_; }
  int saves() const { return saves_; }

 private:
  nlohmann::json table_ = defaultTable();
  std::string name_ = kTable;
  std::int64_t best_ = 0;
  bool held_ = false;
  int saves_ = 0;
};

}  // namespace cm::g2048

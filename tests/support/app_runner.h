#pragma once
// Runs the real app headless under the automation driver, as a child process,
// and hands back what the script asked for: dumps, sound logs and the console.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cmtest {

struct AppRun {
  int exitCode = -1;
  std::string console;                 // stdout and stderr of the app
  std::vector<nlohmann::json> dumps;   // one per "dump" line, in order
  std::vector<std::vector<std::string>> sounds;  // one per "sounds" line
  std::filesystem::path dir;           // scratch folder of this run (docs/, shots)
  std::filesystem::path docs() const { return dir / "docs"; }
};

struct AppOptions {
  std::string size = "1280x720";
  std::string lang = "en-US";
  std::string platform = "Linux";
  unsigned seed = 1;
  bool dev = false;
  // Use this documents folder instead of a fresh one (to keep saved tables across runs).
  std::filesystem::path docs;
  // --render-frames: every frame drawn while waiting, not only at "shot".
  bool renderFrames = false;
  // --long-script: a generated script larger than the usual cap.
  bool longScript = false;
  // The "show me" hand: off in runs that read the screen as it was before it
  // (--no-show-me), on in the runs that test it.
  bool showMe = false;
  // The built assets to run on (empty: the build's own).
  std::filesystem::path assets;
};

// Script lines as the driver takes them. "dump" and "sounds" lines without a
// file name get one in the run's folder; "shot NAME.png" is written there too.
AppRun runApp(const std::vector<std::string>& script, const AppOptions& opt = {});

// A fresh empty folder under the build tree's test scratch space.
std::filesystem::path scratchDir(const std::string& hint);

// Tree helpers over a dump.
// Every node (depth first) for which pred is true.
std::vector<nlohmann::json> findNodes(const nlohmann::json& tree,
                                      const std::function<bool(const nlohmann::json&)>& pred);
std::vector<nlohmann::json> nodesWithAsset(const nlohmann::json& dump, const std::string& asset);
std::vector<nlohmann::json> nodesWithText(const nlohmann::json& dump, const std::string& text);
std::vector<nlohmann::json> nodesNamed(const nlohmann::json& dump, const std::string& name);
// The first node of that name (depth first) in a dump or below a node; null when there is none.
const nlohmann::json* firstNamed(const nlohmann::json& tree, const std::string& name);
// A game's view (the node named after its scene) in a dump; an empty object,
// and a failed expectation, when the dump has none.
const nlohmann::json& gameView(const nlohmann::json& dump, const std::string& scene);
// A game view's pieces bottom to top, as drawn: the children of the game
// frame's layers and of the turn's playfield in their places.
std::vector<nlohmann::json> drawnChildren(const nlohmann::json& view);
// Width and height of a node's screen box.
double widthOf(const nlohmann::json& node);
double heightOf(const nlohmann::json& node);
// Centre of a node's screen box, for tapping it.
std::pair<double, double> centreOf(const nlohmann::json& node);
bool isVisible(const nlohmann::json& node);

// Log lines (sound log, console lines) that start with prefix.
int countStartingWith(const std::vector<std::string>& log, const std::string& prefix);
// Log lines that contain part anywhere.
int countContaining(const std::vector<std::string>& log, const std::string& part);
// Occurrences of part in a text (the console), overlapping ones included.
int countIn(const std::string& text, const std::string& part);

// The keys that answer the parental gate shown in a dump, read back from its
// English question ("seven times nine"): the digits of the product, in order.
// Empty when no gate shows.
std::vector<int> gateAnswerKeys(const nlohmann::json& dump);

}  // namespace cmtest

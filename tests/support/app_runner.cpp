/*
 * Runs the app as a child process on a script, then turns the files it wrote into JSON trees and
 * lists of lines. runApp first points the script's outputs at paths it knows, then blocks until
 * the child ends, and only then reads those files back in script order. The other helpers work on
 * such results without touching the app. The lookups by asset, text and name share the walk in
 * findNodes and return copies, while firstNamed and gameView hand out access to the caller's own
 * tree.
 */
#include "tests/support/app_runner.h"

#include <map>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <unistd.h>

namespace cmtest {

namespace fs = std::filesystem;

fs::path scratchDir(const std::string& hint) {
  static std::atomic<int> n{0};
  // The process id keeps test processes running side by side apart, and the counter keeps calls
  // within one process apart: "app-4242-0", then "app-4242-1". Process ids get reused, so a folder
  // left under the same name is removed first.
  fs::path d = fs::path(CM_BINARY_DIR) / "test-scratch" /
               (hint + "-" + std::to_string(getpid()) + "-" + std::to_string(n++));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// A file that cannot be opened gives an empty list, the same as an empty file.
static std::vector<std::string> readLines(const fs::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

AppRun runApp(const std::vector<std::string>& script, const AppOptions& opt) {
  AppRun r;
  r.dir = scratchDir("app");
  fs::path docs = opt.docs.empty() ? r.docs() : opt.docs;
  fs::create_directories(docs);
  std::vector<fs::path> dumpFiles, soundFiles;
  std::ofstream s(r.dir / "script.txt");
  for (const auto& line : script) {
    std::istringstream in(line);
    // Only the first two words are split off to choose a case; other commands are written out from
    // the untouched line.
    std::string cmd, arg;
    in >> cmd >> arg;
    if (cmd == "dump") {
      // The number is the count of dumps so far, named ones included: "dump a.json" followed by
      // "dump" gives a.json and dump1.json.
      fs::path f = arg.empty() ? r.dir / ("dump" + std::to_string(dumpFiles.size()) + ".json") : r.dir / arg;
      dumpFiles.push_back(f);
      s << "dump " << f.string() << "\n";
    } else if (cmd == "sounds") {
      fs::path f = arg.empty() ? r.dir / ("sounds" + std::to_string(soundFiles.size()) + ".txt") : r.dir / arg;
      soundFiles.push_back(f);
      s << "sounds " << f.string() << "\n";
    } else if (cmd == "shot" && !arg.empty() && arg[0] != '/') {
      s << "shot " << (r.dir / arg).string() << "\n";
    } else {
      s << line << "\n";
    }
  }
  // Flushes the script to disk before the child opens it.
  s.close();
  // The shell splits this line, so paths stand in single quotes to survive blanks. The redirection
  // order matters: stderr joins stdout only after stdout points at console.txt.
  std::string cmd = std::string("'") + CM_APP_PATH + "' --headless --script '" + (r.dir / "script.txt").string() +
                    "' --docs '" + docs.string() + "' --size " + opt.size + " --lang '" + opt.lang +
                    "' --platform '" + opt.platform + "' --seed " + std::to_string(opt.seed) +
                    (opt.dev ? " --dev" : "") + (opt.renderFrames ? " --render-frames" : "") +
                    (opt.longScript ? " --long-script" : "") + (opt.showMe ? "" : " --no-show-me") + " > '" + (r.dir / "console.txt").string() + "' 2>&1";
  const std::string assets = opt.assets.empty() ? std::string(CM_ASSET_DIR) : opt.assets.string();
  // Assignments in front of the command reach the child only, leaving the test process's
  // environment as it was. The SDL drivers named here need no display or sound device.
  std::string env = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy CM_ASSETS='") + assets + "' ";
  int st = std::system((env + cmd).c_str());
  // std::system returns a wait status that must be unpacked; anything but a normal exit becomes
  // -1.
  r.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream c(r.dir / "console.txt");
  std::stringstream ss;
  ss << c.rdbuf();
  r.console = ss.str();
  for (auto& f : dumpFiles) {
    std::ifstream in(f);
    // A missing or unparsable dump still takes its place as an empty object, so dumps[1] stays the
    // second "dump" line.
    nlohmann::json j = nlohmann::json::object();
    if (in) {
      try {
        in >> j;
      } catch (...) {
        j = nlohmann::json::object();
      }
    }
    r.dumps.push_back(j);
  }
  for (auto& f : soundFiles) r.sounds.push_back(readLines(f));
  return r;
}

std::vector<nlohmann::json> findNodes(const nlohmann::json& tree, const std::function<bool(const nlohmann::json&)>& pred) {
  std::vector<nlohmann::json> out;
  // A node is stored before its children, and a match does not stop the descent, so a match inside
  // another match is returned too, each with its whole subtree.
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& n) {
    if (!n.is_object()) return;
    if (pred(n)) out.push_back(n);
    if (n.contains("children"))
      for (auto& c : n["children"]) walk(c);
  };
  // Takes a whole dump, whose root sits under "tree", or a bare node.
  walk(tree.contains("tree") ? tree["tree"] : tree);
  return out;
}

std::vector<nlohmann::json> nodesWithAsset(const nlohmann::json& dump, const std::string& asset) {
  return findNodes(dump, [&](const nlohmann::json& n) { return n.value("asset", "") == asset; });
}
std::vector<nlohmann::json> nodesWithText(const nlohmann::json& dump, const std::string& text) {
  // The contains test must come first, since operator[] on a const object requires the key to
  // exist.
  return findNodes(dump, [&](const nlohmann::json& n) { return n.contains("text") && n["text"] == text; });
}
std::vector<nlohmann::json> nodesNamed(const nlohmann::json& dump, const std::string& name) {
  return findNodes(dump, [&](const nlohmann::json& n) { return n.value("name", "") == name; });
}

// The pointer leads into the tree passed in, so that tree must outlive it and stay unchanged.
const nlohmann::json* firstNamed(const nlohmann::json& tree, const std::string& name) {
  const nlohmann::json& n = tree.contains("tree") ? tree["tree"] : tree;
  if (!n.is_object()) return nullptr;
  if (n.value("name", "") == name) return &n;
  auto kids = n.find("children");
  if (kids == n.end()) return nullptr;
  for (const auto& c : *kids)
    if (const nlohmann::json* f = firstNamed(c, name)) return f;
  return nullptr;
}

std::vector<nlohmann::json> drawnChildren(const nlohmann::json& view) {
  static const std::set<std::string> opened = {"backdropLayer", "sceneryLayer", "playfield",
                                               "itemsLayer",    "effectsLayer", "chromeLayer"};
  std::vector<nlohmann::json> out;
  auto kids = view.find("children");
  if (kids == view.end()) return out;
  for (const auto& c : *kids) {
    // A listed layer is replaced by its own children at the same position, at any depth:
    // backdropLayer[a, b], c becomes a, b, c. Other nodes are kept whole.
    if (opened.count(c.value("name", ""))) {
      auto inner = drawnChildren(c);
      out.insert(out.end(), inner.begin(), inner.end());
    } else {
      out.push_back(c);
    }
  }
  return out;
}

const nlohmann::json& gameView(const nlohmann::json& dump, const std::string& scene) {
  // Static, so the reference returned for a missing view stays valid after the call.
  static const nlohmann::json none = nlohmann::json::object();
  const nlohmann::json* v = firstNamed(dump, scene);
  EXPECT_NE(v, nullptr) << "no game view " << scene << " in the dump";
  return v ? *v : none;
}

double widthOf(const nlohmann::json& node) {
  return node["bounds"]["xMax"].get<double>() - node["bounds"]["xMin"].get<double>();
}
double heightOf(const nlohmann::json& node) {
  return node["bounds"]["yMax"].get<double>() - node["bounds"]["yMin"].get<double>();
}

int countStartingWith(const std::vector<std::string>& log, const std::string& prefix) {
  // rfind with position 0 can match only at the start of the line.
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}
int countContaining(const std::vector<std::string>& log, const std::string& part) {
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}
int countIn(const std::string& text, const std::string& part) {
  int n = 0;
  // Advancing by one character rather than by the length of part counts overlaps: "aa" occurs
  // twice in "aaa".
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

std::pair<double, double> centreOf(const nlohmann::json& node) {
  const auto& b = node["bounds"];
  return {(b["xMin"].get<double>() + b["xMax"].get<double>()) / 2, (b["yMin"].get<double>() + b["yMax"].get<double>()) / 2};
}

// A node without the flag, such as an empty object, counts as not visible.
bool isVisible(const nlohmann::json& node) { return node.value("visible", false); }

std::vector<int> gateAnswerKeys(const nlohmann::json& dump) {
  static const std::map<std::string, int> words = {{"six", 6},  {"seven", 7},  {"eight", 8}, {"nine", 9},
                                                   {"ten", 10}, {"eleven", 11}, {"twelve", 12}};
  auto nodes = nodesNamed(dump, "gateWords");
  if (nodes.empty()) return {};
  std::istringstream in(nodes[0].value("text", ""));
  int product = 1, factors = 0;
  for (std::string w; in >> w;)
    if (auto it = words.find(w); it != words.end()) {
      product *= it->second;
      ++factors;
    }
  // Words outside the table are skipped, so "seven times nine" has two factors. Any other count
  // gives no keys rather than those of a partial product.
  if (factors != 2) return {};
  std::vector<int> keys;
  // The decimal text gives the digits from the highest down: 63 becomes 6, 3 and 144 becomes 1, 4,
  // 4.
  for (char c : std::to_string(product)) keys.push_back(c - '0');
  return keys;
}

}  // namespace cmtest

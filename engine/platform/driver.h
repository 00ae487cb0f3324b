#pragma once
// The automation driver: runs a script of commands against the engine, one a line,
// in content coordinates on the engine's virtual clock:
//   wait MS | tap X Y | down X Y | move X Y | up X Y | key back | resize W H |
//   shot FILE.png | dump FILE.json | sounds FILE | quit
// Blank lines and lines starting with '#' are skipped. A line the driver does not
// understand stops it with an error naming the line.
#include <functional>
#include <istream>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

class Node;

struct DriverHooks {
  // Extra fields for dump: the app's global state.
  std::function<nlohmann::json()> globals;
  // True once the app has asked to end (the script stops there, as the app would).
  std::function<bool()> stopped;
};

// The display tree as JSON: type, name, asset, text, x, y, bounds, alpha, visible, children.
nlohmann::json dumpNode(const Node& n, bool parentVisible = true, float parentAlpha = 1);
// {"scene", "overlay", "globals", "tree"}.
nlohmann::json dumpState(const DriverHooks& hooks);

// The longest single wait a script may ask for (virtual time), and the
// largest script the driver reads.
inline constexpr double kMaxWaitMs = 600000;  // ten minutes
inline constexpr size_t kMaxScriptBytes = 1 << 20;

// Reads a whole script file before anything runs: false with a message when
// it cannot be opened, is not a regular file, is larger than kMaxScriptBytes
// or a read fails.
bool readScript(const std::string& path, std::string* text, std::string* error);

struct DriverResult {
  bool ok = true;
  bool quit = false;
  std::string error;
  int line = 0;
};

DriverResult runScript(std::istream& in, const DriverHooks& hooks);
// Runs one command; returns false with an error message when it is not understood.
bool runCommand(const std::string& line, const DriverHooks& hooks, std::string* error, bool* quit);

}  // namespace eng

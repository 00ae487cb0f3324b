#pragma once
// The automation driver: runs a script of commands against the engine, one a line,
// in content coordinates on the engine's virtual clock:
//   wait MS | tap X Y | down X Y | move X Y | up X Y | key back | resize W H |
//   shot FILE.png | dump FILE.json | sounds FILE | quit
// Blank lines and lines starting with '#' are skipped. Numbers are decimal
// only ("12", "-3.5"). A script is checked whole before the app starts
// (checkScript): a line the driver does not understand stops it with an
// error naming the line, before anything runs. A command returns before it
// acts while the script is only being checked.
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
  // Draw every frame while waiting, as a device would (--render-frames);
  // otherwise only "shot" lines draw.
  bool renderFrames = false;
};

// The display tree as JSON: type, name, asset, text, x, y, bounds, alpha, visible, children.
nlohmann::json dumpNode(const Node& n, bool parentVisible = true, float parentAlpha = 1);
// {"scene", "overlay", "globals", "tree"}.
nlohmann::json dumpState(const DriverHooks& hooks);

// The longest single wait a script may ask for (virtual time), and the
// largest script the driver reads.
inline constexpr double kMaxWaitMs = 600000;  // ten minutes
inline constexpr size_t kMaxScriptBytes = 1 << 20;
// The cap for a generated script, asked for with --long-script (the monkey's
// few hundred thousand events).
inline constexpr size_t kMaxLongScriptBytes = 64 << 20;

// Reads a whole script file before anything runs: false with a message when
// it cannot be opened, is not a regular file, is larger than maxBytes or a
// read fails.
bool readScript(const std::string& path, std::string* text, std::string* error,
                size_t maxBytes = kMaxScriptBytes);

// Text with its control characters written as escapes (\x1b), safe to print
// on a terminal.
std::string printable(const std::string& text);

struct DriverResult {
  bool ok = true;
  bool quit = false;
  std::string error;
  int line = 0;
};

// Checks every line of a script without running any: the first line that
// would be refused, if any.
DriverResult checkScript(const std::string& text);
DriverResult runScript(std::istream& in, const DriverHooks& hooks);
// Runs one command; returns false with an error message when it is not understood.
bool runCommand(const std::string& line, const DriverHooks& hooks, std::string* error, bool* quit);

}  // namespace eng

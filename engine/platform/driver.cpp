/*
 * Drives the engine from text commands and writes its state out as JSON. readScript loads a
 * script, checkScript passes its lines through runCommand with the checking flag set, and
 * runScript passes lines through the same function with the flag clear, so both share one parser.
 * Commands act on the single engine(): touches, keys, virtual time, screen size and pictures. A
 * refused command returns false with a message; the two script functions put the line number in
 * front of it and stop there.
 */
#include "engine/platform/driver.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"

namespace eng {

// Walks the tree recursively, carrying down two things: whether the ancestors are visible, and the
// product of their alphas. "alpha" is the node's own value, while "visible" uses the product:
// under a parent at alpha 0, a child at alpha 1 gets 1 * 0 = 0 and is reported as not visible.
nlohmann::json dumpNode(const Node& n, bool parentVisible, float parentAlpha) {
  nlohmann::json j;
  j["type"] = n.typeName();
  if (!n.name.empty()) j["name"] = n.name;
  std::string a = n.assetName();
  if (!a.empty()) j["asset"] = a;
  std::string t = n.textValue();
  // A Text node keeps its "text" key even when empty, so a blank label can be told from a node
  // that has no text.
  if (!t.empty() || dynamic_cast<const Text*>(&n)) j["text"] = t;
  // x and y are in the parent's frame, so the parent does the conversion; the root has no parent
  // and its values are taken as they are.
  Vec2 pos = n.parent() ? n.parent()->localToContent(n.x, n.y) : Vec2{n.x, n.y};
  j["x"] = pos.x;
  j["y"] = pos.y;
  Bounds b = n.contentBounds();
  j["bounds"] = {{"xMin", b.xMin}, {"yMin", b.yMin}, {"xMax", b.xMax}, {"yMax", b.yMax}};
  j["alpha"] = n.alpha;
  float ea = parentAlpha * n.alpha;
  bool vis = parentVisible && n.isVisible && ea > 0;
  j["visible"] = vis;
  if (n.onTouch) {
    j["touch"] = true;
    const Bounds t = n.touchBounds();
    j["touchBox"] = {{"xMin", t.xMin}, {"yMin", t.yMin}, {"xMax", t.xMax}, {"yMax", t.yMax}};
  }
  if (auto* s = dynamic_cast<const Sprite*>(&n)) {
    j["sequence"] = s->sequence();
    j["frame"] = s->frame();
  }
  if (auto* g = dynamic_cast<const Group*>(&n)) {
    auto& kids = j["children"];
    // Set to an array before the loop, so that an empty group gives [] and not null.
    kids = nlohmann::json::array();
    for (auto& c : g->children()) kids.push_back(dumpNode(*c, parentVisible && n.isVisible, ea));
  }
  return j;
}

// The first visible node named so, depth first, overlays before scenes.
const Node* findVisibleNamed(const std::string& name) {
  // A hidden or fully transparent node ends the walk for its whole subtree. A node is compared
  // before its children, and these are tried last to first, so of two siblings with the same name
  // the one drawn on top wins.
  std::function<const Node*(const Node&, bool)> walk = [&](const Node& n, bool vis) -> const Node* {
    bool v = vis && n.isVisible && n.alpha > 0;
    if (!v) return nullptr;
    if (n.name == name) return &n;
    if (auto* g = dynamic_cast<const Group*>(&n))
      for (auto it = g->children().rbegin(); it != g->children().rend(); ++it)
        if (const Node* f = walk(**it, true)) return f;
    return nullptr;
  };
  return walk(engine().root(), true);
}

nlohmann::json dumpState(const DriverHooks& hooks) {
  Engine& e = engine();
  nlohmann::json j;
  j["scene"] = e.scenes().currentName();
  j["overlay"] = e.scenes().overlayName();
  j["time"] = e.now();
  j["globals"] = hooks.globals ? hooks.globals() : nlohmann::json::object();
  j["tree"] = dumpNode(e.root());
  return j;
}

namespace {

// Set while a script is checked before it runs: commands are parsed and
// refused as they would be, but nothing is done.
bool checking = false;

// A number as scripts write it, one way only: decimal, an optional minus
// sign, digits and an optional fraction ("12", "-3.5"). No exponent, no hex,
// no sign of plus, no "nan" or "inf", at most 16 characters.
bool decimal(const std::string& tok, double* out) {
  // For "-3.5", i starts at 1, one digit is counted, then one after the point, and i ends at 4,
  // the length. "-" and ".5" fail for want of leading digits, "5." for want of a fraction, and
  // "12px" because i stops at 2.
  size_t i = !tok.empty() && tok[0] == '-' ? 1 : 0, digits = 0;
  for (; i < tok.size() && tok[i] >= '0' && tok[i] <= '9'; ++i) ++digits;
  if (digits > 0 && i < tok.size() && tok[i] == '.') {
    size_t frac = 0;
    for (++i; i < tok.size() && tok[i] >= '0' && tok[i] <= '9'; ++i) ++frac;
    if (frac == 0) return false;
  }
  if (digits == 0 || i != tok.size() || tok.size() > 16) return false;
  *out = std::strtod(tok.c_str(), nullptr);
  return std::isfinite(*out);
}

}  // namespace

std::string printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because where char is signed the bytes of UTF-8 text would be negative and pass
    // the test for being below 0x20.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // C0 controls, DEL, and the C1 controls as UTF-8 (0xC2 0x80..0x9F),
    // which terminals may also take as the start of an escape sequence.
    const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) {
      const unsigned v = c1 ? static_cast<unsigned char>(text[++i]) : c;
      char buf[8];
      std::snprintf(buf, sizeof buf, c1 ? "\\u%04x" : "\\x%02x", v);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Each command parses all its words first, then returns if checking is set, and only then acts. A
// new command must keep this order, or checking a script would run it. *error is written only on
// failure and *quit only by "quit", so the caller sets quit to false beforehand.
bool runCommand(const std::string& raw, const DriverHooks& hooks, std::string* error, bool* quit) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  size_t p = line.find_first_not_of(" \t");
  if (p == std::string::npos || line[p] == '#') return true;
  std::istringstream in(line.substr(p));
  std::string cmd;
  in >> cmd;
  Engine& e = engine();
  // The message quotes the script's line, which may hold control characters, and runScript logs
  // it; hence the escaping.
  auto fail = [&](const std::string& why) {
    *error = printable(why + ": " + raw);
    return false;
  };
  // The next word as a decimal number.
  auto number = [&](double* v) {
    std::string tok;
    return static_cast<bool>(in >> tok) && decimal(tok, v);
  };
  // Takes everything left on the line, so a file name may contain spaces; trailing blanks were
  // already cut from the line.
  auto rest = [&]() {
    std::string r;
    std::getline(in, r);
    size_t q = r.find_first_not_of(" \t");
    return q == std::string::npos ? std::string() : r.substr(q);
  };
  auto noExtra = [&]() {
    std::string extra;
    return !(in >> extra);
  };
  if (cmd == "wait") {
    double ms;
    if (!number(&ms) || ms < 0 || !noExtra()) return fail("wait needs a time in ms, a decimal number");
    if (ms > kMaxWaitMs) return fail("wait is longer than " + std::to_string(static_cast<long>(kMaxWaitMs)) + " ms");
    if (checking) return true;
    // Time short of a whole tick stays in the engine's accumulator: with 60 ticks a second, "wait
    // 10" twice runs no tick, then one.
    if (!hooks.renderFrames) {
      e.advance(ms);
      return true;
    }
    // Every frame drawn, as on a device: the time goes tick by tick.
    for (double left = ms; left > 0; left -= kTickMs) {
      // The last slice may be shorter than a tick: "wait 40" draws three frames, for about 16.7,
      // 16.7 and 6.7 ms.
      e.advance(std::min(left, kTickMs));
      e.render();
    }
    return true;
  }
  if (cmd == "tap" || cmd == "down" || cmd == "move" || cmd == "up") {
    double x = 0, y = 0;
    int finger = 0;
    std::string first;
    if (!(in >> first)) return fail(cmd + " needs X Y");
    if (cmd == "tap" && !decimal(first, &x)) {
      // "tap NAME": the centre of the visible node of that name on the top layer that has one.
      if (!noExtra()) return fail("tap needs X Y or a name");
      // Whether the node exists depends on the tree at that moment, so a wrong name passes the
      // check and is refused only when the line runs.
      if (checking) return true;
      const Node* n = findVisibleNamed(first);
      if (!n) return fail("no visible node named " + first);
      Bounds b = n->contentBounds();
      x = (b.xMin + b.xMax) / 2;
      y = (b.yMin + b.yMax) / 2;
    } else {
      if (!decimal(first, &x) || !number(&y)) return fail(cmd + " needs X Y, decimal numbers");
      std::string f;
      // The finger is optional and stays 0 when absent; the failed read leaves the stream failed,
      // so noExtra below still finds nothing.
      if (in >> f) {
        if (f.size() != 1 || f[0] < '0' || f[0] > '9') return fail(cmd + " takes a finger from 0 to 9");
        finger = f[0] - '0';
      }
      if (!noExtra()) return fail(cmd + " needs X Y");
      if (checking) return true;
    }
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (cmd == "tap") {
      // Both phases arrive at the same point with no tick between them, so no virtual time passes
      // during a tap.
      e.touch(TouchPhase::Began, fx, fy, finger);
      e.touch(TouchPhase::Ended, fx, fy, finger);
    } else {
      e.touch(cmd == "down" ? TouchPhase::Began : cmd == "move" ? TouchPhase::Moved : TouchPhase::Ended, fx, fy, finger);
    }
    return true;
  }
  if (cmd == "key") {
    std::string k;
    if (!(in >> k) || !noExtra()) return fail("key needs a name");
    if (k != "back") return fail("unknown key");
    if (checking) return true;
    e.key("back", "down");
    e.key("back", "up");
    return true;
  }
  if (cmd == "resize") {
    // The screen's new size in pixels, as a window resize or a device turn gives it.
    std::string ws, hs;
    if (!(in >> ws >> hs) || !noExtra()) return fail("resize needs W H");
    // At most four digits keeps stoi far from overflow; anything malformed becomes -1, which the
    // range test below refuses.
    auto whole = [](const std::string& v) {
      if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos) return -1;
      return std::stoi(v);
    };
    int w = whole(ws), h = whole(hs);
    if (w < 64 || h < 64 || w > 8192 || h > 8192) return fail("resize wants W H, each 64 to 8192 pixels");
    if (checking) return true;
    e.resize(w, h);
    return true;
  }
  if (cmd == "shot") {
    std::string f = rest();
    if (f.empty()) return fail("shot needs a file");
    if (checking) return true;
    std::string why;
    if (!e.saveShot(f, &why)) return fail("could not write the screenshot (" + why + ")");
    return true;
  }
  if (cmd == "dump") {
    std::string f = rest();
    if (f.empty()) return fail("dump needs a file");
    if (checking) return true;
    std::ofstream o(f);
    o << dumpState(hooks).dump(1);
    o.flush();
    o.close();  // a full device shows only here
    // A stream keeps its failed state, so this one test also covers a file that could not be
    // opened or written.
    if (!o) return fail("could not write the dump");
    return true;
  }
  if (cmd == "sounds") {
    std::string f = rest();
    if (f.empty()) return fail("sounds needs a file");
    if (checking) return true;
    std::ofstream o(f);
    for (auto& l : audio().playLog()) o << l << "\n";
    o.flush();
    o.close();
    if (!o) return fail("could not write the sound log");
    return true;
  }
  if (cmd == "quit") {
    if (!noExtra()) return fail("quit takes nothing");
    if (checking) return true;
    *quit = true;
    return true;
  }
  return fail("unknown command");
}

bool readScript(const std::string& path, std::string* text, std::string* error, size_t maxBytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) {
    *error = "cannot open script " + path + ": " + (ec ? ec.message() : "no such file");
    return false;
  }
  // Tested before opening, since a named pipe could block the open or the reads.
  if (!fs::is_regular_file(st)) {
    *error = "script " + path + " is not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open script " + path + ": " + std::strerror(errno);
    return false;
  }
  text->clear();
  char chunk[16 * 1024];
  while (in) {
    in.read(chunk, sizeof chunk);
    // The last read usually comes up short and marks the stream as failed, but gcount still gives
    // the bytes it got. The size is tested after each chunk, so the text never exceeds the limit
    // by more than one chunk.
    text->append(chunk, static_cast<size_t>(in.gcount()));
    if (text->size() > maxBytes) {
      *error = "script " + path + " is larger than " + std::to_string(maxBytes) + " bytes";
      return false;
    }
  }
  // Reaching the end also sets the fail bit, so only bad() tells a real read error apart.
  if (in.bad()) {
    *error = "cannot read script " + path;
    return false;
  }
  return true;
}

DriverResult checkScript(const std::string& text) {
  DriverResult r;
  std::istringstream in(text);
  std::string line;
  const DriverHooks none;
  // The flag is shared by every call of runCommand, so it must be cleared on the way out: a
  // refused line breaks out of the loop instead of returning.
  checking = true;
  while (std::getline(in, line)) {
    ++r.line;
    bool quit = false;
    if (!runCommand(line, none, &r.error, &quit)) {
      r.ok = false;
      r.error = "script line " + std::to_string(r.line) + ": " + r.error;
      break;
    }
  }
  checking = false;
  return r;
}

DriverResult runScript(std::istream& in, const DriverHooks& hooks) {
  DriverResult r;
  std::string line;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number matches the script as an editor shows it.
    ++r.line;
    if (!runCommand(line, hooks, &r.error, &r.quit)) {
      r.ok = false;
      r.error = "script line " + std::to_string(r.line) + ": " + r.error;
      log(r.error);
      return r;
    }
    if (r.quit) return r;
    // Asked after each command, as a tap or a wait may have led the app to end; the result is then
    // the same as for "quit".
    if (hooks.stopped && hooks.stopped()) {
      r.quit = true;
      return r;
    }
  }
  return r;
}

}  // namespace eng

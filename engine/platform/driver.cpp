#include "engine/platform/driver.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"

namespace eng {

nlohmann::json dumpNode(const Node& n, bool parentVisible, float parentAlpha) {
  nlohmann::json j;
  j["type"] = n.typeName();
  if (!n.name.empty()) j["name"] = n.name;
  std::string a = n.assetName();
  if (!a.empty()) j["asset"] = a;
  std::string t = n.textValue();
  if (!t.empty() || dynamic_cast<const Text*>(&n)) j["text"] = t;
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
    kids = nlohmann::json::array();
    for (auto& c : g->children()) kids.push_back(dumpNode(*c, parentVisible && n.isVisible, ea));
  }
  return j;
}

// The first visible node named so, depth first, overlays before scenes.
const Node* findVisibleNamed(const std::string& name) {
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

bool runCommand(const std::string& raw, const DriverHooks& hooks, std::string* error, bool* quit) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  size_t p = line.find_first_not_of(" \t");
  if (p == std::string::npos || line[p] == '#') return true;
  std::istringstream in(line.substr(p));
  std::string cmd;
  in >> cmd;
  Engine& e = engine();
  auto fail = [&](const std::string& why) {
    *error = why + ": " + raw;
    return false;
  };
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
    if (!(in >> ms) || !std::isfinite(ms) || ms < 0 || !noExtra()) return fail("wait needs a time in ms");
    if (ms > kMaxWaitMs) return fail("wait is longer than " + std::to_string(static_cast<long>(kMaxWaitMs)) + " ms");
    e.advance(ms);
    return true;
  }
  if (cmd == "tap" || cmd == "down" || cmd == "move" || cmd == "up") {
    float x, y;
    int finger = 0;
    std::string first;
    if (!(in >> first)) return fail(cmd + " needs X Y");
    char* end = nullptr;
    x = std::strtof(first.c_str(), &end);
    if (cmd == "tap" && (end == first.c_str() || *end != '\0')) {
      // "tap NAME": the centre of the visible node of that name on the top layer that has one.
      if (!noExtra()) return fail("tap needs X Y or a name");
      const Node* n = findVisibleNamed(first);
      if (!n) return fail("no visible node named " + first);
      Bounds b = n->contentBounds();
      x = (b.xMin + b.xMax) / 2;
      y = (b.yMin + b.yMax) / 2;
    } else {
      if (end == first.c_str() || *end != '\0' || !(in >> y)) return fail(cmd + " needs X Y");
      if (!(in >> finger)) {
        in.clear();
        finger = 0;
      } else if (finger < 0 || finger > 9) {
        return fail(cmd + " takes a finger from 0 to 9");
      }
      if (!noExtra()) return fail(cmd + " needs X Y");
    }
    if (!std::isfinite(x) || !std::isfinite(y)) return fail(cmd + " needs X Y");
    if (cmd == "tap") {
      e.touch(TouchPhase::Began, x, y, finger);
      e.touch(TouchPhase::Ended, x, y, finger);
    } else {
      e.touch(cmd == "down" ? TouchPhase::Began : cmd == "move" ? TouchPhase::Moved : TouchPhase::Ended, x, y, finger);
    }
    return true;
  }
  if (cmd == "key") {
    std::string k;
    if (!(in >> k) || !noExtra()) return fail("key needs a name");
    if (k != "back") return fail("unknown key");
    e.key("back", "down");
    e.key("back", "up");
    return true;
  }
  if (cmd == "shot") {
    std::string f = rest();
    if (f.empty()) return fail("shot needs a file");
    if (!e.saveShot(f)) return fail("could not write the screenshot");
    return true;
  }
  if (cmd == "dump") {
    std::string f = rest();
    if (f.empty()) return fail("dump needs a file");
    std::ofstream o(f);
    o << dumpState(hooks).dump(1);
    o.flush();
    o.close();  // a full device shows only here
    if (!o) return fail("could not write the dump");
    return true;
  }
  if (cmd == "sounds") {
    std::string f = rest();
    if (f.empty()) return fail("sounds needs a file");
    std::ofstream o(f);
    for (auto& l : audio().playLog()) o << l << "\n";
    o.flush();
    o.close();
    if (!o) return fail("could not write the sound log");
    return true;
  }
  if (cmd == "quit") {
    if (!noExtra()) return fail("quit takes nothing");
    *quit = true;
    return true;
  }
  return fail("unknown command");
}

bool readScript(const std::string& path, std::string* text, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) {
    *error = "cannot open script " + path + ": " + (ec ? ec.message() : "no such file");
    return false;
  }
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
    text->append(chunk, static_cast<size_t>(in.gcount()));
    if (text->size() > kMaxScriptBytes) {
      *error = "script " + path + " is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
      return false;
    }
  }
  if (in.bad()) {
    *error = "cannot read script " + path;
    return false;
  }
  return true;
}

DriverResult runScript(std::istream& in, const DriverHooks& hooks) {
  DriverResult r;
  std::string line;
  while (std::getline(in, line)) {
    ++r.line;
    if (!runCommand(line, hooks, &r.error, &r.quit)) {
      r.ok = false;
      r.error = "script line " + std::to_string(r.line) + ": " + r.error;
      log(r.error);
      return r;
    }
    if (r.quit) return r;
    if (hooks.stopped && hooks.stopped()) {
      r.quit = true;
      return r;
    }
  }
  return r;
}

}  // namespace eng

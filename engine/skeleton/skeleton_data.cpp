/*
 * Turns skeleton JSON into the SkeletonData that poses and animations are read from. Loading by
 * name resolves the asset path, reads the bytes, checks size and nesting, parses the text and
 * hands the document to the builder. The builder first runs the Checker over the whole document
 * and throws SkeletonError if it found faults, so the building code afterwards reads required keys
 * and resolves names without checking them again. Names become indices at that point, and the load
 * scale is applied to lengths and positions. Curve and Keys supply the playback side: finding the
 * key for a time and the eased fraction towards the next.
 */
#include "engine/skeleton/skeleton_data.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/assets.h"

namespace eng {

using nlohmann::json;

namespace {

// Limits of the format. A file beyond them is refused with a fault, so a broken
// or hostile file can never make the loader run out of memory or stack.
constexpr size_t kMaxFileBytes = 4u << 20;
// Counts nested arrays and objects together. The raw text is scanned against it before the JSON
// parser runs, so the 33rd open level is refused.
constexpr int kMaxDepth = 32;
constexpr size_t kMaxBones = 256;
constexpr size_t kMaxSlots = 256;
constexpr size_t kMaxAttachmentsPerSlot = 64;
constexpr size_t kMaxAnimations = 256;
// Both limits apply: one timeline may hold 10000 keys, while the sum over all timelines of the
// file is held to kMaxKeysTotal. Many timelines that each fit can still exceed the total.
constexpr size_t kMaxKeysPerTimeline = 10000;
constexpr size_t kMaxKeysTotal = 200000;
constexpr size_t kMaxNameLength = 128;
// The fault list can reach one more than this, because a closing line says that further faults
// were left out.
constexpr size_t kMaxFaults = 50;
constexpr double kMaxCoord = 100000;  // lengths, positions, sizes, offsets, angles
// Also the upper bound of the load scale passed to skeletonDataFromJson().
constexpr double kMaxScale = 1000;    // scale factors
constexpr double kMaxTime = 3600;     // key times in seconds

constexpr float kDegToRad = 3.14159265358979323846f / 180.f;

// Quotes a name from the file for use in a fault message. Control characters become '?' so a name
// cannot break the message over several lines, and a long name is cut at kMaxNameLength bytes and
// marked with "...".
std::string q(std::string_view s) {
  std::string r = "\"";
  for (char c : s.substr(0, kMaxNameLength)) r += (static_cast<unsigned char>(c) < 32 ? '?' : c);
  if (s.size() > kMaxNameLength) r += "...";
  return r + "\"";
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "RRGGBB" or "RRGGBBAA".
bool parseHexColor(const std::string& s, Color* out) {
  // The length is checked first because the loop below reads two digits at a time; an odd length
  // would read past the last digit.
  if (s.size() != 6 && s.size() != 8) return false;
  // Alpha starts at 1, so a six-digit colour is opaque. "FF8000" gives 255/255 = 1, 128/255 =
  // about 0.502, 0, and the untouched alpha of 1.
  float ch[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    ch[i / 2] = (hi * 16 + lo) / 255.f;
  }
  // A null out only tests the string, which is how the Checker uses it. On failure *out keeps its
  // old value.
  if (out) *out = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

// An image name must stay inside the character's images folder.
bool safeImageName(const std::string& s) {
  if (s.empty() || s.size() > kMaxNameLength || s.front() == '/') return false;
  if (s.find('\\') != std::string::npos || s.find('\0') != std::string::npos) return false;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, '/'))
    if (part.empty() || part == "..") return false;
  // getline() yields no empty part after a final slash, so "face/" would pass the loop above with
  // the single part "face". The trailing slash therefore needs its own test, while "face//eye" is
  // already caught there as an empty part.
  return s.back() != '/';
}

// ---------------------------------------------------------------- validation

class Checker {
 public:
  // Keeps references to both arguments, so the document and the file name must outlive the
  // checker.
  Checker(const json& doc, const std::string& file) : doc_(doc), file_(file) {}

  // Collects as many faults as it can instead of stopping at the first. The list is moved out at
  // the end, so a checker is good for one run.
  std::vector<std::string> run() {
    if (!doc_.is_object()) {
      fault("document", std::string("must be an object, not ") + doc_.type_name());
      return std::move(faults_);
    }
    keysOf(doc_, "document", {"version", "name", "bones", "slots", "animations"});
    if (!doc_.contains("version")) {
      // The number must be a JSON integer: 1 is accepted, 1.0 and "1" are not.
      fault("document", "missing key \"version\"");
    } else if (!doc_["version"].is_number_integer() || doc_["version"].get<long long>() != 1) {
      fault("version", "must be 1, got " + doc_["version"].dump().substr(0, 40));
    }
    if (doc_.contains("name") && !doc_["name"].is_string()) fault("name", typeFault("a string", doc_["name"]));
    // The order matters. slots() looks bones up in boneIndex_, and animations() needs boneIndex_,
    // slotIndex_ and slotAttachments_, each filled by the step before it.
    bones();
    slots();
    animations();
    return std::move(faults_);
  }

 private:
  const json& doc_;
  const std::string& file_;
  std::vector<std::string> faults_;
  std::map<std::string, size_t> boneIndex_;
  std::map<std::string, size_t> slotIndex_;
  // Attachment names by slot index, parallel to the document's slots array. Animation keys are
  // checked against it.
  std::vector<std::set<std::string>> slotAttachments_;
  size_t totalKeys_ = 0;

  void fault(const std::string& where, const std::string& what) {
    // Entries 0 to 49 are real faults, the next call adds the closing line, and from then on the
    // size is past the limit and calls add nothing.
    if (faults_.size() < kMaxFaults)
      faults_.push_back(file_ + ": " + where + ": " + what);
    else if (faults_.size() == kMaxFaults)
      faults_.push_back(file_ + ": further faults not listed");
  }

  static std::string typeFault(const char* want, const json& v) {
    return std::string("must be ") + want + ", not " + v.type_name();
  }

  bool isObject(const json& v, const std::string& where) {
    if (v.is_object()) return true;
    fault(where, typeFault("an object", v));
    return false;
  }

  // Flags keys outside the allowed set; keys starting with '_' are free for notes.
  void keysOf(const json& obj, const std::string& where, std::initializer_list<const char*> allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const std::string& k = it.key();
      if (!k.empty() && k[0] == '_') continue;
      bool ok = false;
      for (const char* a : allowed) ok = ok || k == a;
      if (!ok) fault(where, "unknown key " + q(k));
    }
  }

  // An optional number within [lo, hi].
  void number(const json& obj, const char* key, const std::string& where, double lo, double hi) {
    // A missing key is no fault, since the builder has a default for it. The test also has to come
    // before obj[key], because reading an absent key of a const json object is undefined.
    if (!obj.contains(key)) return;
    const json& v = obj[key];
    std::string at = where + "." + key;
    if (!v.is_number()) {
      fault(at, typeFault("a number", v));
      return;
    }
    double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) {
      std::ostringstream s;
      s << "must lie between " << lo << " and " << hi << ", got " << v.dump();
      fault(at, s.str());
    }
  }

  // A required or optional name: non-empty string of limited length.
  bool name(const json& obj, const char* key, const std::string& where, bool required, std::string* out) {
    if (!obj.contains(key)) {
      if (required) fault(where, std::string("missing key \"") + key + "\"");
      return false;
    }
    const json& v = obj[key];
    std::string at = where + "." + key;
    if (!v.is_string()) {
      fault(at, typeFault("a string", v));
      return false;
    }
    const std::string& s = v.get_ref<const std::string&>();
    if (s.empty() || s.size() > kMaxNameLength) {
      fault(at, "must be a name of 1 to " + std::to_string(kMaxNameLength) + " characters");
      return false;
    }
    if (out) *out = s;
    return true;
  }

  // The key must be present, so callers test contains() first unless they already know it. An
  // array that is too long is refused whole, which spares the caller from walking it.
  bool array(const json& obj, const char* key, const std::string& where, size_t maxSize) {
    const json& v = obj[key];
    std::string at = where.empty() ? key : where + "." + key;
    if (!v.is_array()) {
      fault(at, typeFault("an array", v));
      return false;
    }
    if (v.size() > maxSize) {
      fault(at, "has " + std::to_string(v.size()) + " entries, at most " + std::to_string(maxSize) + " allowed");
      return false;
    }
    return true;
  }

  void color(const json& obj, const char* key, const std::string& where, bool required) {
    if (!obj.contains(key)) {
      if (required) fault(where, std::string("missing key \"") + key + "\"");
      return;
    }
    const json& v = obj[key];
    if (!v.is_string() || !parseHexColor(v.get<std::string>(), nullptr))
      fault(where + "." + key, "must be a colour string \"RRGGBB\" or \"RRGGBBAA\", got " + v.dump().substr(0, 40));
  }

  // Shared by bones and attachments, which use the same five keys. Scale factors may be negative,
  // which mirrors, or zero.
  void transform(const json& obj, const std::string& where) {
    number(obj, "x", where, -kMaxCoord, kMaxCoord);
    number(obj, "y", where, -kMaxCoord, kMaxCoord);
    number(obj, "rotation", where, -kMaxCoord, kMaxCoord);
    number(obj, "scaleX", where, -kMaxScale, kMaxScale);
    number(obj, "scaleY", where, -kMaxScale, kMaxScale);
  }

  void bones() {
    if (!doc_.contains("bones")) {
      fault("document", "missing key \"bones\"");
      return;
    }
    if (!array(doc_, "bones", "", kMaxBones)) return;
    const json& arr = doc_["bones"];
    if (arr.empty()) fault("bones", "must hold at least one bone");
    std::vector<std::string> names(arr.size());
    std::vector<std::string> parents(arr.size());
    for (size_t i = 0; i < arr.size(); ++i) {
      std::string where = "bones[" + std::to_string(i) + "]";
      const json& b = arr[i];
      if (!isObject(b, where)) continue;
      keysOf(b, where, {"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY"});
      // emplace() keeps the first entry when a name repeats, so later references to that name
      // still resolve to the earlier bone and cause no further faults.
      if (name(b, "name", where, true, &names[i])) {
        if (!boneIndex_.emplace(names[i], i).second) fault(where, "duplicate bone name " + q(names[i]));
      }
      name(b, "parent", where, false, &parents[i]);
      number(b, "length", where, 0, kMaxCoord);
      transform(b, where);
    }
    // Parents must exist, and following them must always end at a root.
    std::vector<int> parentOf(arr.size(), -1);
    // This needs a second pass, because a bone may name a parent that stands later in the array.
    // An unknown parent or a bone that is its own parent leaves parentOf at -1, so the cycle
    // search below treats the bone as a root and does not report it twice.
    for (size_t i = 0; i < arr.size(); ++i) {
      if (parents[i].empty()) continue;
      std::string where = "bones[" + std::to_string(i) + "] " + q(names[i]);
      auto it = boneIndex_.find(parents[i]);
      if (it == boneIndex_.end())
        fault(where, "parent " + q(parents[i]) + " does not exist");
      else if (it->second == i)
        fault(where, "is its own parent");
      else
        parentOf[i] = static_cast<int>(it->second);
    }
    // Each bone is walked once, because a walk stops at a bone that has been seen. Meeting a bone
    // in state 1 means the current path has run into itself; meeting one in state 2 means the rest
    // of the chain was examined earlier.
    std::vector<int> state(arr.size(), 0);  // 0 unvisited, 1 on the current path, 2 done
    for (size_t i = 0; i < arr.size(); ++i) {
      std::vector<int> path;
      int b = static_cast<int>(i);
      while (b >= 0 && state[b] == 0) {
        state[b] = 1;
        path.push_back(b);
        b = parentOf[b];
      }
      if (b >= 0 && state[b] == 1) {
        // The path may lead into the loop from outside, so the message starts at the bone where it
        // closes. With parents 0 to 1, 1 to 2 and 2 to 1, the path is 0, 1, 2 and the walk stops
        // at 1, giving the chain 1, 2, 1 without bone 0.
        std::string chain;
        auto start = std::find(path.begin(), path.end(), b);
        for (auto p = start; p != path.end(); ++p) chain += q(names[*p]) + " -> ";
        fault("bones", "parents form a cycle: " + chain + q(names[b]));
      }
      // Marking the path as done keeps a later bone that leads into the same loop from reporting
      // it again.
      for (int p : path) state[p] = 2;
    }
  }

  void slots() {
    if (!doc_.contains("slots")) return;
    if (!array(doc_, "slots", "", kMaxSlots)) return;
    const json& arr = doc_["slots"];
    // Sized up front so that a slot skipped as malformed still has an entry and the indices stay
    // in step with the array. It also means the reference taken in the loop is not invalidated by
    // growth.
    slotAttachments_.resize(arr.size());
    for (size_t i = 0; i < arr.size(); ++i) {
      std::string where = "slots[" + std::to_string(i) + "]";
      const json& s = arr[i];
      if (!isObject(s, where)) continue;
      keysOf(s, where, {"name", "bone", "color", "attachment", "attachments"});
      std::string slotName, bone;
      if (name(s, "name", where, true, &slotName)) {
        if (!slotIndex_.emplace(slotName, i).second) fault(where, "duplicate slot name " + q(slotName));
        where += " " + q(slotName);
      }
      if (name(s, "bone", where, true, &bone) && !boneIndex_.count(bone))
        fault(where + ".bone", "bone " + q(bone) + " does not exist");
      color(s, "color", where, false);
      // Filled from the attachments below, then used to check the slot's initial attachment, so
      // that check has to come last.
      auto& known = slotAttachments_[i];
      if (s.contains("attachments")) {
        const json& atts = s["attachments"];
        std::string at = where + ".attachments";
        if (!atts.is_object()) {
          fault(at, typeFault("an object", atts));
        } else if (atts.size() > kMaxAttachmentsPerSlot) {
          fault(at, "has " + std::to_string(atts.size()) + " entries, at most " +
                        std::to_string(kMaxAttachmentsPerSlot) + " allowed");
        } else {
          for (auto it = atts.begin(); it != atts.end(); ++it) {
            std::string aw = at + "." + it.key();
            if (it.key().empty() || it.key().size() > kMaxNameLength) {
              fault(at, "attachment names must have 1 to " + std::to_string(kMaxNameLength) + " characters");
              continue;
            }
            // The name is recorded before its value is examined, so a malformed attachment gets
            // its own fault and the keys that refer to it add none.
            known.insert(it.key());
            const json& a = it.value();
            if (!isObject(a, aw)) continue;
            keysOf(a, aw, {"image", "x", "y", "rotation", "scaleX", "scaleY", "width", "height"});
            // Without an "image" key the attachment's own name is the image name, so it has to
            // meet the same path rules.
            std::string image = it.key();
            if (a.contains("image")) {
              if (!a["image"].is_string())
                fault(aw + ".image", typeFault("a string", a["image"]));
              else
                image = a["image"].get<std::string>();
            }
            if (!safeImageName(image))
              fault(aw, "image name " + q(image) + " must be a relative name inside the images folder");
            transform(a, aw);
            number(a, "width", aw, 0, kMaxCoord);
            number(a, "height", aw, 0, kMaxCoord);
          }
        }
      }
      // Null and a missing key both mean that the slot starts with nothing shown.
      if (s.contains("attachment") && !s["attachment"].is_null()) {
        const json& a = s["attachment"];
        if (!a.is_string())
          fault(where + ".attachment", typeFault("a string or null", a));
        else if (!known.count(a.get<std::string>()))
          fault(where + ".attachment", "attachment " + q(a.get<std::string>()) + " is not among the slot's attachments");
      }
    }
  }

  // A key array: objects with strictly increasing times. Calls each(key, where) for every key.
  template <class F>
  void keys(const json& owner, const char* key, const std::string& where, std::initializer_list<const char*> allowed,
            bool curve, F each) {
    // Checks the array as a whole, then the keys one by one, and passes each key that is an object
    // to the callback for its own values. "time" is allowed for all timelines, "curve" only when
    // the timeline can be eased.
    if (!array(owner, key, where, kMaxKeysPerTimeline)) return;
    const json& arr = owner[key];
    std::string at = where + "." + key;
    if (arr.empty()) fault(at, "must have at least one key");
    totalKeys_ += arr.size();
    if (totalKeys_ > kMaxKeysTotal) {
      // True only for the timeline that crosses the limit, so the fault appears once. With 199990
      // keys counted, a timeline of 20 brings the total to 200010 and is reported, since 200010 -
      // 20 is within the limit. The next one starts above the limit and is skipped silently.
      if (totalKeys_ - arr.size() <= kMaxKeysTotal)
        fault(at, "the file has more than " + std::to_string(kMaxKeysTotal) + " keys in all");
      return;
    }
    double last = -1;
    for (size_t i = 0; i < arr.size(); ++i) {
      std::string kw = at + "[" + std::to_string(i) + "]";
      const json& k = arr[i];
      if (!isObject(k, kw)) continue;
      std::vector<const char*> all(allowed);
      all.push_back("time");
      if (curve) all.push_back("curve");
      for (auto it = k.begin(); it != k.end(); ++it) {
        const std::string& n = it.key();
        if (!n.empty() && n[0] == '_') continue;
        if (std::none_of(all.begin(), all.end(), [&](const char* a) { return n == a; }))
          fault(kw, "unknown key " + q(n));
      }
      // A key without a time counts as time 0, just as the builder reads it. It can therefore only
      // stand first; anywhere later it fails the order test.
      double t = 0;
      if (k.contains("time")) {
        number(k, "time", kw, 0, kMaxTime);
        if (k["time"].is_number()) t = k["time"].get<double>();
      }
      if (std::isfinite(t) && t <= last && i > 0)
        fault(kw + ".time", "key times must increase, and this key does not come after the one before");
      // The latest time so far is kept, not the previous one. For times 0, 2, 1, 1.5 both 1 and
      // 1.5 are reported, because 1 does not lower the bar.
      if (std::isfinite(t)) last = std::max(last, t);
      if (curve && k.contains("curve")) curveOf(k["curve"], kw + ".curve");
      each(k, kw);
    }
  }

  // Accepts what curveFrom() can read, so the builder can index the four values without a check.
  void curveOf(const json& c, const std::string& where) {
    if (c.is_string()) {
      const std::string& s = c.get_ref<const std::string&>();
      if (s != "linear" && s != "stepped") fault(where, "must be \"linear\", \"stepped\" or [cx1, cy1, cx2, cy2], got " + q(s));
      return;
    }
    if (!c.is_array() || c.size() != 4) {
      fault(where, "must be \"linear\", \"stepped\" or [cx1, cy1, cx2, cy2]");
      return;
    }
    for (size_t i = 0; i < 4; ++i) {
      // Even positions are x values, the share of time, and stay within 0 to 1. That keeps the
      // curve's x from running backwards, which Curve::apply() needs for its search. The y values
      // may go beyond 0 to 1, so a value can overshoot its target.
      bool isX = i % 2 == 0;
      double lo = isX ? 0 : -10, hi = isX ? 1 : 10;
      if (!c[i].is_number() || !std::isfinite(c[i].get<double>()) || c[i].get<double>() < lo ||
          c[i].get<double>() > hi) {
        std::ostringstream s;
        s << "control value " << i + 1 << " must be a number between " << lo << " and " << hi;
        fault(where, s.str());
      }
    }
  }

  // A null name is valid and hides the slot's attachment at that key. For an unknown slot the
  // index is SIZE_MAX, which skips the membership test, as the slot itself has been reported
  // already.
  void attachmentName(const json& k, const std::string& where, size_t slot) {
    if (!k.contains("name")) {
      fault(where, "missing key \"name\"");
      return;
    }
    const json& n = k["name"];
    if (n.is_null()) return;
    if (!n.is_string())
      fault(where + ".name", typeFault("a string or null", n));
    else if (slot < slotAttachments_.size() && !slotAttachments_[slot].count(n.get<std::string>()))
      fault(where + ".name", "attachment " + q(n.get<std::string>()) + " is not among the slot's attachments");
  }

  void drawOrderKey(const json& k, const std::string& where) {
    if (!k.contains("order")) {
      fault(where, "missing key \"order\"");
      return;
    }
    const json& o = k["order"];
    if (!o.is_array()) {
      fault(where + ".order", typeFault("an array of slot names", o));
      return;
    }
    size_t nSlots = doc_.contains("slots") && doc_["slots"].is_array() ? doc_["slots"].size() : 0;
    std::set<std::string> seen;
    // Equal length, known names and no repeats together make the list a permutation of the slots.
    // With slots a, b and c, the order a, b, b has the right length but fails when b is inserted a
    // second time.
    bool ok = o.size() == nSlots;
    for (const json& n : o) {
      if (!n.is_string() || !slotIndex_.count(n.get<std::string>()) || !seen.insert(n.get<std::string>()).second) {
        ok = false;
        break;
      }
    }
    if (!ok) fault(where + ".order", "must list every slot exactly once");
  }

  void animations() {
    if (!doc_.contains("animations")) return;
    const json& anims = doc_["animations"];
    if (!isObject(anims, "animations")) return;
    if (anims.size() > kMaxAnimations) {
      fault("animations", "has " + std::to_string(anims.size()) + " entries, at most " +
                              std::to_string(kMaxAnimations) + " allowed");
      return;
    }
    for (auto it = anims.begin(); it != anims.end(); ++it) {
      std::string where = "animations." + it.key();
      if (it.key().empty() || it.key().size() > kMaxNameLength) {
        fault("animations", "animation names must have 1 to " + std::to_string(kMaxNameLength) + " characters");
        continue;
      }
      const json& a = it.value();
      if (!isObject(a, where)) continue;
      keysOf(a, where, {"bones", "slots", "drawOrder"});
      if (a.contains("bones") && isObject(a["bones"], where + ".bones")) {
        for (auto b = a["bones"].begin(); b != a["bones"].end(); ++b) {
          std::string bw = where + ".bones." + b.key();
          // An unknown bone is reported but its timelines are still checked, so one run shows the
          // faults inside them too.
          if (!boneIndex_.count(b.key())) fault(where + ".bones", "bone " + q(b.key()) + " does not exist");
          if (!isObject(b.value(), bw)) continue;
          keysOf(b.value(), bw, {"rotate", "translate", "scale"});
          if (b->contains("rotate"))
            keys(b.value(), "rotate", bw, {"angle"}, true, [&](const json& k, const std::string& kw) {
              number(k, "angle", kw, -kMaxCoord, kMaxCoord);
            });
          if (b->contains("translate"))
            keys(b.value(), "translate", bw, {"x", "y"}, true, [&](const json& k, const std::string& kw) {
              number(k, "x", kw, -kMaxCoord, kMaxCoord);
              number(k, "y", kw, -kMaxCoord, kMaxCoord);
            });
          if (b->contains("scale"))
            keys(b.value(), "scale", bw, {"x", "y"}, true, [&](const json& k, const std::string& kw) {
              number(k, "x", kw, -kMaxScale, kMaxScale);
              number(k, "y", kw, -kMaxScale, kMaxScale);
            });
        }
      }
      if (a.contains("slots") && isObject(a["slots"], where + ".slots")) {
        for (auto s = a["slots"].begin(); s != a["slots"].end(); ++s) {
          std::string sw = where + ".slots." + s.key();
          auto si = slotIndex_.find(s.key());
          if (si == slotIndex_.end()) fault(where + ".slots", "slot " + q(s.key()) + " does not exist");
          // SIZE_MAX stands for an unknown slot, and attachmentName() then leaves out its
          // membership test.
          size_t slot = si == slotIndex_.end() ? SIZE_MAX : si->second;
          if (!isObject(s.value(), sw)) continue;
          keysOf(s.value(), sw, {"color", "attachment"});
          if (s->contains("color"))
            keys(s.value(), "color", sw, {"color"}, true,
                 [&](const json& k, const std::string& kw) { color(k, "color", kw, true); });
          if (s->contains("attachment"))
            keys(s.value(), "attachment", sw, {"name"}, false,
                 [&](const json& k, const std::string& kw) { attachmentName(k, kw, slot); });
        }
      }
      if (a.contains("drawOrder"))
        keys(a, "drawOrder", where, {"order"}, false,
             [&](const json& k, const std::string& kw) { drawOrderKey(k, kw); });
    }
  }
};

// ---------------------------------------------------------------- building

float num(const json& obj, const char* key, float def) {
  // Falls back to the default when the key is missing or not a number. Range checks are the
  // Checker's part and have passed before the builder calls this.
  auto it = obj.find(key);
  return it != obj.end() && it->is_number() ? it->get<float>() : def;
}

// A missing curve and "linear" both give a default Curve. An array is taken to have four numbers,
// which curveOf() has established.
Curve curveFrom(const json& key) {
  auto it = key.find("curve");
  if (it == key.end()) return {};
  if (it->is_string()) {
    Curve c;
    if (it->get<std::string>() == "stepped") c.type = Curve::Stepped;
    return c;
  }
  return Curve::bezier((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>());
}

// Reads times and curves of a key array into k; the last key's curve is unused.
void readKeys(const json& arr, Keys& k) {
  // Adds one time and one curve per key, so the two lists stay parallel. Callers append the key's
  // value to a third list in the same order, and one index then serves all three.
  for (const json& key : arr) {
    k.times.push_back(num(key, "time", 0));
    k.curves.push_back(curveFrom(key));
  }
}

Color colorFrom(const json& v) {
  Color c;
  // The result is not tested because the Checker has parsed the same string before.
  parseHexColor(v.get<std::string>(), &c);
  return c;
}

// The folder part of a logical name, without the slash: "koala/koala.json" gives "koala", and a
// name without a slash gives an empty string.
std::string dirOf(const std::string& fileName) {
  auto slash = fileName.rfind('/');
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash);
}

}  // namespace

// ---------------------------------------------------------------- curves and keys

Curve Curve::bezier(float cx1, float cy1, float cx2, float cy2) {
  // Tabulates the curve at even steps of its parameter s, storing x and y alternately. The x
  // values are generally not evenly spaced, so apply() has to search them. For control points
  // (0.42, 0) and (1, 1), s = 0.5 gives weights 0.375, 0.375 and 0.125, hence x = 0.6575 and y =
  // 0.5: half the change is reached after about 66 percent of the time.
  Curve c;
  c.type = Bezier;
  for (int i = 0; i < kSamples; ++i) {
    float s = static_cast<float>(i) / (kSamples - 1), u = 1 - s;
    // Cubic from (0,0) through the two control points to (1,1).
    float b1 = 3 * u * u * s, b2 = 3 * u * s * s, b3 = s * s * s;
    c.samples[i * 2] = b1 * cx1 + b2 * cx2 + b3;
    c.samples[i * 2 + 1] = b1 * cy1 + b2 * cy2 + b3;
  }
  return c;
}

// Maps the share of time between two keys to the share of the value change. Stepped returns 0,
// which holds the earlier key's value until the next key is reached.
float Curve::apply(float p) const {
  switch (type) {
    case Linear: return p;
    case Stepped: return 0;
    case Bezier: break;
  }
  for (int i = 1; i < kSamples; ++i) {
    float x1 = samples[i * 2];
    // Takes the first sample at or beyond p and interpolates from the one before. Between (0.2,
    // 0.1) and (0.3, 0.2), p = 0.25 gives f = 0.5 and a result of 0.15. The last segment is used
    // for anything further, so rounding in the final sample cannot leave p unmatched.
    if (p <= x1 || i == kSamples - 1) {
      float x0 = samples[(i - 1) * 2], y0 = samples[(i - 1) * 2 + 1], y1 = samples[i * 2 + 1];
      float span = x1 - x0;
      // Two samples with almost the same x would make the division blow up, so the later y is used
      // instead.
      float f = span > 1e-6f ? (p - x0) / span : 1.f;
      return y0 + (y1 - y0) * std::clamp(f, 0.f, 1.f);
    }
  }
  return p;
}

int Keys::locate(float t, float* frac) const {
  *frac = 0;
  // Finds the first key after t, so the key before it is the current one, and a t equal to a key's
  // time selects that key. Times must be sorted. For times 0, 1, 3 and t = 2 this gives key 1 with
  // the curve applied to 0.5. Before the first key, or with no keys, the result is -1.
  auto it = std::upper_bound(times.begin(), times.end(), t);
  if (it == times.begin()) return -1;
  int i = static_cast<int>(it - times.begin()) - 1;
  // On the last key there is nothing to move towards, so the fraction stays 0. Otherwise t1 lies
  // after t and t0 does not, which keeps the divisor positive.
  if (i + 1 < static_cast<int>(times.size())) {
    float t0 = times[i], t1 = times[i + 1];
    *frac = curves[i].apply((t - t0) / (t1 - t0));
  }
  return i;
}

// ---------------------------------------------------------------- lookups

int SlotData::findAttachment(std::string_view n) const {
  for (size_t i = 0; i < attachments.size(); ++i)
    if (attachments[i].name == n) return static_cast<int>(i);
  return -1;
}

int SkeletonData::findBone(std::string_view n) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == n) return static_cast<int>(i);
  return -1;
}

int SkeletonData::findSlot(std::string_view n) const {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == n) return static_cast<int>(i);
  return -1;
}

// The pointer refers into the animations vector, so it is valid only as long as the skeleton data
// is kept alive.
const Animation* SkeletonData::findAnimation(std::string_view n) const {
  for (const auto& a : animations)
    if (a.name == n) return &a;
  return nullptr;
}

// Joins the skeleton file's folder, "images/" and the image name: folder "koala" and image "head"
// give "koala/images/head.png".
std::string SkeletonData::imagePath(const RegionAttachment& a) const {
  return (imageDir.empty() ? std::string() : imageDir + "/") + "images/" + a.image + ".png";
}

// ---------------------------------------------------------------- loading

std::vector<std::string> validateSkeleton(const json& doc, const std::string& fileName) {
  return Checker(doc, fileName).run();
}

std::shared_ptr<const SkeletonData> skeletonDataFromJson(const json& doc, const std::string& fileName, float scale) {
  // The isfinite() test has to be there for NaN, which would pass both comparisons.
  if (!std::isfinite(scale) || scale <= 0 || scale > kMaxScale) {
    std::ostringstream s;
    s << fileName << ": load scale must be a number above 0 and at most " << kMaxScale << ", got " << scale;
    throw SkeletonError(s.str());
  }
  // Must run before any building. The code below reads required keys directly and uses lookup
  // results as indices, which holds only for a document without faults.
  auto faults = validateSkeleton(doc, fileName);
  if (!faults.empty()) {
    std::string msg = faults[0];
    // Lists at most five faults and counts the rest: seven faults give five lines and "and 2 more
    // faults".
    for (size_t i = 1; i < faults.size() && i < 5; ++i) msg += "\n" + faults[i];
    if (faults.size() > 5) msg += "\n" + fileName + ": and " + std::to_string(faults.size() - 5) + " more faults";
    throw SkeletonError(msg);
  }

  auto data = std::make_shared<SkeletonData>();
  data->fileName = fileName;
  data->imageDir = dirOf(fileName);
  data->scale = scale;

  const json& bones = doc["bones"];
  for (const json& b : bones) {
    BoneData bd;
    bd.name = b["name"].get<std::string>();
    // The load scale applies to lengths and positions. Rotation and scale factors are relative to
    // the parent and stay as they are, otherwise the scale would multiply along the bone chain.
    bd.length = num(b, "length", 0) * scale;
    bd.x = num(b, "x", 0) * scale;
    bd.y = num(b, "y", 0) * scale;
    bd.rotation = num(b, "rotation", 0);
    bd.scaleX = num(b, "scaleX", 1);
    bd.scaleY = num(b, "scaleY", 1);
    data->bones.push_back(std::move(bd));
  }
  // Parents are resolved after all bones have been added, since a parent may come later in the
  // file. The bones keep the file's order, so code that walks them cannot assume that parents come
  // first.
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].contains("parent")) data->bones[i].parent = data->findBone(bones[i]["parent"].get<std::string>());

  if (doc.contains("slots")) {
    for (const json& s : doc["slots"]) {
      SlotData sd;
      sd.name = s["name"].get<std::string>();
      sd.bone = data->findBone(s["bone"].get<std::string>());
      if (s.contains("color")) sd.color = colorFrom(s["color"]);
      if (s.contains("attachments")) {
        // nlohmann's default object type sorts its keys, so attachment indices follow the names'
        // order, not the order in the file.
        for (auto it = s["attachments"].begin(); it != s["attachments"].end(); ++it) {
          const json& a = it.value();
          RegionAttachment ra;
          ra.name = it.key();
          ra.image = a.contains("image") ? a["image"].get<std::string>() : it.key();
          ra.x = num(a, "x", 0) * scale;
          ra.y = num(a, "y", 0) * scale;
          ra.rotation = num(a, "rotation", 0);
          ra.scaleX = num(a, "scaleX", 1);
          ra.scaleY = num(a, "scaleY", 1);
          ra.width = num(a, "width", 0) * scale;
          ra.height = num(a, "height", 0) * scale;
          // Skeleton space has y up, so a positive rotation turns counter-clockwise.
          float rad = ra.rotation * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
          // The first pair is where the x axis goes, the second where the y axis goes, then the
          // offset, which is already scaled. With rotation 90, scaleX 2 and scaleY 1 the pairs are
          // about (0, 2) and (-1, 0): x points up at double length and y points left.
          ra.local = {cs * ra.scaleX, sn * ra.scaleX, -sn * ra.scaleY, cs * ra.scaleY, ra.x, ra.y};
          sd.attachments.push_back(std::move(ra));
        }
      }
      // Looked up after the loop, when the slot's attachment list is complete.
      if (s.contains("attachment") && s["attachment"].is_string())
        sd.attachment = sd.findAttachment(s["attachment"].get<std::string>());
      data->slots.push_back(std::move(sd));
    }
  }

  if (doc.contains("animations")) {
    for (auto it = doc["animations"].begin(); it != doc["animations"].end(); ++it) {
      Animation anim;
      anim.name = it.key();
      const json& a = it.value();
      // Key times increase, so the last is the largest, and the duration becomes the latest key
      // among all the animation's timelines.
      auto lastTime = [&](const std::vector<float>& times) {
        if (!times.empty()) anim.duration = std::max(anim.duration, times.back());
      };
      if (a.contains("bones")) {
        for (auto b = a["bones"].begin(); b != a["bones"].end(); ++b) {
          int bone = data->findBone(b.key());
          const json& tl = b.value();
          if (tl.contains("rotate")) {
            RotateTimeline r;
            r.bone = bone;
            readKeys(tl["rotate"], r.keys);
            for (const json& k : tl["rotate"]) r.angles.push_back(num(k, "angle", 0));
            lastTime(r.keys.times);
            anim.rotate.push_back(std::move(r));
          }
          if (tl.contains("translate")) {
            Vec2Timeline t;
            t.bone = bone;
            readKeys(tl["translate"], t.keys);
            // Translations are distances, so they take the load scale like the setup positions. A
            // missing component counts as 0.
            for (const json& k : tl["translate"]) t.values.push_back({num(k, "x", 0) * scale, num(k, "y", 0) * scale});
            lastTime(t.keys.times);
            anim.translate.push_back(std::move(t));
          }
          if (tl.contains("scale")) {
            Vec2Timeline t;
            t.bone = bone;
            readKeys(tl["scale"], t.keys);
            // Scale keys are factors: they are not multiplied by the load scale, and a missing
            // component is 1, not 0, which would collapse the bone.
            for (const json& k : tl["scale"]) t.values.push_back({num(k, "x", 1), num(k, "y", 1)});
            lastTime(t.keys.times);
            anim.scale.push_back(std::move(t));
          }
        }
      }
      if (a.contains("slots")) {
        for (auto s = a["slots"].begin(); s != a["slots"].end(); ++s) {
          int slot = data->findSlot(s.key());
          const json& tl = s.value();
          if (tl.contains("color")) {
            ColorTimeline c;
            c.slot = slot;
            readKeys(tl["color"], c.keys);
            for (const json& k : tl["color"]) c.colors.push_back(colorFrom(k["color"]));
            lastTime(c.keys.times);
            anim.color.push_back(std::move(c));
          }
          if (tl.contains("attachment")) {
            AttachmentTimeline t;
            t.slot = slot;
            // These keys have no curve, so just the times are read. The names are looked up in the
            // slots built above, which is why slots come before animations.
            for (const json& k : tl["attachment"]) {
              t.times.push_back(num(k, "time", 0));
              t.attachments.push_back(k["name"].is_string()
                                          ? data->slots[slot].findAttachment(k["name"].get<std::string>())
                                          : -1);
            }
            lastTime(t.times);
            anim.attachment.push_back(std::move(t));
          }
        }
      }
      if (a.contains("drawOrder")) {
        DrawOrderTimeline d;
        for (const json& k : a["drawOrder"]) {
          d.times.push_back(num(k, "time", 0));
          std::vector<int> order;
          // Names become slot indices in the listed order. The Checker has made sure that each
          // slot appears exactly once.
          for (const json& n : k["order"]) order.push_back(data->findSlot(n.get<std::string>()));
          d.orders.push_back(std::move(order));
        }
        lastTime(d.times);
        anim.drawOrder.push_back(std::move(d));
      }
      data->animations.push_back(std::move(anim));
    }
  }
  return data;
}

std::shared_ptr<const SkeletonData> parseSkeletonData(std::string_view text, const std::string& fileName,
                                                      float scale) {
  // Repeated here although readSkeletonFile() has its own test, because this function can also be
  // given text that did not come from a file.
  if (text.size() > kMaxFileBytes)
    throw SkeletonError(fileName + ": file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
  // Refuse deep nesting before parsing: the format needs a handful of levels.
  int depth = 0;
  // Brackets inside strings do not nest, so the scan follows string state. After a backslash the
  // next character is passed over, which keeps an escaped quote from ending the string early.
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth)
        throw SkeletonError(fileName + ": nesting is deeper than " + std::to_string(kMaxDepth) + " levels");
    } else if (c == ']' || c == '}') {
      // Mismatched brackets are not examined here; the parser reports them.
      --depth;
    }
  }
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    // Drops the library's leading tag, such as "[json.exception.parse_error.101] ", and keeps the
    // readable part with the position. A message of another form is used unchanged.
    std::string what = e.what();
    auto close = what.find("] ");
    if (what.rfind("[json.exception.", 0) == 0 && close != std::string::npos) what = what.substr(close + 2);
    throw SkeletonError(fileName + ": not valid JSON (truncated or malformed): " + what);
  }
  return skeletonDataFromJson(doc, fileName, scale);
}

std::shared_ptr<const SkeletonData> readSkeletonFile(const std::filesystem::path& path, const std::string& fileName,
                                                     float scale) {
  // Binary mode keeps the number of characters read equal to the size on disk. Translated line
  // endings would make the read below come up short on Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SkeletonError(fileName + ": cannot open the file (" + path.string() + ")");
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) throw SkeletonError(fileName + ": cannot read the file (" + path.string() + ")");
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxFileBytes)
    throw SkeletonError(fileName + ": file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
  std::string text(static_cast<size_t>(size), '\0');
  // Asks for exactly the measured size, so a file that became shorter in between is an error and
  // not a text padded with zero bytes.
  if (!in.read(text.data(), static_cast<std::streamsize>(size)))
    throw SkeletonError(fileName + ": cannot read the file (" + path.string() + ")");
  return parseSkeletonData(text, fileName, scale);
}

// The logical name, not the resolved path, goes on as the file name. It appears in the messages
// and gives the folder for the images.
std::shared_ptr<const SkeletonData> readSkeletonData(const std::string& logicalName, float scale) {
  auto path = resolveAsset(logicalName);
  if (path.empty()) throw SkeletonError(logicalName + ": not a valid asset name");
  return readSkeletonFile(path, logicalName, scale);
}

// For callers that want a message instead of an exception. A SkeletonError already begins with the
// file name; other standard exceptions, such as a failed allocation, get it added here.
SkeletonLoad tryReadSkeletonData(const std::string& logicalName, float scale) {
  SkeletonLoad r;
  try {
    r.data = readSkeletonData(logicalName, scale);
  } catch (const SkeletonError& e) {
    r.error = e.what();
  } catch (const std::exception& e) {
    r.error = logicalName + ": " + e.what();
  }
  return r;
}

}  // namespace eng

// Screenshot sheets of the animated characters, for looking at them.
//
//   character_sheet OUT_DIR [ASSET_DIR]
//   character_sheet OUT_DIR --strip NAME ANIMATION [ASSET_DIR]
//
// Builds the six standard characters in a headless engine and writes:
//   OUT_DIR/sheet-standby.png, sheet-alegria.png, sheet-error.png
//       the six side by side (columns) at three moments of the animation (rows);
//   OUT_DIR/sheet-large.png  the six at full size in their first frame;
//   OUT_DIR/sheet-small.png  the six at the smallest size a game uses (0.4), one
//       moment of each animation.
// Each row has a ground line at the characters' feet and is labelled with the
// animation and the time. With --strip it writes instead
// OUT_DIR/strip-NAME-ANIMATION.png: sixteen evenly spaced moments of one
// animation of one character, two rows of eight, to check every phase.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "kit/characters.h"

namespace {

struct Moment {
  const char* animation;
  float seconds;
};

const std::vector<Moment> kStandby = {{"standby", 0.0f}, {"standby", 0.75f}, {"standby", 2.56f}};
const std::vector<Moment> kAlegria = {{"alegria", 0.16f}, {"alegria", 0.44f}, {"alegria", 0.72f}};
const std::vector<Moment> kError = {{"error", 0.12f}, {"error", 0.27f}, {"error", 1.1f}};

constexpr float kLeft = -160, kWidth = 1280, kHeight = 720;

void backdrop(eng::Group& g) {
  auto sky = eng::Rect::create(kLeft + kWidth / 2, kHeight / 2, kWidth, kHeight);
  sky->fill = eng::Color::rgb(0xe8f7ff);
  g.insert(sky);
}

void label(eng::Group& g, const std::string& text, float x, float y) {
  auto t = eng::Text::create(text, x, y, "fredoka", 18);
  t->color = eng::Color::rgb(0x3d3a4e);
  t->align = eng::TextAlign::Left;
  t->anchorX = 0;
  g.insert(t);
}

void ground(eng::Group& g, float y) {
  auto l = eng::Line::create(kLeft, y, kLeft + kWidth, y);
  l->color = eng::Color::rgb(0x7cc95a);
  l->strokeWidth = 2;
  g.insert(l);
}

// One sheet: a row per moment, the six characters side by side in each row.
bool sheet(const std::string& path, const std::vector<Moment>& moments, float scale) {
  auto page = eng::Group::create();
  eng::engine().scenesLayer()->insert(page);
  backdrop(*page);
  cm::CharacterSet set(scale, 1, false);
  const float rowH = kHeight / moments.size();
  const float colW = kWidth / cm::kStandardCharacters.size();
  for (size_t r = 0; r < moments.size(); ++r) {
    float feet = rowH * (r + 1) - 24;
    ground(*page, feet);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s  %.2f s", moments[r].animation, moments[r].seconds);
    label(*page, buf, kLeft + 8, rowH * r + 14);
    for (size_t c = 0; c < cm::kStandardCharacters.size(); ++c) {
      set.load(*page, cm::kStandardCharacters[c], kLeft + colW * (c + 0.5f) - 12 * scale, feet);
      cm::Character* ch = set.at(static_cast<int>(set.size()));
      ch->play(moments[r].animation, false);
      ch->advance(moments[r].seconds);
    }
  }
  bool ok = eng::engine().saveShot(path);
  page->removeSelf();
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
  return ok;
}

// The six at full size, two rows of three.
bool largeSheet(const std::string& path) {
  auto page = eng::Group::create();
  eng::engine().scenesLayer()->insert(page);
  backdrop(*page);
  cm::CharacterSet set(1, 1, false);
  for (size_t i = 0; i < cm::kStandardCharacters.size(); ++i) {
    float x = kLeft + kWidth / 3 * (i % 3 + 0.5f) - 20;
    float feet = i < 3 ? 352 : 712;
    if (i % 3 == 0) ground(*page, feet);
    set.load(*page, cm::kStandardCharacters[i], x, feet);
  }
  bool ok = eng::engine().saveShot(path);
  page->removeSelf();
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
  return ok;
}

// Sixteen moments of one animation, two rows of eight.
bool strip(const std::string& path, const std::string& name, const std::string& animation) {
  auto page = eng::Group::create();
  eng::engine().scenesLayer()->insert(page);
  backdrop(*page);
  cm::CharacterSet set(0.6f, 1, false);
  set.load(*page, name, 0, 0);
  cm::Character* probe = set.at(1);
  const eng::Animation* a = probe->loaded() ? probe->skeleton->data().findAnimation(animation) : nullptr;
  if (!a) {
    std::printf("no animation %s in %s\n", animation.c_str(), name.c_str());
    return false;
  }
  probe->group->removeSelf();
  set.clear();
  const int n = 16;
  for (int i = 0; i < n; ++i) {
    float t = a->duration * i / (n - 1);
    float x = kLeft + kWidth / 8 * (i % 8 + 0.5f) - 8, feet = i < 8 ? 336 : 696;
    if (i % 8 == 0) ground(*page, feet);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", t);
    label(*page, buf, x - 70, feet - 320);
    set.load(*page, name, x, feet);
    cm::Character* c = set.at(static_cast<int>(set.size()));
    c->play(animation, false);
    c->advance(t);
  }
  bool ok = eng::engine().saveShot(path);
  page->removeSelf();
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [ASSET_DIR]\n", argv[0]);
    return 2;
  }
  std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  bool stripMode = argc > 4 && std::string(argv[2]) == "--strip";
  int assetArg = stripMode ? 5 : 2;
  eng::setAssetRoot(argc > assetArg ? argv[assetArg] : CM_ASSET_DIR);
  eng::EngineConfig cfg;
  cfg.headless = true;
  cfg.screenW = 2560;
  cfg.screenH = 1440;
  if (!eng::engine().init(cfg)) return 1;
  bool ok = true;
  if (stripMode) {
    ok = strip((out / ("strip-" + std::string(argv[3]) + "-" + argv[4] + ".png")).string(), argv[3], argv[4]);
    eng::engine().shutdown();
    return ok ? 0 : 1;
  }
  ok &= sheet((out / "sheet-standby.png").string(), kStandby, 0.55f);
  ok &= sheet((out / "sheet-alegria.png").string(), kAlegria, 0.55f);
  ok &= sheet((out / "sheet-error.png").string(), kError, 0.55f);
  ok &= largeSheet((out / "sheet-large.png").string());
  ok &= sheet((out / "sheet-small.png").string(), {kStandby[1], kAlegria[1], kError[2]}, 0.4f);
  eng::engine().shutdown();
  return ok ? 0 : 1;
}

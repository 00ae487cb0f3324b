// The speaker button of every game covers nothing a child reads or touches:
// at each screen size, once the first turn is laid out, its box meets no
// number, calculation or touchable piece of the game (a backdrop that takes
// touches over most of the screen, such as the fishing boat's water, aside),
// and it stays on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_table.h"
#include "app/globals.h"
#include "engine/display/shapes.h"
#include "tests/support/game_session.h"
#include "tests/support/in_process.h"

using cmtest::kEnterMs;
using cmtest::kMenuReadyMs;

namespace {

struct Place {
  int w, h;
  int game;
  std::string scene;
};

std::string PrintToString(const Place& p) { return p.scene + "_" + std::to_string(p.w) + "x" + std::to_string(p.h); }

class SpeakerPlace : public cmtest::InProcessApp, public ::testing::WithParamInterface<Place> {};

bool shown(const eng::Node* n) {
  for (; n; n = n->parent())
    if (!n->isVisible || n->alpha <= 0.01f) return false;
  return true;
}

bool meet(const eng::Bounds& a, const eng::Bounds& b) {
  return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

void collect(eng::Node* n, const eng::Node* skip, std::vector<eng::Node*>& out) {
  if (!n || n == skip) return;
  out.push_back(n);
  if (auto* g = dynamic_cast<eng::Group*>(n))
    for (auto& c : g->children()) collect(c.get(), skip, out);
}

TEST_P(SpeakerPlace, CoversNothingAChildReadsOrTouches) {
  const Place& p = GetParam();
  startApp(5, "speaker-" + p.scene, kMenuReadyMs, {.w = p.w, .h = p.h});
  enterGame(p.game, p.scene, kEnterMs);
  eng::engine().advance(7000);  // the first turn is laid out (the train has come, the boats sailed in)
  eng::Node* speaker = inView("speaker");
  ASSERT_NE(speaker, nullptr);
  const eng::Bounds s = speaker->contentBounds();
  const cm::Globals& g = cm::G();
  EXPECT_GE(s.xMin, g.LEFT);
  EXPECT_LE(s.xMax, g.RIGHT);
  EXPECT_GE(s.yMin, g.TOP);
  EXPECT_LE(s.yMax, g.BOTTOM);
  std::vector<eng::Node*> all;
  collect(eng::engine().scenes().current()->view(), speaker, all);
  const float screen = (g.RIGHT - g.LEFT) * (g.BOTTOM - g.TOP);
  for (eng::Node* n : all) {
    if (!shown(n) || n->name == "home") continue;
    const bool reads = !n->textValue().empty();
    const bool touched = static_cast<bool>(n->onTouch);
    if (!reads && !touched) continue;
    const eng::Bounds b = n->contentBounds();
    if ((b.xMax - b.xMin) * (b.yMax - b.yMin) > 0.4f * screen) continue;  // a backdrop
    EXPECT_FALSE(meet(s, b)) << "meets " << n->name << " \"" << n->textValue() << "\" at " << b.xMin << ","
                             << b.yMin << " " << b.xMax << "," << b.yMax;
  }
}

std::vector<Place> places() {
  std::vector<Place> out;
  const std::vector<std::pair<int, std::string>> games = {{1, "tren4"},      {2, "whack"},   {3, "barco"},
                                                          {4, "aviones"},    {5, "globos"},  {6, "saltos"},
                                                          {7, "ecuaciones"}, {8, "sudoku"}, {9, "barcas"},
                                                          {10, "parimpar"},  {11, "bubbles"},  {12, "2048"}};
  for (auto [w, h] : std::vector<std::pair<int, int>>{{1280, 720}, {960, 720}, {2340, 1080}})
    for (const auto& [n, scene] : games) out.push_back({w, h, n, scene});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Games, SpeakerPlace, ::testing::ValuesIn(places()),
                         [](const auto& info) { return PrintToString(info.param); });

}  // namespace

// The numbers a child reads, at the moment they count, stand out from what lies
// behind them. The real app is rendered in this process at 1280 x 720; for
// each number the frame is read back with the number drawn and again with it
// hidden. The pixels that change are the glyphs (there must be ink, or the
// number was not found); the hidden frame under those pixels is the
// background the digits sit on. The number's fill colour, laid on that
// background at its own opacity, must reach the WCAG ratio against 90% of
// those pixels: 4.5:1, or 3:1 for digits taller than 48 units.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "games/2048/scene2048.h"
#include "tests/support/in_process.h"
#include "tests/support/scenario.h"

namespace {

double channel(double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double luminance(double r, double g, double b) { return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b); }
double ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct Measure {
  std::string text;
  int ink = 0;           // pixels the number changes
  double digitH = 0;     // height of its ink, content units
  double contrast = 0;   // the ratio 90% of the background reaches
  double needed = 0;
};

std::vector<Uint32> readRect(const SDL_Rect& r) {
  std::vector<Uint32> px(static_cast<size_t>(r.w * r.h));
  SDL_RenderReadPixels(eng::engine().renderer(), &r, SDL_PIXELFORMAT_ARGB8888, px.data(), r.w * 4);
  return px;
}
double ch(Uint32 p, int shift) { return ((p >> shift) & 0xff) / 255.0; }

// The opacity the node is drawn at: its own, its colour's and its groups'.
float drawnAlpha(const eng::Text& t) {
  float a = t.alpha * t.color.a;
  for (const eng::Group* g = t.parent(); g; g = g->parent()) a *= g->alpha;
  return a;
}

Measure measure(eng::Text& t) {
  auto& e = eng::engine();
  Measure m;
  m.text = t.text();
  const eng::Bounds b = t.contentBounds();
  const float s = e.scale();
  const float margin = 2;
  int x0 = static_cast<int>(std::floor((b.xMin - margin) * s + e.offsetX()));
  int y0 = static_cast<int>(std::floor((b.yMin - margin) * s + e.offsetY()));
  int x1 = static_cast<int>(std::ceil((b.xMax + margin) * s + e.offsetX()));
  int y1 = static_cast<int>(std::ceil((b.yMax + margin) * s + e.offsetY()));
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(e.renderer(), &w, &h);
  x0 = std::clamp(x0, 0, w - 1), y0 = std::clamp(y0, 0, h - 1);
  x1 = std::clamp(x1, x0 + 1, w), y1 = std::clamp(y1, y0 + 1, h);
  const SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
  e.render(false);
  const auto shown = readRect(r);
  // A text drawn as several copies (bold by offset copies) is hidden whole.
  std::vector<eng::Node*> copies{&t};
  if (const eng::Group* g = t.parent())
    for (const auto& c : g->children())
      if (auto* o = dynamic_cast<eng::Text*>(c.get()); o && o != &t && o->isVisible && o->text() == t.text())
        copies.push_back(o);
  for (eng::Node* c : copies) c->isVisible = false;
  e.render(false);
  const auto hidden = readRect(r);
  for (eng::Node* c : copies) c->isVisible = true;

  const float a = drawnAlpha(t);
  int top = r.h, bottom = -1;
  std::vector<double> ratios;
  ratios.reserve(hidden.size());
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      const size_t i = static_cast<size_t>(y * r.w + x);
      const Uint32 p = shown[i], q = hidden[i];
      double diff = 0;
      for (int sh : {16, 8, 0}) diff = std::max(diff, std::fabs(ch(p, sh) - ch(q, sh)));
      if (diff <= 0.15) continue;
      ++m.ink;
      top = std::min(top, y), bottom = std::max(bottom, y);
      const double br = ch(q, 16), bg = ch(q, 8), bb = ch(q, 0);
      const double fill = luminance(a * t.color.r + (1 - a) * br, a * t.color.g + (1 - a) * bg, a * t.color.b + (1 - a) * bb);
      ratios.push_back(ratio(fill, luminance(br, bg, bb)));
    }
  std::sort(ratios.begin(), ratios.end());
  m.contrast = ratios.empty() ? 0 : ratios[ratios.size() / 10];
  // The relief copies lie about 1 unit per 40 of size above and below.
  const double relief = t.embossed ? 2.0 * t.fontSize() / 40 : 0;
  m.digitH = bottom >= top ? (bottom - top + 1) / s - relief - 2 * t.outline : 0;
  m.needed = m.digitH > 48 ? 3.0 : 4.5;
  return m;
}

bool hasDigit(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Every visible text with a digit under `root` whose box lies on the screen.
void numbersUnder(eng::Node* n, std::vector<eng::Text*>& out) {
  if (!n || !n->isVisible || n->alpha <= 0.01f) return;
  if (auto* t = dynamic_cast<eng::Text*>(n)) {
    const eng::Bounds b = t->contentBounds();
    const auto& g = cm::G();
    if (hasDigit(t->text()) && b.xMin >= g.LEFT && b.xMax <= g.RIGHT && b.yMin >= g.TOP && b.yMax <= g.BOTTOM)
      out.push_back(t);
  }
  if (auto* g = dynamic_cast<eng::Group*>(n))
    for (auto& c : g->children()) numbersUnder(c.get(), out);
}

class NumberContrast : public cmtest::InProcessApp {
 protected:
  void SetUp() override {
    startApp(11, "number-contrast", kMenuReadyMs, {.w = 1280, .h = 720, .noRenderer = false, .headless = true});
    if (!eng::engine().renderer()) GTEST_SKIP() << "no renderer";
  }
  // Measures every number named `name` (all numbers when empty) in the view;
  // expects at least `atLeast` of them, each with ink and its ratio.
  void expectReadable(const std::string& moment, int atLeast, const std::string& name = "") {
    std::vector<eng::Text*> texts;
    numbersUnder(eng::engine().scenes().current()->view(), texts);
    if (!name.empty()) std::erase_if(texts, [&](eng::Text* t) { return t->name != name; });
    EXPECT_GE(static_cast<int>(texts.size()), atLeast) << moment << ": numbers found";
    for (eng::Text* t : texts) {
      const Measure m = measure(*t);
      EXPECT_GT(m.ink, 50) << moment << " \"" << m.text << "\" (" << t->name << ") drew no ink";
      EXPECT_GE(m.contrast, m.needed) << moment << " \"" << m.text << "\" (" << t->name << " in "
                                      << (t->parent() ? t->parent()->name : "") << "), digits " << m.digitH
                                      << " units tall";
    }
  }
  static eng::Text* textIn(eng::Node* n) {
    if (auto* t = dynamic_cast<eng::Text*>(n)) return t;
    if (auto* g = dynamic_cast<eng::Group*>(n))
      for (auto& c : g->children())
        if (auto* t = textIn(c.get())) return t;
    return nullptr;
  }
};

TEST_F(NumberContrast, TrainSumsAndTheNumberCarriedOverEveryWagon) {
  enterGame(1, "tren4", kEnterMs);
  eng::engine().advance(7500);
  expectReadable("train at rest", 4, "sum");
  expectReadable("train's number in the ring", 1, "number");
  eng::Node* item = inView("item");
  ASSERT_NE(item, nullptr);
  eng::Vec2 from = centre(item);
  eng::engine().touch(eng::TouchPhase::Began, from.x, from.y);
  eng::engine().advance(50);
  std::vector<eng::Node*> sums;
  std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
    if (n->name == "sum") sums.push_back(n);
    if (auto* g = dynamic_cast<eng::Group*>(n))
      for (auto& c : g->children()) walk(c.get());
  };
  walk(eng::engine().scenes().current()->view());
  ASSERT_EQ(sums.size(), 4u);
  for (eng::Node* s : sums) {
    const eng::Vec2 to = centre(s);
    eng::engine().touch(eng::TouchPhase::Moved, to.x, to.y);
    eng::engine().advance(50);
    auto* number = dynamic_cast<eng::Text*>(find(item, "number"));
    ASSERT_NE(number, nullptr);
    const Measure m = measure(*number);
    EXPECT_GT(m.ink, 50);
    EXPECT_GE(m.contrast, m.needed) << "the number " << m.text << " over the wagon of " << textIn(s)->text();
  }
  eng::engine().touch(eng::TouchPhase::Cancelled, from.x, from.y);
}

TEST_F(NumberContrast, PlanesCloudsAndTarget) {
  enterGame(4, "aviones", kEnterMs);
  eng::engine().advance(1500);
  expectReadable("planes' target", 1, "");
  int clouds = 0;
  for (int i = 0; i < 6; ++i) {
    eng::engine().advance(2500);
    std::vector<eng::Text*> texts;
    numbersUnder(eng::engine().scenes().current()->view(), texts);
    clouds += static_cast<int>(std::count_if(texts.begin(), texts.end(), [](eng::Text* t) { return t->name == "calculo"; }));
    expectReadable("planes' clouds", 0, "calculo");
  }
  EXPECT_GE(clouds, 4) << "clouds measured";
}

TEST_F(NumberContrast, BoatsNumbersAndTheCalculationInTheDisc) {
  enterGame(9, "barcas", kEnterMs);
  eng::engine().advance(6500);
  expectReadable("boats", 4);
}

TEST_F(NumberContrast, JumpsLaneCalculationsAndTarget) {
  enterGame(6, "saltos", kEnterMs);
  int lanes = 0;
  for (int i = 0; i < 12 && lanes < 3; ++i) {
    eng::engine().advance(500);
    std::vector<eng::Text*> texts;
    numbersUnder(eng::engine().scenes().current()->view(), texts);
    lanes = static_cast<int>(
        std::count_if(texts.begin(), texts.end(), [](eng::Text* t) { return t->name.rfind("carril", 0) == 0; }));
  }
  for (const char* name : {"carril1", "carril2", "carril3"}) expectReadable("jumps' lanes", 1, name);
  expectReadable("jumps' target", 1, "objetivo");
  for (const char* name : {"etiqueta1", "etiqueta2", "etiqueta3"}) expectReadable("jumps' buttons", 1, name);
}

// The question mark of the equations' placeholder is part of its picture: its
// fill is read at the middle of its dot, and what it sits on at six points of
// the disc clear of it (in the picture's 200-unit box, centred on 100, 100).
void expectQuestionMarkReadable(const std::string& stage) {
  eng::Node* hole = nullptr;
  std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
    if (n->name == "hueco" && n->isVisible) hole = n;
    if (auto* g = dynamic_cast<eng::Group*>(n))
      for (auto& c : g->children()) walk(c.get());
  };
  walk(eng::engine().scenes().current()->view());
  ASSERT_NE(hole, nullptr) << stage;
  auto& e = eng::engine();
  const eng::Bounds b = hole->contentBounds();
  const float u = (b.xMax - b.xMin) / 200, cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  e.render(false);
  auto pixel = [&](float x, float y) {
    const SDL_Rect r{static_cast<int>((cx + x * u) * e.scale() + e.offsetX()),
                     static_cast<int>((cy + y * u) * e.scale() + e.offsetY()), 1, 1};
    const Uint32 p = readRect(r)[0];
    return luminance(ch(p, 16), ch(p, 8), ch(p, 0));
  };
  const double mark = pixel(-2, 50);
  double worst = 1e9;
  for (auto [x, y] : {std::pair{60.f, 0.f}, {-60.f, 0.f}, {52.f, 30.f}, {-52.f, 30.f}, {52.f, -30.f}, {-52.f, -30.f}})
    worst = std::min(worst, ratio(mark, pixel(x, y)));
  EXPECT_GE(worst, 3.0) << stage << ": the question mark on its placeholder";
}

TEST_F(NumberContrast, EquationsCellsDiscsAndTheQuestionMarkOnBothStages) {
  enterGame(7, "ecuaciones", kEnterMs);
  eng::engine().advance(6000);
  expectReadable("equations on the pond", 4);
  expectQuestionMarkReadable("pond");
  // Each disc in turn onto the placeholder: the right one stays, and the
  // next turn is on the sea floor.
  eng::Node* hole = inView("hueco");
  ASSERT_NE(hole, nullptr);
  const eng::Vec2 to = centre(hole);
  for (const char* name : {"disco1", "disco2", "disco3"}) {
    eng::Node* d = inView(name);
    ASSERT_NE(d, nullptr);
    const eng::Vec2 from = centre(d);
    eng::engine().touch(eng::TouchPhase::Began, from.x, from.y);
    for (int k = 1; k <= 5; ++k) {
      eng::engine().touch(eng::TouchPhase::Moved, from.x + (to.x - from.x) * k / 5, from.y + (to.y - from.y) * k / 5);
      eng::engine().advance(20);
    }
    eng::engine().touch(eng::TouchPhase::Ended, to.x, to.y);
    eng::engine().advance(600);
  }
  const int turns = turnsLogged();
  eng::engine().advance(1300 + 3000 + 100);
  ASSERT_EQ(turnsLogged(), turns + 1) << "the equation was solved";
  eng::engine().advance(6000);
  expectReadable("equations on the sea floor", 4);
  expectQuestionMarkReadable("sea floor");
}

TEST_F(NumberContrast, BalloonsNumbersAndTheSumInTheRing) {
  enterGame(5, "globos", kEnterMs);
  eng::engine().advance(6500);
  expectReadable("balloons", 4);
}

// The sum of two merged bubbles shows above the star burst of the merge.
TEST_F(NumberContrast, BubblesSumOfAMergeAboveItsStarBurst) {
  enterGame(11, "bubbles", kEnterMs);
  eng::engine().advance(3000);
  std::vector<eng::Node*> addends;
  std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
    if (n->name == "addend") addends.push_back(n);
    if (auto* g = dynamic_cast<eng::Group*>(n))
      for (auto& c : g->children()) walk(c.get());
  };
  walk(eng::engine().scenes().current()->view());
  ASSERT_GE(addends.size(), 2u);
  const eng::Vec2 from = centre(addends[0]), to = centre(addends[1]);
  eng::engine().touch(eng::TouchPhase::Began, from.x, from.y);
  for (int k = 1; k <= 10; ++k) {
    eng::engine().touch(eng::TouchPhase::Moved, from.x + (to.x - from.x) * k / 10, from.y + (to.y - from.y) * k / 10);
    eng::engine().advance(1000.0 / 60);
  }
  eng::engine().touch(eng::TouchPhase::Ended, to.x, to.y);
  eng::Text* sum = nullptr;
  for (int i = 0; i < 30 && !sum; ++i) {
    eng::engine().advance(1000.0 / 60);
    sum = dynamic_cast<eng::Text*>(inView("sumText"));
  }
  ASSERT_NE(sum, nullptr) << "the two bubbles merged";
  // The two bubbles have faded out (200 ms); the sum shows until 300 ms.
  eng::engine().advance(230);
  // Nothing of the burst is drawn after the sum where the sum is.
  const eng::Bounds sb = sum->contentBounds();
  bool after = false;
  int over = 0;
  std::function<void(eng::Node*)> order = [&](eng::Node* n) {
    if (!n->isVisible) return;
    if (n == sum) after = true;
    if (after && n->name == "particle" && n->alpha > 0.05f) {
      const eng::Bounds b = n->contentBounds();
      over += b.xMax > sb.xMin && b.xMin < sb.xMax && b.yMax > sb.yMin && b.yMin < sb.yMax;
    }
    if (auto* g = dynamic_cast<eng::Group*>(n))
      for (auto& c : g->children()) order(c.get());
  };
  order(eng::engine().scenes().current()->view());
  EXPECT_EQ(over, 0) << "sparkles drawn over the sum";
  const Measure m = measure(*sum);
  EXPECT_GT(m.ink, 50);
  EXPECT_GE(m.contrast, m.needed) << m.text << " at alpha " << drawnAlpha(*sum);
}

TEST_F(NumberContrast, TwoThousandFortyEightTilesAndScores) {
  enterGame(12, "2048", kEnterMs);
  auto* game = static_cast<cm::Scene2048*>(eng::engine().scenes().find("2048"));
  ASSERT_NE(game, nullptr);
  game->setBoard(cm::g2048::Board::fromRows({{{2, 4, 8, 16}, {32, 64, 128, 256}, {512, 1024, 0, 0}, {0, 0, 0, 0}}}));
  eng::engine().advance(500);
  expectReadable("2048 tiles and scores", 3 * 12);  // each number in three copies
}

TEST_F(NumberContrast, TwoThousandFortyEightStuckPanelCoversWholeTilesOnly) {
  enterGame(12, "2048", kEnterMs);
  auto* game = static_cast<cm::Scene2048*>(eng::engine().scenes().find("2048"));
  ASSERT_NE(game, nullptr);
  game->setBoard(cm::g2048::Board::fromRows({{{2, 4, 2, 4}, {4, 2, 4, 2}, {2, 4, 2, 8}, {2, 2, 8, 16}}}));
  eng::engine().touch(eng::TouchPhase::Began, 700, 400);
  for (float s = 20; s <= 160; s += 20) {
    eng::engine().touch(eng::TouchPhase::Moved, 700 - s, 400);
    eng::engine().advance(1000.0 / 60);
  }
  eng::engine().touch(eng::TouchPhase::Ended, 540, 400);
  eng::engine().advance(1000);
  eng::Node* panel = inView("noMovesPanel");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->effectivelyVisible());
  // The panel's backing: a tile is either wholly under it or wholly clear of it.
  eng::Node* back = nullptr;
  for (auto& c : static_cast<eng::Group*>(panel)->children())
    if (!back && !dynamic_cast<eng::Text*>(c.get()) && !dynamic_cast<eng::Group*>(c.get())) back = c.get();
  ASSERT_NE(back, nullptr);
  EXPECT_GE(back->alpha, 1.f) << "nothing shows through the panel";
  const eng::Bounds p = back->contentBounds();
  int covered = 0, clear = 0;
  std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
    if (n->name == "tile") {
      const eng::Bounds t = n->contentBounds();
      const bool inside = t.xMin >= p.xMin && t.xMax <= p.xMax && t.yMin >= p.yMin && t.yMax <= p.yMax;
      const bool apart = t.xMax <= p.xMin || t.xMin >= p.xMax || t.yMax <= p.yMin || t.yMin >= p.yMax;
      EXPECT_TRUE(inside || apart) << "a tile cut by the panel at " << t.xMin << "," << t.yMin;
      covered += inside, clear += apart;
    }
    if (auto* g = dynamic_cast<eng::Group*>(n))
      for (auto& c : g->children()) walk(c.get());
  };
  walk(eng::engine().scenes().current()->view());
  EXPECT_EQ(covered, 8);
  EXPECT_EQ(clear, 8);
}

}  // namespace

// The display helper kit: texts and their platform correction, the bold
// handle, shapes and their anchors, fades, music by key, files and split.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/platform/engine.h"
#include "games/2048/display_kit.h"
#include "tests/support/test_util.h"

namespace {
namespace dk = cm::dk;

// The engine, the device and the default font are global, so each test starts and ends by
// resetting them; otherwise a platform name or font set in one test would shift the positions or
// change the fonts in the next.
class DisplayKit : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::EngineConfig cfg;
    cfg.noRenderer = true;
    ASSERT_TRUE(eng::engine().init(cfg));
    // Comes after init so that nothing init put there survives: the platform name decides the y
    // correction of every text.
    eng::device() = eng::Device{};
    dk::defaultFont().reset();
    // A new group for each test, so child counts start from zero.
    parent_ = eng::Group::create();
  }
  // Runs before the fixture's members are destroyed, so parent_ still holds its group while the
  // engine shuts down.
  void TearDown() override {
    eng::device() = eng::Device{};
    dk::defaultFont().reset();
    eng::engine().shutdown();
  }
  eng::GroupPtr parent_;
};

// Here dy is what newText must add to the y it is given, on that platform and with that anchor.
struct PlatformCase {
  const char* platform;
  dk::Anchor anchor;
  float dy;
};

TEST_F(DisplayKit, NewTextWithoutAFontTakesTheSizeFifthAndCorrectsYByPlatformAndAnchor) {
  // The correction depends on both fields: on Android a centred text moves by 1 and the other
  // anchors listed by 6, so 24 becomes 25 or 30. Platform names match exactly, which is why
  // "Windows" and "android" get no correction.
  const PlatformCase cases[] = {
      {"Linux", dk::center, 0},      {"iPhone OS", dk::topLeft, 0},    {"Android", dk::center, 1},
      {"Android", dk::topLeft, 6},   {"Android", dk::topCenter, 6},    {"Android", dk::bottomRight, 6},
      {"Win", dk::center, 2},        {"Win", dk::topRight, 5},         {"Win", dk::centerLeft, 4},
      {"Win", dk::bottomCenter, 4},  {"Windows", dk::center, 0},       {"android", dk::center, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " anchor " + std::to_string(c.anchor.x) + "," + std::to_string(c.anchor.y));
    // Set before the text is made, because the correction goes into its y at creation.
    eng::device().platform = c.platform;
    auto t = dk::newText(parent_.get(), "SCORE", 313, 24, 14, c.anchor, dk::white);
    EXPECT_EQ(t->parent(), parent_.get());
    EXPECT_EQ(t->text(), "SCORE");
    EXPECT_EQ(t->fontSize(), 14);
    EXPECT_EQ(t->font(), dk::kEngineFont);
    EXPECT_FLOAT_EQ(t->x, 313);
    EXPECT_FLOAT_EQ(t->y, 24 + c.dy);
    EXPECT_FLOAT_EQ(t->anchorX, c.anchor.x);
    EXPECT_FLOAT_EQ(t->anchorY, c.anchor.y);
    EXPECT_EQ(t->color, dk::white);
  }
  // An anchor equal in value to no constant is "any other anchor".
  eng::device().platform = "Win";
  // Being near the centre is not enough: y becomes 4, the value for other anchors, and not the 2
  // of dk::center.
  EXPECT_FLOAT_EQ(dk::newText(parent_.get(), "x", 0, 0, 14, dk::Anchor{0.5f, 0.4f})->y, 4);
}

TEST_F(DisplayKit, NewTextDefaultsAndTheFontRule) {
  auto plain = dk::newText(parent_.get(), "hi", 10, 20);
  EXPECT_EQ(plain->fontSize(), dk::kDefaultTextSize);
  EXPECT_FLOAT_EQ(plain->anchorX, 0);
  EXPECT_FLOAT_EQ(plain->anchorY, 0);
  EXPECT_EQ(plain->font(), dk::kEngineFont);
  EXPECT_EQ(plain->color, eng::Color{});  // no fill given: the engine's own colour
  // A string in fifth place is the font and moves the size to sixth; a number there is the size.
  auto named = dk::newText(parent_.get(), "hi", 0, 0, "bradbunr", 30, dk::center);
  EXPECT_EQ(named->font(), "bradbunr");
  EXPECT_EQ(named->fontSize(), 30);
  // The default font only fills in where a call names none, so "fredoka" below still wins over it.
  dk::defaultFont() = "bradbunr";
  EXPECT_EQ(dk::newText(parent_.get(), "hi", 0, 0, 12)->font(), "bradbunr");
  EXPECT_EQ(dk::newText(parent_.get(), "hi", 0, 0, "fredoka", 12)->font(), "fredoka");
  // The empty braces leave the fill unset so that the wrap width after it can be given. A null
  // parent makes a text that belongs to no group.
  auto wrapped = dk::newText(nullptr, "a long line of words", 0, 0, 12, dk::topLeft, {}, 80, 40);
  EXPECT_FLOAT_EQ(wrapped->wrapWidth, 80);
  EXPECT_EQ(wrapped->parent(), nullptr);
}

TEST_F(DisplayKit, BoldTextIsThreeCopiesThatChangeTogether) {
  // Android moves a centred text down by 1, so all three copies must land on y = 51: bold text
  // gets the same correction as plain text.
  eng::device().platform = "Android";
  dk::BoldText b = dk::newTextBold(parent_.get(), "0", 100, 50, 25, dk::center, dk::white);
  ASSERT_TRUE(b);
  ASSERT_EQ(parent_->numChildren(), 3u);
  // Two copies lie 0.75 to either side of x = 100 and thicken the strokes; the third stays on the
  // exact position.
  const float xs[] = {99.25f, 100.75f, 100};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(b.copies()[i]->x, xs[i]);
    EXPECT_FLOAT_EQ(b.copies()[i]->y, 51);
    EXPECT_EQ(b.copies()[i]->fontSize(), 25);
  }
  EXPECT_EQ(parent_->children().back(), b.copies()[2]);  // the centred copy on top
  // Changes go through the handle because a copy changed on its own would show the old text or
  // colour around its edges.
  b.text("2048");
  b.fill(dk::black);
  for (const auto& c : b.copies()) {
    EXPECT_EQ(c->text(), "2048");
    EXPECT_EQ(c->color, dk::black);
  }
  EXPECT_EQ(b.str(), "2048");
  EXPECT_EQ(dk::newTextBold(nullptr, "x", 0, 0, "bradbunr", 10).copies()[0]->font(), "bradbunr");
}

TEST_F(DisplayKit, OutlinedAndShadowedTexts) {
  // Eight copies in the outline colour come first and the text itself last, since later children
  // are drawn over earlier ones.
  auto ol = dk::newOLText(parent_.get(), "7", 50, 60, "fredoka", 20, dk::center, dk::white, dk::black);
  ASSERT_EQ(ol.copies().size(), 9u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ol.copies()[i]->color, dk::black);
    const float dx = ol.copies()[i]->x - 50, dy = ol.copies()[i]->y - 60;
    // An outline copy is either one unit away along a single axis or half a unit away along both,
    // which surrounds the text on all sides.
    EXPECT_TRUE((std::fabs(dx) == 1 && dy == 0) || (dx == 0 && std::fabs(dy) == 1) ||
                (std::fabs(dx) == 0.5f && std::fabs(dy) == 0.5f))
        << dx << "," << dy;
  }
  EXPECT_EQ(ol.copies()[8]->color, dk::white);
  EXPECT_EQ(parent_->children().back(), ol.copies()[8]);
  ol.setText("8");
  for (const auto& c : ol.copies()) EXPECT_EQ(c->text(), "8");

  auto sd = dk::newSDText(parent_.get(), "9", 10, 10, "fredoka", 20, dk::center, dk::white, dk::hblack);
  // The shadow lies one unit right and one unit up, as y grows downwards.
  EXPECT_FLOAT_EQ(sd.shadow()->x, 11);
  EXPECT_FLOAT_EQ(sd.shadow()->y, 9);
  EXPECT_EQ(sd.shadow()->color, dk::hblack);
  EXPECT_EQ(parent_->children().back(), sd.text());  // the shadow lies under the text
  sd.setText("10");
  EXPECT_EQ(sd.shadow()->text(), "10");
  EXPECT_EQ(sd.text()->text(), "10");
}

TEST_F(DisplayKit, RectanglesAreCentredUnlessAnAnchorIsGiven) {
  auto c = dk::newRect(parent_.get(), 100, 50, 40, 20);
  eng::Bounds b = c->contentBounds();
  // Centred, the box reaches half its size each way: 100 - 40 / 2 = 80 and 50 - 20 / 2 = 40.
  EXPECT_FLOAT_EQ(b.xMin, 80);
  EXPECT_FLOAT_EQ(b.yMin, 40);
  EXPECT_EQ(c->fill, dk::white);
  auto tl = dk::newRect(parent_.get(), 100, 50, 40, 20, dk::hblack, dk::topLeft);
  b = tl->contentBounds();
  EXPECT_FLOAT_EQ(b.xMin, 100);
  EXPECT_FLOAT_EQ(b.yMin, 50);
  EXPECT_FLOAT_EQ(b.xMax, 140);
  EXPECT_EQ(tl->fill, dk::hblack);
  // The given point is the top right corner, so the box runs left from 363 to 263 and down from
  // 14.
  auto tr = dk::newRoundedRect(nullptr, 363, 14, 100, 60, 6, {}, dk::topRight);
  EXPECT_EQ(tr->parent(), nullptr);
  EXPECT_FLOAT_EQ(tr->radius, 6);
  b = tr->contentBounds();
  EXPECT_FLOAT_EQ(b.xMin, 263);
  EXPECT_FLOAT_EQ(b.xMax, 363);
  EXPECT_FLOAT_EQ(b.yMin, 14);
  // Anchored at its bottom right on the origin, the box lies wholly at negative coordinates and
  // ends at 0.
  auto br = dk::newRect(parent_.get(), 0, 0, 10, 10, {}, dk::bottomRight);
  EXPECT_FLOAT_EQ(br->contentBounds().xMax, 0);
  EXPECT_FLOAT_EQ(br->contentBounds().yMax, 0);
}

TEST_F(DisplayKit, GroupsReferencePointScaleAndClear) {
  auto g = dk::newGroup(parent_.get());
  EXPECT_EQ(g->parent(), parent_.get());
  EXPECT_EQ(dk::newGroup()->parent(), nullptr);
  // Returns the node it was given, so it can be wrapped around the call that makes the node. One
  // factor sets both axes.
  auto r = dk::scale(dk::newRect(g.get(), 0, 0, 10, 10), 1.4f);
  EXPECT_FLOAT_EQ(r->xScale, 1.4f);
  EXPECT_FLOAT_EQ(r->yScale, 1.4f);
  dk::setReferencePoint(*r, dk::bottomLeft);
  EXPECT_FLOAT_EQ(r->anchorX, 0);
  // Anchors run from 0 to 1 with y downwards, so the bottom is 1.
  EXPECT_FLOAT_EQ(r->anchorY, 1);
  // A second child, so that clearing has to empty the group and not just take one node out.
  dk::newRect(g.get(), 0, 0, 1, 1);
  dk::groupClear(*g);
  EXPECT_EQ(g->numChildren(), 0u);
  // The test's own pointer keeps the object alive after the clear, and removed() tells that it has
  // left the display.
  EXPECT_TRUE(r->removed());
}

TEST_F(DisplayKit, TPicksTheSecondArgumentWheneverTheConditionHolds) {
  EXPECT_EQ(dk::t(true, 1, 2), 1);
  EXPECT_EQ(dk::t(false, 1, 2), 2);
  // The case that sets t apart from "c && a || b": that expression would fall through to the third
  // argument here because the second is false. An empty optional must come back in the same way.
  EXPECT_EQ(dk::t(true, false, true), false);
  EXPECT_EQ(dk::t(true, std::optional<int>{}, std::optional<int>{5}), std::nullopt);
  EXPECT_EQ(dk::t(false, std::string("a"), std::string("b")), "b");
}

TEST_F(DisplayKit, FadesRunToTheirEndAndCallBackOnlyWhileTheNodeLives) {
  auto r = dk::newRect(parent_.get(), 0, 0, 10, 10);
  int done = 0;
  dk::fadeIn(r, 300, [&] { ++done; });
  // The fade starts from transparent at once, before any time has passed.
  EXPECT_FLOAT_EQ(r->alpha, 0);
  eng::engine().advance(150);
  // Halfway through the 300 the bounds are wide on purpose, so the test does not depend on the
  // exact easing curve.
  EXPECT_GT(r->alpha, 0.2f);
  EXPECT_LT(r->alpha, 0.8f);
  // 150 + 200 is past the end of 300: alpha must stop at 1 and the callback must have run once.
  eng::engine().advance(200);
  EXPECT_FLOAT_EQ(r->alpha, 1);
  EXPECT_EQ(done, 1);
  dk::fadeOut(r, 300, [&] { ++done; });
  EXPECT_FLOAT_EQ(r->alpha, 1);
  // Removed before the fade has run at all. The test still holds the pointer, so it is the removal
  // and not the object's destruction that must silence the callback.
  r->removeSelf();
  eng::engine().advance(400);
  EXPECT_EQ(done, 1);
}

TEST_F(DisplayKit, MusicIsKeptByKeyAndStoppedPausedAndResumedByIt) {
  auto& a = eng::audio();
  const int first = dk::playBgm("mp3/musica1.mp3");
  ASSERT_GT(first, 0);
  // Without a key the track is filed under its own path.
  EXPECT_EQ(dk::bgmChannel("mp3/musica1.mp3"), first);
  const int second = dk::playBgm("mp3/musica2.mp3", {.nonStop = true, .key = "b"});
  ASSERT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_TRUE(a.isActive(first));  // nonStop kept the first one
  // Acts on the channel filed under "b" alone, so the first track plays on.
  dk::pauseBgm("b");
  EXPECT_TRUE(a.isPaused(second));
  EXPECT_FALSE(a.isPaused(first));
  eng::engine().advance(120000);  // a paused track holds; both loop for ever
  EXPECT_TRUE(a.isActive(second));
  dk::resumeBgm("b");
  EXPECT_FALSE(a.isPaused(second));
  dk::stopBgm("b");
  EXPECT_FALSE(a.isActive(second));
  // Stopping also forgets the key, and 0 means that no channel is filed under it.
  EXPECT_EQ(dk::bgmChannel("b"), 0);
  EXPECT_TRUE(a.isActive(first));
  // Without nonStop everything stops first.
  const int third = dk::playBgm("mp3/musica3.mp3", {.key = "c"});
  // The new track may be given the channel number the first one had, so an active first channel is
  // wrong only when the two numbers differ.
  EXPECT_FALSE(a.isActive(first) && first != third);
  EXPECT_EQ(dk::bgmChannel("mp3/musica1.mp3"), 0);
  dk::stopBgm("nothing");  // unknown keys do nothing
  dk::stopBgm("c");
}

TEST_F(DisplayKit, ReadFromFileReadsOnlyInsideTheResources) {
  cmtest::TempDir dir;
  std::filesystem::create_directories(dir.path() / "res" / "data");
  cmtest::writeFile(dir.path() / "res" / "data" / "words.txt", "uno,dos");
  // Really exists one level above the asset root, so the empty results below mean that the path
  // was refused and not that the file was missing.
  cmtest::writeFile(dir.path() / "secret.txt", "no");
  eng::setAssetRoot(dir.path() / "res");
  EXPECT_EQ(dk::readFromFile("data/words.txt"), "uno,dos");
  // A "." step stays inside the root and is allowed.
  EXPECT_EQ(dk::readFromFile("data/./words.txt"), "uno,dos");
  EXPECT_EQ(dk::readFromFile("../secret.txt"), std::nullopt);
  EXPECT_EQ(dk::readFromFile("data/../../secret.txt"), std::nullopt);
  EXPECT_EQ(dk::readFromFile((dir.path() / "secret.txt").string()), std::nullopt);
  EXPECT_EQ(dk::readFromFile("data\\words.txt"), std::nullopt);
  EXPECT_EQ(dk::readFromFile("data/missing.txt"), std::nullopt);
  EXPECT_EQ(dk::readFromFile("data"), std::nullopt);  // a folder
  // The file has 7 bytes; over the limit nothing is returned, not the first 3 bytes.
  EXPECT_EQ(dk::readFromFile("data/words.txt", 3), std::nullopt);  // over the limit
  // The asset root is global, so it is put back for the tests that run after this one.
  eng::setAssetRoot(CM_ASSET_DIR);
}

struct SplitCase {
  const char* s;
  const char* sep;
  std::vector<std::string> pieces;
};

// Separators are patterns, so " +" takes a run of blanks as one. For ",,a" the cut gives "", ""
// and "a", and only the first empty piece goes, leaving "" and "a". For "a,b," the rest after the
// last comma is empty and is dropped; for "," both ends go and nothing is left.
TEST(DisplayKitSplit, DropsOnlyAnEmptyFirstPieceAndKeepsANonEmptyRest) {
  const SplitCase cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {",a,b", ",", {"a", "b"}},
      {"a,,b", ",", {"a", "", "b"}},
      {",,a", ",", {"", "a"}},
      {"a,b,", ",", {"a", "b"}},
      {"a", ",", {"a"}},
      {"", ",", {}},
      {",", ",", {}},
      {"uno  dos tres", " +", {"uno", "dos", "tres"}},
      {"1-2_3", "[-_]", {"1", "2", "3"}},
      {"abc", "x*", {"abc"}},  // a separator that matches nothing splits nothing
      {"a(b", "(", {"a(b"}},    // not a valid pattern
  };
  for (const auto& c : cases) EXPECT_EQ(cm::dk::split(c.s, c.sep), c.pieces) << '"' << c.s << "\" by " << c.sep;
}

}  // namespace

namespace {

// Starts the engine itself instead of using the fixture, because the screen size has to be in the
// configuration before init.
TEST(DisplayKitLetterbox, FourBlackBandsCoverTheScreenOutsideTheContentArea) {
  eng::EngineConfig cfg;
  cfg.noRenderer = true;
  // The content area is 960 by 720. At this height it fits without scaling and leaves 1280 - 960 =
  // 320 units to be covered at the sides.
  cfg.screenW = 1280;
  cfg.screenH = 720;
  ASSERT_TRUE(eng::engine().init(cfg));
  auto bands = cm::dk::drawLetterbox();
  ASSERT_EQ(bands.size(), 4u);
  const eng::Bounds v = eng::engine().visibleContent();
  for (const auto& b : bands) {
    // On the top layer, so the bands also cover game objects that reach outside the content area.
    EXPECT_EQ(b->parent(), eng::engine().topLayer().get());
    EXPECT_EQ(b->fill, cm::dk::black);
  }
  // Left and right: from the screen's edges to the content area, the full height.
  EXPECT_LE(bands[0]->contentBounds().xMin, v.xMin);
  // Ends exactly at 0: a gap would show the background, an overlap would hide content. The outer
  // edges may go beyond the screen, hence the looser comparisons there.
  EXPECT_FLOAT_EQ(bands[0]->contentBounds().xMax, 0);
  EXPECT_FLOAT_EQ(bands[1]->contentBounds().xMin, 960);
  EXPECT_GE(bands[1]->contentBounds().xMax, v.xMax);
  EXPECT_LE(bands[0]->contentBounds().yMin, v.yMin);
  EXPECT_GE(bands[0]->contentBounds().yMax, v.yMax);
  // On a 16:9 screen nothing shows above or below the content area.
  EXPECT_FLOAT_EQ(bands[2]->contentBounds().yMax, 0);
  // The top and bottom bands are made even when they lie off the screen, so the result has four
  // entries in the order left, right, top, bottom.
  EXPECT_FLOAT_EQ(bands[3]->contentBounds().yMin, 720);
  eng::engine().shutdown();
}

}  // namespace

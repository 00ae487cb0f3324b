// The mix at the loudest moments of the app: every game's win, each with one
// of the level-complete overlay's six party effects, rendered from the record
// of what the win started and when, through the device's own mixing and its
// master limiter, into a buffer. No sample may reach full scale.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/game_table.h"
#include "engine/audio/limiter.h"
#include "engine/audio/mixdown.h"
#include "games/2048/scene2048.h"
#include "boot/registry.h"
#include "kit/game_frame.h"
#include "scenes/celebration.h"
#include "tests/support/game_session.h"
#include "tests/support/in_process.h"

namespace {

// The win and everything it starts: the overlay's effect, stars and cheers,
// until the overlay has faded (6000 ms on screen, 1000 ms fade).
constexpr double kWinMs = 7500;

// The mixer a render opened is closed when the test ends, so its audio thread
// is gone before the process exits.
struct ClosesMixer {
  ~ClosesMixer() { eng::closeMixer(); }
};

float peakOf(const std::vector<float>& mix) {
  float p = 0;
  for (float s : mix) p = std::max(p, std::fabs(s));
  return p;
}

class WinMix : public cmtest::InProcessApp {
 protected:
  void TearDown() override {
    cm::CelebrationScene::forceNextEffect(0);
    cmtest::InProcessApp::TearDown();
  }
  // Enters the game, lets its turn begin, then wins it; the voices of the win.
  std::vector<eng::PlayedVoice> win(const cm::GameRow& row, int effect, double* from) {
    startApp(7 + row.number, "mix", cmtest::kMenuReadyMs);
    useRealCelebration();
    cm::CelebrationScene::forceNextEffect(effect);
    enterGame(row.number, row.scene, cmtest::kEnterMs);
    eng::engine().advance(2000);  // the turn's music and jingle have begun
    eng::audio().clearVoices();
    *from = eng::engine().now();
    auto* scene = eng::engine().scenes().find(row.scene);
    if (auto* g2048 = dynamic_cast<cm::Scene2048*>(scene)) {
      // 2048's win: two 1024s merged.
      g2048->setBoard(cm::g2048::Board::fromRows({{{1024, 1024, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 2, 0}}}));
      EXPECT_TRUE(g2048->swipe(cm::g2048::Dir::Left));
    } else {
      auto* game = dynamic_cast<cm::GameScene*>(scene);
      EXPECT_NE(game, nullptr) << row.scene;
      if (game) game->winNow();
    }
    eng::engine().advance(kWinMs);
    return eng::audio().voices();
  }
};

TEST_F(WinMix, NoWinOfAnyGameWithAnyPartyEffectReachesFullScale) {
  ClosesMixer closes;
  int clippedWithout = 0;
  std::set<std::string> heard;
  std::set<int> effects;
  for (const cm::GameRow& row : cm::gameTable()) {
    if (!cm::gameBuilt(row.number)) continue;
    const int effect = (row.number - 1) % 6 + 1;
    SCOPED_TRACE(row.scene + " with party effect " + std::to_string(effect));
    double from = 0;
    auto voices = win(row, effect, &from);
    TearDown();
    ASSERT_FALSE(voices.empty());
    for (const auto& v : voices) heard.insert(v.name);
    if (row.number != 12) effects.insert(effect);
    auto limited = eng::renderMix(voices, from, from + kWinMs, true);
    auto raw = eng::renderMix(voices, from, from + kWinMs, false);
    ASSERT_FALSE(limited.empty()) << "no mixer";
    EXPECT_EQ(eng::countFullScale(limited), 0) << "peak " << peakOf(limited);
    EXPECT_LE(peakOf(limited), eng::Limiter::kCeiling + 1e-6f);
    const int clipped = eng::countFullScale(raw);
    clippedWithout += clipped;
    std::printf("%-10s effect %d: %zu voices, peak %.3f unlimited (%d samples at full scale), %.3f limited\n",
                row.scene.c_str(), effect, voices.size(), peakOf(raw), clipped, peakOf(limited));
  }
  EXPECT_EQ(effects.size(), 6u) << "every party effect";
  // The wins are loud enough that the plain sum clips: the limiter is what keeps them clean.
  EXPECT_GT(clippedWithout, 0);
  EXPECT_TRUE(heard.count("mp3/aplausos1.mp3"));
}

// A sound on its own comes out as it was made: the limiter leaves every
// effect and tune of the wins untouched when it plays alone.
TEST(MasterLimiter, ASingleSoundPlaysAsLoudAsItWasMade) {
  ClosesMixer closes;
  eng::setAssetRoot(CM_ASSET_DIR);
  for (const char* name : {"mp3/aplausos1.mp3", "mp3/pops.mp3", "mp3/fireworks.mp3", "mp3/firework.mp3",
                           "mp3/estrellas.mp3", "mp3/estrellas2.mp3", "mp3/mapache.mp3", "mp3/yeah.mp3",
                           "mp3/balloon_infla.mp3", "mp3/pompas.mp3", "mp3/toys1.mp3", "mp3/pop2.mp3",
                           "mp3/positive3.mp3"}) {
    SCOPED_TRACE(name);
    std::vector<eng::PlayedVoice> one{{name, 1, 100, -1, 0, 1}};
    auto alone = eng::renderMix(one, 0, 4000, true);
    auto plain = eng::renderMix(one, 0, 4000, false);
    ASSERT_FALSE(plain.empty());
    EXPECT_GT(peakOf(plain), 0.05f) << "silent";
    EXPECT_EQ(alone, plain) << "peak " << peakOf(plain);
  }
}

// The device is opened in float samples, so the channels' sum reaches the
// limiter unclipped, and a sum over full scale stays whole in that format.
TEST(MasterLimiter, TheDeviceMixesInFloatSamples) {
  ClosesMixer closes;
  eng::audio().shutdown();
  ASSERT_TRUE(eng::audio().init(false)) << "no audio device (SDL_AUDIODRIVER=dummy)";
  int freq = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);
  EXPECT_EQ(format, AUDIO_F32SYS);
  EXPECT_EQ(channels, eng::kMixChannels);
  float dst[2] = {0.8f, -0.8f}, src[2] = {0.8f, -0.8f};
  SDL_MixAudioFormat(reinterpret_cast<Uint8*>(dst), reinterpret_cast<const Uint8*>(src), format, sizeof dst,
                     MIX_MAX_VOLUME);
  EXPECT_FLOAT_EQ(dst[0], 1.6f);
  EXPECT_FLOAT_EQ(dst[1], -1.6f);
  eng::audio().shutdown();
  eng::audio().init(true);
}

// The limiter itself: a burst far over the ceiling is held on it from its
// first sample, the gain comes back slowly after it, and a quiet signal passes.
TEST(MasterLimiter, HoldsABurstOnTheCeilingAndReleasesSlowly) {
  eng::Limiter l(1000, 0.5f, 100);  // 1000 frames a second: one frame a millisecond
  std::vector<float> s(2 * 400);
  for (int f = 0; f < 400; ++f) s[2 * f] = s[2 * f + 1] = f < 100 ? 0.4f : f < 200 ? (f % 2 ? 2.f : -2.f) : 0.4f;
  l.process(s.data(), 400, 2);
  for (int f = 0; f < 100; ++f) EXPECT_FLOAT_EQ(s[2 * f], 0.4f) << f;
  for (int f = 100; f < 200; ++f) EXPECT_NEAR(std::fabs(s[2 * f]), 0.5f, 1e-6f) << f;
  EXPECT_NEAR(s[2 * 200], 0.4f * 0.25f, 0.01f) << "just after: still turned down";
  EXPECT_GT(s[2 * 399], s[2 * 250]) << "coming back";
  EXPECT_LT(s[2 * 399], 0.4f) << "slowly";
  for (float v : s) EXPECT_LE(std::fabs(v), 0.5f + 1e-6f);
}

}  // namespace

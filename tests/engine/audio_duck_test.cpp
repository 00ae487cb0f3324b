// Ducking: while the duck channel plays, the streams on other channels play
// quieter, and they come back when it ends; a clip that chains the next on the
// same channel keeps them down in between; sound effects are never ducked.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/anim/timer.h"
#include "engine/platform/engine.h"

namespace {

// Exercises ducking through the engine's audio with no renderer. The fixture starts an endless
// stream and an endless effect, then names kDuck as the duck channel with a factor of 0.3. Each
// test plays a short clip and reads the resulting volumes or channel numbers. Time moves only
// through advance(), so a clip's end and its callback are reached by stepping past its duration.
constexpr int kDuck = eng::Audio::kVoiceChannel;

class AudioDuck : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setAssetRoot(CM_ASSET_DIR);
    eng::EngineConfig cfg;
    cfg.noRenderer = true;
    ASSERT_TRUE(eng::engine().init(cfg));
    music = a().loadStream("mp3/musica1.mp3");
    clip = a().loadSound("mp3/button.mp3");
    ASSERT_GT(clip->durationMs, 0);
    // Endless loops keep both channels busy however far a test advances, so a volume change can't
    // come from the sound itself ending.
    musicCh = a().play(music, {.loops = -1});
    effectCh = a().play(a().loadSound("mp3/aplausos1.mp3"), {.loops = -1});
    ASSERT_GT(musicCh, 0);
    ASSERT_GT(effectCh, 0);
    a().setDuckChannel(kDuck, 0.3f);
  }
  void TearDown() override { eng::engine().shutdown(); }
  static eng::Audio& a() { return eng::audio(); }
  eng::SoundPtr music, clip;
  int musicCh = 0, effectCh = 0;
};

TEST_F(AudioDuck, TheMusicIsDownWhileTheDuckChannelPlaysAndBackAfter) {
  EXPECT_FLOAT_EQ(a().effectiveVolume(musicCh), 1.f);
  ASSERT_EQ(a().play(clip, {.channel = kDuck}), kDuck);
  EXPECT_TRUE(a().ducking());
  EXPECT_FLOAT_EQ(a().effectiveVolume(musicCh), 0.3f);
  EXPECT_FLOAT_EQ(a().effectiveVolume(effectCh), 1.f) << "an effect is not a stream";
  EXPECT_FLOAT_EQ(a().effectiveVolume(kDuck), 1.f) << "the duck channel itself";
  // The two extra ticks step past the clip's end, so the engine has handled it before the checks.
  eng::engine().advance(clip->durationMs + 2 * eng::kTickMs);
  EXPECT_FALSE(a().ducking());
  EXPECT_FLOAT_EQ(a().effectiveVolume(musicCh), 1.f);
}

TEST_F(AudioDuck, AStreamStartedDuringTheDuckIsDuckedAndItsOwnVolumeIsKept) {
  a().setVolume(0.5f, musicCh);
  ASSERT_EQ(a().play(clip, {.channel = kDuck}), kDuck);
  // The duck multiplies the channel's own volume: 0.5 * 0.3 = 0.15.
  EXPECT_FLOAT_EQ(a().effectiveVolume(musicCh), 0.15f);
  const int birds = a().play(a().loadStream("mp3/pajaros1.mp3"), {.channel = 9});
  EXPECT_FLOAT_EQ(a().effectiveVolume(birds), 0.3f);
  a().stop(kDuck);
  EXPECT_FLOAT_EQ(a().effectiveVolume(musicCh), 0.5f);
  EXPECT_FLOAT_EQ(a().effectiveVolume(birds), 1.f);
}

TEST_F(AudioDuck, AClipChainedOnTheDuckChannelKeepsTheDuckInBetween) {
  int ducksBefore = a().ducks();
  bool chained = false;
  ASSERT_EQ(a().play(clip, {.channel = kDuck,
                            .onComplete =
                                [&](bool completed) {
                                  // The second clip gets no callback, so the chain stops after one
                                  // link.
                                  if (completed) chained = a().play(clip, {.channel = kDuck}) == kDuck;
                                }}),
            kDuck);
  eng::engine().advance(clip->durationMs + 2 * eng::kTickMs);
  ASSERT_TRUE(chained);
  EXPECT_TRUE(a().ducking());
  EXPECT_EQ(a().ducks(), ducksBefore + 1) << "one duck for the two clips, not two";
}

TEST_F(AudioDuck, RandomPicksLeaveTheDuckChannelFree) {
  // Two channels already loop and no time passes, so these requests outnumber the free channels;
  // the late ones must not fall back on kDuck either.
  for (int i = 0; i < eng::Audio::kChannels; ++i) EXPECT_NE(a().play(clip), kDuck);
}

}  // namespace

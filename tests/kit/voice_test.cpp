// The voice's clips for a number or a calculation, read against the clips the
// build made: a number the voice has a clip for is that clip, a larger one its
// digits, and nothing that is not a number or a calculation is said.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "kit/voice.h"

namespace {

using Clips = std::vector<std::string>;

std::string v(const std::string& tag, const std::string& stem) { return "voice/" + tag + "/" + stem + ".mp3"; }

struct NumberCase {
  long n;
  Clips clips;
};

class VoiceNumbers : public ::testing::TestWithParam<NumberCase> {
 protected:
  void SetUp() override { eng::setAssetRoot(CM_ASSET_DIR); }
};

TEST_P(VoiceNumbers, AreTheirOwnClipOrTheirDigits) {
  EXPECT_EQ(cm::voice::numberClips(GetParam().n, "en"), GetParam().clips);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceNumbers,
    ::testing::Values(NumberCase{0, {v("en", "0")}}, NumberCase{7, {v("en", "7")}}, NumberCase{200, {v("en", "200")}},
                      NumberCase{201, {v("en", "2"), v("en", "0"), v("en", "1")}},
                      NumberCase{2048, {v("en", "2"), v("en", "0"), v("en", "4"), v("en", "8")}},
                      NumberCase{-3, {}}));

struct CalcCase {
  std::string text;
  Clips clips;
};

class VoiceCalculations : public ::testing::TestWithParam<CalcCase> {
 protected:
  void SetUp() override { eng::setAssetRoot(CM_ASSET_DIR); }
};

TEST_P(VoiceCalculations, SayEachNumberAndSign) { EXPECT_EQ(cm::voice::calcClips(GetParam().text, "de"), GetParam().clips); }

INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceCalculations,
    ::testing::Values(CalcCase{"3+4", {v("de", "3"), v("de", "plus"), v("de", "4")}},
                      CalcCase{"10-2", {v("de", "10"), v("de", "minus"), v("de", "2")}},
                      CalcCase{"2x3", {v("de", "2"), v("de", "times"), v("de", "3")}},
                      CalcCase{"3+4=7", {v("de", "3"), v("de", "plus"), v("de", "4"), v("de", "equals"), v("de", "7")}},
                      // The missing number of an equation is not said.
                      CalcCase{"3+?=7", {v("de", "3"), v("de", "plus"), v("de", "equals"), v("de", "7")}},
                      CalcCase{"150+250", {v("de", "150"), v("de", "plus"), v("de", "2"), v("de", "5"), v("de", "0")}},
                      // Not calculations: said not at all, rather than in part.
                      CalcCase{"7", {}}, CalcCase{"3/4", {}}, CalcCase{"SCORE", {}}, CalcCase{"", {}},
                      CalcCase{"99999999999+1", {}}));

TEST(VoiceLanguage, TheTagFollowsTheLanguageIndexAndIsEnglishOutsideIt) {
  const char* tags[] = {"es", "en", "fr", "it", "pt", "ru", "de"};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(cm::voice::tagFor(i), tags[i - 1]) << i;
  EXPECT_EQ(cm::voice::tagFor(0), "en");
  EXPECT_EQ(cm::voice::tagFor(8), "en");
}

TEST(VoiceLanguage, AMissingLanguageFolderSaysNothing) {
  eng::setAssetRoot(CM_ASSET_DIR);
  EXPECT_TRUE(cm::voice::numberClips(7, "xx").empty());
  EXPECT_TRUE(cm::voice::calcClips("3+4", "xx").empty());
}

}  // namespace

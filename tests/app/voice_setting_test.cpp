// The voice switch's setting "VoiceOn": read from the settings file when it is
// a boolean, on otherwise; a file written before the key existed (or with
// something else in it) is used as it stands, not repaired or rewritten.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "app/saved.h"
#include "engine/core/log.h"
#include "tests/support/test_util.h"

namespace {

struct VoiceCase {
  const char* what;
  std::string file;
  bool voiceOn;
};

class VoiceSetting : public ::testing::TestWithParam<VoiceCase> {
 protected:
  void SetUp() override {
    eng::setLogQuiet(true);
    eng::clearLog();
    cm::resetGlobals();
    cm::setStore(std::make_unique<eng::TableStore>(tmp.path()));
  }
  void TearDown() override {
    cm::setStore(nullptr);
    cm::resetGlobals();
    eng::setLogQuiet(false);
  }
  cmtest::TempDir tmp;
};

TEST_P(VoiceSetting, IsReadAndTheFileIsLeftAsItWas) {
  const auto path = tmp.path() / "TablaSettings.json";
  cmtest::writeFile(path, GetParam().file);
  cm::G().VoiceOn = !GetParam().voiceOn;  // overwritten by the load
  cm::loadSavedTables();
  EXPECT_EQ(cm::G().VoiceOn, GetParam().voiceOn);
  EXPECT_TRUE(cm::G().SoundOn);
  EXPECT_EQ(cmtest::readFile(path), GetParam().file) << "byte for byte";
  EXPECT_EQ(cmtest::countLogLinesContaining("repaired"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, VoiceSetting,
    ::testing::Values(VoiceCase{"older", R"({"SoundOn":true,"MusicOn":true,"nivel":2})", true},
                      VoiceCase{"off", R"({"SoundOn":true,"MusicOn":true,"nivel":2,"VoiceOn":false})", false},
                      VoiceCase{"on", R"({"SoundOn":true,"MusicOn":false,"nivel":1,"VoiceOn":true})", true},
                      VoiceCase{"notABoolean", R"({"SoundOn":true,"MusicOn":true,"nivel":1,"VoiceOn":"no"})", true}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace

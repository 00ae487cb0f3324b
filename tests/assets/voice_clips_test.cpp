// The voice's clips: how a game's sentence is read from its values, and the
// clips the build spoke, in every language: there, of a sane length, levelled
// like the effects and never clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "synth/ogg.h"
#include "voice/voice.h"

namespace fs = std::filesystem;

namespace {

// Each name becomes a clip stem with "say_" in front, so "tren4" is looked for as say_tren4.ogg; a
// scene added here needs its clip in all seven language folders.
const std::vector<std::string> kScenes = {"tren4",      "whack",  "barco",  "aviones",  "globos", "saltos",
                                          "ecuaciones", "sudoku", "barcas", "parimpar", "bubbles", "2048"};

TEST(VoiceSentence, IsReadFromTheGamesValuesWithItsEscapesAndComments) {
  // The raw string keeps each \" as a backslash and a quote, as a source file would, so sentenceIn
  // has to undo the escape itself.
  const std::string src = R"(
GameValues makeValues() {
  GameValues v;
  v.scene = "x";
  voice.say(7);  // a call is not the sentence
  v.say = {"Pon \"esto\" aquí.",  // Spanish first
           "Put it here.", "Mets-le ici.", "Mettilo qui.",
           "Coloque aqui.", "Положи сюда.", "Leg es hierhin."};
  return v;
})";
  const auto t = voice::sentenceIn(src, "x.cpp");
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[0], "Pon \"esto\" aquí.");
  // Texts keep their written order, which matches the language codes at the end of the file: 5 is
  // Russian, 6 German.
  EXPECT_EQ(t[5], "Положи сюда.");
  EXPECT_EQ(t[6], "Leg es hierhin.");
  // sayMore begins with "say" but is another member. Stating no sentence gives an empty list, not
  // an exception.
  EXPECT_TRUE(voice::sentenceIn("v.scene = \"x\"; v.sayMore = 1;", "y.cpp").empty()) << "no sentence stated";
}

TEST(VoiceSentence, AMalformedSentenceStopsTheBuildWithItsPlace) {
  // In these raw strings "g\n" reaches the reader as a backslash and an n, and the last text ends
  // right after its g, with no closing quote or brace.
  const std::vector<std::string> bad = {
      R"(v.say = {"a", "b", "c", "d", "e", "f"};)",                        // six languages
      R"(v.say = {"a", "b", "c", "d", "e", "f", "g", "h"};)",              // eight
      R"(v.say = {"a", "b", "c", "d", "e", "f", kGerman};)",               // not a literal
      R"(v.say = {"a", "b", "c", "d", "e", "f", "  "};)",                  // an empty one
      R"(v.say = {"a", "b", "c", "d", "e", "f", "g\n"};)",                 // an escape it cannot say
      R"(v.say = {"a", "b", "c", "d", "e", "f", "g"}; w.say = {"a"};)",    // two sentences
      R"(v.say = {"a", "b", "c", "d", "e", "f", "g)",                      // cut off
  };
  for (const auto& src : bad) {
    try {
      voice::sentenceIn(src, "games/x/x.cpp");
      // Reached only when nothing was thrown; the failure is not fatal, so the remaining texts are
      // still tried.
      ADD_FAILURE() << "accepted: " << src;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("games/x/x.cpp"), std::string::npos) << e.what();
    }
  }
}

TEST(VoiceWav, APipedWavWithoutItsSizeIsReadToItsEnd) {
  // espeak-ng writing to a pipe leaves 0x7ffff000 as the data size.
  std::string b = "RIFF\x24\xf0\xff\x7f" "WAVEfmt ";
  // The format chunk: 16 bytes long, PCM, one channel, 22050 Hz (0x5622), 44100 bytes a second, 2
  // bytes a frame, 16 bits. The explicit length 20 is needed because the literal holds zero bytes,
  // where the string would otherwise end.
  b += std::string("\x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0", 20);
  b += std::string("data\0\xf0\xff\x7f", 8);
  // Little-endian 0x4000 is 16384, and 16384 / 32768 = 0.5; 0xc000 is -16384.
  b += std::string("\0\x40\0\xc0", 4);  // +0.5, -0.5
  int rate = 0;
  const auto s = voice::parseWav(b, &rate);
  EXPECT_EQ(rate, 22050);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_FLOAT_EQ(s[0], 0.5f);
  EXPECT_FLOAT_EQ(s[1], -0.5f);
  EXPECT_THROW(voice::parseWav("RIFF....WAVEdata", &rate), std::runtime_error);
}

TEST(VoiceWav, ResamplingKeepsTheLengthInTimeAndTheLevel) {
  synth::Buffer tone(22050);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 22050.0));
  const auto up = voice::resample(tone, 22050, 44100);
  EXPECT_EQ(up.size(), 44100u);
  float peak = 0;
  // The peak is taken after the first 0.1 s (4410 of 44100 samples), so the start of the tone does
  // not count.
  for (size_t i = 4410; i < up.size(); ++i) peak = std::max(peak, std::abs(up[i]));
  EXPECT_NEAR(peak, 0.5f, 0.02f);
  EXPECT_THROW(voice::resample(tone, 0, 44100), std::runtime_error);
}

class BuiltClips : public ::testing::TestWithParam<std::string> {};

TEST_P(BuiltClips, AreThereLevelledAndOfASaneLength) {
  const fs::path dir = fs::path(CM_ASSET_DIR) / "voice" / GetParam();
  std::vector<std::string> stems = {"0", "7", "15", "200", "plus", "minus", "times", "equals"};
  for (const auto& s : kScenes) stems.push_back("say_" + s);
  for (const auto& stem : stems) {
    SCOPED_TRACE(stem);
    const fs::path p = dir / (stem + ".ogg");
    // A missing clip ends the test for this language, since there is nothing to decode.
    ASSERT_TRUE(fs::exists(p)) << p;
    int rate = 0;
    const auto s = synth::readOgg(p.string(), &rate);
    EXPECT_EQ(rate, 44100);
    const double seconds = static_cast<double>(s.size()) / rate;
    const bool sentence = stem.rfind("say_", 0) == 0;
    EXPECT_GT(seconds, 0.25);
    EXPECT_LT(seconds, sentence ? 6.0 : 2.5);
    float peak = 0;
    for (float x : s) peak = std::max(peak, std::abs(x));
    // -3 dB is a peak of about 0.708, and the tolerance admits roughly 0.668 to 0.750. A silent
    // clip gives minus infinity and fails.
    EXPECT_NEAR(20 * std::log10(peak), -3.0, 0.5) << "levelled like the effects";
    EXPECT_LT(peak, 0.99f) << "never clipped";
  }
  EXPECT_FALSE(fs::exists(dir / "201.ogg")) << "a larger number is said digit by digit";
}

INSTANTIATE_TEST_SUITE_P(Languages, BuiltClips, ::testing::Values("es", "en", "fr", "it", "pt", "ru", "de"));

}  // namespace

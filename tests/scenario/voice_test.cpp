// The voice, heard through the sound log while a child plays: at a turn's
// first moment the game's sentence, then the number or the calculation the
// child takes, in the device's language, one utterance at a time on the
// voice's channel; none of it with the voice switch or the sound off. The
// speaker button says the sentence again, a newer clip stops the older, and
// the music is ducked while the voice speaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/globals.h"
#include "engine/audio/audio.h"
#include "engine/display/shapes.h"
#include "games/whack/whack.h"
#include "kit/calc_text.h"
#include "kit/voice.h"
#include "tests/support/game_session.h"
#include "tests/support/in_process.h"

using cmtest::kEnterMs;
using cmtest::kMenuReadyMs;

namespace {

constexpr int kVoice = eng::Audio::kVoiceChannel;

enum class Off { Nothing, Voice, Sound };

class VoiceInPlay : public cmtest::InProcessApp {
 protected:
  void start(const std::string& lang, Off off = Off::Nothing) {
    startApp(11, "voice-" + lang, kMenuReadyMs);
    eng::device().language = lang;
    if (off == Off::Voice) cm::G().VoiceOn = false;
    if (off == Off::Sound) cm::G().SoundOn = false;
    from_ = eng::audio().playLog().size();
  }
  static void advance(double ms) { eng::engine().advance(ms); }
  // The play log since the game was entered.
  std::vector<std::string> log() const {
    const auto& l = eng::audio().playLog();
    return {l.begin() + static_cast<long>(std::min(from_, l.size())), l.end()};
  }
  // The voice's clips played so far, in order.
  std::vector<std::string> voiceClips() const {
    std::vector<std::string> out;
    for (const auto& line : log())
      if (line.rfind("played voice/", 0) == 0) {
        EXPECT_NE(line.find(" on channel " + std::to_string(kVoice)), std::string::npos) << line;
        out.push_back(line.substr(7, line.find(" on channel") - 7));
      }
    return out;
  }
  void mark() { from_ = eng::audio().playLog().size(); }
  static std::string clip(const std::string& tag, const std::string& stem) {
    return "voice/" + tag + "/" + stem + ".mp3";
  }
  static std::string textOf(eng::Node* n) { return n ? n->textValue() : ""; }
  static void down(eng::Node* n) {
    ASSERT_NE(n, nullptr);
    const eng::Vec2 c = centre(n);
    eng::engine().touch(eng::TouchPhase::Began, c.x, c.y);
  }
  static void up(eng::Node* n) {
    const eng::Vec2 c = centre(n);
    eng::engine().touch(eng::TouchPhase::Ended, c.x, c.y);
  }
  // The channel the turn's music plays on (0: none).
  static int musicChannel() {
    for (const auto& v : eng::audio().voices())
      if (v.endMs < 0 && v.name.rfind("mp3/musica", 0) == 0) return v.channel;
    return 0;
  }
  size_t from_ = 0;
};

// The train, in Spanish: the sentence as the turn starts, the number in the
// ring as the child takes it.
TEST_F(VoiceInPlay, TheTrainSaysItsSentenceAndTheNumberTakenInSpanish) {
  start("es-ES");
  enterGame(1, "tren4", kEnterMs);
  EXPECT_EQ(voiceClips(), std::vector<std::string>{clip("es", "say_tren4")});
  advance(5500);  // the train has come and the first number waits in the ring
  auto* item = inView("item");
  ASSERT_NE(item, nullptr);
  const std::string number = textOf(find(item, "number"));
  ASSERT_FALSE(number.empty());
  mark();
  down(item);
  EXPECT_EQ(voiceClips(), std::vector<std::string>{clip("es", number)});
  up(item);
}

// The rabbits, in German: the calculation of the sign tapped and its value,
// said clip after clip on the voice's channel.
TEST_F(VoiceInPlay, TheRabbitsSayTheCalculationTappedAndItsValueInGerman) {
  start("de-DE");
  enterGame(2, "whack", kEnterMs);
  EXPECT_EQ(voiceClips(), std::vector<std::string>{clip("de", "say_whack")});
  auto* g = dynamic_cast<cm::WhackScene*>(eng::engine().scenes().current());
  ASSERT_NE(g, nullptr);
  int hole = 0;
  for (int t = 0; t < 600 && !hole; ++t) {
    advance(50);
    for (int h = 1; h <= 8 && !hole; ++h)
      if (g->touchable(h)) hole = h;
  }
  ASSERT_NE(hole, 0) << "a sign comes up";
  auto* sign = find(inView("sign" + std::to_string(hole)), "cartel");
  const std::string text = textOf(find(inView("sign" + std::to_string(hole)), "signText"));
  const cm::Calc c = [&] {
    cm::Calc k;
    const size_t at = text.find_first_of("+-x");
    k.a = std::stoi(text.substr(0, at));
    k.op = text[at];
    k.b = std::stoi(text.substr(at + 1));
    return k;
  }();
  mark();
  tap(sign);
  advance(8000);  // long enough for the whole calculation
  const char* op = c.op == '+' ? "plus" : c.op == '-' ? "minus" : "times";
  EXPECT_EQ(voiceClips(), (std::vector<std::string>{clip("de", std::to_string(c.a)), clip("de", op),
                                                   clip("de", std::to_string(c.b)), clip("de", "equals"),
                                                   clip("de", std::to_string(c.value()))}))
      << text;
}

// The balloons, in English: the sum in the ring, said as it is taken.
TEST_F(VoiceInPlay, TheBalloonsSayTheSumTakenInEnglish) {
  start("en-US");
  enterGame(5, "globos", kEnterMs);
  EXPECT_EQ(voiceClips(), std::vector<std::string>{clip("en", "say_globos")});
  eng::Node* item = nullptr;
  for (int t = 0; t < 200 && !item; ++t) {
    advance(100);
    item = inView("item");
  }
  ASSERT_NE(item, nullptr);
  const std::string sum = textOf(item);
  const size_t plus = sum.find('+');
  ASSERT_NE(plus, std::string::npos) << sum;
  advance(2500);  // the sentence is over
  mark();
  down(item);
  advance(5000);
  EXPECT_EQ(voiceClips(), (std::vector<std::string>{clip("en", sum.substr(0, plus)), clip("en", "plus"),
                                                   clip("en", sum.substr(plus + 1))}));
  up(item);
}

class VoiceSilenced : public VoiceInPlay, public ::testing::WithParamInterface<Off> {};

TEST_P(VoiceSilenced, NothingIsSaidInATurnOfTheTrainAndNoSpeakerShows) {
  start("en-US", GetParam());
  enterGame(1, "tren4", kEnterMs);
  advance(5500);
  auto* item = inView("item");
  ASSERT_NE(item, nullptr);
  down(item);
  advance(2000);
  up(item);
  // A speaker that could say nothing is not shown.
  EXPECT_EQ(inView("speaker"), nullptr);
  advance(3000);
  EXPECT_TRUE(voiceClips().empty());
  EXPECT_FALSE(eng::audio().ducking());
}

INSTANTIATE_TEST_SUITE_P(Switches, VoiceSilenced, ::testing::Values(Off::Voice, Off::Sound),
                         [](const auto& info) { return info.param == Off::Voice ? "voiceOff" : "soundOff"; });

// The speaker button says the sentence again while the music is ducked; the
// number taken meanwhile stops the sentence at once and is said in its place;
// the music comes back when the voice is done.
TEST_F(VoiceInPlay, TheSpeakerSaysTheSentenceAgainANewerClipStopsItAndTheMusicIsDucked) {
  start("en-US");
  enterGame(1, "tren4", kEnterMs);
  advance(5500);
  const int music = musicChannel();
  ASSERT_GT(music, 0);
  EXPECT_FALSE(eng::audio().ducking()) << "the first sentence is over";
  EXPECT_FLOAT_EQ(eng::audio().effectiveVolume(music), 1.f);

  mark();
  tap(inView("speaker"));
  EXPECT_EQ(voiceClips(), std::vector<std::string>{clip("en", "say_tren4")});
  advance(300);
  EXPECT_TRUE(eng::audio().ducking());
  EXPECT_FLOAT_EQ(eng::audio().effectiveVolume(music), cm::voice::kDuckGain);

  auto* item = inView("item");
  ASSERT_NE(item, nullptr);
  const std::string number = textOf(find(item, "number"));
  down(item);
  const auto l = log();
  const auto stop = std::find(l.begin(), l.end(), "stop channel " + std::to_string(kVoice));
  ASSERT_NE(stop, l.end()) << "the sentence is stopped";
  const auto next = std::find_if(stop, l.end(), [](const std::string& x) { return x.rfind("played ", 0) == 0; });
  ASSERT_NE(next, l.end());
  EXPECT_EQ(*next, "played " + clip("en", number) + " on channel " + std::to_string(kVoice));
  EXPECT_EQ(voiceClips(), (std::vector<std::string>{clip("en", "say_tren4"), clip("en", number)}));
  const eng::PlayedVoice* again = nullptr;
  for (const auto& v : eng::audio().voices())
    if (v.name == clip("en", "say_tren4")) again = &v;
  ASSERT_NE(again, nullptr);
  EXPECT_GE(again->endMs, 0) << "it has ended";
  EXPECT_LT(again->endMs - again->startMs, 400) << "cut short by the number";
  EXPECT_TRUE(eng::audio().ducking()) << "still ducked for the number";
  up(item);
  advance(2500);
  EXPECT_FALSE(eng::audio().ducking());
  EXPECT_FLOAT_EQ(eng::audio().effectiveVolume(music), 1.f);
}

}  // namespace

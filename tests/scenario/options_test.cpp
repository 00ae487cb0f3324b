// The options overlay, reached from the main menu's settings button as a child
// would, and its parental gate in front of the store links.
#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/build_settings.h"
#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "app/store_links.h"
#include "engine/audio/audio.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/platform/engine.h"
#include "scenes/options.h"
#include "scenes/parental_gate.h"
#include "tests/support/param_names.h"
#include "tests/support/scenario.h"

namespace {

// A file that cannot be opened reads as empty input, on which parse throws. A settings file the
// app failed to write therefore ends the test with an exception instead of comparing as an empty
// object.
json readJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

// Gives the two numbers with one space between them, as the script commands tap, down, move and up
// take them. The stream keeps its default six significant digits, so 480.0 is written as 480 and
// 123.4567 as 123.457.
std::string at(double x, double y) {
  std::ostringstream s;
  s << x << " " << y;
  return s.str();
}

// The settings button of the main menu, found by its picture once the menu is up.
std::pair<double, double> settingsButton() {
  // Kept for the whole process, so looking for the button costs one extra run of the app however
  // many tests open the options. The place found with default options is reused for the other
  // languages, platforms and saved settings. A failed search is not kept and runs again on the
  // next call.
  static std::optional<std::pair<double, double>> found;
  if (!found) {
    auto r = runApp({"wait 6500", "dump", "quit"});
    EXPECT_EQ(r.exitCode, 0) << r.console;
    auto b = cmtest::nodesWithAsset(r.dumps.at(0), "settings.png");
    EXPECT_FALSE(b.empty()) << "no settings button on the main menu";
    // EXPECT_FALSE above records the failure but goes on, so this return is what keeps b[0] from
    // being read on an empty list.
    if (b.empty()) return {0, 0};
    found = cmtest::centreOf(b[0]);
  }
  return *found;
}

// Script lines that open the overlay from the menu and wait for its fade.
std::vector<std::string> openOptions() {
  auto [x, y] = settingsButton();
  // The first wait must outlast the menu's opening, or the tap lands before the button can take
  // it. Lines added by a caller start with the overlay already up.
  return {"wait 6500", "tap " + at(x, y), "wait 400"};
}

// Lets a script be put together from pieces. The left side is taken by value and returned, so sums
// can be chained. A bare brace list cannot stand beside an operator, which is why callers spell
// out std::vector<std::string>{...} on the right.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A documents folder holding the given settings.
std::filesystem::path docsWith(const json& settings) {
  auto dir = cmtest::scratchDir("options-docs");
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before the path is returned and an app is started on it.
  std::ofstream(dir / "TablaSettings.json") << settings.dump();
  return dir;
}

// The one node of that name inside the options overlay's view (the menu below has its own names).
json only(const json& dump, const std::string& name) {
  // Both name and type must match, so another kind of node called options is not taken for the
  // overlay's view. The search for the wanted name then runs inside the first match.
  auto views = cmtest::findNodes(dump, [](const json& n) { return n.value("name", "") == "options" && n["type"] == "group"; });
  if (views.empty()) {
    ADD_FAILURE() << "no options overlay in the dump, looking for " << name;
    // An empty object lets the caller go on after the recorded failure: value() then gives its
    // default, and a missing key reads as null.
    return json::object();
  }
  auto n = cmtest::findNodes(views[0], [&](const json& c) { return c.value("name", "") == name; });
  // Two nodes of one name fail the test as well as none does, but the first is still returned so
  // that the remaining checks can report too.
  EXPECT_EQ(n.size(), 1u) << "nodes named " << name;
  return n.empty() ? json::object() : n[0];
}

// The position comes from a dump of an earlier run, while the tap is played in a later one. Both
// runs need the same options and the same script up to that point, or the tap may land beside the
// node.
std::string tapNode(const json& dump, const std::string& name) {
  auto [x, y] = cmtest::centreOf(only(dump, name));
  return "tap " + at(x, y);
}

int countOf(const std::string& text, const std::string& needle) {
  // The search resumes one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  int n = 0;
  for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
  return n;
}

// Lines of a sound log that came after the first `skip` lines.
std::vector<std::string> after(const std::vector<std::string>& log, size_t skip) {
  // Callers pass the length of an earlier snapshot of the same log, counting on the later snapshot
  // to begin with those same lines. The min keeps the start inside the log: with 3 lines and a
  // skip of 5 the result is empty.
  return {log.begin() + std::min(skip, log.size()), log.end()};
}

bool anyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
  // rfind with position 0 can match only at the very start, so this is a prefix test that does not
  // search the rest of the line. It is needed because log lines may carry more text after the
  // sound's name.
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// ---- Language ----

struct LangCase {
  std::string pref;
  // 1 is Spanish, 2 English, 3 French, 4 Italian, 5 Portuguese, 6 Russian and 7 German. 2 is also
  // the answer expected for a preference that matches none of them, the empty one included.
  int index;
};

// GoogleTest finds this by the type's namespace and uses it when it prints the parameter. The
// quotes keep the empty preference visible in a message.
void PrintTo(const LangCase& c, std::ostream* os) { *os << '"' << c.pref << '"'; }

class LanguageRule : public ::testing::TestWithParam<LangCase> {};

TEST_P(LanguageRule, GivesTheIndexOfTheLastMatchingTest) {
  EXPECT_EQ(cm::languageIndex(GetParam().pref), GetParam().index) << GetParam().pref;
}

// Several cases hold the codes of two languages, to fix which one wins. "en-ES" contains both en
// and ES and must give 2, "it-PT" contains it and PT and must give 5. "Ru" is neither ru nor RU,
// so it falls back to 2.
INSTANTIATE_TEST_SUITE_P(
    Preferences, LanguageRule,
    ::testing::Values(LangCase{"es", 1}, LangCase{"es-MX", 1}, LangCase{"en-ES", 2}, LangCase{"EN", 2},
                      LangCase{"fr-FR", 3}, LangCase{"it", 4}, LangCase{"pt-BR", 5}, LangCase{"ru-RU", 6},
                      LangCase{"de-DE", 7}, LangCase{"de-AT", 7},
                      // German wins over everything, Portuguese over Italian...
                      LangCase{"pt-DE", 7}, LangCase{"it-PT", 5},
                      // Only the lower- and upper-case forms count.
                      LangCase{"Ru", 2}, LangCase{"ja-JP", 2}, LangCase{"", 2}, LangCase{"zh-Hans-CN", 2}), cmtest::ReadableName());

struct LabelCase {
  std::string lang;
  int index;
  std::vector<std::string> labels;  // title, easy, medium, hard, rate, more games, sound, music
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.lang; }

class OptionsLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(OptionsLabels, AreEmbossedInTheLanguageOfThePreference) {
  const auto& c = GetParam();
  AppOptions o;
  o.lang = c.lang;
  auto r = runApp(openOptions() + std::vector<std::string>{"dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& d = r.dumps.at(0);
  ASSERT_EQ(d["overlay"], "options");
  // The line break is part of the text looked for, here and in the next check, so the value must
  // end its line: IDIOMA=2 is not satisfied by a line that goes on after the 2.
  EXPECT_NE(r.console.find(c.lang + "\n"), std::string::npos) << "the preference is logged";
  EXPECT_NE(r.console.find("IDIOMA=" + std::to_string(c.index) + "\n"), std::string::npos) << r.console;
  // Paired by position with the labels of the case, so both lists must keep the same order. The
  // loop runs over the labels: a case with fewer than eight leaves the last names unchecked, and
  // one with more would read past this array.
  const char* names[] = {"title", "easy", "medium", "hard", "rateButton", "moreGamesButton", "soundLabel", "musicLabel"};
  for (size_t i = 0; i < c.labels.size(); ++i) {
    json n = only(d, names[i]);
    EXPECT_EQ(n.value("text", ""), c.labels[i]) << names[i];
    // The check above reads the text reported for the named node itself. This one looks in that
    // node's dump for an embossedtext with the same words, so the right words in a plain text
    // still fail.
    auto texts = cmtest::findNodes(n, [&](const json& t) {
      return t.value("text", "") == c.labels[i] && t["type"] == "embossedtext";
    });
    EXPECT_FALSE(texts.empty()) << names[i] << " is not embossed text";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, OptionsLabels,
    ::testing::Values(
        LabelCase{"en-ES", 2, {"DIFFICULTY", "EASY", "MEDIUM", "HARD", "RATE", "MORE GAMES", "SOUNDS", "MUSIC"}},
        LabelCase{"ru-RU", 6,
                  {"СЛОЖНОСТЬ", "ЛЕГКО", "НОРМАЛЬНЫЙ", "ТРУДНО", "ОЦЕНИТЬ", "БОЛЬШЕ ИГР", "ЗВУКИ", "МУЗЫКА"}},
        LabelCase{"ja-JP", 2, {"DIFFICULTY", "EASY", "MEDIUM", "HARD", "RATE", "MORE GAMES", "SOUNDS", "MUSIC"}},
        LabelCase{"de-DE", 7,
                  {"SCHWIERIGKEIT", "EINFACH", "NORMAL", "SCHWER", "BEWERTEN", "MEHR SPIELE", "GERÄUSCHE", "MUSIK"}},
        LabelCase{"es-ES", 1,
                  {"DIFICULTAD", "FÁCIL", "MEDIA", "DIFÍCIL", "VALORAR", "MÁS JUEGOS", "SONIDO", "MÚSICA"}},
        LabelCase{"pt-BR", 5,
                  {"DIFICULDADE", "FÁCIL", "MÉDIO", "DIFÍCIL", "AVALIAR", "MAIS JOGOS", "SONS", "MÚSICA"}},
        LabelCase{"fr-FR", 3,
                  {"DIFFICULTÉ", "FACILE", "MOYENNE", "DIFFICILE", "ÉVALUER", "PLUS DE JEUX", "SONS", "MUSIQUE"}},
        LabelCase{"it-IT", 4,
                  {"DIFFICOLTÀ", "FACILE", "MEDIA", "DIFFICILE", "VALUTAZIONE", "PIÙ GIOCHI", "SUONI", "MUSICA"}}),
    [](const auto& info) {
      // GoogleTest does not accept a hyphen in the name of a parameterised case, so "en-ES"
      // becomes en_ES. The names must also differ from each other, which they do as long as a
      // language is listed once.
      std::string n = info.param.lang;
      std::replace(n.begin(), n.end(), '-', '_');
      return n;
    });

// Every label keeps a clear gap to its neighbours, to a switch beside it and to
// its button's round ends, in each of the seven languages.
TEST(OptionsLayout, EveryLabelKeepsAClearGapInEveryLanguage) {
  for (const char* lang : {"es-ES", "en-US", "fr-FR", "it-IT", "pt-PT", "ru-RU", "de-DE"}) {
    // Adds the language to every failure message below. An ASSERT that fails ends the whole test,
    // so the languages after that one are then not looked at.
    SCOPED_TRACE(lang);
    AppOptions o;
    o.lang = lang;
    auto r = runApp(openOptions() + std::vector<std::string>{"dump", "quit"}, o);
    ASSERT_EQ(r.exitCode, 0) << r.console;
    auto views = cmtest::nodesNamed(r.dumps.at(0), "options");
    ASSERT_EQ(views.size(), 1u);
    const json& v = views[0];
    // ASSERT macros work only in functions that return nothing, so a missing or doubled node is
    // reported with EXPECT. An empty object then stands in for the box, and the two readers below
    // turn its missing edges into 0.
    auto box = [&](const char* name) {
      auto n = cmtest::nodesNamed(v, name);
      EXPECT_EQ(n.size(), 1u) << name;
      return n.empty() ? json::object() : n[0]["bounds"];
    };
    auto x0 = [](const json& b) { return b.value("xMin", 0.0); };
    auto x1 = [](const json& b) { return b.value("xMax", 0.0); };
    const double gap = 30;
    json easy = box("easy"), medium = box("medium"), hard = box("hard");
    EXPECT_GE(x0(medium) - x1(easy), gap) << "easy and medium";
    EXPECT_GE(x0(hard) - x1(medium), gap) << "medium and hard";
    // The lower row is checked from left to right: sound label, sound switch, music label, music
    // switch, the voice's picture, voice switch. Each comparison takes the left edge of one and
    // the right edge of its left neighbour, so an overlap shows as a negative gap.
    json sound = box("soundLabel"), soundSw = box("soundOnOffSwitch"), music = box("musicLabel"),
         musicSw = box("musicOnOffSwitch");
    EXPECT_GE(x0(soundSw) - x1(sound), gap) << "sound label and its switch";
    EXPECT_GE(x0(music) - x1(soundSw), gap) << "sound switch and music label";
    EXPECT_GE(x0(musicSw) - x1(music), gap) << "music label and its switch";
    json mouth = box("voiceLabel"), voiceSw = box("voiceOnOffSwitch"), panel = box("panel");
    EXPECT_GE(x0(mouth) - x1(musicSw), gap) << "music switch and the voice's picture";
    // Here the picture and its switch must merely not touch; the gap of 30 asked of the other
    // neighbours is not required.
    EXPECT_GT(x0(voiceSw), x1(mouth)) << "the voice's picture and its switch";
    EXPECT_GE(x0(sound), x0(panel) + 16) << "the row starts on the panel";
    EXPECT_LE(x1(voiceSw), x1(panel) - 16) << "the row ends on the panel";
    for (const char* b : {"rateButton", "moreGamesButton"}) {
      json button = box(b);
      // The caption's own box is needed, not the button's, so it is looked up by type inside the
      // button. Exactly one embossed text is expected there, since a second one could stretch
      // beyond the first unmeasured.
      auto caption = cmtest::findNodes(only(v, b), [](const json& t) { return t["type"] == "embossedtext"; });
      ASSERT_EQ(caption.size(), 1u) << b;
      const json& c = caption[0]["bounds"];
      // The ends are half circles as tall as the button: keep clear of most of them.
      const double end = 0.3 * (button.value("yMax", 0.0) - button.value("yMin", 0.0));
      EXPECT_GE(x0(c) - x0(button), end) << b << " caption on its left end";
      EXPECT_GE(x1(button) - x1(c), end) << b << " caption on its right end";
    }
  }
}

// The three difficulty words read as one row of equals in every language: each
// as tall as the others (a long word is not squeezed to half the height of its
// neighbours), a wide clear gap between neighbours, all on the panel, and each
// over its own mark.
TEST(OptionsLayout, TheDifficultyWordsShareOneSizeWithWideGapsInEveryLanguage) {
  for (const char* lang : {"es-ES", "en-US", "fr-FR", "it-IT", "pt-PT", "ru-RU", "de-DE"}) {
    SCOPED_TRACE(lang);
    AppOptions o;
    o.lang = lang;
    auto r = runApp(openOptions() + std::vector<std::string>{"dump", "quit"}, o);
    ASSERT_EQ(r.exitCode, 0) << r.console;
    const json easy = only(r.dumps.at(0), "easy")["bounds"], medium = only(r.dumps.at(0), "medium")["bounds"],
               hard = only(r.dumps.at(0), "hard")["bounds"], panel = only(r.dumps.at(0), "panel")["bounds"];
    const json* words[] = {&easy, &medium, &hard};
    auto h = [](const json& b) { return b.value("yMax", 0.0) - b.value("yMin", 0.0); };
    // Heights are compared with the tallest of the three and not with a fixed size, so the row may
    // shrink as a whole for a long language. If the tallest word is 50 high, the other two need at
    // least 45.
    const double tallest = std::max({h(easy), h(medium), h(hard)});
    for (const json* w : words) {
      EXPECT_GE(h(*w), 0.9 * tallest) << w->dump();
      // Inside the panel's white border (16 wide).
      EXPECT_GE(w->value("xMin", 0.0), panel.value("xMin", 0.0) + 16) << w->dump();
      EXPECT_LE(w->value("xMax", 0.0), panel.value("xMax", 0.0) - 16) << w->dump();
    }
    EXPECT_GE(medium.value("xMin", 0.0) - easy.value("xMax", 0.0), 44) << "easy and medium";
    EXPECT_GE(hard.value("xMin", 0.0) - medium.value("xMax", 0.0), 44) << "medium and hard";
    // Mark 1 belongs to easy, 2 to medium and 3 to hard. The middle of the mark must lie strictly
    // between the word's left and right edges; the word need not be centred on it.
    for (int n = 1; n <= 3; ++n) {
      const json mark = only(r.dumps.at(0), "mark" + std::to_string(n))["bounds"];
      const double mx = (mark.value("xMin", 0.0) + mark.value("xMax", 0.0)) / 2;
      EXPECT_LT(words[n - 1]->value("xMin", 0.0), mx) << "word " << n << " over its mark";
      EXPECT_GT(words[n - 1]->value("xMax", 0.0), mx) << "word " << n << " over its mark";
    }
  }
}

// ---- The screen as it opens ----

// The overlay opens over the menu in the saved state, with its sound only
// while sound is on.
struct OpeningCase {
  std::string name;
  bool soundOn, musicOn;
  // The saved difficulty: 1 easy, 2 medium, 3 hard. The knob's marks for them lie at x = 210, 480
  // and 750.
  int nivel;
  double knobX;  // the difficulty knob's mark
};

class OptionsScreen : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(OptionsScreen, OpensOverTheMenuInTheSavedState) {
  const OpeningCase& c = GetParam();
  AppOptions o;
  // The state is put into the settings file before the start, so the test covers the whole way
  // from the file to the switches and the knob.
  o.docs = docsWith({{"SoundOn", c.soundOn}, {"MusicOn", c.musicOn}, {"nivel", c.nivel}});
  auto r = runApp(openOptions() + std::vector<std::string>{"dump", "sounds", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& d = r.dumps.at(0);
  EXPECT_EQ(d["scene"], "intro");
  EXPECT_EQ(d["overlay"], "options");
  EXPECT_EQ(d["globals"]["MainMenu"], true);
  EXPECT_NEAR(only(d, "knob")["x"].get<double>(), c.knobX, 0.01);
  EXPECT_NEAR(only(d, "knob")["y"].get<double>(), 288, 0.01);
  EXPECT_EQ(only(d, "soundOnOffSwitch")["text"], c.soundOn ? "on" : "off");
  EXPECT_EQ(only(d, "musicOnOffSwitch")["text"], c.musicOn ? "on" : "off");
  // Compared with the setting itself, so it works both ways: the opening sound must be in the log
  // with sound on and must be missing with sound off.
  EXPECT_EQ(anyStartsWith(r.sounds.at(0), "played mp3/ui_menu_popup_message_06.mp3"), c.soundOn);
  // The panel: 860 wide, 0.8 of the visible height, centred.
  json panel = only(d, "panel");
  EXPECT_NEAR(panel["bounds"]["xMax"].get<double>() - panel["bounds"]["xMin"].get<double>(), 860, 1);
  // 0.8 of a visible height of 720 is 576. The bounds get a tolerance of 1, while the position
  // below is held to 0.01.
  EXPECT_NEAR(panel["bounds"]["yMax"].get<double>() - panel["bounds"]["yMin"].get<double>(), 576, 1);
  EXPECT_NEAR(panel["x"].get<double>(), 480, 0.01);
}

// Sound and music have opposite values in both cases, so switches that were mixed up with each
// other would show.
INSTANTIATE_TEST_SUITE_P(Saved, OptionsScreen,
                         ::testing::Values(OpeningCase{"SoundOnHard", true, false, 3, 750},
                                           OpeningCase{"SoundOffEasy", false, true, 1, 210}),
                         [](const auto& info) { return info.param.name; });

TEST(OptionsOverlay, BackButtonClosesWithoutAClickAndTouchesBesideThePanelDoNot) {
  // The panel is 860 wide around x = 480 and so reaches from 50 to 910. The taps at x = 20 and x =
  // 940 fall left and right of it, and the one at 900, 92 hits the back button.
  auto r = runApp(openOptions() + std::vector<std::string>{"tap 20 700", "tap 940 20", "wait 300", "dump", "sounds",
                                                           "tap 900 92", "wait 300", "dump", "sounds", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.dumps.at(0)["overlay"], "options");
  EXPECT_EQ(r.dumps.at(1)["overlay"], "");
  EXPECT_EQ(r.dumps.at(1)["scene"], "intro");
  // Only what was logged after the first snapshot counts, so sounds from opening the overlay
  // cannot be mistaken for a click of the back button.
  auto later = after(r.sounds.at(1), r.sounds.at(0).size());
  EXPECT_FALSE(anyStartsWith(later, "played mp3/button.mp3")) << "the back button does not click";
}

// ---- Difficulty knob ----

struct KnobCase {
  std::string what;
  int start;                // saved difficulty
  float downX;              // where the finger lands (the knob is at the mark of `start`)
  std::vector<float> moves; // finger positions while dragging; the last is where it lifts
  float knobAtRelease;      // where the knob is when the finger lifts
  // The difficulty follows from where the knob is at the release, not from where the finger is.
  // The cases fix both limits: 349 gives 1 and 350 still gives 2; 600 still gives 2 and 610 gives
  // 3.
  int expected;
};

void PrintTo(const KnobCase& c, std::ostream* os) { *os << c.what; }

class DifficultyKnob : public ::testing::TestWithParam<KnobCase> {};

TEST_P(DifficultyKnob, ReleaseSetsTheDifficultySavesItAndSnapsToItsMark) {
  const auto& c = GetParam();
  AppOptions o;
  // The "extra" key means nothing to the overlay. It is there to show that saving the difficulty
  // keeps the rest of the file as it was.
  o.docs = docsWith({{"SoundOn", false}, {"MusicOn", true}, {"nivel", c.start}, {"extra", "kept"}});
  std::vector<std::string> drag = {"down " + at(c.downX, 290)};
  for (float x : c.moves) drag.push_back("move " + at(x, 300));
  // This dump comes before the finger lifts, so it shows the knob where the drag left it. The
  // second dump comes 300 ms after the release, when the knob must already be on its mark.
  drag.push_back("dump");
  drag.push_back("up " + at(c.moves.back(), 300));
  auto r = runApp(openOptions() + drag + std::vector<std::string>{"wait 300", "dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_NEAR(only(r.dumps.at(0), "knob")["x"].get<double>(), c.knobAtRelease, 0.01);
  // The marks lie 270 apart around 480: difficulty 1 gives 480 - 270 = 210, 2 gives 480 and 3
  // gives 480 + 270 = 750.
  EXPECT_NEAR(only(r.dumps.at(1), "knob")["x"].get<double>(), 480 - (2 - c.expected) * 270, 0.01);
  EXPECT_EQ(r.dumps.at(1)["globals"]["nivel"], c.expected);
  // The whole file is compared, so a lost key, a changed value and an added key fail alike. The
  // order of the keys does not matter.
  EXPECT_EQ(readJson(o.docs / "TablaSettings.json"),
            json({{"SoundOn", false}, {"MusicOn", true}, {"nivel", c.expected}, {"extra", "kept"}}));
  EXPECT_NE(r.console.find("nivel " + std::to_string(c.expected) + "\n"), std::string::npos) << r.console;
}

// In offsetKept the finger lands at 470, 10 left of the knob at 480, so a finger at 600 puts the
// knob at 610, which is hard. In heldRightOfBand the move to 800 is outside the band, so the knob
// stays at 600 and the release gives medium. In followsAgainInside the 900 is skipped and the 620
// counts again.
INSTANTIATE_TEST_SUITE_P(
    Drags, DifficultyKnob,
    ::testing::Values(
        KnobCase{"left131GivesEasy", 2, 480, {420, 349}, 349, 1},
        KnobCase{"left130GivesMedium", 3, 750, {500, 350}, 350, 2},
        KnobCase{"right130GivesHard", 1, 210, {400, 610}, 610, 3},
        // The knob keeps the offset between finger and knob.
        KnobCase{"offsetKept", 2, 470, {560, 600}, 610, 3},
        KnobCase{"offsetKeptLeft", 2, 490, {400, 359}, 349, 1},
        // A finger that leaves the band 200..760 leaves the knob where it was.
        KnobCase{"heldRightOfBand", 2, 480, {600, 800}, 600, 2},
        KnobCase{"bandEdgeIsOutside", 2, 480, {600, 760}, 600, 2},
        KnobCase{"heldLeftOfBand", 3, 750, {360, 150, 90}, 360, 2},
        KnobCase{"followsAgainInside", 2, 480, {600, 900, 620}, 620, 3},
        // A touch that does not move keeps the difficulty.
        KnobCase{"stillTouch", 3, 750, {750}, 750, 3}),
    [](const auto& info) { return info.param.what; });

TEST(DifficultyKnobTouch, OnlyTheKnobReactsNotTheTrackOrTheMarks) {
  AppOptions o;
  o.docs = docsWith({{"SoundOn", false}, {"MusicOn", true}, {"nivel", 1}});
  // With difficulty 1 saved the knob rests at 210, far from both touches. If the marks reacted,
  // the touch at 750 would choose 3 and the one at 480 would choose 2.
  auto r = runApp(openOptions() + std::vector<std::string>{"down 750 288", "move 700 288", "up 700 288", "down 480 300",
                                                           "up 480 300", "wait 300", "dump", "quit"},
                  o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.dumps.at(0)["globals"]["nivel"], 1);
  EXPECT_NEAR(only(r.dumps.at(0), "knob")["x"].get<double>(), 210, 0.01);
  EXPECT_EQ(readJson(o.docs / "TablaSettings.json")["nivel"], 1);
}

// ---- Sound and music switches ----

struct SwitchCase {
  std::string what;
  std::string sw;
  bool soundOn, musicOn;  // saved before
  // In all the cases clicks equals soundOn as saved: the click depends on the sound setting before
  // the press, not after it. So switching the sound off still clicks and switching it on does not.
  bool clicks, stopsAll;
  // One key serves for two checks, in the app's globals and in the settings file, because the
  // setting has the same name in both.
  std::string logLine, key;
  bool newValue;
  std::vector<std::string> starts;  // what the menu below starts playing, after the click
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.what; }

class SettingSwitch : public ::testing::TestWithParam<SwitchCase> {};

// The sounds a stretch of the log started, by name ("mp3/button.mp3").
std::vector<std::string> startedIn(const std::vector<std::string>& lines) {
  // "played " is 7 characters long, so the name starts at 7 and runs to the next blank. When no
  // blank follows, the length comes out huge and substr takes the rest of the line.
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind("played ", 0) == 0) out.push_back(l.substr(7, l.find(' ', 7) - 7));
  return out;
}

TEST_P(SettingSwitch, PressFollowsItsRulesAndIsSavedAtOnce) {
  const auto& c = GetParam();
  AppOptions o;
  o.docs = docsWith({{"SoundOn", c.soundOn}, {"MusicOn", c.musicOn}, {"nivel", 2}, {"extra", 5}});
  // A first run only tells where the switch is; the second one presses it. Both use the same
  // documents folder, so merely opening the options must leave the settings as they were written
  // above.
  auto first = runApp(openOptions() + std::vector<std::string>{"dump", "quit"}, o);
  ASSERT_EQ(first.exitCode, 0) << first.console;
  // The second snapshot of the log follows the tap with no wait between them, so the click, the
  // stop and the new sounds must all come from the press itself and not from a later frame.
  auto r = runApp(openOptions() + std::vector<std::string>{"sounds", tapNode(first.dumps.at(0), c.sw), "sounds",
                                                           "wait 300", "dump", "quit"},
                  o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  auto added = after(r.sounds.at(1), r.sounds.at(0).size());
  EXPECT_EQ(anyStartsWith(added, "played mp3/button.mp3"), c.clicks);
  EXPECT_EQ(std::count(added.begin(), added.end(), "stop all"), c.stopsAll ? 1 : 0);
  // The click, then only what the menu's rules start for the new setting.
  std::vector<std::string> expected = c.starts;
  if (c.clicks) expected.insert(expected.begin(), "mp3/button.mp3");
  // The full list is compared in order: the click comes first, and an additional sound fails as
  // much as a missing one.
  EXPECT_EQ(startedIn(added), expected);
  EXPECT_NE(r.console.find(c.logLine + "\n"), std::string::npos) << r.console;
  EXPECT_EQ(only(r.dumps.at(0), c.sw)["text"], c.newValue ? "on" : "off");
  EXPECT_EQ(r.dumps.at(0)["globals"][c.key], c.newValue);
  json expectedFile = {{"SoundOn", c.soundOn}, {"MusicOn", c.musicOn}, {"nivel", 2}, {"extra", 5}};
  // Changes the one setting pressed, or adds it where the saved file lacked it: the file for the
  // voice case has no VoiceOn, and the press must write it.
  expectedFile[c.key] = c.newValue;
  EXPECT_EQ(readJson(o.docs / "TablaSettings.json"), expectedFile);
}

// Switching sound or music off stops everything that plays; switching either on, or the voice off,
// stops nothing. What starts depends on both settings: music needs only the music setting, as
// musicOnWithSoundOff shows.
INSTANTIATE_TEST_SUITE_P(
    Presses, SettingSwitch,
    ::testing::Values(
        SwitchCase{"soundOff", "soundOnOffSwitch", true, true, true, true, "TablaSettings.soundOn false", "SoundOn", false,
                   {}},
        // The music plays on; the ambience, which needs the sound, starts.
        SwitchCase{"soundOnStartsTheAmbience", "soundOnOffSwitch", false, true, false, false,
                   "TablaSettings.soundOn true", "SoundOn", true, {"mp3/ambiente.mp3"}},
        SwitchCase{"musicOff", "musicOnOffSwitch", true, true, true, true, "TablaSettings.MusicOn false", "MusicOn", false,
                   {}},
        // The ambience plays on; the menu's music starts.
        SwitchCase{"musicOnStartsTheMenuMusic", "musicOnOffSwitch", true, false, true, false,
                   "TablaSettings.MusicOn true", "MusicOn", true, {"mp3/musicintro.mp3"}},
        SwitchCase{"musicOnWithSoundOff", "musicOnOffSwitch", false, false, false, false, "TablaSettings.MusicOn true",
                   "MusicOn", true, {"mp3/musicintro.mp3"}},
        // A file written before the voice's key: the voice was on. Nothing of the menu stops.
        SwitchCase{"voiceOff", "voiceOnOffSwitch", true, true, true, false, "TablaSettings.VoiceOn false", "VoiceOn",
                   false, {}}),
    [](const auto& info) { return info.param.what; });

struct OffOnCase {
  std::string what, sw;
  bool soundOn;  // saved before; the music is on
  std::vector<std::string> back;  // what the second press starts, click included
};

void PrintTo(const OffOnCase& c, std::ostream* os) { *os << c.what; }

class SwitchOffAndOn : public ::testing::TestWithParam<OffOnCase> {};

TEST_P(SwitchOffAndOn, BringsTheMenusSoundBackAsTheSettingsAllow) {
  const auto& c = GetParam();
  AppOptions o;
  o.docs = docsWith({{"SoundOn", c.soundOn}, {"MusicOn", true}, {"nivel", 1}});
  auto first = runApp(openOptions() + std::vector<std::string>{"dump", "quit"}, o);
  ASSERT_EQ(first.exitCode, 0) << first.console;
  const std::string press = tapNode(first.dumps.at(0), c.sw);
  // Once the menu's title has opened with its sounds.
  auto r = runApp(openOptions() + std::vector<std::string>{"wait 1500", press, "sounds", "wait 400", press, "sounds",
                                                           "wait 400", "tap 900 92", "wait 3000", "sounds", "dump",
                                                           "quit"},
                  o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  // The three snapshots are taken after the first press, after the second press, and 3 s after the
  // overlay was closed. Each later one is cut at the length of the one before, which leaves only
  // what happened in between.
  ASSERT_EQ(r.sounds.size(), 3u);
  const auto& off = r.sounds[0];
  ASSERT_FALSE(off.empty());
  // Being the last line matters: nothing may start again after the stop while the setting is off.
  EXPECT_EQ(off.back(), "stop all");
  auto back = after(r.sounds[1], off.size());
  EXPECT_EQ(startedIn(back), c.back);
  // Closing the options starts neither again, and the menu plays on.
  const auto closed = after(r.sounds[2], r.sounds[1].size());
  const auto later = startedIn(closed);
  // Just these two sounds are ruled out. Other sounds of the menu may still start during the 3 s,
  // so the list is not required to be empty.
  EXPECT_EQ(std::count(later.begin(), later.end(), "mp3/musicintro.mp3"), 0);
  EXPECT_EQ(std::count(later.begin(), later.end(), "mp3/ambiente.mp3"), 0);
  EXPECT_EQ(std::count(closed.begin(), closed.end(), "stop all"), 0);
  EXPECT_EQ(r.dumps.at(0)["overlay"], "");
  EXPECT_EQ(r.dumps.at(0)["scene"], "intro");
  // Two presses bring the setting back to where it began, so the file must equal the one written
  // at the start, without additional keys.
  EXPECT_EQ(readJson(o.docs / "TablaSettings.json"), (json{{"SoundOn", c.soundOn}, {"MusicOn", true}, {"nivel", 1}}));
}

// The first press stops music and ambience together, whichever switch it was. With the sound on,
// the second press must therefore bring back both of them, not just the one that belongs to the
// switch.
INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchOffAndOn,
    ::testing::Values(OffOnCase{"music", "musicOnOffSwitch", true, {"mp3/button.mp3", "mp3/musicintro.mp3", "mp3/ambiente.mp3"}},
                      OffOnCase{"musicWithSoundOff", "musicOnOffSwitch", false, {"mp3/musicintro.mp3"}},
                      // The sound is off at the second press: no click.
                      OffOnCase{"sound", "soundOnOffSwitch", true, {"mp3/musicintro.mp3", "mp3/ambiente.mp3"}}),
    [](const auto& info) { return info.param.what; });

TEST(SettingSwitches, SoundOffWhileTheMenuAmbiencePlaysStopsAllSound) {
  auto first = runApp(openOptions() + std::vector<std::string>{"dump", "quit"});
  ASSERT_EQ(first.exitCode, 0) << first.console;
  auto r = runApp(openOptions() + std::vector<std::string>{"sounds", tapNode(first.dumps.at(0), "soundOnOffSwitch"),
                                                           "sounds", "quit"});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const auto& before = r.sounds.at(0);
  // Both sounds must have started before the press. Otherwise a "stop all" at the end would not
  // show that it had anything to stop.
  ASSERT_TRUE(anyStartsWith(before, "played mp3/ambiente.mp3")) << "the menu's ambience plays";
  ASSERT_TRUE(anyStartsWith(before, "played mp3/musicintro.mp3")) << "the menu's music plays";
  auto added = after(r.sounds.at(1), before.size());
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(added.back(), "stop all");
}

TEST(SettingSwitches, BothChangesAndTheDifficultyLandInTheOneFile) {
  AppOptions o;
  o.docs = docsWith({{"SoundOn", true}, {"MusicOn", true}, {"nivel", 1}, {"keep", {1, 2}}});
  auto first = runApp(openOptions() + std::vector<std::string>{"dump", "quit"}, o);
  ASSERT_EQ(first.exitCode, 0) << first.console;
  // Three saves go to the same file one after the other, and each must keep what the earlier ones
  // wrote. The drag starts at 210 because difficulty 1 is saved, and its release at 480 chooses 2.
  auto r = runApp(openOptions() + std::vector<std::string>{tapNode(first.dumps.at(0), "musicOnOffSwitch"), "wait 300",
                                                           tapNode(first.dumps.at(0), "soundOnOffSwitch"), "wait 300",
                                                           "down 210 288", "move 480 288", "up 480 288", "wait 300",
                                                           "tap 900 92", "wait 300", "dump", "quit"},
                  o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.dumps.at(0)["overlay"], "");
  EXPECT_EQ(readJson(o.docs / "TablaSettings.json"),
            json({{"SoundOn", false}, {"MusicOn", false}, {"nivel", 2}, {"keep", {1, 2}}}));
}

// ---- Store buttons and the parental gate ----

// The keys that answer the gate on screen.
std::vector<int> gateDigits(const json& dump) { return cmtest::gateAnswerKeys(dump); }

// Gives one tap for each digit in the order typed, so a product such as 144 taps the key for 4
// twice. All positions come from one dump, so the keys must stay in place while the answer is
// entered.
std::vector<std::string> keyTaps(const json& gateDump, const std::vector<int>& digits) {
  std::vector<std::string> out;
  for (int d : digits) out.push_back(tapNode(gateDump, "gateKey" + std::to_string(d)));
  return out;
}

// A store button pressed in the options: the script up to the press (its
// last line dumps what the press shows) and a run of it.
struct StoreAsk {
  std::vector<std::string> press;
  AppRun asked;
  // askThroughTheGate returns a value and so cannot use ASSERT. This tells the caller whether the
  // asked run can be used; it must be checked before reading the dump.
  bool ok = false;
};

// Works in two runs: one finds the button, the other presses it and dumps the result. The caller
// then plays the same lines again in a third run and types an answer read from the second, which
// works as long as equal options and an equal script bring up the same question.
StoreAsk askThroughTheGate(const AppOptions& o, const std::string& button) {
  StoreAsk a;
  auto menu = runApp(openOptions() + std::vector<std::string>{"dump", "quit"}, o);
  EXPECT_EQ(menu.exitCode, 0) << menu.console;
  if (menu.exitCode != 0 || menu.dumps.empty()) return a;
  // The last line is a dump, so every script built on these lines has the state after the press as
  // dump 0, and its own first dump is number 1.
  a.press = openOptions() + std::vector<std::string>{tapNode(menu.dumps.at(0), button), "wait 100", "dump"};
  a.asked = runApp(a.press + std::vector<std::string>{"quit"}, o);
  EXPECT_EQ(a.asked.exitCode, 0) << a.asked.console;
  a.ok = a.asked.exitCode == 0 && !a.asked.dumps.empty();
  return a;
}

struct StoreCase {
  std::string what;
  std::string button, platform;
  std::string url;      // "" when nothing opens
  std::string logLine;
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.what; }

class StoreButton : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoreButton, ClosesTheOverlayAndOpensTheBuildsLinkThroughTheGate) {
  const auto& c = GetParam();
  AppOptions o;
  o.platform = c.platform;
  const StoreAsk ask = askThroughTheGate(o, c.button);
  ASSERT_TRUE(ask.ok);
  const AppRun& asked = ask.asked;
  const std::vector<std::string>& press = ask.press;
  const json& gate = ask.asked.dumps.at(0);
  EXPECT_EQ(asked.console.find("openURL"), std::string::npos) << "nothing opens before the gate is passed";
  if (c.url.empty()) {
    // Nothing would leave the app: no gate, the overlay just closes.
    EXPECT_TRUE(cmtest::nodesNamed(gate, "parentalGate").empty());
    // No answer is typed here. The press alone must log its line and close the overlay.
    auto r = runApp(press + std::vector<std::string>{"wait 300", "dump", "quit"}, o);
    EXPECT_EQ(r.dumps.at(1)["overlay"], "");
    EXPECT_NE(r.console.find(c.logLine + "\n"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("openURL"), std::string::npos);
    return;
  }
  EXPECT_EQ(gate["overlay"], "options");
  ASSERT_EQ(cmtest::nodesNamed(gate, "parentalGate").size(), 1u);
  std::vector<int> digits = gateDigits(gate);
  // The smallest product, 6 times 6, already has two digits, so a shorter list means that the
  // question was not read from the dump.
  ASSERT_GE(digits.size(), 2u);
  auto r = runApp(press + keyTaps(gate, digits) + std::vector<std::string>{"wait 300", "dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.dumps.at(1)["overlay"], "");
  EXPECT_EQ(r.dumps.at(1)["scene"], "intro");
  // Counted and not just looked for, because a press that opened the page twice would pass a plain
  // search.
  EXPECT_EQ(countOf(r.console, "openURL "), 1) << r.console;
  EXPECT_NE(r.console.find("openURL " + c.url + "\n"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(c.logLine + "\n"), std::string::npos) << r.console;
}

// The expected addresses come from the app's own functions, so these cases check which link is
// chosen, not how it is spelled. On Linux the two buttons differ: rating opens nothing, while more
// games opens the Apple developer page through the gate.
INSTANTIATE_TEST_SUITE_P(
    Platforms, StoreButton,
    ::testing::Values(
        StoreCase{"rateApple", "rateButton", "iPhone OS", cm::store::appleAppUrl(cm::store::kAppleAppIdOptions),
                  "puntuando market"},
        StoreCase{"rateAndroid", "rateButton", "Android", cm::store::androidAppUrl(), "puntuando market"},
        StoreCase{"rateOther", "rateButton", "Linux", "", "puntuando market"},
        StoreCase{"moreApple", "moreGamesButton", "iPhone OS", cm::store::appleDeveloperUrl(), "abriendo market apple"},
        StoreCase{"moreAndroid", "moreGamesButton", "Android", cm::store::androidPublisherUrl(),
                  "abriendo market google"},
        StoreCase{"moreOther", "moreGamesButton", "Linux", cm::store::appleDeveloperUrl(), "abriendo market apple"}),
    [](const auto& info) { return info.param.what; });

struct WrongCase {
  std::string what;
  int wrongAt;        // 1: the first key is wrong, more: the last one, 0: none typed
  std::string other;  // instead of keys: "close" or "veil"
};

void PrintTo(const WrongCase& c, std::ostream* os) { *os << c.what; }

class GateRefusal : public ::testing::TestWithParam<WrongCase> {};

TEST_P(GateRefusal, OpensNothingClosesThePanelAndStaysInTheOverlay) {
  const auto& c = GetParam();
  AppOptions o;
  o.platform = "Android";
  const StoreAsk ask = askThroughTheGate(o, "moreGamesButton");
  ASSERT_TRUE(ask.ok);
  const std::vector<std::string>& press = ask.press;
  const json& gate = ask.asked.dumps.at(0);
  std::vector<std::string> steps;
  if (c.other == "close") {
    steps.push_back(tapNode(gate, "gateClose"));
  } else if (c.other == "veil") {
    steps.push_back("tap 900 92");  // over the overlay's back button: the veil takes it
  } else {
    std::vector<int> digits = gateDigits(gate);
    ASSERT_GE(digits.size(), 2u);
    const size_t at = c.wrongAt == 1 ? 0 : digits.size() - 1;  // the first or the last digit
    // One more than the right digit, with 9 turning into 0, is sure to be wrong and still has a
    // key. For 63 the first case types 73 and the last one 64.
    digits[at] = (digits[at] + 1) % 10;
    steps = keyTaps(gate, digits);
  }
  auto r = runApp(press + steps + std::vector<std::string>{"wait 300", "dump", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const json& d = r.dumps.at(1);
  EXPECT_EQ(r.console.find("openURL"), std::string::npos) << r.console;
  EXPECT_EQ(d["overlay"], "options");
  EXPECT_TRUE(cmtest::nodesNamed(d, "parentalGate").empty());
  // The button's log line is missing as well, so the action behind the gate did not run at all; it
  // was not just the page that stayed closed.
  EXPECT_EQ(r.console.find("abriendo market"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Answers, GateRefusal,
                         ::testing::Values(WrongCase{"firstWrong", 1, ""}, WrongCase{"lastWrong", 2, ""},
                                           WrongCase{"closeButton", 0, "close"}, WrongCase{"besideThePanel", 0, "veil"}),
                         [](const auto& info) { return info.param.what; });

TEST(ParentalGateShown, WritesItsNumbersInTheDevicesLanguageAndFillsASlotPerKey) {
  AppOptions o;
  o.lang = "ru-RU";
  o.platform = "Android";
  auto menu = runApp(openOptions() + std::vector<std::string>{"dump", "quit"}, o);
  ASSERT_EQ(menu.exitCode, 0) << menu.console;
  auto r = runApp(openOptions() + std::vector<std::string>{tapNode(menu.dumps.at(0), "rateButton"), "wait 100", "dump",
                                                           "quit"},
                  o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  std::string words = only(r.dumps.at(0), "gateWords").value("text", "");
  // Two Russian numbers from 6 to 12 and the sign between them, in words.
  int numbers = 0;
  // The first argument 6 is the index of Russian, not the lowest number. In Russian the word for
  // eight ends in the word for seven, so one number in the question can count twice. That is why
  // at least 2 is asked for and not exactly 2.
  for (int n = cm::kLowest; n <= cm::kHighest; ++n)
    for (size_t p = words.find(cm::numberWord(6, n)); p != std::string::npos; p = words.find(cm::numberWord(6, n), p + 1))
      ++numbers;
  EXPECT_GE(numbers, 2) << words;
  EXPECT_NE(words.find("умножить на"), std::string::npos) << words;
  EXPECT_EQ(only(r.dumps[0], "gatePrompt").value("text", ""), "Для взрослых: сколько будет");
  // Every digit has its key.
  for (int d = 0; d <= 9; ++d) EXPECT_EQ(cmtest::nodesNamed(r.dumps[0], "gateKey" + std::to_string(d)).size(), 1u);
}

TEST(NumberWords, EachLanguageNamesSixToTwelveDistinctlyAndAsksForAProduct) {
  for (int lang = 1; lang <= 7; ++lang) {
    std::vector<std::string> seen;
    for (int n = cm::kLowest; n <= cm::kHighest; ++n) {
      const std::string& w = cm::numberWord(lang, n);
      EXPECT_FALSE(w.empty());
      // Two numbers with the same word would make the question ambiguous, as the words are all the
      // reader gets to work out the product.
      EXPECT_EQ(std::count(seen.begin(), seen.end(), w), 0) << "language " << lang << " repeats " << w;
      seen.push_back(w);
    }
  }
  EXPECT_EQ(cm::gateQuestion(2, 7, 9), "seven times nine");
  EXPECT_EQ(cm::gateQuestion(7, 12, 6), "zwölf mal sechs");
  EXPECT_EQ(cm::gateQuestion(0, 8, 11), "eight times eleven");  // an unknown language reads English
  // Outside 6 to 12 the result is an empty text, checked just below and just above the range.
  // Asking for such a number is not an error.
  EXPECT_EQ(cm::numberWord(2, 5), "");
  EXPECT_EQ(cm::numberWord(2, 13), "");
}

// ---- In-process: a raise in effect, and a build without the gate ----

class OptionsInProcess : public ::testing::Test {
 protected:
  // The order counts: the store must be in place and the file written before loadSavedTables,
  // which fills the globals from them. The list of opened addresses and the gate's count of wrong
  // answers outlive a single test in this process, so they are cleared here.
  void SetUp() override {
    eng::EngineConfig cfg;
    cfg.noRenderer = true;
    ASSERT_TRUE(eng::engine().init(cfg));
    cm::resetGlobals();
    docs_ = cmtest::scratchDir("options-inproc");
    cm::setStore(std::make_unique<eng::TableStore>(docs_));
    std::ofstream(docs_ / "TablaSettings.json") << R"({"SoundOn":true,"MusicOn":true,"nivel":1,"x":"y"})";
    cm::loadSavedTables();
    eng::device().openedUrls.clear();
    eng::device().platform = "Android";
    cm::registerScenes();
    // A copy, since the tests change the process-wide build settings directly. TearDown puts it
    // back so that the next test starts with the gate setting of the build.
    saved_ = cm::buildSettings();
    cm::ParentalGate::resetWaiting();
  }
  void TearDown() override {
    cm::buildSettings() = saved_;
    eng::engine().shutdown();
    cm::setStore(nullptr);
  }
  void open() {
    // Without an effect and with a duration of 0 the overlay is up when the call returns, so no
    // time has to be advanced before its nodes are looked up.
    eng::engine().scenes().showOverlay("options", true, eng::Effect::None, 0);
    ASSERT_EQ(eng::engine().scenes().overlayName(), "options");
  }
  eng::Node* named(const std::string& name) {
    // Searches the whole tree depth first, a node before its children, and returns the first match
    // or null. The pointer belongs to the tree and may be gone once a gate closes, which is why
    // the tests look names up again after each step.
    std::function<eng::Node*(eng::Node&)> find = [&](eng::Node& n) -> eng::Node* {
      if (n.name == name) return &n;
      if (auto* g = dynamic_cast<eng::Group*>(&n))
        for (auto& c : g->children())
          if (auto* f = find(*c)) return f;
      return nullptr;
    };
    return find(eng::engine().root());
  }
  void tapAt(float x, float y) {
    eng::engine().touch(eng::TouchPhase::Began, x, y);
    eng::engine().touch(eng::TouchPhase::Ended, x, y);
    // Each tap moves the clock on by 300 ms. Tests that measure the gate's wait have to count this
    // in, as the time also passes after the last key.
    eng::engine().advance(300);
  }
  std::filesystem::path docs_;
  cm::BuildSettings saved_;
};

TEST_F(OptionsInProcess, ADifficultyChosenDuringARaiseReplacesTheRaisedValue) {
  cm::G().nivel = 3;  // raised by a game; the saved choice is still 1
  open();
  ASSERT_NE(named("knob"), nullptr);
  EXPECT_FLOAT_EQ(named("knob")->x, 750);  // the knob shows the difficulty in effect
  eng::engine().touch(eng::TouchPhase::Began, 750, 288);
  // The drag ends at 500, between the limits 350 and 610, so it chooses 2. Both the value in
  // effect and the saved one must change to it.
  eng::engine().touch(eng::TouchPhase::Moved, 500, 288);
  eng::engine().touch(eng::TouchPhase::Ended, 500, 288);
  EXPECT_EQ(cm::G().nivel, 2);
  EXPECT_EQ(cm::G().TablaSettings["nivel"], 2);
  EXPECT_EQ(readJson(docs_ / "TablaSettings.json"),
            json({{"SoundOn", true}, {"MusicOn", true}, {"nivel", 2}, {"x", "y"}}));
}

TEST_F(OptionsInProcess, WithoutTheGateTheStoreButtonsOpenTheirPagesAtOnce) {
  cm::buildSettings().parentalGate = false;
  open();
  auto* more = named("moreGamesButton");
  ASSERT_NE(more, nullptr);
  tapAt(more->x, more->y);
  EXPECT_EQ(named("parentalGate"), nullptr);
  EXPECT_EQ(eng::device().openedUrls, std::vector<std::string>{cm::store::androidPublisherUrl()});
  EXPECT_EQ(eng::engine().scenes().overlayName(), "");
  EXPECT_TRUE(eng::device().immersive);
}

TEST_F(OptionsInProcess, TheGateCallWithoutAParentAsksOverTheOverlayOnScreen) {
  open();
  int opened = 0;
  cm::buildSettings().parentalGate = true;
  cm::throughParentalGate([&] { ++opened; });
  auto* gate = dynamic_cast<cm::ParentalGate*>(named("parentalGate"));
  ASSERT_NE(gate, nullptr);
  // With no parent given, the gate must land in the view of the overlay on screen, where it covers
  // the overlay's buttons.
  EXPECT_EQ(gate->parent(), eng::engine().scenes().overlay()->view());
  EXPECT_EQ(opened, 0);
  // Dismissing is not an answer: the gate goes away and the action stays undone. With the gate
  // switched off below, the action runs before the call returns, so no time is advanced.
  gate->dismiss();
  EXPECT_EQ(named("parentalGate"), nullptr);
  EXPECT_EQ(opened, 0);
  cm::buildSettings().parentalGate = false;
  cm::throughParentalGate([&] { ++opened; });
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(named("parentalGate"), nullptr);
}

// The gate asks for a product of two numbers from 6 to 12; only its digits in
// order pass, any other answer closes it; one close button shows while it is up.
TEST_F(OptionsInProcess, TheGateAsksForAProductAndAWrongAnswerClosesIt) {
  open();
  eng::Group& view = *eng::engine().scenes().overlay()->view();
  ASSERT_NE(named("buttonBack"), nullptr);
  std::set<int> seen;
  // Enough rounds for every first factor to turn up. If the seven numbers are equally likely, the
  // chance that one is still missing after 120 draws is below one in a million.
  for (int round = 0; round < 120; ++round) {
    int passed = 0, failed = 0;
    auto gate = cm::ParentalGate::show(view, [&] { ++passed; }, [&] { ++failed; });
    auto [a, b] = gate->factors();
    ASSERT_GE(std::min(a, b), cm::kLowest);
    ASSERT_LE(std::max(a, b), cm::kHighest);
    seen.insert(a);
    std::vector<int> digits;
    // The product is typed from its leading digit on: 7 and 9 give 63, so the keys are 6 and then
    // 3.
    for (char c : std::to_string(a * b)) digits.push_back(c - '0');
    ASSERT_EQ(gate->answer(), digits);
    // Without a gate in the dump the shared helper must return no keys, so a script cannot type an
    // answer to a question that is not there.
    EXPECT_EQ(cmtest::gateAnswerKeys(json::object()), std::vector<int>{});
    EXPECT_FALSE(named("buttonBack")->isVisible) << "the overlay's own close button shows beside the gate's";
    ASSERT_NE(named("gateClose"), nullptr);
    // Right, or one digit off: the last digit decides, after as many keys as the answer has.
    std::vector<int> keys = digits;
    // Right and wrong answers take turns, so there are never three wrong ones in a row. Otherwise
    // the gate would start its 30 s wait and the next round would find no keys.
    const bool right = round % 2 == 0;
    if (!right) keys.back() = (keys.back() + 1) % 10;
    for (size_t i = 0; i < keys.size(); ++i) {
      // Neither callback may have run before the last key: a gate that gave its verdict early
      // would tell which digit was wrong.
      EXPECT_EQ(passed + failed, 0) << "decided after " << i << " keys";
      auto* key = named("gateKey" + std::to_string(keys[i]));
      ASSERT_NE(key, nullptr);
      tapAt(key->x, key->y);
    }
    EXPECT_EQ(passed, right ? 1 : 0);
    EXPECT_EQ(failed, right ? 0 : 1);
    EXPECT_EQ(named("parentalGate"), nullptr);
    EXPECT_TRUE(named("buttonBack")->isVisible);
  }
  EXPECT_EQ(seen.size(), 7u) << "every number from 6 to 12 comes up";
  EXPECT_TRUE(eng::device().openedUrls.empty());
}

// Three wrong answers in a row, and the gate waits 30 s: opened meanwhile it
// shows only the emptying sand-glass (no keys to tap), then asks again by
// itself. A right answer in between starts the count afresh.
TEST_F(OptionsInProcess, ThreeWrongAnswersInARowMakeTheGateWait) {
  open();
  eng::Group& view = *eng::engine().scenes().overlay()->view();
  int passed = 0;
  // Shows a fresh gate, types one answer and expects the gate to be gone. It must not be called
  // during a wait, when there are no keys; the check on waiting() guards that.
  auto answer = [&](bool right) {
    auto gate = cm::ParentalGate::show(view, [&] { ++passed; });
    ASSERT_FALSE(gate->waiting());
    std::vector<int> keys = gate->answer();
    if (!right) keys.back() = (keys.back() + 1) % 10;
    for (int k : keys) {
      auto* key = named("gateKey" + std::to_string(k));
      ASSERT_NE(key, nullptr);
      tapAt(key->x, key->y);
    }
    ASSERT_EQ(named("parentalGate"), nullptr);
  };
  // The count goes 1, 2, back to 0 with the right answer, then 1, 2. Without the reset the fourth
  // answer would already be the third wrong one and start the wait.
  for (bool right : {false, false, true, false, false}) answer(right);
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(cm::ParentalGate::wrongInARow(), 2) << "the right answer started the count afresh";
  answer(false);  // the third in a row
  EXPECT_EQ(cm::ParentalGate::wrongInARow(), 0);
  // The wait begins with the deciding key, and that tap then advances 300 ms more. About 29700 ms
  // are left here, which the tolerance of 400 allows for.
  EXPECT_NEAR(cm::ParentalGate::waitUntil() - eng::engine().now(), cm::kWaitMs, 400);

  auto gate = cm::ParentalGate::show(view, [&] { ++passed; });
  EXPECT_TRUE(gate->waiting());
  for (int d = 0; d <= 9; ++d) EXPECT_EQ(named("gateKey" + std::to_string(d)), nullptr) << "no key while it waits";
  ASSERT_NE(named("gateWait"), nullptr);
  ASSERT_NE(named("gateClose"), nullptr) << "the way out stays";
  auto* sand = named("gateSandTop");
  ASSERT_NE(sand, nullptr);
  const float full = sand->xScale;
  // Some 300 of the 30000 ms have passed by now, so the glass is about 0.99 full and not quite 1.
  EXPECT_GT(full, 0.95f);
  eng::engine().advance(15000);
  EXPECT_NEAR(sand->xScale, full / 2, 0.05f) << "half the sand has run after half the time";
  EXPECT_TRUE(gate->waiting());
  // Together with the 300 ms of the last tap this makes 30300 ms, just past the end of the wait.
  // The same gate object must now show its keys without being opened again.
  eng::engine().advance(15000);
  EXPECT_FALSE(gate->waiting());
  EXPECT_EQ(named("gateWait"), nullptr);
  for (int d = 0; d <= 9; ++d) EXPECT_NE(named("gateKey" + std::to_string(d)), nullptr) << d;
  for (int k : gate->answer()) {
    auto* key = named("gateKey" + std::to_string(k));
    tapAt(key->x, key->y);
  }
  EXPECT_EQ(passed, 2) << "after the wait the right answer passes";
}

// A gate closed while it waits, and opened again later, still waits only
// for the time left.
TEST_F(OptionsInProcess, TheWaitCountsFromTheThirdWrongAnswerNotFromAnOpening) {
  open();
  eng::Group& view = *eng::engine().scenes().overlay()->view();
  for (int i = 0; i < cm::kWrongBeforeWait; ++i) {
    auto gate = cm::ParentalGate::show(view, [] {});
    // As many zeros as the answer has digits, because the gate decides only after that many keys.
    std::vector<int> keys(gate->answer().size(), 0);  // no product of 6..12 starts with 0
    for (int k : keys) {
      auto* key = named("gateKey" + std::to_string(k));
      tapAt(key->x, key->y);
    }
  }
  auto first = cm::ParentalGate::show(view, [] {});
  EXPECT_TRUE(first->waiting());
  first->dismiss();
  eng::engine().advance(20000);
  auto second = cm::ParentalGate::show(view, [] {});
  EXPECT_TRUE(second->waiting());
  // Counted from the third wrong answer, the time is 300 + 20000 + 10100 = 30400 ms, so the wait
  // is over. Had it begun anew with the second opening, only 10100 of the 30000 ms would have
  // passed.
  eng::engine().advance(10100);
  EXPECT_FALSE(second->waiting());
  second->dismiss();
}

TEST_F(OptionsInProcess, WithTheGateTheStoreButtonOnlyAsks) {
  cm::buildSettings().parentalGate = true;
  open();
  auto* rate = named("rateButton");
  ASSERT_NE(rate, nullptr);
  tapAt(rate->x, rate->y);
  auto* gate = dynamic_cast<cm::ParentalGate*>(named("parentalGate"));
  ASSERT_NE(gate, nullptr);
  EXPECT_TRUE(eng::device().openedUrls.empty());
  EXPECT_EQ(eng::engine().scenes().overlayName(), "options");
  // Copied before the taps: the last key takes the gate off the screen, and this plain pointer
  // does not keep it alive.
  std::vector<int> answer = gate->answer();
  for (int d : answer) {
    auto* key = named("gateKey" + std::to_string(d));
    ASSERT_NE(key, nullptr);
    tapAt(key->x, key->y);
  }
  EXPECT_EQ(eng::device().openedUrls, std::vector<std::string>{cm::store::androidAppUrl()});
  EXPECT_EQ(eng::engine().scenes().overlayName(), "");
}

}  // namespace

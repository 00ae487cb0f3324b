// Unit tests of the sound synthesizer (tools/synth) and checks of the music recipes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "synth/dsp.h"
#include "synth/notes.h"
#include "synth/ogg.h"
#include "synth/render.h"

using nlohmann::json;
using synth::Buffer;
using synth::kRate;

namespace {

// Rising zero crossings between two times: a frequency measurement that needs no FFT.
double frequencyBetween(const Buffer& b, double t0, double t1) {
    // Counts upward sign changes and divides by the window length, so the answer moves in steps of
    // 1 / (t1 - t0). A 0.4 s window resolves 2.5 Hz: 441 Hz makes about 176 crossings and reads
    // 440 or 442.5, which is why callers allow a few hertz.
    size_t i0 = static_cast<size_t>(t0 * kRate), i1 = static_cast<size_t>(t1 * kRate);
    int crossings = 0;
    for (size_t i = i0 + 1; i < i1 && i < b.size(); ++i) {
        // Zero counts as non-negative, so a wave that lands exactly on zero is counted once, on
        // arrival, and not again when it leaves.
        if (b[i - 1] < 0 && b[i] >= 0) ++crossings;
    }
    return crossings / (t1 - t0);
}

// Root mean square over [from, to), with the end clamped to the buffer. An empty range gives 0
// instead of dividing by zero.
double rms(const Buffer& b, size_t from, size_t to) {
    double s = 0;
    to = std::min(to, b.size());
    for (size_t i = from; i < to; ++i) s += static_cast<double>(b[i]) * b[i];
    return to > from ? std::sqrt(s / static_cast<double>(to - from)) : 0.0;
}

// Starts at phase zero with amplitude 1, so its RMS over whole cycles is sqrt(0.5). The filter
// tests divide by that figure to turn a measured level into a gain.
Buffer sine(double hz, double seconds) {
    Buffer b(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>(std::sin(2 * M_PI * hz * i / kRate));
    return b;
}

// Converts an amplitude ratio, not a power ratio: 0.5 is about -6 dB. A ratio of 0 gives minus
// infinity, which still passes an "at most" check.
double db(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace

TEST(SynthNotes, NamesAndNumbers) {
    // The accidental is applied after the octave is fixed, so Cb4 is 60 - 1 = 59, the same key as
    // B3, and Bb-1 is 11 - 1 = 10. G9 is the top of the range at 127.
    const struct { const char* text; int midi; } cases[] = {
        {"C4", 60}, {"A4", 69}, {"C#5", 73}, {"Db5", 73}, {"B3", 59}, {"Cb4", 59},
        {"E#4", 65}, {"Bb-1", 10}, {"G9", 127}, {"c4", 60}, {"60", 60}, {"0", 0}, {"127", 127},
    };
    for (const auto& c : cases) EXPECT_EQ(synth::parseNote(c.text), c.midi) << c.text;
    // G#9 is well formed but would be 128, one past the range, so it is refused just as the plain
    // number 128 is.
    for (const char* bad : {"", "H4", "C", "C#", "128", "C4x", "Abbb4", "G#9", "4C", "-1"}) {
        EXPECT_THROW(synth::parseNote(bad), std::runtime_error) << bad;
    }
    EXPECT_NEAR(synth::midiToHz(69), 440.0, 1e-9);
    EXPECT_NEAR(synth::midiToHz(81), 880.0, 1e-9);
}

TEST(SynthNotes, LineWithRestsChordsPatternsAndFractions) {
    // The lookup hands out a pointer to this string, so the string has to outlive the parse.
    const std::string chorus = "D5:1 E5";
    auto lookup = [&](const std::string& name) -> const std::string* { return name == "p" ? &chorus : nullptr; };
    // Rests and "|" make no event, but a rest moves the beat on. The events start at beats 0 (C5),
    // 1 (chord), 3 (x), 3.25 and 4.25 (the pattern's D5 and E5) and 4.5 (67), which makes six.
    synth::NoteLine line = synth::parseNotes("C5:0.5 r:0.5 C4+E4+G4:2:0.6 | x @p 67:1/3 -:2", lookup, 0.25);
    ASSERT_EQ(line.events.size(), 6u);
    EXPECT_DOUBLE_EQ(line.events[0].beat, 0.0);
    EXPECT_EQ(line.events[0].pitches, std::vector<int>{72});
    EXPECT_DOUBLE_EQ(line.events[1].beat, 1.0);
    EXPECT_EQ(line.events[1].pitches, (std::vector<int>{60, 64, 67}));
    EXPECT_DOUBLE_EQ(line.events[1].velocity, 0.6);
    EXPECT_TRUE(line.events[2].pitches.empty());        // "x": the instrument's own pitch
    EXPECT_DOUBLE_EQ(line.events[2].beats, 0.25);        // the default length
    EXPECT_DOUBLE_EQ(line.events[3].beat, 3.25);         // the pattern, in place
    EXPECT_DOUBLE_EQ(line.events[4].beats, 0.25);        // "E5" inside the pattern takes the default
    EXPECT_NEAR(line.events[5].beats, 1.0 / 3.0, 1e-12);
    // The closing two-beat rest counts towards the length although it has no event: 4.5 + 1/3 + 2
    // is about 6.83 beats.
    EXPECT_NEAR(line.length, 3.25 + 1 + 0.25 + 1.0 / 3.0 + 2, 1e-12);
}

TEST(SynthNotes, BadLinesAreRefused) {
    // The two patterns name each other, so expanding "@a" would never finish. The parser has to
    // notice the cycle and throw.
    const std::string a = "C4 @b", b = "@a";
    auto lookup = [&](const std::string& name) -> const std::string* {
        if (name == "a") return &a;
        if (name == "b") return &b;
        return nullptr;
    };
    // Some of these are well formed but out of bounds: C10 would be 132, C-2 would be -12, and the
    // nine-digit octave times 12 no longer fits a 32-bit int. 1e300 is a valid number but is
    // refused as a length.
    for (const char* bad : {"@a", "@nothing", "C4:0", "C4:-1", "C4:x", "C4:1:-2", "C4:1:1:1", "C4+H2", "C4:1/0",
                            "D0000000515861687", "C10", "C-2", "C4:1e300"}) {
        EXPECT_THROW(synth::parseNotes(bad, lookup), std::runtime_error) << bad;
    }
}

TEST(SynthVoice, EveryWaveSoundsAtItsPitch) {
    for (const char* wave : {"sine", "triangle", "square", "saw"}) {
        // The name and value pairs become one JSON object, and the extra braces around it make
        // "layers" an array holding that single layer.
        json r = {{"layers", {{{"wave", wave}, {"freq", 441}, {"dur", 0.5}}}}};
        Buffer b = synth::renderRaw(r);
        // Measuring from 0.1 s leaves the onset out of the count.
        EXPECT_NEAR(frequencyBetween(b, 0.1, 0.5), 441.0, 5.0) << wave;
        EXPECT_GT(rms(b, kRate / 10, kRate / 2), 0.3) << wave;
    }
}

TEST(SynthVoice, PitchCurvesAndTrackNotes) {
    // A glide from 441 Hz to 882 Hz over 0.1 s, then held.
    json glide = {{"layers", {{{"wave", "sine"}, {"dur", 0.6}, {"pitch", {{0, 441}, {0.1, 882}, {1, 882}}}}}}};
    // The pitch points are pairs of seconds and hertz. The window opens at 0.2 s, after the glide
    // has reached 882 Hz, so only the held part is counted.
    Buffer g = synth::renderRaw(glide);
    EXPECT_NEAR(frequencyBetween(g, 0.2, 0.6), 882.0, 8.0);

    // A sweep "by" an octave down ends at half the frequency.
    json sweep = {{"layers", {{{"wave", "sine"}, {"freq", 1000}, {"dur", 0.6}, {"sweep", {{"by", -12}, {"time", 0.1}}}}}}};
    // Twelve semitones down halves the frequency: 1000 * 2^(-12/12) = 500. The sweep is over by
    // 0.1 s, before the window opens.
    EXPECT_NEAR(frequencyBetween(synth::renderRaw(sweep), 0.2, 0.6), 500.0, 8.0);

    // A track plays A4 on an instrument with no pitch of its own; the ratio layer sounds an octave up.
    json seq = {{"tempo", 60},
                {"instruments", {{"i", {{"wave", "sine"}, {"ratio", 2}}}}},
                {"tracks", {{{"instrument", "i"}, {"notes", "A4:1"}, {"gate", 1.0}}}}};
    // At tempo 60 a beat lasts one second, and gate 1.0 holds the note for all of it, so the
    // window lies inside the note. A4 is 440 Hz, and ratio 2 makes it 880.
    EXPECT_NEAR(frequencyBetween(synth::renderRaw(seq), 0.1, 0.9), 880.0, 8.0);

    // A repeat's pitch step moves the second copy up an octave.
    json rep = {{"layers", {{{"wave", "sine"}, {"freq", 400}, {"dur", 0.4},
                             {"repeat", {{"count", 2}, {"every", 0.5}, {"pitch_step", 12}}}}}}};
    // The copies sound from 0 to 0.4 s and from 0.5 to 0.9 s. With a gap between them, each window
    // below hears one copy only.
    Buffer r = synth::renderRaw(rep);
    EXPECT_NEAR(frequencyBetween(r, 0.05, 0.4), 400.0, 8.0);
    EXPECT_NEAR(frequencyBetween(r, 0.55, 0.9), 800.0, 8.0);
}

TEST(SynthFilters, PassAndStopBands) {
    using synth::FilterType;
    const struct { FilterType type; double cutoff, q, toneHz; bool passes; } cases[] = {
        {FilterType::Lowpass, 500, 0.707, 100, true},    {FilterType::Lowpass, 500, 0.707, 5000, false},
        {FilterType::Highpass, 2000, 0.707, 200, false}, {FilterType::Highpass, 2000, 0.707, 8000, true},
        {FilterType::Bandpass, 1000, 2.0, 1000, true},   {FilterType::Bandpass, 1000, 2.0, 100, false},
        {FilterType::Bandpass, 1000, 2.0, 10000, false}, {FilterType::Notch, 1000, 2.0, 1000, false},
    };
    for (const auto& c : cases) {
        Buffer b = sine(c.toneHz, 0.5);
        // Both levels come from the second half of the buffer, once the filter's response to the
        // sudden start has died away.
        const double before = rms(b, b.size() / 2, b.size());
        // The two zeros after the cutoff switch the glide off; GlideMovesTheCutoff passes a target
        // and a time there. The last argument is the number of poles.
        synth::filterBuffer(b, c.type, c.cutoff, 0, 0, c.q, 0, 2);
        const double change = db(rms(b, b.size() / 2, b.size()) / before);
        // The unbraced if and else around these macros is fine, because googletest guards its
        // assertions against the dangling else.
        if (c.passes) EXPECT_GT(change, -1.5) << static_cast<int>(c.type) << " at " << c.toneHz;
        else EXPECT_LT(change, -15.0) << static_cast<int>(c.type) << " at " << c.toneHz;
    }
    // Four poles cut twice as deep as two.
    Buffer two = sine(4000, 0.5), four = sine(4000, 0.5);
    synth::filterBuffer(two, FilterType::Lowpass, 1000, 0, 0, 0.707, 0, 2);
    synth::filterBuffer(four, FilterType::Lowpass, 1000, 0, 0, 0.707, 0, 4);
    // Both readings include the sine's own -3 dB, and doubling the two-pole reading counts it
    // twice, so one share is taken off. If two poles cut 24 dB, the readings are -27 and -51, and
    // 2 * -27 + 3 = -51.
    EXPECT_NEAR(db(rms(four, 11025, 22050)), 2 * db(rms(two, 11025, 22050)) - db(std::sqrt(0.5)), 1.5);
}

TEST(SynthFilters, GlideMovesTheCutoff) {
    // A low-pass gliding from 200 Hz up to 8 kHz lets a 3 kHz tone through only at the end.
    Buffer b = sine(3000, 1.0);
    synth::filterBuffer(b, synth::FilterType::Lowpass, 200, 8000, 0.5, 0.707, 0, 2);
    // Dividing by sqrt(0.5), the level of the untouched sine, leaves the filter's gain alone. This
    // early window falls while the cutoff is still far below 3 kHz.
    EXPECT_LT(db(rms(b, 2000, 4000) / std::sqrt(0.5)), -20.0);
    EXPECT_GT(db(rms(b, 30000, 44000) / std::sqrt(0.5)), -1.5);
}

TEST(SynthEnvelope, ShapeIsContinuousAndEndsAtZero) {
    // The second argument of at() is the moment the gate closes. With a gate of 1.0 s and a
    // release of 0.2 s, the sound is over at 1.2 s.
    synth::Adsr e;
    e.attack = 0.01; e.decay = 0.1; e.sustain = 0.5; e.release = 0.2;
    // The attack is a straight line: 0.005 s into a 0.01 s attack is half way up.
    EXPECT_NEAR(e.at(0.005, 1.0), 0.5, 1e-9);
    EXPECT_NEAR(e.at(0.01, 1.0), 1.0, 1e-6);
    EXPECT_NEAR(e.at(0.5, 1.0), 0.5, 1e-3);
    // No step where the gate closes, nor at the end of the release.
    EXPECT_NEAR(e.at(1.0 - 1e-6, 1.0), e.at(1.0, 1.0), 1e-4);
    EXPECT_NEAR(e.at(1.2 - 1e-6, 1.0), 0.0, 1e-4);
    EXPECT_EQ(e.at(1.2001, 1.0), 0.0);
    // A gate shorter than the attack releases from where the attack had got to.
    EXPECT_NEAR(e.at(0.004, 0.004), 0.4, 1e-6);
    // This is 0.096 s into a 0.2 s release. A straight line would still be near 0.21 there, but
    // the limit is 0.08, so the release has to fall steeply at first.
    EXPECT_LT(e.at(0.1, 0.004), 0.4 * 0.2);
}

TEST(SynthEcho, RepeatsAtTheDelayAndRingsOut) {
    // A single unit sample makes each echo readable as a plain sum. The buffer is shorter than the
    // delay, so applyEcho has to lengthen it for any echo to show.
    Buffer b(1000, 0.0f);
    b[0] = 1.0f;
    synth::Echo e;
    e.delay = 0.1; e.feedback = 0.5; e.mix = 0.4; e.damp = 20000;
    synth::applyEcho(b, e);
    const size_t d = static_cast<size_t>(0.1 * kRate);
    // Damping smears each echo over several samples, so 40 of them are summed instead of reading
    // one peak. The first echo has the mix level, 0.4, and each later one is halved by the
    // feedback.
    auto around = [&](size_t at) {
        double s = 0;
        for (size_t i = at; i < at + 40 && i < b.size(); ++i) s += b[i];
        return s;
    };
    EXPECT_NEAR(around(d), 0.4, 0.01);
    EXPECT_NEAR(around(2 * d), 0.2, 0.01);
    EXPECT_NEAR(around(3 * d), 0.1, 0.01);
    EXPECT_GE(b.size(), static_cast<size_t>(synth::echoTail(e) * kRate));
    EXPECT_LT(std::abs(b.back()), 1e-3);
}

TEST(SynthFinish, EffectStartsAtOnceEndsCleanAndPeaksAtTheTarget) {
    Buffer b(2000, 0.0f);
    Buffer tone = sine(500, 0.1);
    b.insert(b.end(), tone.begin(), tone.end());  // a hard cut at the end
    b.resize(b.size() + 3000, 0.0f);
    // The arguments after the buffer are the peak in dB, the fade in seconds and the longest
    // length in seconds, where 0 sets no limit.
    synth::finishEffect(b, -3.0, 0.01, 0);
    ASSERT_FALSE(b.empty());
    const float peak = synth::peakOf(b);
    EXPECT_NEAR(db(peak), -3.0, 0.01);
    EXPECT_GT(std::abs(b[1]) + std::abs(b[2]), peak * 0.003f);  // no leading silence
    // Only the 0.1 s tone is left: the 2000 zeros before it and the 3000 after it are trimmed.
    EXPECT_NEAR(static_cast<double>(b.size()) / kRate, 0.1, 0.002);
    EXPECT_LT(std::abs(b.back()), peak * 0.01f);                 // faded, no click
    EXPECT_LT(std::abs(b[b.size() - 50]), peak * 0.1f);

    Buffer capped = sine(500, 1.0);
    synth::finishEffect(capped, -3.0, 0.05, 0.3);
    EXPECT_NEAR(static_cast<double>(capped.size()) / kRate, 0.3, 0.002);
    EXPECT_LT(std::abs(capped.back()), 1e-3);

    // Silence has no peak that could be scaled to the target, so it is refused.
    Buffer silent(1000, 0.0f);
    EXPECT_THROW(synth::finishEffect(silent, -3.0, 0.01, 0), std::runtime_error);
}

TEST(SynthMusic, TailsWrapAroundSoTheLoopJoins) {
    // Sample i is added at i % 3, so a tail longer than the loop wraps more than once: 1, 4 and 7
    // all land on the first sample.
    Buffer raw = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(synth::foldLoop(raw, 3), (Buffer{1 + 4 + 7, 2 + 5, 3 + 6}));

    // A note on the last beat of a 2 s loop rings on for a second: its tail must open the loop.
    json r = {{"type", "music"}, {"tempo", 120}, {"bars", 1},
              {"instruments", {{"bell", {{"wave", "sine"}, {"env", {{"a", 0.002}, {"d", 2}, {"s", 0.8}, {"r", 1.0}}}}}}},
              {"tracks", {{{"instrument", "bell"}, {"notes", "r:3 A4:1"}}}}};
    // At tempo 120 a beat is 0.5 s and the bar 2 s. The note starts at 1.5 s, its gate closes by 2
    // s and its release ends by 3 s, which folds back onto the first second of the loop.
    synth::Rendered out = synth::renderRecipe(r);
    ASSERT_TRUE(out.music);
    ASSERT_EQ(out.samples.size(), static_cast<size_t>(2 * kRate));
    const float peak = synth::peakOf(out.samples);
    EXPECT_NEAR(db(peak), synth::kMusicPeakDb, 0.01);
    EXPECT_GT(rms(out.samples, 0, 2000), 0.2 * peak);           // the wrapped tail
    EXPECT_LT(rms(out.samples, 44100, 60000), 1e-5);            // silence before the note
    // The last sample runs into the first as neighbours do inside the sound.
    const double step = 2 * M_PI * 440.0 / kRate * peak;
    EXPECT_LT(std::abs(out.samples.front() - out.samples.back()), 1.5 * step);
}

TEST(SynthRecipe, MistakesAreReportedWithTheirPlace) {
    // Each recipe pairs one mistake with a fragment its message must contain. "C4:4 D4:1" fills
    // five beats of a four-beat bar, and "r:200" at tempo 60 puts the note at 200 s, past the 120
    // s limit.
    const struct { const char* recipe; const char* message; } cases[] = {
        {R"({"layers":[{"wave":"sine","freq":440,"dur":0.1,"env":{"sustian":1}}]})", "layers[0].env: unknown key 'sustian'"},
        {R"({"layers":[{"wave":"sinus","freq":440,"dur":0.1}]})", "unknown wave"},
        {R"({"layers":[{"wave":"sine","dur":0.1}]})", "needs 'freq'"},
        {R"({"layers":[{"wave":"sine","freq":440}]})", "needs 'dur'"},
        {R"({"layers":[{"wave":"sine","freq":440,"dur":0.1,"gain":0}]})", "silence"},
        {R"({"layers":[{"wave":"sine","freq":-5,"dur":0.1}]})", "layers[0].freq"},
        {R"({"layers":[{"wave":"sine","note":"H4","dur":0.1}]})", "bad note 'H4'"},
        {R"({"layers":[{"wave":"white","dur":0.1,"filters":[{"type":"lowpass","follow":2}]}]})", "no note to follow"},
        {R"({"layers":[{"wave":"sine","freq":440,"dur":0.1,"repeat":{"count":2,"every":0.1,"over":1}}]})", "not both"},
        {R"({"tempo":120,"tracks":[{"instrument":"piano","notes":"C4"}]})", "unknown instrument 'piano'"},
        {R"({"tracks":[{"instrument":{"wave":"sine"},"notes":"C4"}]})", "tempo"},
        {R"({"tempo":120,"tracks":[{"instrument":{"wave":"sine"},"notes":"C4 Q9"}]})", "tracks[0].notes"},
        {R"({"type":"music","tempo":100,"tracks":[{"instrument":{"wave":"sine"},"notes":"C4"}]})", "bars"},
        {R"({"type":"music","tempo":120,"bars":1,"tracks":[{"instrument":{"wave":"sine"},"notes":"C4:4 D4:1"}]})", "past the end"},
        {R"({"type":"song","layers":[]})", "type"},
        {R"({"bars":4,"layers":[{"wave":"sine","freq":440,"dur":0.1}]})", "only music"},
        {R"({"layers":[{"wave":"sine","freq":440,"dur":500}]})", "out of range"},
        {R"({"tempo":60,"tracks":[{"instrument":{"wave":"sine","dur":0.1},"notes":"r:200 C4"}]})", "after 120 s"},
        {R"({"tempo":1,"tracks":[{"instrument":{"wave":"sine","dur":0.1},"notes":"r:999 C4","repeat":1000,"start":9999}]})", "after 120 s"},
    };
    for (const auto& c : cases) {
        try {
            // A typing error in the table's own JSON throws a different exception type, which the
            // catch below does not take, so it cannot pass for a refused recipe.
            synth::renderRecipe(json::parse(c.recipe));
            ADD_FAILURE() << "accepted: " << c.recipe;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.recipe << "\n  said: " << e.what();
        }
    }
}

TEST(SynthRecipe, RenderingIsRepeatableAndFollowsTheSeed) {
    // The noise and both jitters depend on chance, so equal output needs all of them to draw from
    // the seed.
    json r = json::parse(R"({"seed": 3, "layers": [
        {"wave": "white", "env": {"a": 0.001, "d": 0.02, "s": 0},
         "repeat": {"count": 20, "over": 0.5, "pitch_jitter": 3, "gain_jitter": 0.5}}]})");
    Buffer a = synth::renderRecipe(r).samples;
    Buffer b = synth::renderRecipe(r).samples;
    EXPECT_EQ(a, b);
    // Nothing else in the recipe changes, so a difference can only come from the seed.
    r["seed"] = 4;
    EXPECT_NE(synth::renderRecipe(r).samples, a);
}

TEST(SynthOgg, RoundTripKeepsTheExactLengthAndLevel) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("cmsynth_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Buffer tone = sine(440, 1.2345);
    // Half scale leaves headroom, since lossy coding can overshoot the original peak.
    for (float& v : tone) v *= 0.5f;
    // The "sub" folder does not exist yet, so writeOgg has to create it.
    const std::string path = (dir / "sub" / "tone.ogg").string();
    synth::writeOgg(path, tone, 0.4);
    int rate = 0;
    Buffer back = synth::readOgg(path, &rate);
    EXPECT_EQ(rate, kRate);
    EXPECT_EQ(back.size(), tone.size());  // loops depend on the exact sample count
    EXPECT_NEAR(db(synth::peakOf(back) / 0.5), 0.0, 0.5);
    EXPECT_FALSE(fs::exists(path + ".part"));

    // A path that cannot be created fails loudly and leaves nothing behind.
    std::ofstream(dir / "file") << "x";
    // "file" is a regular file, so no folder can be made in its place and the write has to fail.
    const std::string bad = (dir / "file" / "tone.ogg").string();
    EXPECT_ANY_THROW(synth::writeOgg(bad, tone, 0.4));
    EXPECT_THROW(synth::readOgg((dir / "missing.ogg").string()), std::runtime_error);
    fs::remove_all(dir);
}

// The music recipes: tempo, loop length, and every note inside one major key.
TEST(SoundRecipes, MusicIsInAMajorKeyWithAGentleTempo) {
    namespace fs = std::filesystem;
    for (int n = 1; n <= 5; ++n) {
        const fs::path path = fs::path(CM_SOURCE_DIR) / "assets" / "sounds" / ("musica" + std::to_string(n) + ".json");
        SCOPED_TRACE(path.string());
        json r = synth::loadRecipe(path.string());
        ASSERT_EQ(r.value("type", ""), "music");
        const double tempo = r.at("tempo").get<double>();
        EXPECT_GE(tempo, 90);
        EXPECT_LE(tempo, 120);
        // A recipe without beats_per_bar counts four to the bar. For example, 16 bars at tempo 96
        // are 64 beats, or 40 s.
        const double beats = r.at("bars").get<double>() * r.value("beats_per_bar", 4.0);
        EXPECT_GE(beats * 60 / tempo, 30.0);
        EXPECT_LE(beats * 60 / tempo, 60.0);

        // The lookup returns pointers into this object, so it has to stay alive and unchanged
        // while notes are parsed.
        const json patterns = r.value("patterns", json::object());
        auto lookup = [&](const std::string& name) -> const std::string* {
            auto it = patterns.find(name);
            // get_ptr gives null when the value is not a string, so such a pattern counts as
            // unknown.
            return it == patterns.end() ? nullptr : it->get_ptr<const std::string*>();
        };
        std::set<int> pitchClasses;
        // A work list instead of recursion: layers may hold tracks or further layers of their own.
        // The pointers stay valid because r is not modified during the walk.
        std::vector<const json*> nodes = {&r};
        while (!nodes.empty()) {
            const json* node = nodes.back();
            nodes.pop_back();
            if (auto it = node->find("layers"); it != node->end()) {
                for (const auto& layer : *it) nodes.push_back(&layer);
            }
            auto tracks = node->find("tracks");
            if (tracks == node->end()) continue;
            for (const auto& tr : *tracks) {
                std::string text;
                if (tr["notes"].is_string()) text = tr["notes"];
                else for (const auto& part : tr["notes"]) text += part.get<std::string>() + " ";
                const int transpose = static_cast<int>(tr.value("transpose", 0.0));
                for (const auto& ev : synth::parseNotes(text, lookup).events) {
                    // In C++ the remainder of a negative number is negative, hence the second
                    // step: pitch 2 transposed by -5 gives -3, then 9. Events without a pitch add
                    // nothing.
                    for (int p : ev.pitches) pitchClasses.insert(((p + transpose) % 12 + 12) % 12);
                }
            }
        }
        // An empty set fits every scale, so without this check a recipe with no pitched notes
        // would pass.
        ASSERT_FALSE(pitchClasses.empty());
        bool fitsAKey = false;
        for (int key = 0; key < 12 && !fitsAKey; ++key) {
            std::set<int> scale;
            // These are the semitone steps of a major scale. Key 7 gives 7, 9, 11, 0, 2, 4 and 6.
            for (int step : {0, 2, 4, 5, 7, 9, 11}) scale.insert((key + step) % 12);
            // std::includes needs both ranges sorted, which std::set guarantees.
            fitsAKey = std::includes(scale.begin(), scale.end(), pitchClasses.begin(), pitchClasses.end());
        }
        EXPECT_TRUE(fitsAKey) << "notes outside every major scale";
    }
}

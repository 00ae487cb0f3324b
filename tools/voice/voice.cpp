/*
 * Gathers the texts to speak and brings the spoken result into the synthesizer's sample form.
 * sentenceIn finds a game's translated sentences in its C++ source by text search, and clipsFor
 * joins them with the table's numbers and words into one language's clip list. parseWav then
 * decodes speech from WAV bytes, and resample changes its rate. The order of kTags ties the first
 * two together: a text's position in the source list decides its language, so reordering the tags
 * means reordering the sentences too.
 */
#include "voice/voice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace voice {

const std::vector<std::string> kTags = {"es", "en", "fr", "it", "pt", "ru", "de"};

namespace {

// Being noreturn lets parseWav end in a call to this without a return statement.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// Steps over white space and // comments, but not block comments. The cast matters because bytes
// of UTF-8 text can be negative as char, which isspace does not accept.
size_t skipSpace(const std::string& s, size_t i) {
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) return s.size();
        } else {
            break;
        }
    }
    return i;
}

// A C++ string literal at s[i] (i on the opening quote); returns its text and
// moves i past the closing quote.
std::string literal(const std::string& s, size_t& i, const std::string& where) {
    std::string out;
    ++i;
    while (i < s.size() && s[i] != '"') {
        if (s[i] == '\n') fail(where, "a sentence breaks off at the end of a line");
        if (s[i] == '\\') {
            if (i + 1 >= s.size()) break;
            const char e = s[i + 1];
            // Only escapes that stand for themselves are read; others, such as \n, are refused
            // rather than spoken wrongly.
            if (e == '"' || e == '\\' || e == '\'') out += e;
            else fail(where, std::string("an escape the voice does not read: \\") + e);
            i += 2;
            continue;
        }
        out += s[i++];
    }
    if (i >= s.size()) fail(where, "a sentence without its closing quote");
    ++i;
    return out;
}

}  // namespace

std::vector<std::string> sentenceIn(const std::string& source, const std::string& where) {
    const std::string key = ".say";
    size_t at = std::string::npos;
    for (size_t p = source.find(key); p != std::string::npos; p = source.find(key, p + 1)) {
        // A longer name such as .sayings or .say_x also contains the key, so the character after
        // it decides.
        const size_t after = p + key.size();
        if (after < source.size() && (std::isalnum(static_cast<unsigned char>(source[after])) || source[after] == '_'))
            continue;
        // Only the designated initializer `.say = {...}`; a call such as voice.say(...) is not one.
        const size_t eq = skipSpace(source, after);
        if (eq >= source.size() || source[eq] != '=' || (eq + 1 < source.size() && source[eq + 1] == '=')) continue;
        if (at != std::string::npos) fail(where, "more than one sentence");
        at = after;
    }
    if (at == std::string::npos) return {};
    // The inner call lands on the '=' found above, and the + 1 steps past it.
    size_t i = skipSpace(source, skipSpace(source, at) + 1);
    if (i >= source.size() || source[i] != '{') fail(where, "'.say =' without '{'");
    i = skipSpace(source, i + 1);
    std::vector<std::string> texts;
    while (i < source.size() && source[i] != '}') {
        if (source[i] != '"') fail(where, "a sentence holds only string literals");
        texts.push_back(literal(source, i, where));
        i = skipSpace(source, i);
        // Skipping the comma before the loop tests for '}' allows a trailing comma after the last
        // text.
        if (i < source.size() && source[i] == ',') i = skipSpace(source, i + 1);
    }
    if (i >= source.size()) fail(where, "a sentence without its closing '}'");
    if (texts.size() != kTags.size())
        fail(where, "a sentence in " + std::to_string(texts.size()) + " languages, not " +
                        std::to_string(kTags.size()));
    // The count is right by now, so k also indexes kTags and the message can name the language.
    for (size_t k = 0; k < texts.size(); ++k)
        if (texts[k].find_first_not_of(" \t") == std::string::npos) fail(where, "an empty sentence for " + kTags[k]);
    return texts;
}

std::vector<Clip> clipsFor(const nlohmann::json& table, const std::string& tag,
                           const std::map<std::string, std::vector<std::string>>& sentences) {
    size_t index = 0;
    while (index < kTags.size() && kTags[index] != tag) ++index;
    if (index == kTags.size()) fail("voice", "unknown language tag '" + tag + "'");
    const auto& lang = table.at("languages").at(tag);
    const double pause = table.at("settings").value("word_pause", 0.15);
    std::vector<Clip> clips;
    const int first = table.at("numbers").at("first").get<int>();
    const int last = table.at("numbers").at("last").get<int>();
    if (first < 0 || last < first) fail("voice numbers", "first..last must be a range of whole numbers from 0");
    // Both ends are included: 0 to 20 gives 21 clips, and equal ends give one. The digits serve as
    // file stem and as text.
    for (int n = first; n <= last; ++n) clips.push_back({std::to_string(n), std::to_string(n), pause});
    for (const char* w : {"plus", "minus", "times", "equals"})
        clips.push_back({w, lang.at("words").at(w).get<std::string>(), pause});
    // The index picks this language's text from each scene's list. Sentences get no pause after
    // them, unlike numbers and words.
    for (const auto& [scene, texts] : sentences) clips.push_back({"say_" + scene, texts.at(index), 0});
    return clips;
}

synth::Buffer parseWav(const std::string& b, int* rate) {
    // WAV numbers are little-endian: bytes 34 12 (hex) read as 0x1234. Neither helper checks
    // bounds, so each use needs a size check before it.
    auto u16 = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8); };
    auto u32 = [&](size_t i) { return u16(i) | u16(i + 2) << 16; };
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        fail("wav", "not a RIFF WAVE file");
    size_t i = 12;
    int channels = 0, bits = 0;
    *rate = 0;
    while (i + 8 <= b.size()) {
        const std::string id = b.substr(i, 4);
        uint32_t size = u32(i + 4);
        i += 8;
        if (id == "fmt ") {
            if (i + 16 > b.size()) fail("wav", "a short fmt chunk");
            if (u16(i) != 1) fail("wav", "not PCM");
            channels = static_cast<int>(u16(i + 2));
            *rate = static_cast<int>(u32(i + 4));
            bits = static_cast<int>(u16(i + 14));
        } else if (id == "data") {
            // channels and bits stay 0 until a fmt chunk is read, so a data chunk that comes first
            // fails here too.
            if (channels != 1 || bits != 16 || *rate <= 0) fail("wav", "not 16-bit mono");
            // espeak-ng writing to a pipe cannot seek back to fill in the size.
            const size_t avail = b.size() - i;
            // A size that is 0, all ones or larger than the rest of the file means "take what is
            // left". Halving drops an odd last byte: 1001 bytes give 500 samples.
            const size_t n = (size == 0 || size == 0xFFFFFFFFu || size > avail ? avail : size) / 2;
            synth::Buffer out(n);
            for (size_t k = 0; k < n; ++k)
                out[k] = static_cast<float>(static_cast<int16_t>(u16(i + 2 * k))) / 32768.0f;
            return out;
        }
        // Chunks are padded to an even length, so a size of 5 moves on by 6.
        i += size + (size & 1);
    }
    fail("wav", "no data chunk");
}

synth::Buffer resample(const synth::Buffer& in, int from, int to) {
    if (from <= 0 || to <= 0) fail("resample", "a rate must be positive");
    if (from == to || in.empty()) return in;
    if (to != synth::kRate && from != synth::kRate) fail("resample", "one side must be the synthesizer's rate");
    // A 4-pole low-pass under the lower rate's Nyquist frequency, run at the higher
    // rate: after the interpolation when going up, before it when going down.
    auto lowpass = [&](synth::Buffer& buf) {
        // The cutoff follows the lower rate: 22050 to 44100 gives 0.45 * 22050 = 9922.5 Hz. The
        // zeros after it switch the glide off.
        synth::filterBuffer(buf, synth::FilterType::Lowpass, 0.45 * std::min(from, to), 0, 0, 0.7071, 0, 4);
    };
    synth::Buffer src = in;
    if (to < from) lowpass(src);
    const size_t n = static_cast<size_t>(static_cast<double>(in.size()) * to / from);
    synth::Buffer out(n);
    for (size_t k = 0; k < n; ++k) {
        // Position of output sample k in the input. From 22050 to 44100, k = 3 gives t = 1.5,
        // halfway between samples 1 and 2. At the end both indexes stop at the last sample, which
        // is then held; empty input has already returned, so size() - 1 cannot wrap.
        const double t = static_cast<double>(k) * from / to;
        const size_t j = std::min(static_cast<size_t>(t), src.size() - 1);
        const double f = t - static_cast<double>(j);
        const float x0 = src[j];
        const float x1 = src[std::min(j + 1, src.size() - 1)];
        out[k] = static_cast<float>(x0 + (x1 - x0) * f);
    }
    if (to > from) lowpass(out);
    return out;
}

}  // namespace voice

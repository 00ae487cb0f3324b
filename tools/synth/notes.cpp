/*
 * Reads a written line of notes into timed events. Tokens are taken from left to right, and the
 * length of the line so far serves as the clock: each event starts there and then pushes it on. A
 * pattern reference is expanded by recursion into the same line, so its notes carry on from the
 * current beat. Bad text ends the whole parse with an exception, and no partial line is returned.
 */
#include "synth/notes.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace synth {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// The whole text must be a finite number; trailing characters make it fail. A fraction is cut at
// its first slash and both sides are parsed again, so "1/3" gives 0.333 and "1/2/4" means 1/(2/4)
// = 2.
bool parseNumber(std::string_view s, double& out) {
    if (s.empty()) return false;
    auto slash = s.find('/');
    if (slash != std::string_view::npos) {
        double num = 0, den = 0;
        if (!parseNumber(s.substr(0, slash), num) || !parseNumber(s.substr(slash + 1), den)) return false;
        if (den == 0) return false;
        out = num / den;
        return true;
    }
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Empty fields are kept, so "C4:" gives "C4" and "", and the empty length is then refused. The
// parts point into s, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t pos = s.find(sep, start);
        parts.push_back(s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return parts;
}

constexpr int kMaxPatternDepth = 16;
// No tune needs a longer note; the bound keeps every later time finite and small.
constexpr double kMaxNoteBeats = 1000.0;

void parseInto(const std::string& text, const PatternLookup& patterns, double defaultBeats,
               NoteLine& line, std::vector<std::string>& stack) {
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token == "|") continue;
        if (token[0] == '@') {
            std::string name = token.substr(1);
            // The stack holds only the patterns being expanded right now, so "@a @a" is fine while
            // a pattern that reaches itself, directly or through others, is refused before it can
            // recurse forever.
            for (const auto& open : stack) {
                if (open == name) fail("pattern '" + name + "' uses itself");
            }
            if (stack.size() >= kMaxPatternDepth) fail("patterns nested too deeply at '" + token + "'");
            const std::string* body = patterns ? patterns(name) : nullptr;
            if (!body) fail("unknown pattern '" + name + "'");
            // A throw from the recursion skips the pop, which does no harm: the stack belongs to
            // the one parseNotes call that is being abandoned.
            stack.push_back(name);
            parseInto(*body, patterns, defaultBeats, line, stack);
            stack.pop_back();
            continue;
        }
        auto fields = split(token, ':');
        if (fields.size() > 3) fail("bad note token '" + token + "'");
        double beats = defaultBeats;
        if (fields.size() >= 2 && (!parseNumber(fields[1], beats) || beats <= 0 || beats > kMaxNoteBeats)) {
            fail("bad length in note token '" + token + "'");
        }
        double velocity = 1.0;
        if (fields.size() == 3 && (!parseNumber(fields[2], velocity) || velocity < 0)) {
            fail("bad velocity in note token '" + token + "'");
        }
        std::string_view item = fields[0];
        // A rest adds no event and only moves the clock. Its length and velocity have been checked
        // like those of a note.
        if (item == "r" || item == "-") {
            line.length += beats;
            continue;
        }
        NoteEvent ev;
        ev.beat = line.length;
        ev.beats = beats;
        ev.velocity = velocity;
        if (item != "x") {
            // A chord is one event with several pitches sharing start, length and velocity:
            // "C4+E4+G4:2" gives 60, 64 and 67 for two beats.
            for (auto part : split(item, '+')) {
                try {
                    ev.pitches.push_back(parseNote(part));
                } catch (const std::exception& e) {
                    // Thrown again with the full token, since parseNote sees only one part of it.
                    fail(std::string(e.what()) + " in token '" + token + "'");
                }
            }
        }
        line.events.push_back(std::move(ev));
        line.length += beats;
    }
}

}  // namespace

int parseNote(std::string_view s) {
    const std::string shown(s);
    if (s.empty()) fail("empty note");
    // A leading digit means a plain MIDI number, as no note name starts with one.
    if (std::isdigit(static_cast<unsigned char>(s[0]))) {
        int midi = -1;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), midi);
        if (ec != std::errc() || ptr != s.data() + s.size() || midi < 0 || midi > 127) {
            fail("bad note '" + shown + "'");
        }
        return midi;
    }
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    // Only the letter may be in either case; a flat is a small b. So "bb4" is B flat 4, number 70.
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G') fail("bad note '" + shown + "'");
    int pc = kSemitone[letter - 'A'];
    size_t i = 1;
    int accidental = 0;
    while (i < s.size() && (s[i] == '#' || s[i] == 'b')) {
        accidental += s[i] == '#' ? 1 : -1;
        ++i;
    }
    // Sharps and flats are summed, and the sum may be at most a double sharp or double flat.
    if (accidental < -2 || accidental > 2) fail("bad note '" + shown + "'");
    std::string_view oct = s.substr(i);
    int octave = 0;
    auto [ptr, ec] = std::from_chars(oct.data(), oct.data() + oct.size(), octave);
    if (oct.empty() || ec != std::errc() || ptr != oct.data() + oct.size()) {
        fail("bad note '" + shown + "' (a note needs an octave, as in C4)");
    }
    // Checked before the arithmetic, so a long string of digits cannot overflow it.
    if (octave < -1 || octave > 9) fail("note out of range '" + shown + "'");
    // Octave -1 starts at 0, hence the + 1: "F#3" is 12 * 4 + 5 + 1 = 54.
    int midi = 12 * (octave + 1) + pc + accidental;
    // A valid octave can still leave the range: G9 is 127, but G#9 would be 128 and Cb-1 would be
    // -1.
    if (midi < 0 || midi > 127) fail("note out of range '" + shown + "'");
    return midi;
}

// Twelve semitones double the frequency: 69 gives 440 Hz, 57 gives 220. Fractions between
// semitones work too.
double midiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

NoteLine parseNotes(const std::string& text, const PatternLookup& patterns, double defaultBeats) {
    NoteLine line;
    std::vector<std::string> stack;
    parseInto(text, patterns, defaultBeats, line, stack);
    return line;
}

}  // namespace synth

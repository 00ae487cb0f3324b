// Written notes of the sequencer: note names ("C5", "F#3", "Bb4") or MIDI numbers, and
// lines of tokens such as "C5:1 E5:0.5 r:0.5 C4+E4+G4:2 @chorus".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

// MIDI number of a note name ("C4" is 60, "A4" is 69) or of a plain number 0..127.
// Throws std::runtime_error when the text is neither.
int parseNote(std::string_view text);
double midiToHz(double midi);

struct NoteEvent {
    double beat = 0;           // start, in beats from the start of the line
    double beats = 1;          // written length
    std::vector<int> pitches;  // MIDI numbers; empty for "x", a hit at the instrument's own pitch
    double velocity = 1;
};

struct NoteLine {
    std::vector<NoteEvent> events;
    double length = 0;  // total beats, rests included
};

// Finds the text of a named pattern, or nullptr when there is none.
using PatternLookup = std::function<const std::string*(const std::string& name)>;

// Token grammar, tokens separated by white space:
//   ITEM[:BEATS[:VELOCITY]]   ITEM is a note, a MIDI number, a chord "C4+E4+G4",
//                             "x" (a hit at the instrument's pitch) or "r" / "-" (a rest);
//                             BEATS is a number or a fraction "1/3" (default: defaultBeats)
//   @NAME                     the tokens of pattern NAME, in place
//   |                         a bar line, ignored (for the reader)
// Throws std::runtime_error naming the bad token.
NoteLine parseNotes(const std::string& text, const PatternLookup& patterns, double defaultBeats = 1.0);

}  // namespace synth

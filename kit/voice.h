#pragma once
// The voice: says the numbers a child touches or takes ("seven"), a calculation
// as it is taken ("three plus four") and each game's sentence of what to do, in
// the device's language, from the clips built under voice/<tag>/ (tools/voice).
// It speaks only while both SoundOn and VoiceOn are set. One utterance at a time
// on its own channel: a newer one stops the older, and the music is ducked
// while it speaks.
#include <array>
#include <string>
#include <vector>

#include "kit/calc_text.h"

namespace cm {

// A game's sentence of what to do, in the seven languages of the language index
// (Spanish, English, French, Italian, Portuguese, Russian, German).
using Sentence = std::array<std::string, 7>;

namespace voice {

constexpr float kDuckGain = 0.3f;  // the music's level while the voice speaks

// Whether the voice speaks now (SoundOn and VoiceOn).
bool on();
// The tag of the clips' folder for a language index ("es", "en", ...; English
// for an index out of 1..7).
std::string tagFor(int languageIndex);

// The clips that say a number: its own clip when the voice has one, otherwise
// its digits one by one; nothing for a negative number.
std::vector<std::string> numberClips(long n, const std::string& tag);
// The clips of a calculation: "3+4", "9-2", "2x3", or one written with "=" and a
// "?" for a missing number (the "?" is not said). Nothing for a text that is not
// a calculation.
std::vector<std::string> calcClips(const std::string& text, const std::string& tag);

void sayNumber(long n);
void sayCalc(const Calc& c);
void sayCalc(const std::string& text);
// The sentence of a game (its scene name).
void saySentence(const std::string& scene);
// Stops what the voice is saying.
void stop();

}  // namespace voice
}  // namespace cm

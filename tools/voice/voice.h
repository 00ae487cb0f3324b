// The voice's clips: what each language says (numbers, the words of a
// calculation, each game's sentence), read from assets/voice/voice.json and
// from the games' values, and spoken by espeak-ng at build time.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "synth/dsp.h"

namespace voice {

// The seven language tags, in the order of the app's language index.
extern const std::vector<std::string> kTags;

// One clip: its file stem under voice/<tag>/ and the text espeak-ng says.
struct Clip {
    std::string stem, text;
    double pauseAfter = 0;  // seconds of silence kept after the words
};

// The sentence a game states in its values: `.say = {"...", ... seven ...}`.
// Returns the seven texts in language order; throws std::runtime_error with the
// place of the fault when the block is there but is not seven plain strings.
// An empty result: the source states no sentence.
std::vector<std::string> sentenceIn(const std::string& source, const std::string& where);

// Every clip of one language: numbers, calculation words and sentences
// (scene name -> seven texts). Throws on an unknown tag or a malformed table.
std::vector<Clip> clipsFor(const nlohmann::json& table, const std::string& tag,
                           const std::map<std::string, std::vector<std::string>>& sentences);

// A WAV file as espeak-ng writes it (16-bit PCM, mono), to samples at its rate.
synth::Buffer parseWav(const std::string& bytes, int* rate);

// Resamples by linear interpolation after a low-pass under the lower Nyquist.
synth::Buffer resample(const synth::Buffer& in, int from, int to);

}  // namespace voice

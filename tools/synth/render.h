// Renders a sound recipe (JSON, format in docs/sound-recipes.md) to mono samples.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "synth/dsp.h"

namespace synth {

constexpr double kEffectPeakDb = -3.0;
constexpr double kMusicPeakDb = -11.0;  // music sits 8 dB under the effects

struct Rendered {
    Buffer samples;        // finished: trimmed, faded (effects) or folded (music), normalised
    bool music = false;
    size_t loopSamples = 0;  // music: the length of one loop (== samples.size())
    double quality = 0.4;    // Vorbis quality asked for by the recipe
};

// Reads a recipe file; // and /* */ comments are allowed. Throws std::runtime_error.
nlohmann::json loadRecipe(const std::string& path);

// Renders and finishes a recipe. Throws std::runtime_error with the place of the fault
// ("layers[2].env: unknown key 'sustian'") when the recipe is wrong.
Rendered renderRecipe(const nlohmann::json& recipe);

// The raw mix of a recipe before finishing (for tests and inspection).
Buffer renderRaw(const nlohmann::json& recipe);

// Finishing steps, applied by renderRecipe.
// Effects: removes leading and trailing quiet, fades the last `fade` seconds to zero and
// scales the peak to peakDb.
void finishEffect(Buffer& buf, double peakDb, double fade, double maxSeconds);
// Music: wraps everything past loopSamples (echo and release tails) onto the start, so the
// loop's end runs straight into its beginning.
Buffer foldLoop(const Buffer& rendered, size_t loopSamples);
void normalise(Buffer& buf, double peakDb);

}  // namespace synth

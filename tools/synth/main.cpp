// cmsynth RECIPE.json OUT.ogg
// Renders one sound recipe to a mono 44.1 kHz Ogg Vorbis file.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "synth/ogg.h"
#include "synth/render.h"

namespace {

double toDb(double v) { return v > 0 ? 20.0 * std::log10(v) : -200.0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cmsynth RECIPE.json OUT.ogg\n");
        return 2;
    }
    const std::string recipePath = argv[1];
    const std::string outPath = argv[2];
    try {
        synth::Rendered r = synth::renderRecipe(synth::loadRecipe(recipePath));
        const double wanted = toDb(synth::peakOf(r.samples));
        // Lossy coding moves the peak of a short transient by up to a decibel or so, and not
        // smoothly with the gain. Measure the decoded file, correct the gain a few times and
        // keep the closest result.
        const synth::Buffer original = r.samples;
        double gainDb = 0, bestGainDb = 0, bestError = 1e9;
        for (int pass = 0; pass < 6; ++pass) {
            const float k = static_cast<float>(std::pow(10.0, gainDb / 20.0));
            for (size_t i = 0; i < original.size(); ++i) r.samples[i] = original[i] * k;
            synth::writeOgg(outPath, r.samples, r.quality);
            const double got = toDb(synth::peakOf(synth::readOgg(outPath)));
            const double error = got - wanted;
            if (std::abs(error) < std::abs(bestError)) {
                bestError = error;
                bestGainDb = gainDb;
            }
            if (std::abs(error) < 0.25) break;
            gainDb -= error * (pass < 3 ? 1.0 : 0.5);
            gainDb = std::min(gainDb, -wanted);  // never ask for more than full scale
        }
        if (bestGainDb != gainDb || std::abs(bestError) >= 0.25) {
            const float k = static_cast<float>(std::pow(10.0, bestGainDb / 20.0));
            for (size_t i = 0; i < original.size(); ++i) r.samples[i] = original[i] * k;
            synth::writeOgg(outPath, r.samples, r.quality);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cmsynth: %s: %s\n", recipePath.c_str(), e.what());
        std::remove(outPath.c_str());
        return 1;
    }
    return 0;
}

// cmsynth RECIPE.json OUT.ogg
// Renders one sound recipe to a mono 44.1 kHz Ogg Vorbis file.
#include <cstdio>
#include <exception>
#include <string>

#include "synth/ogg.h"
#include "synth/render.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cmsynth RECIPE.json OUT.ogg\n");
        return 2;
    }
    const std::string recipePath = argv[1];
    const std::string outPath = argv[2];
    try {
        synth::Rendered r = synth::renderRecipe(synth::loadRecipe(recipePath));
        synth::writeOggAtPeak(outPath, r.samples, r.quality);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cmsynth: %s: %s\n", recipePath.c_str(), e.what());
        std::remove(outPath.c_str());
        return 1;
    }
    return 0;
}

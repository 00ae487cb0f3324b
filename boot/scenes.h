#pragma once
// The app's scenes by name (boot/scenes.cpp): the composition root that knows
// every layer. Nothing but the program, the tests and the benchmarks uses it.
#include <string>
#include <vector>

namespace cm {

// Registers every scene of the app with the scene manager.
void registerScenes();
// The pictures the app's first scene draws first, for EngineConfig::decodeAhead.
std::vector<std::string> firstScenePictures();

}  // namespace cm

#pragma once
// The scene factories of the built games, by scene name (boot/registry.cpp).
// A game of the table without a factory is not built yet.
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/scene.h"

namespace cm {

using SceneFactory = std::function<std::unique_ptr<eng::Scene>()>;
// The factory of a built game's scene, or an empty function.
SceneFactory gameSceneFactory(const std::string& scene);
// Whether game n (1..12) has a scene to enter.
bool gameBuilt(int number);
// Clears what the games save of their own (the 2048 best score), for a reset
// of the progress.
void clearGameTables();
// Another child was chosen: the games' saved tables follow (the 2048 best score).
void reloadGameTables();

}  // namespace cm

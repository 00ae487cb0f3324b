#pragma once
// A child's picture, as the menu's corner, the chooser and the grown-ups' page
// show it: a round badge of the child's colour with the child's animal, one of
// the six standard characters, standing in it (posed once, still).
#include "app/profiles.h"
#include "engine/display/node.h"

namespace cm {

// The badge, `diameter` units across, centred on (0, 0). `current` rings it
// in white and a little wider, as the child now playing.
eng::GroupPtr profilePicture(const Profile& p, float diameter, bool current = false);

}  // namespace cm

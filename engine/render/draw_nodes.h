#pragma once
// How the display tree is drawn (engine/render/draw_nodes.cpp): the nodes'
// draw steps live there; what the frame asks of the tree before it draws is
// here.
#include "engine/display/node.h"
#include "engine/render/draw.h"

namespace eng {

// The last node drawn under `root` that is opaque and covers the whole screen
// (a picture without transparent pixels, or a plain opaque rectangle), or null.
// Sets up the context to skip everything drawn before it. With a veil, says
// in aboveVeil whether that node is drawn after the veil.
const Node* findOccluder(DrawContext& ctx, const Group& root, const Node* veil = nullptr, bool* aboveVeil = nullptr);
// Sets up the context to skip everything drawn before `veil` (a picture
// through it is drawn instead; DrawContext::layThrough).
void hideBelow(DrawContext& ctx, const Node& veil);

}  // namespace eng

#pragma once
// The numbers and the geometry of the planes game: the target of each turn,
// the values of the number clouds and where they fall, when a plane's nose
// hits a cloud, how high each plane flies for its hits, which picture a plane
// shows and how far the child's plane may go. Every draw uses the shared
// generator.
#include "kit/calc_text.h"

namespace cm::aviones {

// Which of a plane's three pictures shows.
enum class Heading { Left = 1, Right = 2, Straight = 3 };

// The target of the next turn: it grows by 2 + random(3 x nivel).
int grownTarget(int target, int nivel);
// A cloud's value: random(2, target + 2), or the target itself one time in three
// (on top of the times the first draw gives it).
int cloudValue(int target);
// The cloud column moves on by 200 + random(50); past 100 units before the
// visible right edge it starts again 50 + random(50) in from the visible left edge.
float nextColumn(float x, float left, float right);

// The nose, where hits are measured: 100 x the plane's scale above its centre.
float noseY(float y, float scale);
// A cloud is hit when its centre is closer than 50 units to the nose.
bool touches(float cloudX, float cloudY, float noseX, float noseY);

// A game plane's height: 150 below the bottom edge, 80 higher for each hit.
float pilotY(float alto, int aciertos);
// The same height kept in view: a plane is 260 units square, so with no hit
// its picture stands on the bottom edge (`bottom` - 130), each hit lifting it
// 80 as before, and it never climbs above `top` + 200.
float pilotYInView(float top, float bottom, int aciertos);
// Two game planes side by side are pushed apart to `apart` between their
// centres, kept within [left, right] (centres); x1 and x2 are changed in place.
// Planes whose heights differ by `clearY` or more pass over each other freely.
void keepApart(float& x1, float y1, float& x2, float y2, float apart, float clearY, float left, float right);
// A game plane's hits after a wrong cloud: one less, never below 1 once it has one.
int afterWrong(int aciertos);
// The score after a wrong cloud: one less, never below 0.
int scoreAfterWrong(int s);
// The child's plane: 100 above the bottom edge, 30 higher for every star.
float playerY(float alto, int s);
// The picture of a plane flying to a target dx units to its right (negative: left).
Heading headingFor(float dx);
// The child's plane keeps its centre at least `margin` inside the visible width.
float keepOnScreen(float x, float left, float right, float margin);

// The largest number a calculation shows, for the progress journal.
int largestOf(const Calc& c);

}  // namespace cm::aviones

#pragma once
// A Box2D world bound to display nodes.
//
// Units. Positions and sizes are content units, in the frame of the bound nodes'
// parents (content coordinates when those groups sit at the origin unscaled, as the
// games' layers do); the world converts to metres with its scale (content units per
// metre). The y axis points down and rotations are degrees clockwise, as on nodes.
// Velocities are content units per second. Gravity is metres per second squared,
// y down ({0, 9.8} is straight down). Forces are newtons and impulses newton-seconds
// (Box2D's own units), y down; density is kg per square metre.
//
// Binding. A body refers to its node weakly. After every step the node takes the
// body's position and rotation; a node moved by code (or a tween) between steps
// takes its body along (a teleport that keeps the velocity). A node that has been
// destroyed, or removed from the tree (itself or an ancestor), loses its body at the
// next step. A body is centred on its node's (x, y), the node's anchor point; the
// node's scale does not change the body's shape.
//
// Stepping. start() registers a frame listener (engine/anim/timer.h) that steps the
// world once per engine tick, 1/60 s. The listener belongs to the owner current at
// start(), so a scene that starts a world has it stopped by its hide step; starting
// again re-registers. step(dt) steps by hand (tests).
//
// Contacts. Begin and end events are collected during the step and delivered after
// it, outside Box2D, so a handler may add or remove bodies and joints, stop the world
// or destroy it. Every "ended" delivered follows a "began" delivered for the same
// pair; a "began" whose body went away before delivery is dropped along with its
// "ended"; events whose node no longer exists are dropped. Contacts ended by a body
// change outside a step (removal, type change) are delivered after the next step.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/display/node.h"

namespace eng {

enum class BodyType { Static, Dynamic, Kinematic };

struct BodyShape {
  enum class Kind { Circle, Box };
  Kind kind = Kind::Circle;
  float radius = 0;         // circle, content units
  float width = 0, height = 0;  // box, content units, centred on the node
  static BodyShape circle(float r) { return {Kind::Circle, r, 0, 0}; }
  static BodyShape box(float w, float h) { return {Kind::Box, 0, w, h}; }
};

// Collision filter: two bodies collide when each one's category is in the other's
// mask, unless they share a group: a positive group always collides, a negative never.
struct BodyFilter {
  std::uint16_t category = 0x0001;
  std::uint16_t mask = 0xFFFF;
  std::int16_t group = 0;
};

struct BodySpec {
  BodyType type = BodyType::Dynamic;
  BodyShape shape;
  float density = 1.0f;
  float friction = 0.3f;
  float bounce = 0.2f;         // restitution
  bool isSensor = false;       // reports contacts, takes part in no collision
  bool isBullet = false;       // continuous collision against other moving bodies
  bool fixedRotation = false;
  bool sleepingAllowed = true; // false: this body never sleeps
  BodyFilter filter;
};

struct PhysicsConfig {
  Vec2 gravity{0, 9.8f};  // m/s^2, y down
  float scale = 30;       // content units per metre
  bool allowSleeping = true;  // false: no body of the world ever sleeps
  int velocityIterations = 8;
  int positionIterations = 3;
  // Sub-stepping for fast bodies (Box2D's time of impact). Slow, large bodies
  // need none, and it is the costliest part of a crowded step.
  bool continuous = true;
};

struct ContactEvent {
  NodePtr a, b;       // the two bound nodes, in the order Box2D reports them
  std::string phase;  // "began" or "ended"
  bool began() const { return phase == "began"; }
};

struct TouchJointSpec {
  float maxForce = 0;        // newtons; 0 or less: 1000 times the body's mass
  float frequency = 5;       // Hz
  float dampingRatio = 0.7f;
};

struct JointHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(JointHandle, JointHandle) = default;
};

struct ContactListenerHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(ContactListenerHandle, ContactListenerHandle) = default;
};

// Names a bound node by a raw pointer or any shared pointer to a node.
struct NodeKey {
  const Node* node = nullptr;
  NodeKey(const Node* n) : node(n) {}  // NOLINT: implicit on purpose
  template <class T>
  NodeKey(const std::shared_ptr<T>& n) : node(n.get()) {}  // NOLINT
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(const PhysicsConfig& cfg = {});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Steps every tick from now on (resumes after pause). Re-registers the per-tick
  // listener under the current owner.
  void start();
  // Keeps every body and joint but stops the per-tick stepping.
  void pause();
  // Stops stepping and removes every body and joint (the settings stay).
  void stop();
  bool running() const;
  bool paused() const;

  // Advances the world by dt seconds: bodies follow moved nodes, Box2D steps, nodes
  // follow bodies, then contact events are delivered. Ignored from inside a handler.
  void step(float dtSeconds);

  void setGravity(float gx, float gy);
  Vec2 gravity() const;
  // Content units per metre; only while the world has no bodies (ignored otherwise).
  bool setScale(float unitsPerMetre);
  float scale() const;
  void setAllowSleeping(bool allow);

  // Binds a body to the node at its current position and rotation. A node that
  // already has a body gets the new one in its place. False (and a log line) if the
  // node is null or the desc is not usable (non-positive or non-finite sizes, ...).
  bool addBody(const NodePtr& node, const BodySpec& desc);
  bool removeBody(NodeKey node);
  bool hasBody(NodeKey node) const;
  std::size_t bodyCount() const;

  bool setType(NodeKey node, BodyType type);
  BodyType type(NodeKey node) const;  // Static when the node has no body
  bool setSensor(NodeKey node, bool sensor);
  bool isSensor(NodeKey node) const;
  bool isAwake(NodeKey node) const;
  float mass(NodeKey node) const;  // kg; 0 for static bodies or no body

  // Forces at the body's centre; they act during the next step.
  bool applyForce(NodeKey node, float fx, float fy);
  bool applyLinearImpulse(NodeKey node, float ix, float iy);
  bool setLinearVelocity(NodeKey node, float vx, float vy);  // content units per second
  Vec2 getLinearVelocity(NodeKey node) const;
  bool setAngularVelocity(NodeKey node, float degPerSecond);
  float getAngularVelocity(NodeKey node) const;

  // A touch (mouse) joint pulling the node's body toward a target; it grips the body
  // at (x, y). Only dynamic bodies can be dragged. Goes with the body.
  JointHandle addTouchJoint(NodeKey node, float x, float y, const TouchJointSpec& desc = {});
  bool setTarget(JointHandle joint, float x, float y);
  void removeJoint(JointHandle joint);
  bool jointActive(JointHandle joint) const;
  std::size_t jointCount() const;

  // Handlers run in the owner current when they were added.
  ContactListenerHandle addContactListener(std::function<void(const ContactEvent&)> fn);
  void removeContactListener(ContactListenerHandle h);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng

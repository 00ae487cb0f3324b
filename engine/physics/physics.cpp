/*
 * Couples display nodes to a Box2D world: nodes hold positions in content units and degrees,
 * bodies in metres and radians. Each step first carries nodes moved by code over to their bodies,
 * then runs Box2D, writes moving bodies back to their nodes and finally delivers contact events.
 * Contacts are queued during the step and handed out afterwards, so handlers may add or remove
 * bodies. Bodies, joints and listeners are known by ever-growing ids, and nodes are held weakly,
 * so the world never keeps a node alive.
 */
#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/anim/timer.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"

namespace eng {
namespace {

// 180 / pi: a node rotation of 90 degrees becomes about 1.571 radians.
constexpr float kDegPerRad = 57.29577951308232f;

bool finite(float v) { return std::isfinite(v); }

// Out of the tree: destroyed already, or the node or an ancestor has been removed.
bool detached(const Node& n) {
  for (const Node* p = &n; p; p = p->parent())
    if (p->removed()) return true;
  return false;
}

b2BodyType toB2(BodyType t) {
  switch (t) {
    case BodyType::Static: return b2_staticBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    default: return b2_dynamicBody;
  }
}

BodyType fromB2(b2BodyType t) {
  switch (t) {
    case b2_staticBody: return BodyType::Static;
    case b2_kinematicBody: return BodyType::Kinematic;
    default: return BodyType::Dynamic;
  }
}

}  // namespace

// bodies and byNode must change together: addBody fills both and destroyBody clears both. The
// public methods look nodes up through find, which also checks that the node is still alive.
struct PhysicsWorld::Impl : public b2ContactListener {
  struct BodyRec {
    NodeWeak node;
    // Kept beside the weak pointer so that the byNode entry can still be erased once the node is
    // gone.
    const Node* key = nullptr;
    b2Body* body = nullptr;
    b2Fixture* fixture = nullptr;
    // What the world last wrote to (or read from) the node; a difference means code moved it.
    float lastX = 0, lastY = 0, lastRot = 0;
    bool warnedBadPos = false;
  };
  // Holds its own node references because a body's record may be erased before the event is
  // delivered.
  struct RawEvent {
    std::uint64_t a = 0, b = 0;
    NodeWeak na, nb;
    bool began = false;
  };
  struct JointRec {
    b2MouseJoint* joint = nullptr;
    std::uint64_t body = 0;
  };
  struct Listener {
    std::uint64_t id = 0;
    std::function<void(const ContactEvent&)> fn;
    std::string owner;
    bool alive = true;
  };
  // Held by the per-tick listener's closure: its destruction means the scheduler
  // dropped the listener (an owner's hide, a reset), so the world no longer steps.
  struct TickToken {
    std::weak_ptr<bool> alive;
    Impl* impl = nullptr;
    std::uint64_t gen = 0;
    ~TickToken() {
      auto a = alive.lock();
      // A restart raises tickGen before dropping the old listener, so the old token no longer
      // matches and cannot switch off the new run.
      if (a && *a && impl->tickGen == gen) impl->running = false;
    }
  };

  PhysicsConfig cfg;
  std::unique_ptr<b2World> world;
  b2Body* ground = nullptr;  // the fixed end of touch joints
  std::map<std::uint64_t, BodyRec> bodies;  // ordered by creation: deterministic walks
  std::unordered_map<const Node*, std::uint64_t> byNode;
  std::map<std::uint64_t, JointRec> joints;
  std::vector<RawEvent> pending;
  std::set<std::pair<std::uint64_t, std::uint64_t>> delivered;  // pairs whose "began" went out
  std::vector<std::shared_ptr<Listener>> listeners;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  ListenerHandle tickListener;
  std::uint64_t tickGen = 0;
  bool running = false, paused = false, stepping = false, dispatching = false;
  std::uint64_t nextBody = 1, nextJoint = 1, nextListener = 1;

  explicit Impl(const PhysicsConfig& c) : cfg(c) {
    // Written as a negated test so that NaN, which fails every comparison, also falls back to the
    // default.
    if (!(cfg.scale > 0) || !finite(cfg.scale)) cfg.scale = 30;
    if (!finite(cfg.gravity.x) || !finite(cfg.gravity.y)) cfg.gravity = {0, 9.8f};
    if (cfg.velocityIterations < 1) cfg.velocityIterations = 8;
    if (cfg.positionIterations < 1) cfg.positionIterations = 3;
    world = std::make_unique<b2World>(b2Vec2(cfg.gravity.x, cfg.gravity.y));
    world->SetAllowSleeping(cfg.allowSleeping);
    world->SetContinuousPhysics(cfg.continuous);
    world->SetContactListener(this);
    b2BodyDef gd;
    ground = world->CreateBody(&gd);
  }

  ~Impl() override {
    // The listener goes while the alive flag is still true, so its token may still touch this
    // object. Once the flag is false, a token that lives on leaves it alone.
    if (tickListener) removeFrameListener(tickListener);
    *alive = false;
    world.reset();  // frees bodies and joints without calling back
  }

  float toM(float units) const { return units / cfg.scale; }
  float toUnits(float m) const { return m * cfg.scale; }

  BodyRec* find(const Node* n) {
    if (!n) return nullptr;
    auto it = byNode.find(n);
    if (it == byNode.end()) return nullptr;
    auto b = bodies.find(it->second);
    if (b == bodies.end()) return nullptr;
    // A node destroyed and a new one made at the same address must not inherit the body.
    NodePtr live = b->second.node.lock();
    return live.get() == n ? &b->second : nullptr;
  }
  const BodyRec* find(const Node* n) const { return const_cast<Impl*>(this)->find(n); }

  // ---- Box2D callbacks: record only ----
  void record(b2Contact* c, bool began) {
    // User data carries the body's id, not a pointer. Box2D locks the world during a step, so
    // nothing may be created or destroyed from here.
    auto ida = static_cast<std::uint64_t>(c->GetFixtureA()->GetBody()->GetUserData().pointer);
    auto idb = static_cast<std::uint64_t>(c->GetFixtureB()->GetBody()->GetUserData().pointer);
    auto ra = bodies.find(ida), rb = bodies.find(idb);
    if (ra == bodies.end() || rb == bodies.end()) return;
    pending.push_back({ida, idb, ra->second.node, rb->second.node, began});
  }
  void BeginContact(b2Contact* c) override { record(c, true); }
  void EndContact(b2Contact* c) override { record(c, false); }

  // ---- bodies ----
  void destroyJointsOf(std::uint64_t bodyId) {
    // Box2D frees a body's joints along with the body. Destroying them here first keeps the joints
    // map from holding dangling pointers.
    for (auto it = joints.begin(); it != joints.end();) {
      if (it->second.body == bodyId) {
        world->DestroyJoint(it->second.joint);
        it = joints.erase(it);
      } else {
        ++it;
      }
    }
  }

  void destroyBody(std::uint64_t id) {
    auto it = bodies.find(id);
    if (it == bodies.end()) return;
    destroyJointsOf(id);
    // Box2D reports the end of the body's touching contacts here, while the record
    // still names its node.
    world->DestroyBody(it->second.body);
    auto bn = byNode.find(it->second.key);
    if (bn != byNode.end() && bn->second == id) byNode.erase(bn);
    bodies.erase(it);
  }

  void destroyAll() {
    for (auto& [id, j] : joints) world->DestroyJoint(j.joint);
    joints.clear();
    while (!bodies.empty()) destroyBody(bodies.begin()->first);
    // Destroying the bodies has just queued their "ended" events; they are dropped, so a stop
    // sends none. If a handler caused the stop, the rest of its batch is skipped too, since no
    // body or delivered pair is left to match.
    pending.clear();
    delivered.clear();
  }

  // Before a step: drop bodies of gone nodes, carry moved nodes' bodies along.
  void prepare() {
    // Ids are collected first because destroyBody erases from the map being walked.
    std::vector<std::uint64_t> gone;
    for (auto& [id, r] : bodies) {
      NodePtr n = r.node.lock();
      if (!n || detached(*n)) {
        gone.push_back(id);
        continue;
      }
      // Exact comparison works because writeBack stores the very values it gives the node. NaN
      // never compares equal, so it falls through to the check below.
      if (n->x == r.lastX && n->y == r.lastY && n->rotation == r.lastRot) continue;
      // The last values stay as they were, so the node is tried again at each step and its body
      // follows once the numbers are finite. The message is logged once per body.
      if (!finite(n->x) || !finite(n->y) || !finite(n->rotation)) {
        if (!r.warnedBadPos) log("physics: node '", n->name, "' has a non-finite position; its body stays");
        r.warnedBadPos = true;
        continue;
      }
      // Uses the node's own x and y with no parent transform. At 30 units per metre, x = 60 places
      // the body at 2 m.
      r.body->SetTransform(b2Vec2(toM(n->x), toM(n->y)), n->rotation / kDegPerRad);
      if (r.body->GetType() != b2_staticBody) r.body->SetAwake(true);
      // Bodies resting on a moved body must not stay asleep in mid-air.
      for (b2ContactEdge* ce = r.body->GetContactList(); ce; ce = ce->next) ce->other->SetAwake(true);
      r.lastX = n->x;
      r.lastY = n->y;
      r.lastRot = n->rotation;
    }
    for (auto id : gone) destroyBody(id);
  }

  // After a step: moving bodies write their place to their nodes.
  void writeBack() {
    for (auto& [id, r] : bodies) {
      // Static bodies are moved by their nodes only, so there is nothing to copy back.
      if (r.body->GetType() == b2_staticBody) continue;
      NodePtr n = r.node.lock();
      if (!n) continue;
      const b2Vec2& p = r.body->GetPosition();
      // Node and last value are set together; otherwise the next prepare would take the world's
      // own motion for a move made by code. At scale 30, 2 m gives 60 units.
      n->x = r.lastX = toUnits(p.x);
      n->y = r.lastY = toUnits(p.y);
      n->rotation = r.lastRot = r.body->GetAngle() * kDegPerRad;
    }
  }

  // Delivers the recorded events. Handlers may change the world, stop it or destroy
  // it; events they cause (removals) are delivered in the same pass.
  void dispatch() {
    if (dispatching) return;
    dispatching = true;
    std::shared_ptr<bool> live = alive;  // this object may be gone after any handler
    while (!pending.empty()) {
      std::vector<RawEvent> batch;
      // Handlers can add to pending by removing bodies. Swapping it out keeps this loop's
      // iterators valid, and the outer loop picks up the additions.
      batch.swap(pending);
      for (RawEvent& ev : batch) {
        // Sorting the ids makes the key independent of order: contacts (7, 3) and (3, 7) both give
        // (3, 7).
        const std::pair<std::uint64_t, std::uint64_t> key = std::minmax(ev.a, ev.b);
        if (ev.began) {
          // One of the bodies was removed since the contact was recorded. As the pair is never
          // marked delivered, its "ended" is skipped as well.
          if (!bodies.count(ev.a) || !bodies.count(ev.b)) continue;
        } else {
          auto d = delivered.find(key);
          // An "ended" goes out only for a pair whose "began" did.
          if (d == delivered.end()) continue;
          delivered.erase(d);
        }
        ContactEvent out{ev.na.lock(), ev.nb.lock(), ev.began ? "began" : "ended"};
        if (!out.a || !out.b) continue;
        // Marked before the handlers run, so that a removal made by one of them still gets its
        // matching "ended".
        if (ev.began) delivered.insert(key);
        // Handlers may add or remove listeners. New ones wait for the next event; removed ones are
        // caught by their alive flag.
        std::vector<std::shared_ptr<Listener>> snapshot = listeners;
        for (auto& l : snapshot) {
          if (!l->alive) continue;
          noteCallback(l->owner);
          if (l->owner != currentOwner()) {
            OwnerScope scope(l->owner);
            l->fn(out);
          } else {
            l->fn(out);
          }
          // The world was destroyed by the handler, so not even the dispatching flag may be
          // touched now.
          if (!*live) return;
        }
      }
    }
    dispatching = false;
  }

  void step(float dt) {
    // Also turns away NaN. With a zero dt nothing happens at all, not even the clearing of bodies
    // whose nodes are gone.
    if (!(dt > 0) || !finite(dt)) return;
    if (stepping || dispatching) {
      log("physics: step from inside a contact handler ignored");
      return;
    }
    stepping = true;
    // Bodies destroyed here may queue "ended" events, which go out with those of this step.
    // Handlers run after writeBack and so see the new positions.
    prepare();
    world->Step(dt, cfg.velocityIterations, cfg.positionIterations);
    writeBack();
    stepping = false;
    dispatch();  // may destroy this world: nothing may follow
  }
};

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(const PhysicsConfig& cfg) : impl_(std::make_unique<Impl>(cfg)) {}
PhysicsWorld::~PhysicsWorld() = default;

// Starts the world or resumes it after a pause, keeping its bodies. Calling it while running just
// replaces the tick listener.
void PhysicsWorld::start() {
  Impl* im = impl_.get();
  std::uint64_t gen = ++im->tickGen;
  if (im->tickListener) removeFrameListener(im->tickListener);
  auto token = std::make_shared<Impl::TickToken>();
  token->alive = im->alive;
  token->impl = im;
  token->gen = gen;
  // The closure owns the token, so dropping the listener destroys the token and clears running.
  // The raw pointer holds because the destructor removes the listener, and nothing follows step,
  // which may destroy the world.
  im->tickListener = addFrameListener([im, token](double) {
    if (im->running && !im->paused) im->step(static_cast<float>(kTickMs / 1000.0));
  });
  im->running = true;
  im->paused = false;
}

// The listener stays registered and its ticks do nothing. A direct call to step still advances the
// world.
void PhysicsWorld::pause() { impl_->paused = true; }

// Removes every body and joint, but keeps gravity, scale and contact listeners for a later start.
void PhysicsWorld::stop() {
  Impl* im = impl_.get();
  ++im->tickGen;
  if (im->tickListener) removeFrameListener(im->tickListener);
  im->tickListener = {};
  im->running = false;
  im->paused = false;
  im->destroyAll();
}

bool PhysicsWorld::running() const { return impl_->running && !impl_->paused; }
bool PhysicsWorld::paused() const { return impl_->paused; }

void PhysicsWorld::step(float dtSeconds) { impl_->step(dtSeconds); }

void PhysicsWorld::setGravity(float gx, float gy) {
  if (!finite(gx) || !finite(gy)) return;
  impl_->cfg.gravity = {gx, gy};
  impl_->world->SetGravity(b2Vec2(gx, gy));
  // Sleeping bodies would otherwise hang where they are under the new gravity.
  for (auto& [id, r] : impl_->bodies)
    if (r.body->GetType() == b2_dynamicBody) r.body->SetAwake(true);
}

Vec2 PhysicsWorld::gravity() const { return impl_->cfg.gravity; }

bool PhysicsWorld::setScale(float unitsPerMetre) {
  if (!(unitsPerMetre > 0) || !finite(unitsPerMetre)) return false;
  // Bodies store metres, so a new scale would shift their nodes: one at 2 m shows at 60 units with
  // scale 30, but at 100 with scale 50.
  if (!impl_->bodies.empty()) {
    log("physics: scale changes only while the world has no bodies");
    return false;
  }
  impl_->cfg.scale = unitsPerMetre;
  return true;
}

float PhysicsWorld::scale() const { return impl_->cfg.scale; }

void PhysicsWorld::setAllowSleeping(bool allow) {
  impl_->cfg.allowSleeping = allow;
  impl_->world->SetAllowSleeping(allow);
}

// Gives the node one body with a single fixture centred on its position. Bad shape, material or
// position values are refused before anything changes, so a node that already has a body keeps it.
bool PhysicsWorld::addBody(const NodePtr& node, const BodySpec& desc) {
  Impl* im = impl_.get();
  if (!node) {
    log("physics: addBody without a node");
    return false;
  }
  const BodyShape& sh = desc.shape;
  bool shapeOk = sh.kind == BodyShape::Kind::Circle ? (sh.radius > 0 && finite(sh.radius))
                                                      : (sh.width > 0 && sh.height > 0 && finite(sh.width) &&
                                                         finite(sh.height));
  bool matOk = desc.density >= 0 && desc.friction >= 0 && desc.bounce >= 0 && finite(desc.density) &&
               finite(desc.friction) && finite(desc.bounce);
  bool posOk = finite(node->x) && finite(node->y) && finite(node->rotation);
  if (!shapeOk || !matOk || !posOk) {
    log("physics: body for '", node->name, "' refused (", !shapeOk ? "shape" : !matOk ? "material" : "position",
        ")");
    return false;
  }
  // A node has at most one body. Replacing it also ends its touch joints and queues "ended" for
  // its contacts.
  if (auto it = im->byNode.find(node.get()); it != im->byNode.end()) im->destroyBody(it->second);

  // Ids are not reused, so queued events of a replaced body cannot be mistaken for events of the
  // new one.
  std::uint64_t id = im->nextBody++;
  b2BodyDef bd;
  bd.type = toB2(desc.type);
  bd.position.Set(im->toM(node->x), im->toM(node->y));
  bd.angle = node->rotation / kDegPerRad;
  bd.bullet = desc.isBullet;
  bd.fixedRotation = desc.fixedRotation;
  bd.allowSleep = desc.sleepingAllowed;
  bd.userData.pointer = static_cast<uintptr_t>(id);
  b2Body* body = im->world->CreateBody(&bd);

  b2CircleShape circle;
  b2PolygonShape box;
  b2FixtureDef fd;
  if (sh.kind == BodyShape::Kind::Circle) {
    circle.m_radius = im->toM(sh.radius);
    fd.shape = &circle;
  } else {
    // SetAsBox takes half extents: a width of 60 units at scale 30 is passed as 1 m, for a box 2 m
    // wide.
    box.SetAsBox(im->toM(sh.width / 2), im->toM(sh.height / 2));
    fd.shape = &box;
  }
  fd.density = desc.density;
  fd.friction = desc.friction;
  fd.restitution = desc.bounce;
  fd.isSensor = desc.isSensor;
  fd.filter.categoryBits = desc.filter.category;
  fd.filter.maskBits = desc.filter.mask;
  fd.filter.groupIndex = desc.filter.group;
  // Box2D copies the shape and definition, so the local objects may go out of scope.
  b2Fixture* fixture = body->CreateFixture(&fd);

  Impl::BodyRec rec;
  rec.node = node;
  rec.key = node.get();
  rec.body = body;
  rec.fixture = fixture;
  rec.lastX = node->x;
  rec.lastY = node->y;
  rec.lastRot = node->rotation;
  im->bodies.emplace(id, rec);
  im->byNode[node.get()] = id;
  return true;
}

bool PhysicsWorld::removeBody(NodeKey node) {
  // Looks up the address alone, unlike find, so a body whose node has already been destroyed can
  // still be removed.
  auto it = impl_->byNode.find(node.node);
  if (!node.node || it == impl_->byNode.end()) return false;
  impl_->destroyBody(it->second);
  return true;
}

bool PhysicsWorld::hasBody(NodeKey node) const { return impl_->find(node.node) != nullptr; }
std::size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

bool PhysicsWorld::setType(NodeKey node, BodyType type) {
  auto* r = impl_->find(node.node);
  if (!r) return false;
  if (r->body->GetType() != toB2(type)) {
    r->body->SetType(toB2(type));  // ends the body's contacts; new ones form at the next step
    if (type != BodyType::Static) r->body->SetAwake(true);
  }
  return true;
}

BodyType PhysicsWorld::type(NodeKey node) const {
  auto* r = impl_->find(node.node);
  // A node without a body also reads as Static; hasBody tells the two apart.
  return r ? fromB2(r->body->GetType()) : BodyType::Static;
}

bool PhysicsWorld::setSensor(NodeKey node, bool sensor) {
  auto* r = impl_->find(node.node);
  if (!r) return false;
  r->fixture->SetSensor(sensor);
  return true;
}

bool PhysicsWorld::isSensor(NodeKey node) const {
  auto* r = impl_->find(node.node);
  return r && r->fixture->IsSensor();
}

bool PhysicsWorld::isAwake(NodeKey node) const {
  auto* r = impl_->find(node.node);
  return r && r->body->IsAwake();
}

float PhysicsWorld::mass(NodeKey node) const {
  auto* r = impl_->find(node.node);
  return r ? r->body->GetMass() : 0.f;
}

bool PhysicsWorld::applyForce(NodeKey node, float fx, float fy) {
  auto* r = impl_->find(node.node);
  if (!r || r->body->GetType() != b2_dynamicBody || !finite(fx) || !finite(fy)) return false;
  // Forces are in newtons and are not scaled. Acting on the centre they cause no spin, and Box2D
  // clears them after the step, so a steady push must be applied again before each one.
  r->body->ApplyForceToCenter(b2Vec2(fx, fy), true);
  return true;
}

bool PhysicsWorld::applyLinearImpulse(NodeKey node, float ix, float iy) {
  auto* r = impl_->find(node.node);
  if (!r || r->body->GetType() != b2_dynamicBody || !finite(ix) || !finite(iy)) return false;
  // Changes the velocity at once: 2 N·s on a 4 kg body adds 0.5 m/s, which is 15 units per second
  // at scale 30.
  r->body->ApplyLinearImpulseToCenter(b2Vec2(ix, iy), true);
  return true;
}

bool PhysicsWorld::setLinearVelocity(NodeKey node, float vx, float vy) {
  auto* r = impl_->find(node.node);
  if (!r || r->body->GetType() == b2_staticBody || !finite(vx) || !finite(vy)) return false;
  // Speeds are in content units per second: 150 at scale 30 becomes 5 m/s. Kinematic bodies are
  // accepted too, unlike for forces and impulses.
  r->body->SetLinearVelocity(b2Vec2(impl_->toM(vx), impl_->toM(vy)));
  return true;
}

Vec2 PhysicsWorld::getLinearVelocity(NodeKey node) const {
  auto* r = impl_->find(node.node);
  if (!r) return {};
  const b2Vec2& v = r->body->GetLinearVelocity();
  return {impl_->toUnits(v.x), impl_->toUnits(v.y)};
}

bool PhysicsWorld::setAngularVelocity(NodeKey node, float degPerSecond) {
  auto* r = impl_->find(node.node);
  if (!r || r->body->GetType() == b2_staticBody || !finite(degPerSecond)) return false;
  r->body->SetAngularVelocity(degPerSecond / kDegPerRad);
  return true;
}

float PhysicsWorld::getAngularVelocity(NodeKey node) const {
  auto* r = impl_->find(node.node);
  return r ? r->body->GetAngularVelocity() * kDegPerRad : 0.f;
}

JointHandle PhysicsWorld::addTouchJoint(NodeKey node, float x, float y, const TouchJointSpec& desc) {
  Impl* im = impl_.get();
  auto* r = im->find(node.node);
  if (!r || r->body->GetType() != b2_dynamicBody) {
    log("physics: a touch joint needs a dynamic body");
    return {};
  }
  if (!finite(x) || !finite(y) || !finite(desc.maxForce) || !(desc.frequency > 0) || !finite(desc.frequency) ||
      !(desc.dampingRatio >= 0) || !finite(desc.dampingRatio)) {
    log("physics: touch joint refused (bad point or settings)");
    return {};
  }
  b2MouseJointDef d;
  d.bodyA = im->ground;
  d.bodyB = r->body;
  // The joint grabs the body at this point, and setTarget later drags that spot along.
  d.target.Set(im->toM(x), im->toM(y));
  // Without a positive limit the pull scales with the body: 2 kg gives 2000 N.
  d.maxForce = desc.maxForce > 0 ? desc.maxForce : 1000.f * r->body->GetMass();
  // Turns frequency and damping ratio into the spring constants Box2D wants. The ground has no
  // mass, so the body's mass alone counts.
  b2LinearStiffness(d.stiffness, d.damping, desc.frequency, desc.dampingRatio, d.bodyA, d.bodyB);
  r->body->SetAwake(true);
  auto* j = static_cast<b2MouseJoint*>(im->world->CreateJoint(&d));
  std::uint64_t id = im->nextJoint++;
  // The body id lets destroyBody find and drop this joint.
  im->joints[id] = {j, static_cast<std::uint64_t>(r->body->GetUserData().pointer)};
  return {id};
}

bool PhysicsWorld::setTarget(JointHandle joint, float x, float y) {
  auto it = impl_->joints.find(joint.id);
  // The joint may have gone with its body; a stale handle then just yields false.
  if (it == impl_->joints.end() || !finite(x) || !finite(y)) return false;
  it->second.joint->SetTarget(b2Vec2(impl_->toM(x), impl_->toM(y)));
  return true;
}

void PhysicsWorld::removeJoint(JointHandle joint) {
  auto it = impl_->joints.find(joint.id);
  if (it == impl_->joints.end()) return;
  impl_->world->DestroyJoint(it->second.joint);
  impl_->joints.erase(it);
}

bool PhysicsWorld::jointActive(JointHandle joint) const { return impl_->joints.count(joint.id) > 0; }
std::size_t PhysicsWorld::jointCount() const { return impl_->joints.size(); }

ContactListenerHandle PhysicsWorld::addContactListener(std::function<void(const ContactEvent&)> fn) {
  if (!fn) return {};
  auto l = std::make_shared<Impl::Listener>();
  l->id = impl_->nextListener++;
  l->fn = std::move(fn);
  // Remembers who registered the listener, so that dispatch can run it under that owner.
  l->owner = currentOwner();
  impl_->listeners.push_back(l);
  return {l->id};
}

void PhysicsWorld::removeContactListener(ContactListenerHandle h) {
  auto& ls = impl_->listeners;
  for (auto it = ls.begin(); it != ls.end(); ++it) {
    if ((*it)->id == h.id) {
      (*it)->alive = false;  // a dispatch in progress holds its own copy
      ls.erase(it);
      return;
    }
  }
}

}  // namespace eng

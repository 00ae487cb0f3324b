#pragma once
// Ownership tags. Every tween, timer, frame listener and touch handler belongs to
// the owner that was current when it was created (a scene's name, or "" for the
// app itself). When a scene has left, anything it owns that still runs is a fault:
// the engine counts such late callbacks so tests can assert there are none.
#include <string>

namespace eng {

const std::string& currentOwner();

// Sets the current owner for the lifetime of the scope.
class OwnerScope {
 public:
  explicit OwnerScope(std::string owner);
  ~OwnerScope();
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

 private:
  std::string saved_;
};

// Marks an owner live (a scene that is on screen) or gone (after its hide step).
void setOwnerAlive(const std::string& owner, bool alive);
bool ownerAlive(const std::string& owner);

// Call before running a callback that belongs to `owner`: counts it if the owner is gone.
void noteCallback(const std::string& owner);
long lateCallbacks();
void resetLateCallbacks();

}  // namespace eng

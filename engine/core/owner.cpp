/*
 * Holds the current owner tag, which scopes swap in and out, and a set of departed owners against
 * which callbacks are checked and counted.
 */
#include "engine/core/owner.h"

#include <set>

#include "engine/core/log.h"

namespace eng {
namespace {
std::string g_owner;
std::set<std::string> g_gone;
long g_late = 0;
}  // namespace

const std::string& currentOwner() { return g_owner; }

// The old tag is moved out before the body installs the new one, so nested scopes must end in
// reverse order.
OwnerScope::OwnerScope(std::string owner) : saved_(std::move(g_owner)) { g_owner = std::move(owner); }
OwnerScope::~OwnerScope() { g_owner = std::move(saved_); }

void setOwnerAlive(const std::string& owner, bool alive) {
  if (owner.empty()) return;
  if (alive) g_gone.erase(owner);
  else g_gone.insert(owner);
}
bool ownerAlive(const std::string& owner) { return owner.empty() || !g_gone.count(owner); }

void noteCallback(const std::string& owner) {
  if (!ownerAlive(owner)) {
    ++g_late;
    log("late callback for scene ", owner);
  }
}
long lateCallbacks() { return g_late; }
void resetLateCallbacks() { g_late = 0; }

}  // namespace eng

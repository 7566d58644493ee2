#pragma once
#include <cstdint>
#include <map>

#include "libs/log/profile_timer.h"

namespace orvan {

class ProfileScope;

// One node of the profile tree. Children are keyed by the address of the
// scope name: two scopes share a node only when they pass the same text.
struct ProfileNode {
  std::map<const char*, ProfileNode> children;
  uint64_t time = 0;
  uint64_t overhead = 0;
  int count = 0;
  ProfileScope* scope = nullptr;
};

// Times a named stretch of code into the profile tree, following the
// nesting of scopes. Single-threaded: the tree and the current scope are not
// locked.
class ProfileScope {
 public:
  explicit ProfileScope(const char* name);
  ~ProfileScope();
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;

  // Ends the measured stretch early; answers the time spent in leaving. The
  // destructor calls it again, which then only adds its own cost.
  uint64_t leave();

  ProfileNode* node() const { return node_; }
  ProfileScope* parent() const { return parent_; }
  const char* name() const { return name_; }

 private:
  void enter();

  ProfileNode* node_ = nullptr;
  ProfileScope* parent_ = nullptr;
  ProfileTimer timer_;
  const char* name_;
  bool entered_ = false;
};

// Nodes of scopes opened with no enclosing scope.
std::map<const char*, ProfileNode>& profile_roots();
ProfileScope* current_profile_scope();
// The calibrated cost of one scope, in profile timer units.
uint64_t profile_scope_overhead();

}  // namespace orvan

/*
 * Keeps a list of the users that borrowed the stack, so that replacing it can tell each of them to
 * let go. The mutex guards the list and the pointer together.
 */
#include "viewer/view_stack_provider.h"

#include <algorithm>

// Users still listed are told to release before the provider goes away.
View_stack_provider::~View_stack_provider() { set_stack(nullptr); }

void View_stack_provider::set_stack(Stack* stack) {
  std::vector<IStack_user*> users;
  Stack* old = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_m);
    // Swapping the list and the pointer in one locked step means a user asking afterwards gets the
    // new stack and is not called for the old one.
    users.swap(users_m);
    old = stack_m;
    stack_m = stack;
  }
  // A user may call release from its release_stack: the list is ours now.
  if (old != nullptr)
    for (IStack_user* user : users) user->release_stack(old);
}

Stack* View_stack_provider::current_stack() const {
  std::lock_guard<std::mutex> guard(lock_m);
  return stack_m;
}

int View_stack_provider::user_count() const {
  std::lock_guard<std::mutex> guard(lock_m);
  return static_cast<int>(users_m.size());
}

Stack* View_stack_provider::get_stack(IStack_user* user) {
  std::lock_guard<std::mutex> guard(lock_m);
  if (stack_m == nullptr) return nullptr;
  // Listed once however often it asks, so a withdrawal calls it once.
  if (user != nullptr && std::find(users_m.begin(), users_m.end(), user) == users_m.end())
    users_m.push_back(user);
  return stack_m;
}

void View_stack_provider::release(IStack_user* user) {
  std::lock_guard<std::mutex> guard(lock_m);
  users_m.erase(std::remove(users_m.begin(), users_m.end(), user), users_m.end());
}

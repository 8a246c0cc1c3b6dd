// Lends a view's stack to its users (reference-line overlays of any view)
// and withdraws it from every one of them when the view's stack changes.
// Thread-safe: users on other views' threads may ask and give back; the
// withdrawal calls each user's release_stack outside the lock.
#pragma once

#include <mutex>
#include <vector>

#include "host/stack.h"

class View_stack_provider : public IStack_provider {
 public:
  explicit View_stack_provider(Stack* stack = nullptr) : stack_m(stack) {}
  View_stack_provider(const View_stack_provider&) = delete;
  View_stack_provider& operator=(const View_stack_provider&) = delete;
  ~View_stack_provider() override;

  // Withdraws the stack lent so far from every user, then lends `stack`.
  void set_stack(Stack* stack);
  Stack* current_stack() const;
  int user_count() const;

  Stack* get_stack(IStack_user* user) override;
  void release(IStack_user* user) override;

 private:
  mutable std::mutex lock_m;
  Stack* stack_m;
  std::vector<IStack_user*> users_m;
};

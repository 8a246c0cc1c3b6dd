/*
 * Collects posts from other threads under one mutex until the view takes them in a single batch.
 * Each post changes the state first and wakes afterwards, so a woken thread finds it there.
 */
#include "viewer/view_inbox.h"

#include "host/pipe_state.h"

void View_inbox::post_command(std::shared_ptr<const Pipe_modifier> command) {
  {
    std::lock_guard<std::mutex> guard(lock_m);
    posts_m.commands.push_back(std::move(command));
  }
  wake();
}

void View_inbox::post_dirty() {
  {
    std::lock_guard<std::mutex> guard(lock_m);
    ++posts_m.dirty_messages;
  }
  wake();
}

void View_inbox::post_repaint() {
  {
    std::lock_guard<std::mutex> guard(lock_m);
    posts_m.repaint = true;
  }
  wake();
}

void View_inbox::set_wake(std::function<void()> wake) {
  std::lock_guard<std::mutex> guard(lock_m);
  wake_m = std::move(wake);
}

void View_inbox::wake() const {
  // The callback is copied and run unlocked, because lock_m is not recursive and the callback may
  // lead to take().
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> guard(lock_m);
    wake = wake_m;
  }
  if (wake) wake();
}

View_inbox::Posts View_inbox::take() {
  std::lock_guard<std::mutex> guard(lock_m);
  Posts taken = std::move(posts_m);
  // Moving leaves the plain members as they were: without this reset, 3 dirty messages would be
  // counted again at the next take.
  posts_m = Posts();
  return taken;
}

int View_inbox::pending_dirty() const {
  std::lock_guard<std::mutex> guard(lock_m);
  return posts_m.dirty_messages;
}

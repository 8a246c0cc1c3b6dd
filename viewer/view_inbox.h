// What reaches a view from other threads: pipeline commands of the views
// synchronised with it and the messages of the bus. Senders only post here
// (and wake the view's thread); the view takes the posts on its own thread,
// so no other thread ever touches its state.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Pipe_modifier;

class View_inbox {
 public:
  // Any thread.
  void post_command(std::shared_ptr<const Pipe_modifier> command);
  void post_dirty();
  // A repaint asked for from another thread than the view's.
  void post_repaint();
  // Called after each post, on the poster's thread; it must only wake the
  // view's thread (it must not call into the view or the sync groups).
  void set_wake(std::function<void()> wake);

  struct Posts {
    std::vector<std::shared_ptr<const Pipe_modifier>> commands;
    int dirty_messages = 0;
    bool repaint = false;
    bool empty() const { return commands.empty() && dirty_messages == 0 && !repaint; }
  };
  // The view's thread: everything posted since the last take, in order.
  Posts take();
  // Dirty messages posted and not yet taken.
  int pending_dirty() const;

 private:
  void wake() const;

  mutable std::mutex lock_m;
  Posts posts_m;
  std::function<void()> wake_m;
};

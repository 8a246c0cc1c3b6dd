// Synchronisation groups of views: a pipeline command applied in one view of
// a group is handed to every other view of the group, which applies it on
// its own thread (see Viewer_view::post_sync_operation). The registry is the
// process's; it is locked, so views on different threads may join, leave and
// send at any time.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class Pipe_modifier;
class Viewer_view;

class View_sync_groups {
 public:
  // Puts `view` in `group` (leaving the one it was in); group 0 is none.
  void join(Viewer_view* view, int group);
  void leave(Viewer_view* view);
  // Hands `command` to every view of `group` but `from`; the number of views
  // it went to.
  int send(const Viewer_view* from, int group, const std::shared_ptr<const Pipe_modifier>& command);
  std::vector<Viewer_view*> members(int group) const;

 private:
  mutable std::mutex lock_m;
  std::map<int, std::vector<Viewer_view*>> groups_m;
};

View_sync_groups& view_sync_groups();

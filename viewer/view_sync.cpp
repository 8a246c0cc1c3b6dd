/*
 * Keeps the process-wide map from group number to member views and passes commands between
 * members. One mutex covers joining, leaving and sending.
 */
#include "viewer/view_sync.h"

#include <algorithm>

#include "viewer/viewer_view.h"

void View_sync_groups::join(Viewer_view* view, int group) {
  std::lock_guard<std::mutex> guard(lock_m);
  // Removing the view from all groups first keeps it in at most one, and makes joining the same
  // group twice harmless.
  for (auto& [number, views] : groups_m) std::erase(views, view);
  std::erase_if(groups_m, [](const auto& entry) { return entry.second.empty(); });
  if (group != 0) groups_m[group].push_back(view);
}

void View_sync_groups::leave(Viewer_view* view) { join(view, 0); }

// Posting under the lock: a view leaves (in its destructor) only between
// sends, so none is posted to once it is gone.
int View_sync_groups::send(const Viewer_view* from, int group,
                           const std::shared_ptr<const Pipe_modifier>& command) {
  if (group == 0 || command == nullptr) return 0;
  // Held while posting, so whatever post_sync_operation runs on this thread must not call back
  // into the registry: the mutex is not recursive.
  std::lock_guard<std::mutex> guard(lock_m);
  const auto it = groups_m.find(group);
  if (it == groups_m.end()) return 0;
  int sent = 0;
  for (Viewer_view* view : it->second) {
    if (view == from) continue;
    view->post_sync_operation(command);
    ++sent;
  }
  return sent;
}

std::vector<Viewer_view*> View_sync_groups::members(int group) const {
  std::lock_guard<std::mutex> guard(lock_m);
  const auto it = groups_m.find(group);
  // A copy, so later joins and leaves do not alter the caller's list.
  return it != groups_m.end() ? it->second : std::vector<Viewer_view*>{};
}

View_sync_groups& view_sync_groups() {
  static View_sync_groups groups;
  return groups;
}

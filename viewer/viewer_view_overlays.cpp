// Viewer_view: owning, activating and removing overlays, and moving them to
// and from the record store.
#include <algorithm>
#include <limits>

#include "host/qk_log.h"
#include "overlay/overlay_registry.h"
#include "viewer/viewer_view_internal.h"

// The image is worked out from the overlay's pipe on each call, so an overlay needs its pipe
// before its image is asked for. A null overlay gives -1.
int Viewer_view::image_of(const QK_Overlay* overlay) const {
  // The view's own overlays work on its active image.
  if (is_view_overlay(overlay)) return active_image_m;
  return overlay != nullptr ? get_pipe_index(overlay->get_pipe()) : -1;
}

// Turns view coordinates into those of the overlay's pane: with the pane at (200, 100), the point
// (250, 130) becomes (50, 30). An overlay whose image is in no pane gets the view coordinates
// unchanged.
QK_Point Viewer_view::to_pane(const QK_Overlay* overlay, int x, int y) const {
  const View_pane* pane = pane_of_image(image_of(overlay));
  return pane != nullptr ? QK_Point(x - pane->x_m, y - pane->y_m) : QK_Point(x, y);
}

// A negative image_index stands for the active image. Returns null, with nothing added, when the
// image has no slot or make_overlay yields nothing for the type.
QK_Overlay* Viewer_view::create_overlay(std::string_view type, int image_index) {
  Operation_scope scope(*this);
  if (image_index < 0) image_index = active_image_m;
  Image_slot* s = slot(image_index);
  if (s == nullptr) return nullptr;
  std::unique_ptr<QK_Overlay> overlay = make_overlay(type, this, get_tool_config(type));
  if (overlay == nullptr) return nullptr;
  overlay->set_pipe(s->pipe.get());
  overlay->set_id(records_m.allocate_id(image_index));
  QK_Overlay* created = add_overlay(std::move(overlay), image_index);
  created->set_picked();
  // Has to follow add_overlay: set_active_overlay refuses an overlay that adopt has not yet given
  // a creation number.
  set_active_overlay(created);
  return created;
}

// Takes ownership even on failure: with no slot for the image, the overlay is destroyed on return.
// New overlays go to the back of the list, which is why offer_press walks it in reverse to reach
// the newest first.
QK_Overlay* Viewer_view::add_overlay(std::unique_ptr<QK_Overlay> overlay, int image_index) {
  Image_slot* s = slot(image_index);
  if (s == nullptr || overlay == nullptr) return nullptr;
  if (overlay->get_pipe() == nullptr) overlay->set_pipe(s->pipe.get());
  s->overlays.push_back(std::move(overlay));
  adopt(s->overlays.back().get());
  request_frame();
  return s->overlays.back().get();
}

std::size_t Viewer_view::overlay_count(int image_index) const {
  const Image_slot* s = slot(image_index);
  return s != nullptr ? s->overlays.size() : 0;
}

void Viewer_view::get_overlays(unsigned image_index, std::vector<QK_Overlay*>& overlays) const {
  overlays.clear();
  // A larger value would not fit the int that slot takes. The result is already cleared, so the
  // caller gets an empty list.
  if (image_index > static_cast<unsigned>(std::numeric_limits<int>::max())) return;
  if (const Image_slot* s = slot(static_cast<int>(image_index))) {
    for (const auto& overlay : s->overlays) overlays.push_back(overlay.get());
  }
}

// Only clears active_m and does not call the overlay's own deactivate(). An overlay that is not
// the active one is still marked, so that its group is laid out again.
void Viewer_view::deactivate_overlay(QK_Overlay* overlay) {
  mark_changed(overlay);
  if (overlay != nullptr && overlay == active_m) {
    active_m = nullptr;
    request_frame();
  }
}

void Viewer_view::set_active_overlay(QK_Overlay* overlay) {
  Operation_scope scope(*this);
  // Every overlay of the view has a creation number.
  const bool owned = sequence_m.contains(overlay) && slot(image_of(overlay)) != nullptr;
  if (!owned) {
    qk_log(qk_log_level::warning, "Viewer_view::set_active_overlay",
           "The overlay does not belong to this view.");
    return;
  }
  QK_Overlay* previous = active_m;
  // Switched before the previous overlay is deactivated, so a call to deactivate_overlay from
  // there no longer matches active_m and cannot clear the new choice.
  active_m = overlay;
  mark_changed(overlay);
  mark_changed(previous);
  if (previous != nullptr && previous != overlay) previous->deactivate();
  request_frame();
}

void Viewer_view::remove_overlay(QK_Overlay* overlay) {
  for (auto& image : images_m) {
    auto& list = image->overlays;
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.get() == overlay; });
    if (it == list.end()) continue;
    if (active_m == overlay) active_m = nullptr;
    // Read while the overlay is still in place, as both the record and the undo entry are keyed by
    // image and id. A negative id means that no record was ever assigned.
    const int index = image_of(overlay);
    if (overlay->get_id() >= 0) {
      records_m.remove_record(index, overlay->get_id());
      undo_removed_m.emplace_back(index, overlay->get_id());
    }
    // The overlay still runs its handler after asking; it goes at the end
    // of the outermost view operation (or of the next one, when the
    // handler was not called through the view).
    forget_overlay(overlay);
    removed_m.push_back(std::move(*it));
    list.erase(it);
    request_frame();
    return;
  }
}

// Does nothing inside a nested operation; the outermost Operation_scope calls it once depth_m is
// back to 0.
void Viewer_view::dispose_removed_overlays() {
  if (depth_m == 0) removed_m.clear();
}

// Unlike remove_overlay, this leaves the records in the store, so restore_records can build the
// overlays again from them.
void Viewer_view::discard_overlays(int image_index) {
  Operation_scope scope(*this);
  Image_slot* s = slot(image_index);
  if (s == nullptr) return;
  if (image_of(active_m) == image_index) active_m = nullptr;
  for (auto& overlay : s->overlays) {
    forget_overlay(overlay.get());
    removed_m.push_back(std::move(overlay));
  }
  // The moves above left null pointers in the list.
  s->overlays.clear();
  request_frame();
}

void Viewer_view::save_records() {
  Operation_scope scope(*this);
  // An overlay saves only after a layout has given it its surface.
  if (update_pending_m) update();
  for (std::size_t i = 0; i < images_m.size(); ++i) {
    const int image_index = static_cast<int>(i);
    auto& list = images_m[i]->overlays;
    for (std::size_t k = 0; k < list.size(); ++k) save_overlay(image_index, list[k].get());
  }
}

// Returns the overlay's id, or -1 when it cannot save its state. The id is returned even if no
// record remains.
int Viewer_view::save_overlay(int image_index, QK_Overlay* overlay) {
  if (overlay->host_can_save_state() == 0) return -1;
  int id = overlay->get_id();
  if (id < 0) {
    id = records_m.allocate_id(image_index);
    overlay->set_id(id);
  }
  const bool created = records_m.get_record(image_index, id) == nullptr;
  if (created) records_m.create_record(image_index, id);
  overlay->save_state();
  // Looked up afresh, since save_state ran in between. Only a record created here is dropped when
  // empty; one that existed before stays.
  const Pipe_overlay* record = records_m.get_record(image_index, id);
  if (created && record != nullptr && record->entries().empty())
    records_m.remove_record(image_index, id);
  return id;
}

// Returns how many overlays were rebuilt. Records whose overlay is already present are skipped, so
// a repeated call adds no duplicates. Messages are appended to problems, which may be null.
int Viewer_view::restore_records(int image_index, std::vector<std::string>* problems) {
  Operation_scope scope(*this);
  Image_slot* s = slot(image_index);
  if (s == nullptr) return 0;
  auto report = [&](int id, const std::string& what) {
    const std::string text =
        "record " + std::to_string(id) + " of image " + std::to_string(image_index) + ": " + what;
    qk_log(qk_log_level::warning, "Viewer_view::restore_records", text);
    if (problems != nullptr) problems->push_back(text);
  };
  // The ids are copied first because restore_state runs overlay code inside the loop below; each
  // record is then looked up again by id.
  std::vector<int> ids;
  for (const Pipe_overlay* record : records_m.get_records(image_index))
    ids.push_back(static_cast<int>(record->get_id()));
  int restored = 0;
  for (const int id : ids) {
    const Pipe_overlay* record = records_m.get_record(image_index, id);
    if (record == nullptr) continue;
    const bool present = std::any_of(s->overlays.begin(), s->overlays.end(),
                                     [&](const auto& o) { return o->get_id() == id; });
    if (present) continue;
    const char* type = restoring_overlay_type(*record);
    if (type == nullptr) {
      report(id, "no \"type\"; kept as it is");
      continue;
    }
    std::unique_ptr<QK_Overlay> overlay = make_overlay(type, this, get_tool_config(type));
    if (overlay == nullptr) {
      report(id, std::string("unknown type \"") + type + "\"; kept as it is");
      continue;
    }
    overlay->set_pipe(s->pipe.get());
    overlay->set_id(id);
    QK_Overlay* restored_overlay = overlay.get();
    s->overlays.push_back(std::move(overlay));
    adopt(restored_overlay);
    // Comes last, when the overlay already has its pipe, its id and its place in the view.
    restored_overlay->restore_state();
    ++restored;
  }
  request_frame();
  return restored;
}

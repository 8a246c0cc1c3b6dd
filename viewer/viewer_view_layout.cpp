// Viewer_view: which overlays a frame lays out. A full frame (update)
// starts the surface afresh and lays out every overlay; a frame of changes
// (process_updates on a surface that keeps retained groups) lays out only
// the overlays marked since the last frame, each into its own group, and
// leaves the others' pictures as they are.
#include <algorithm>

#include "host/image_display.h"
#include "overlay/overlay.h"
#include "viewer/frame_surface.h"
#include "viewer/pane_layer.h"
#include "viewer/viewer_reference.h"
#include "viewer/viewer_view_internal.h"

namespace {

// Group keys: the pane in the upper bits, the overlay's creation number in
// the lower ones, so that groups are shown pane by pane, oldest first, as a
// full frame lays them out.
constexpr int pane_shift = 40;

std::uint64_t group_key(std::size_t pane_index, std::uint64_t sequence) {
  return (static_cast<std::uint64_t>(pane_index) << pane_shift) |
         (sequence & ((std::uint64_t{1} << pane_shift) - 1));
}

// The host's layers of a pane come after its overlays, in the order added.
constexpr std::uint64_t first_layer = (std::uint64_t{1} << pane_shift) - (std::uint64_t{1} << 20);

}  // namespace

void Viewer_view::request_frame() {
  ++update_requests_m;
  update_pending_m = true;
}

void Viewer_view::mark_changed(QK_Overlay* overlay) {
  if (overlay == nullptr) return;
  changed_m.insert(overlay);
  undo_touched_m.insert(overlay);
}

void Viewer_view::mark_all_changed() {
  all_changed_m = true;
  undo_all_m = true;
}

void Viewer_view::adopt(QK_Overlay* overlay) {
  sequence_m[overlay] = next_sequence_m++;
  mark_changed(overlay);
}

void Viewer_view::forget_overlay(QK_Overlay* overlay) {
  sequence_m.erase(overlay);
  changed_m.erase(overlay);
  undo_touched_m.erase(overlay);
  if (const auto it = group_m.find(overlay); it != group_m.end()) {
    dropped_groups_m.push_back(it->second);
    group_m.erase(it);
  }
}

Frame_surface* Viewer_view::groups_surface() const {
  auto* frame = dynamic_cast<Frame_surface*>(display_m);
  return frame != nullptr && frame->keeps_retained_groups() ? frame : nullptr;
}

bool Viewer_view::only_overlays_changed() {
  if (all_changed_m || groups_surface() == nullptr) return false;
  layout_panes();
  if (panes_m.size() != framed_images_m.size()) return false;
  for (std::size_t i = 0; i < panes_m.size(); ++i) {
    if (panes_m[i].image_index_m != framed_images_m[i]) return false;
    // A pipeline that changed moves or repaints what every overlay shows.
    const Image_slot* s = slot(panes_m[i].image_index_m);
    if (s != nullptr && (!s->has_picture || s->picture_revision != s->pipe->get_revision()))
      return false;
  }
  return true;
}

void Viewer_view::lay_out(QK_Overlay* overlay, const View_pane& pane, std::size_t pane_index) {
  Frame_surface* frame = groups_surface();
  if (frame == nullptr) {
    overlay->set(display_m, pane.x_m, pane.y_m, pane.width_m, pane.height_m);
    return;
  }
  const auto sequence = sequence_m.find(overlay);
  if (sequence == sequence_m.end()) return;
  const std::uint64_t key = group_key(pane_index, sequence->second);
  if (const auto it = group_m.find(overlay); it != group_m.end() && it->second != key)
    frame->drop_retained_group(it->second);
  frame->begin_retained_group(key);
  overlay->set(display_m, pane.x_m, pane.y_m, pane.width_m, pane.height_m);
  frame->end_retained_group();
  // An overlay that removed itself while laid out leaves no picture.
  if (sequence_m.contains(overlay))
    group_m[overlay] = key;
  else
    frame->drop_retained_group(key);
}

void Viewer_view::lay_out_layers(const View_pane& pane, std::size_t pane_index) {
  Frame_surface* frame = groups_surface();
  for (std::size_t i = 0; i < layers_m.size(); ++i) {
    if (frame != nullptr) frame->begin_retained_group(group_key(pane_index, first_layer + i));
    layers_m[i]->layout_pane(*this, display_m, pane);
    if (frame != nullptr) frame->end_retained_group();
  }
}

void Viewer_view::update() {
  Operation_scope scope(*this);
  update_pending_m = false;
  // What the layouts below mark stays for the next frame.
  changed_m.clear();
  dropped_groups_m.clear();
  all_changed_m = false;
  group_m.clear();
  layout_panes();
  paint_images();
  framed_images_m.clear();
  for (std::size_t p = 0; p < panes_m.size(); ++p) {
    const View_pane pane = panes_m[p];
    framed_images_m.push_back(pane.image_index_m);
    Image_slot* s = slot(pane.image_index_m);
    if (s == nullptr) continue;
    // Index loop: an overlay may remove itself (or add one) while laid out.
    for (std::size_t i = 0; i < s->overlays.size(); ++i) lay_out(s->overlays[i].get(), pane, p);
    lay_out_layers(pane, p);
  }
  lay_out_view_overlays();
  if (reference_m != nullptr) {
    int width = 0;
    int height = 0;
    if (display_m != nullptr) display_m->get_size(width, height);
    reference_m->layout(display_m, width, height);
  }
  // The new frame started the immediate drawing afresh.
  redraw_immediate(false);
}

void Viewer_view::update_changed() {
  Operation_scope scope(*this);
  update_pending_m = false;
  Frame_surface* frame = groups_surface();
  for (const std::uint64_t key : dropped_groups_m) frame->drop_retained_group(key);
  dropped_groups_m.clear();
  // Retained calls an overlay made by itself (a deactivation lays itself
  // out) are replaced by its group below: it was marked when it changed.
  frame->drop_loose_retained();
  // The changed overlays in the order of their groups.
  std::vector<std::pair<std::uint64_t, QK_Overlay*>> changed;
  for (QK_Overlay* overlay : changed_m) {
    const auto sequence = sequence_m.find(overlay);
    const int image = image_of(overlay);
    for (std::size_t p = 0; p < panes_m.size() && sequence != sequence_m.end(); ++p)
      if (panes_m[p].image_index_m == image && image >= 0)
        changed.emplace_back(group_key(p, sequence->second), overlay);
  }
  changed_m.clear();
  std::sort(changed.begin(), changed.end());
  for (const auto& [key, overlay] : changed) {
    // Laying out one may remove another.
    if (!sequence_m.contains(overlay)) continue;
    lay_out(overlay, panes_m[static_cast<std::size_t>(key >> pane_shift)],
            static_cast<std::size_t>(key >> pane_shift));
  }
  // The view's own overlays and the reference lines draw outside the
  // groups, so they were dropped with the loose calls above: lay them out
  // again.
  lay_out_view_overlays();
  if (reference_m != nullptr) {
    int width = 0;
    int height = 0;
    if (display_m != nullptr) display_m->get_size(width, height);
    reference_m->layout(display_m, width, height);
  }
  // The layers' pictures stay; their immediate drawing follows the active
  // overlay's again.
  redraw_immediate(!layers_m.empty());
}

bool Viewer_view::process_updates() {
  const int dirty = take_posts();
  const bool painted = update_pending_m;
  if (painted) {
    if (only_overlays_changed())
      update_changed();
    else
      update();
  }
  // Stored after the frame, so that the records hold what it laid out.
  if (dirty > 0) close_undo_steps();
  return painted;
}

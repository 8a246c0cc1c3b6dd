// The steps of the pan tool's drags: a pan, a walk through the stack and a
// virtual-3D turn.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "host/image_attributes.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/key_state.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "tools/mini_viewport.h"
#include "tools/pan_overlay.h"
#include "tools/view_commands.h"
#include "tools/virtual_3d.h"

// Turns the motion since the anchor into a relative pan in fractions of the image, then moves the
// anchor to the pointer, so each call handles only the new motion. Returns 0 only when there is no
// image to pan; a step that cannot move anything still counts as handled.
int Pan_overlay::do_pan(int x, int y) {
  Image_pipeline* pipe = get_reference_pipe();
  if (pipe == nullptr || !view_shows_image()) return 0;
  const int index = im_view_m->get_pipe_index(pipe);
  Internal_pipe_state state;
  pipe->get_state(state);
  const double fx = state.visible_fraction_x_m;
  const double fy = state.visible_fraction_y_m;
  if (!(state.fit_m == 0 && (fx <= 1.0 || fy <= 1.0))) return 1;

  const long long mx = static_cast<long long>(x) - anchor_x_m;
  const long long my = static_cast<long long>(y) - anchor_y_m;
  if (GetKeyState(VK_SHIFT) < 0) {
    // The first step with Shift down picks the axis and later steps keep it until Shift is
    // released. A motion of 5 across and 3 down locks to horizontal (1); a tie goes to vertical
    // (2).
    if (axis_lock_m == 0) axis_lock_m = std::llabs(mx) > std::llabs(my) ? 1 : 2;
  } else {
    axis_lock_m = 0;
  }
  const bool horizontal = axis_lock_m == 0 || axis_lock_m == 1;
  const bool vertical = axis_lock_m == 0 || axis_lock_m == 2;
  double dx = 0.0;
  double dy = 0.0;
  if (drag_mode_m == marker_drag) {
    // In floating point: each step is a few pixels, far below the 130
    // pixels that stand for the whole image.
    constexpr double whole_image = Mini_viewport::frame_size;
    if (horizontal) dx = static_cast<double>(mx) / whole_image;
    if (vertical) dy = static_cast<double>(my) / whole_image;
  } else {
    // A pane without size gives no step.
    if (state.pane_width_m <= 0 || state.pane_height_m <= 0) return 1;
    // The sign is negative because the visible part has to move against the pointer for the image
    // to follow it. Dragging 50 pixels right in a 500 pixel pane that shows half the width gives
    // -0.1 * 0.5 = -0.05.
    if (horizontal) dx = -static_cast<double>(mx) / state.pane_width_m;
    if (vertical) dy = -static_cast<double>(my) / state.pane_height_m;
    // In a rotated image the screen's horizontal axis runs along the image's vertical one, so the
    // visible fractions trade places.
    const bool rotated = is_rotated(state.orientation_m) != 0;
    dx *= rotated ? fy : fx;
    dy *= rotated ? fx : fy;
  }
  apply_and_sync(*im_view_m, std::make_unique<Modify_pipe_pan>(dx, dy, Pan_mirroring::of(*pipe)),
                 index);
  im_view_m->schedule_update(0);
  // Both coordinates advance even when an axis is locked, so the suppressed motion is dropped and
  // does not make the image jump once Shift is released.
  anchor_x_m = x;
  anchor_y_m = y;
  return 1;
}

// Converts vertical motion into whole steps through the stack and leaves the remainder for the
// next call. Motion shorter than one step returns early with the anchor untouched, so it adds up.
int Pan_overlay::do_walk(int x, int y) {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  if (im_view_m->get_current_pipe() == nullptr) return 0;
  const long long moved = static_cast<long long>(y) - anchor_y_m;
  const long long steps = moved / stack_increment_m;  // down pages forward
  if (steps == 0) return 1;
  const int count = im_view_m->get_n_images();
  const int before = im_view_m->get_first_image();
  if (every_slice_m == 0) {
    // Computed in long long and held within the stack; an empty stack gives 0.
    const long long wanted = std::clamp<long long>(before + steps, 0, std::max(count - 1, 0));
    if (wanted != before) {
      im_view_m->set_first_image(static_cast<int>(wanted));
      im_view_m->schedule_update(0);
    }
  } else {
    // More steps than images cannot show anything new.
    const long long n = std::min<long long>(std::llabs(steps), std::max(count, 0));
    // Goes through the images one by one, where the branch above jumps straight to the wanted one.
    for (long long i = 0; i < n; ++i) {
      if (steps > 0) {
        im_view_m->next_image(0);
      } else {
        im_view_m->previous_image(0);
      }
    }
  }
  // The anchor moves by the steps taken: the rest of the motion counts
  // towards the next step, so slow motion walks as far as fast motion.
  anchor_y_m = static_cast<int>(anchor_y_m + steps * stack_increment_m);
  anchor_x_m = x;
  if (im_view_m->get_first_image() != before || every_slice_m != 0) dirty();
  return 1;
}

double Pan_overlay::get_virtual_3d_dist(QK_Point a, QK_Point b) const {
  return virtual_3d_distance(a, b);
}

// Adds the motion since the anchor to the angles of the current image and shows the image whose
// angles lie nearest. The table is read again on each call, so the starting angles are those of
// the image now current.
int Pan_overlay::do_virtual_3d(int x, int y) {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  const Image_pipeline* pipe = im_view_m->get_current_pipe();
  if (pipe == nullptr) return 0;
  const auto* image = dynamic_cast<const Image*>(pipe->get_pipe_image());
  if (image == nullptr) return 0;
  std::unique_ptr<float[]> values;
  unsigned count = 0;
  if (image->get_virtual_3d_positions(values, count) == 0) return 0;
  const std::optional<Virtual_3d_table> table = read_virtual_3d_table(values.get(), count);
  if (!table) {
    qk_log(qk_log_level::warning, "Pan_overlay::do_virtual_3d",
           "The image's virtual 3D position table is not usable.");
    return 0;
  }
  const QK_Point current = table->angles[static_cast<std::size_t>(table->current)];
  const QK_Point target = virtual_3d_target(current, static_cast<long long>(x) - v3d_anchor_m.x_m,
                                            static_cast<long long>(y) - v3d_anchor_m.y_m);
  // Returns without moving the anchor, so that small motions add up until they reach the minimum
  // step.
  if (get_virtual_3d_dist(current, target) < min_virtual_3d_step) return 1;
  const int best = nearest_virtual_3d_image(*table, target);
  // The anchor moves only when another image is shown; while the nearest one is still the current
  // one, the motion keeps accumulating. The upper bound guards against a table with more entries
  // than the view has images.
  if (best >= 0 && best != table->current && best < im_view_m->get_original_n_images()) {
    v3d_anchor_m = QK_Point(x, y);
    im_view_m->set_first_image(best);
    im_view_m->schedule_update(0);
    dirty();
  }
  return 1;
}

/*
 * Turns a pointer drag into window centre and width changes on one pipeline. pick chooses between
 * the view and its inset and arms the tool, button_press records the starting window and anchor,
 * and pointer_drag computes new values from the segment's base, not from the previous event.
 * button_release disarms the tool after passing the final values on. The handlers after pick do
 * nothing while picked_m is 0.
 */
#include "tools/win_lev_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/key_state.h"
#include "host/pipe_commands.h"
#include "host/view_config_manager.h"
#include "overlay/overlay_registry.h"
#include "tools/view_commands.h"

QK_REGISTER_OVERLAY("window_level", Win_lev_overlay)

namespace {

constexpr short ctrl_bit = 1;
// The order of the bits matters: pointer_drag tests s >= shift_bit for the axis lock, which holds
// for any combination with Shift or Alt but not for Ctrl alone.
constexpr short shift_bit = 2;
constexpr short alt_bit = 4;

}  // namespace

Win_lev_overlay::Win_lev_overlay(Image_view* view, Tagparse* config)
    : View_tool_overlay(view, config) {
  // At construction the tool would work on the view's current pipeline.
  config_m = read_win_lev_config(config, get_pipe(), "Win_lev_overlay::Win_lev_overlay");
}

Win_lev_overlay::~Win_lev_overlay() = default;

short Win_lev_overlay::GetShiftState() const {
  short state = 0;
  // GetKeyState sets the high bit of its short result while the key is down, which makes the value
  // negative.
  if (GetKeyState(VK_CONTROL) < 0) state |= ctrl_bit;
  if (GetKeyState(VK_SHIFT) < 0) state |= shift_bit;
  if (GetKeyState(VK_MENU) < 0) state |= alt_bit;
  return state;
}

Image_pipeline* Win_lev_overlay::get_pipe() {
  if (im_view_m == nullptr) return nullptr;
  if (inset_mode_m != 0) {
    const QK_Overlay* inset = im_view_m->get_inset_overlay();
    return inset != nullptr ? inset->get_command_pipe() : nullptr;
  }
  if (image_index_m != -1) {
    if (Image_pipeline* pipe = im_view_m->get_displayed_pipe(image_index_m)) return pipe;
    // The remembered image is no longer displayed. Forgetting it makes this call and later ones
    // use the current pipeline, and pointer_drag then passes -1 to the view as well.
    image_index_m = -1;
  }
  return im_view_m->get_current_pipe();
}

bool Win_lev_overlay::view_shows_image() const {
  const int first = im_view_m->get_first_image();
  // The sum is made in long long so that it cannot overflow an int. The caller must have checked
  // im_view_m.
  return static_cast<long long>(first) + im_view_m->get_tile_count() >= 0 &&
         first < im_view_m->get_n_images();
}

int Win_lev_overlay::pick(int x, int y) {
  // Cleared on each pick, so an earlier drag on the inset does not carry over to a press outside
  // it.
  inset_mode_m = 0;
  picked_m = 1;
  if (im_view_m == nullptr) return 1;
  QK_Overlay* inset = im_view_m->get_inset_overlay();
  if (inset != nullptr && inset->pick(x, y) != 0) {
    inset->deactivate();
    inset_mode_m = 1;
  }
  return 1;  // the tool takes every press
}

int Win_lev_overlay::button_press(int x, int y, int, int, unsigned int, void*) {
  if (picked_m == 0 || im_view_m == nullptr) return 0;
  if (im_view_m->get_modified_interaction_mode() != interaction_mode) return 0;
  // Must be set before get_pipe, which looks the pipeline up by this index.
  image_index_m = im_view_m->get_active_image();
  Image_pipeline* pipe = get_pipe();
  if (pipe == nullptr) return 0;
  depth_scale_m = wl_depth_scale(pipe->get_pixel_depth());
  pipe->get_state(start_state_m);
  press_state_m = start_state_m;
  // Seeding the reached values here means a release without any drag hands on the window as it was
  // at the press.
  center_m = start_state_m.window_center_m;
  width_m = start_state_m.window_width_m;
  anchor_x_m = x;
  anchor_y_m = y;
  vertical_enabled_m = horizontal_enabled_m = 1;
  // Keys already held at the press belong to the first segment: the first
  // drag event must not re-anchor and lose the motion since the press.
  modifier_state_m = GetShiftState();
  return 1;
}

// The new anchor and the new base must change together: the displacement restarts at zero, so the
// window does not jump when a modifier key changes. Both axes are unlocked again.
void Win_lev_overlay::start_segment(int x, int y) {
  anchor_x_m = x;
  anchor_y_m = y;
  start_state_m.window_center_m = center_m;
  start_state_m.window_width_m = width_m;
  vertical_enabled_m = horizontal_enabled_m = 1;
}

int Win_lev_overlay::pointer_drag(int x, int y, int, int, unsigned int, void*) {
  if (picked_m == 0 || im_view_m == nullptr) return 0;
  const short s = GetShiftState();
  if (s != modifier_state_m) start_segment(x, y);
  modifier_state_m = s;
  Image_pipeline* pipe = get_pipe();
  if (pipe == nullptr) return 0;
  if (inset_mode_m == 0 && !view_shows_image()) return 0;

  // Screen y grows downwards, so the vertical difference is reversed to make upward motion
  // positive.
  Wl_motion motion{static_cast<double>(x) - anchor_x_m, static_cast<double>(anchor_y_m) - y};
  const double m = s == 0 || s == shift_bit ? 1.0 : config_m.fine_multiplier;
  motion = remap_wl_motion(view_config_manager_g->get_wl_overlay_config(), motion);
  // Done after the remapping, so that it reverses the motion that drives the centre, whichever
  // screen axis that came from.
  if (pipe->get_photometric() == 1) motion.h = -motion.h;
  if (s >= shift_bit) {
    // Once one axis is switched off, the other branch can no longer be taken, so the lock lasts
    // until the next segment or press. If both motions pass the threshold in the same event, the
    // horizontal one wins.
    if (std::fabs(motion.h) > axis_lock_threshold && horizontal_enabled_m != 0) {
      vertical_enabled_m = 0;
    } else if (std::fabs(motion.v) > axis_lock_threshold && vertical_enabled_m != 0) {
      horizontal_enabled_m = 0;
    }
  }
  // With a sensitivity of 100 on a 10-bit image this is 100 * 0.025 = 2.5 per pixel, so 40 pixels
  // to the right raise the centre by 100. A 12-bit image gives 10 per pixel, or 2 with a fine
  // multiplier of 0.2.
  const double f = config_m.sensitivity * rate_per_sensitivity * depth_scale_m * m;
  center_m = start_state_m.window_center_m + horizontal_enabled_m * motion.h * f;
  // Upward motion narrows the window.
  width_m = std::max(start_state_m.window_width_m - vertical_enabled_m * motion.v * f, min_width);

  Internal_pipe_state current;
  pipe->get_state(current);
  std::unique_ptr<Pipe_modifier> command;
  if (config_m.force_absolute != 0) {
    command = std::make_unique<Modify_pipe_wl_abs>(width_m, center_m);
  } else {
    command = std::make_unique<Modify_pipe_wl>(current, width_m, center_m, "");
  }
  // The inset's pipeline is changed directly, because the view's own call addresses its pipelines
  // by image index.
  if (inset_mode_m != 0) {
    command->modify_pipe(pipe);
    pipe->flush_wl(nullptr, nullptr);
    if (output_m != nullptr) output_m->refresh();
  } else {
    im_view_m->apply_pipe_modifier(command.get(), image_index_m);
    im_view_m->update_window_level();
  }
  return 1;
}

int Win_lev_overlay::button_release(int, int, int, int, unsigned int, void*) {
  if (picked_m == 0 || im_view_m == nullptr) return 0;
  if (im_view_m->get_modified_interaction_mode() != interaction_mode) return 0;
  modifier_state_m = 0;
  if (get_pipe() == nullptr) return 0;
  // A drag on the inset stays there and is not sent to the synchronised views.
  if (inset_mode_m == 0) {
    if (!view_shows_image()) return 0;
    // One command for the whole drag, from the window at the press.
    add_sync_command(*im_view_m,
                     std::make_unique<Modify_pipe_wl>(press_state_m, width_m, center_m, ""));
  }
  picked_m = 0;
  im_view_m->deactivate_overlay(this);
  dirty();
  im_view_m->schedule_update(0);
  return 0;
}

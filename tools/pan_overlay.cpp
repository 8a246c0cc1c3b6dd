/*
 * Carries a drag from pick through press, motion and release, and lays out the mini viewport. pick
 * has to come first: it sets picked_m, without which presses and motion are refused, and decides
 * whether the marker can be grabbed. button_press records the anchor and the drag mode,
 * pointer_drag chooses the step method from that mode and the view's current interaction mode, and
 * button_release ends the drag. set stores the marker that the hit test reads, and draws only
 * while picked_m is set.
 */
#include "tools/pan_overlay.h"

#include "host/application.h"
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/key_state.h"
#include "host/message_router.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "overlay/app_text.h"
#include "overlay/display_level.h"
#include "overlay/display_level_message.h"
#include "overlay/overlay_registry.h"
#include "tools/mini_viewport.h"

QK_REGISTER_OVERLAY("pan", Pan_overlay)

namespace {

constexpr const char* no_application = "Application not accessible.";
constexpr int subscription_priority = 1;
constexpr int subscription_domain = 0;

// A configured integer within [low, high], else `out_of_range`; `absent`
// when the key is missing.
int config_in_range(const Application* app, const char* key, int low, int high, int absent,
                    int out_of_range) {
  int value = absent;
  if (!read_config_int(app, key, value)) return absent;
  // A value out of range is replaced, not clamped: a stack increment of 500 becomes 10, not 100.
  // This also keeps the increment at 1 or more, which do_walk needs as it divides by it.
  return value < low || value > high ? out_of_range : value;
}

}  // namespace

Pan_overlay::Pan_overlay(Image_view* view, Tagparse* config) : View_tool_overlay(view, config) {
  if (app_m == nullptr) {
    qk_log(qk_log_level::error, "Pan_overlay::Pan_overlay", no_application);
    display_level_m = level_without_application;
    return;
  }
  stack_increment_m = config_in_range(app_m, "pan_overlay.stack_increment", 1, max_stack_increment,
                                      default_stack_increment, default_stack_increment);
  // A missing level falls back to the default, but one out of range becomes the highest level, so
  // the mini viewport then shows only when the shared level is as high.
  display_level_m = config_in_range(app_m, "pan_overlay.level", Shared_display_level::min_level,
                                    Shared_display_level::max_level, default_level,
                                    Shared_display_level::max_level);
  if (Message_router* router = app_m->get_message_router()) {
    router->subscribe(display_level_message_name, &Pan_overlay::s_set_display_level, this,
                      subscription_priority, subscription_domain);
    // Remembered so that the destructor withdraws only a subscription that was made.
    subscribed_m = true;
  }
  // The shared level belongs to no single overlay: one that finds it present leaves it as it is
  // and skips its configuration key.
  if (!global_display_level.exists()) {
    global_display_level.create_if_absent(config_in_range(
        app_m, "Image_info.*.Default_display_level", Shared_display_level::min_level,
        Shared_display_level::max_level, default_global_level, default_global_level));
  }
}

Pan_overlay::~Pan_overlay() {
  if (app_m == nullptr) {
    qk_log(qk_log_level::error, "Pan_overlay::~Pan_overlay", no_application);
    return;
  }
  if (!subscribed_m) return;
  // The router was given this object as the handler's context, so the subscription must end before
  // the object does.
  if (Message_router* router = app_m->get_message_router())
    router->unsubscribe(display_level_message_name, &Pan_overlay::s_set_display_level, this);
}

void Pan_overlay::s_set_display_level(Message* message, void* context) {
  // The cast is valid because the constructor subscribes with a Pan_overlay pointer as the
  // context.
  auto* overlay = static_cast<Pan_overlay*>(context);
  if (overlay == nullptr) return;
  apply_display_level_message(message, overlay->level_lock_m, overlay->im_view_m);
}

bool Pan_overlay::view_shows_image() const {
  if (im_view_m == nullptr) return false;
  const int first = im_view_m->get_first_image();
  return static_cast<long long>(first) + im_view_m->get_tile_count() >= 0 &&
         first < im_view_m->get_n_images();
}

// Prefers the image remembered by button_press as long as it is among the displayed tiles: with
// first image 4 and 4 tiles, index 6 qualifies and 8 does not. Otherwise the index is forgotten,
// so later calls use the current pipe until another press sets it.
Image_pipeline* Pan_overlay::get_reference_pipe() {
  if (im_view_m == nullptr) return nullptr;
  const int index = image_index_m;
  const int first = im_view_m->get_first_image();
  if (index != -1 && index >= 0 && index < im_view_m->get_n_images() && index >= first &&
      static_cast<long long>(index) < static_cast<long long>(first) + im_view_m->get_tile_count()) {
    if (Image_pipeline* pipe = im_view_m->get_displayed_pipe(index)) return pipe;
  }
  image_index_m = -1;
  return im_view_m->get_current_pipe();
}

// The position is ignored: the tool accepts a pick anywhere as long as the view shows an image.
// Each pick decides afresh whether the mini viewport is shown, since zoom or fit may have changed
// since the last one.
int Pan_overlay::pick(int, int) {
  Image_pipeline* pipe = get_reference_pipe();
  if (pipe == nullptr || !view_shows_image()) return 0;
  Internal_pipe_state state;
  pipe->get_state(state);
  mini_viewport_shown_m = panning_possible(state) ? mini_viewport_enabled_m : 0;
  picked_m = 1;
  return 1;
}

int Pan_overlay::pick_mini_viewport(int x, int y) {
  if (mini_viewport_shown_m == 0) return 0;
  const QK_Rectangle& m = mini_marker_m;
  // Both edges count as inside. The marker is the one stored by the last layout that got past the
  // early returns in set.
  return m.ul_m.x_m <= x && x <= m.lr_m.x_m && m.ul_m.y_m <= y && y <= m.lr_m.y_m ? 1 : 0;
}

void Pan_overlay::end_interaction() {
  // With picked_m cleared, set no longer draws the mini viewport and pointer_drag ignores further
  // motion until the next pick.
  picked_m = 0;
  if (im_view_m != nullptr) im_view_m->deactivate_overlay(this);
}

int Pan_overlay::button_press(int x, int y, int, int, unsigned int, void*) {
  QK_REQUIRE_OR_RETURN(picked_m != 0, "picked_m", 0);
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  const int mode = im_view_m->get_modified_interaction_mode();
  if (mode != pan_mode && mode != walk_mode && mode != virtual_3d_mode) return 0;
  anchor_x_m = x;
  anchor_y_m = y;
  axis_lock_m = 0;
  if (mode == walk_mode) {
    // Walking needs no drag mode, because pointer_drag recognises it by the interaction mode.
    drag_mode_m = no_drag;
    return 1;
  }
  Image_pipeline* current = im_view_m->get_current_pipe();
  // A result of zero or more from GetKeyState means the key is up, so holding Alt keeps the press
  // from starting a turn.
  const bool virtual_3d = current != nullptr && current->is_virtual_3d() != 0 &&
                          GetKeyState(VK_MENU) >= 0 && mode == virtual_3d_mode;
  if (virtual_3d) v3d_anchor_m = QK_Point(x, y);
  if (!view_shows_image() || current == nullptr) return 0;

  int candidate = marker_drag;
  // Only a marker that is shown can be grabbed.
  if (pick_mini_viewport(x, y) == 0) {
    if (virtual_3d) {
      drag_mode_m = virtual_3d_drag;
      return 1;
    }
    candidate = image_drag;
    // Ties the pan to the image active at the press; get_reference_pipe looks it up on each step.
    image_index_m = im_view_m->get_active_image();
  }
  Internal_pipe_state state;
  current->get_state(state);
  if (panning_possible(state)) {
    drag_mode_m = candidate;
    return 1;
  }
  drag_mode_m = virtual_3d ? virtual_3d_drag : no_drag;
  return virtual_3d ? 1 : 0;
}

int Pan_overlay::pointer_drag(int x, int y, int, int, unsigned int, void*) {
  if (picked_m == 0 || im_view_m == nullptr) return 0;
  const int mode = im_view_m->get_modified_interaction_mode();
  if (mode == virtual_3d_mode && drag_mode_m != virtual_3d_drag) {
    // A drag that turns into a rotation midway measures its angles from here, not from an older
    // anchor.
    v3d_anchor_m = QK_Point(x, y);
    drag_mode_m = virtual_3d_drag;
  }
  if (mode == pan_mode && drag_mode_m != marker_drag && drag_mode_m != image_drag)
    drag_mode_m = pick_mini_viewport(x, y) != 0 ? marker_drag : image_drag;
  if (drag_mode_m == virtual_3d_drag) return do_virtual_3d(x, y);
  if (mode == walk_mode) return do_walk(x, y);
  if (drag_mode_m != no_drag) return do_pan(x, y);
  return 0;
}

int Pan_overlay::button_release(int x, int y, int, int, unsigned int, void*) {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  if (picked_m == 0) return 0;
  const int mode = im_view_m->get_modified_interaction_mode();
  if (mode == walk_mode) {
    end_interaction();
    return 1;
  }
  if (mode != pan_mode && mode != virtual_3d_mode) return 0;
  if (drag_mode_m == no_drag || drag_mode_m == virtual_3d_drag) {
    end_interaction();
    return 1;
  }
  // Applies the motion since the last drag event, so the image ends where the pointer was
  // released.
  if (do_pan(x, y) == 0) return 0;
  end_interaction();
  dirty();
  return 1;
}

void Pan_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  store_layout(surface, x, y, width, height);
  if (mini_viewport_shown_m == 0) return;
  // With the tool's own level as the fallback, a missing shared level does not hide the mini
  // viewport.
  if (display_level_m > global_display_level.get_or(display_level_m)) return;
  Image_pipeline* pipe = get_reference_pipe();
  if (pipe == nullptr || !view_shows_image()) return;
  Internal_pipe_state state;
  pipe->get_state(state);
  const Mini_viewport mv = layout_mini_viewport(width, height, state);
  // Stored even without a surface, since pick_mini_viewport needs the marker whether or not it is
  // drawn.
  mini_frame_m = mv.frame;
  mini_marker_m = mv.marker;
  if (surface != nullptr && picked_m != 0) draw_mini_viewport();
}

void Pan_overlay::draw_mini_viewport() {
  Image_display& s = *output_m;
  const auto moved = [](const QK_Rectangle& r, int d) {
    return QK_Rectangle(r.ul_m + QK_Point(d, d), r.lr_m + QK_Point(d, d));
  };
  // The frame is placed in pane coordinates: clipping to the pane makes
  // them relative to it, whichever tile of the surface it is.
  s.set_clip_rect(viewport_clip_rect());
  s.set_color(overlay_color::shadow);
  s.set_line_width(1);
  s.add_rectangle(moved(mini_marker_m, 1), 0);
  // The frame's lower right corner lies at the pane's width and height, so it is shifted inwards
  // to stay within the clip. In a 500 by 400 pane the frame ends at 500, 400, its shadow at 499,
  // 399 and its coloured copy at 498, 398.
  s.add_rectangle(moved(mini_frame_m, -1), 0);
  s.set_color(color_m);
  s.add_rectangle(mini_marker_m, 0);
  s.add_rectangle(moved(mini_frame_m, -2), 0);
  s.reset_clip();
}

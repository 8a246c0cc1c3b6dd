#include "annotation/point_overlay.h"

#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "overlay/hit_test.h"
#include "overlay/overlay_registry.h"
#include "overlay/pick_result.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"
#include "overlay/shadowed_figure.h"

QK_REGISTER_OVERLAY("annotation_point", Point_overlay)

namespace {

constexpr int marker_radius = 7;
// The ring around the marker of the active point.
constexpr int selection_ring_radius = 2 * marker_radius;
constexpr int line_width = 1;
// The pictures log their missing pipeline without a full stop.
constexpr std::string_view pipe_not_specified_short = "Pipe not specified";
const QK_Point diagonal_shadow(1, 1);

}  // namespace

Point_overlay::Point_overlay(Image_view* view, Tagparse* config)
    : Two_click_editing<Point_overlay>(view, config),
      marker_m(QK_Point(), marker_radius, marker_radius) {
  visible_m = 1;
}

// The hit area is the inside of the marker's circle around the mapped centre.
int Point_overlay::pick_test(int x, int y) { return pick_test(x, y, nullptr); }

int Point_overlay::pick_test(int x, int y, Drag_state* ds) {
  return report_hit(check_circle_interior(marker_m, pipe_m, x, y) != 0, POINT, ds);
}

void Point_overlay::deactivate() { deactivate_and_relayout(drag_state_m); }

int Point_overlay::grab(int x, int y) { return pick_test(x, y, &drag_state_m); }

void Point_overlay::move_dragged(int x, int y) {
  if (drag_state_m == POINT && in_viewport(x, y)) marker_m.center_m = to_image(x, y);
}

// Event handlers.

int Point_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                             unsigned int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  return remove_on_deletion_key(key, ascii, "Point_overlay::key_press", "Image view not set.");
}

int Point_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (!require_pipe("Point_overlay::button_press")) return 0;
  if (button != 1) return other_button_result();
  if (!is_complete()) {
    // The first click places the point, complete at once: no drag starts,
    // so the placement itself is the change to store.
    marker_m.center_m = to_image(x, y);
    create_state_m = complete_state;
    dirty();
    return 1;
  }
  return grab_step(x, y);
}

int Point_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  return release_step_with_pipe("Point_overlay::button_release", x, y, button);
}

int Point_overlay::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                                void*) {
  return drag_step_with_pipe("Point_overlay::pointer_drag", x, y, buttons, modifiers, state);
}

int Point_overlay::pointer_move(int, int, int, unsigned int, void*) { return 1; }

// Drawing: the marker at the mapped centre, its size in device pixels.

void Point_overlay::render(Draw_mode mode) {
  const QK_Point c = to_device(marker_m.center_m);
  const int r = marker_m.x_radius_m;
  const Figure_part marker[] = {
      Figure_part(QK_Ellipse(c, marker_m.x_radius_m, marker_m.y_radius_m)),
      {QK_Line(c.x_m, c.y_m - r, c.x_m, c.y_m + r), diagonal_shadow},
      {QK_Line(c.x_m - r, c.y_m, c.x_m + r, c.y_m), diagonal_shadow},
  };
  const Drawing_sink sink(*output_m, mode);
  sink.set_clip_rect(viewport().clip_rect());
  sink.set_line_width(line_width);
  sink.set_color(overlay_color::shadow);
  draw_shadowed_figure(sink, marker, color_m);
  if (sink.is_immediate()) {
    const Figure_part ring[] = {
        Figure_part(QK_Ellipse(c, selection_ring_radius, selection_ring_radius))};
    sink.set_color(overlay_color::shadow);
    draw_shadowed_figure(sink, ring, color_m);
  }
  sink.reset_clip();
}

void Point_overlay::draw() {
  if (!require_pipe("Point_overlay::draw", pipe_not_specified_short)) return;
  if (ready_to_draw()) render(Draw_mode::immediate);
}

void Point_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  if (!require_pipe("Point_overlay::set", pipe_not_specified_short)) return;
  if (accept_layout(surface, x, y, width, height)) render(Draw_mode::retained);
  // A new point asks once for its record to be stored, so it is kept even
  // when it is never edited. The common save needs the view.
  if (initial_save_done_m == 0 && ps_overlay_m == 0 && sr_overlay_m == 0) {
    if (im_view_m != nullptr) QK_Overlay::save_state();
    initial_save_done_m = 1;
  }
}

// Stored record.

void Point_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Point_overlay::save_state")) return;
  record->put_value("type", "annotation_point");
  record->put_value("x", int_text(marker_m.center_m.x_m));
  record->put_value("y", int_text(marker_m.center_m.y_m));
}

void Point_overlay::restore_state(Pipe_overlay* record) {
  if (!record_to_restore(record, "Point_overlay::restore_state")) return;
  const Coordinate_key keys[] = {
      {"x", &marker_m.center_m.x_m, "X-coordinate is not set properly."},
      {"y", &marker_m.center_m.y_m, "Y-coordinate is not set properly."},
  };
  read_coordinate_keys(*record, keys, "Point_overlay::restore_state");
  create_state_m = complete_state;
}

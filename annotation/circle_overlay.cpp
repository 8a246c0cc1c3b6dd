/*
 * Draws and edits a circle that is stored as a centre and two equal radii in image pixels.
 * Two_click_editing drives the construction through the hooks here: place_first sets the centre,
 * follow_pointer and place_second set the radius. Later, grab records in drag_state_m which part
 * was hit, and move_dragged resizes the circle or shifts it accordingly. Limits are checked in
 * device pixels against the viewport, while results are stored in image pixels. Both drawing
 * paths, draw and set, end in render.
 */
#include "annotation/circle_overlay.h"

#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "overlay/hit_test.h"
#include "overlay/overlay_registry.h"
#include "overlay/pick_result.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"
#include "overlay/shadowed_figure.h"

QK_REGISTER_OVERLAY("annotation_circle", Circle_overlay)

namespace {

constexpr int line_width = 2;
// The move handler and the pictures log their missing pipeline without a full stop.
constexpr std::string_view pipe_not_specified_short = "Pipe not specified";

// Distance between two points, truncated toward zero.
int truncated_distance(const QK_Point& a, const QK_Point& b) {
  return static_cast<int>(dist_point_point(a, b));
}

}  // namespace

Circle_overlay::Circle_overlay(Image_view* view, Tagparse* config)
    : Two_click_editing<Circle_overlay>(view, config) {
  visible_m = 1;
}

int Circle_overlay::pick_test(int x, int y) { return pick_test(x, y, nullptr); }

int Circle_overlay::pick_test(int x, int y, Drag_state* ds) {
  int where = 0;
  const bool hit = check_circle_point(circle_m, pipe_m, x, y, where) != 0;
  // The cast relies on the Drag_state values being those the circle hit test puts into `where`.
  return report_hit(hit, static_cast<Drag_state>(where), ds);
}

void Circle_overlay::deactivate() { deactivate_and_relayout(drag_state_m); }

// Construction and editing: the hooks of Two_click_editing.

void Circle_overlay::set_radius(int radius) {
  // Both radii must stay equal: drawing, moving and saving read only x_radius_m.
  circle_m.x_radius_m = radius;
  circle_m.y_radius_m = radius;
}

// The centre is converted at once, so it stays on the same image point when the view is zoomed or
// panned.
void Circle_overlay::place_first(int x, int y) { circle_m.center_m = to_image(x, y); }

void Circle_overlay::place_second(int x, int y) {
  // Both points are in image pixels: centre (10, 10) and pointer (13, 14) give a radius of 5.
  set_radius(truncated_distance(to_image(x, y), circle_m.center_m));
}

void Circle_overlay::resize_to(int x, int y, bool may_touch_edge) {
  const QK_Point c = to_device(circle_m.center_m);
  // This radius, in device pixels, serves only the viewport test; the one that is stored is
  // measured again in image pixels.
  const int r = truncated_distance(c, QK_Point(x, y));
  // The circle's box, grown by one pixel where it may not touch the edge.
  const int low = may_touch_edge ? 0 : 1;
  const Viewport v = viewport();
  // A circle that would leave the viewport is refused, not cut down, so the last accepted radius
  // stays. With the centre at x = 40 and r = 40 the left side is at 0: a rim drag accepts it,
  // while follow_pointer gets -1 and refuses it.
  if (c.x_m - r - low < 0 || c.y_m - r - low < 0 || c.x_m + r >= v.width || c.y_m + r >= v.height)
    return;
  set_radius(truncated_distance(circle_m.center_m, to_image(x, y)));
}

void Circle_overlay::follow_pointer(int x, int y) { resize_to(x, y, false); }

// A hit test with a destination: the part that was hit lands in drag_state_m, where move_dragged
// finds it.
int Circle_overlay::grab(int x, int y) { return pick_test(x, y, &drag_state_m); }

void Circle_overlay::move_dragged(int x, int y) {
  if (drag_state_m == RIM) {
    resize_to(x, y, true);
    return;
  }
  // In other states there is nothing to move, so the centre is left alone.
  if (drag_state_m != CENTRE) return;
  // The centre follows the pointer as far as the whole circle stays inside.
  const QK_Point c = to_device(circle_m.center_m);
  // The radius on the screen is found by converting a point on the rim, since the stored radius is
  // in image pixels and does not include the zoom.
  const int r = truncated_distance(
      c, to_device(QK_Point(circle_m.center_m.x_m - circle_m.x_radius_m, circle_m.center_m.y_m)));
  const Viewport v = viewport();
  if (x < r) x = r;
  // In a viewport 200 wide with r = 30, a pointer at 190 is set back to 169, which puts the rim at
  // 199, the last column; a pointer at 10 is moved up to 30 by the line above.
  if (x + r >= v.width) x = v.width - r - 1;
  if (y < r) y = r;
  if (y + r >= v.height) y = v.height - r - 1;
  circle_m.center_m = to_image(x, y);
}

// Event handlers.

int Circle_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                              unsigned int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  return remove_on_deletion_key(key, ascii, "Circle_overlay::key_press", "Image view not set.");
}

int Circle_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  return press_step_with_pipe("Circle_overlay::button_press", x, y, button);
}

int Circle_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  return release_step_with_pipe("Circle_overlay::button_release", x, y, button);
}

int Circle_overlay::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                                 void*) {
  return drag_step_with_pipe("Circle_overlay::pointer_drag", x, y, buttons, modifiers, state);
}

int Circle_overlay::pointer_move(int x, int y, int, unsigned int, void*) {
  // The check is passed as a callable, so move_step decides when to run it.
  return move_step(x, y, [this] {
    return require_pipe("Circle_overlay::pointer_move", pipe_not_specified_short);
  });
}

// Drawing: the circle with its shadow and, while active, its centre handle.

void Circle_overlay::render(Draw_mode mode) {
  const QK_Point c = to_device(circle_m.center_m);
  const QK_Point rim =
      to_device(QK_Point(circle_m.center_m.x_m + circle_m.x_radius_m, circle_m.center_m.y_m));
  // Adding 0.5 rounds to the nearest pixel, where the editing code truncates: 28.6 is drawn as 29.
  const int r = static_cast<int>(dist_point_point(c, rim) + 0.5);
  const Figure_part parts[] = {Figure_part(QK_Ellipse(c, r, r))};
  const Drawing_sink sink(*output_m, mode);
  const Shadow_frame frame(sink, viewport().clip_rect(), line_width);
  // The centre is the only handle, handed over as a span of one point; it refers to the local c,
  // which outlives the call.
  draw_shadowed_figure(sink, parts, color_m, std::span<const QK_Point>(&c, 1));
}

void Circle_overlay::draw() {
  if (!require_pipe("Circle_overlay::draw", pipe_not_specified_short)) return;
  if (ready_to_draw()) render(Draw_mode::immediate);
}

void Circle_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  // Without a pipeline the new layout is not accepted at all, because this check comes before
  // accept_layout.
  if (!require_pipe("Circle_overlay::set", pipe_not_specified_short)) return;
  if (accept_layout(surface, x, y, width, height)) render(Draw_mode::retained);
}

// Stored record.

void Circle_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Circle_overlay::save_state")) return;
  record->put_value("type", "annotation_circle");
  record->put_value("x", int_text(circle_m.center_m.x_m));
  record->put_value("y", int_text(circle_m.center_m.y_m));
  // One radius is enough because set_radius keeps both the same, and restore_state reads this key
  // into each of them.
  record->put_value("radius", int_text(circle_m.x_radius_m));
}

void Circle_overlay::restore_state(Pipe_overlay* record) {
  if (!record_to_restore(record, "Circle_overlay::restore_state")) return;
  // "radius" sets both radii, and a missing one is reported for each.
  const Coordinate_key keys[] = {
      {"x", &circle_m.center_m.x_m, "X-coordinate is not set properly."},
      {"y", &circle_m.center_m.y_m, "Y-coordinate is not set properly."},
      {"radius", &circle_m.x_radius_m, "Circle radius is not set properly."},
      {"radius", &circle_m.y_radius_m, "Circle radius is not set properly."},
  };
  read_coordinate_keys(*record, keys, "Circle_overlay::restore_state");
  // The circle counts as finished whatever the record contained, so the next press edits it
  // instead of placing a centre.
  create_state_m = complete_state;
}

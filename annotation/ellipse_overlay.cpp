/*
 * Draws, edits and stores an ellipse whose centre and radii are kept in image pixels, while the
 * pointer events arrive in device pixels. The handlers check the button and the pipeline, then
 * pass the position to the steps of Two_click_editing, which come back through the place_first,
 * place_second, follow_pointer, grab and move_dragged hooks. The hit test sets drag_state_m, and
 * move_dragged reads it to choose between moving the centre and reshaping. Limits are tested in
 * device pixels against the viewport, and the result is mapped back with to_image.
 */
#include "annotation/ellipse_overlay.h"

#include <cstdlib>

#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "overlay/handles.h"
#include "overlay/hit_test.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"
#include "overlay/shadowed_figure.h"

// save_state writes the same text as the record's "type", so the two must stay equal.
QK_REGISTER_OVERLAY("annotation_ellipse", Ellipse_overlay)

namespace {
constexpr int line_width = 2;
}  // namespace

Ellipse_overlay::Ellipse_overlay(Image_view* view, Tagparse* config)
    : Two_click_editing<Ellipse_overlay>(view, config) {
  visible_m = 1;
}

int Ellipse_overlay::pick_test(int x, int y) { return pick_test(x, y, nullptr); }

// Returns 1 for a hit on the rim too, so the ellipse can be picked there although nothing is
// dragged. A null `ds` asks for the hit alone.
int Ellipse_overlay::pick_test(int x, int y, Drag_state* ds) {
  if (!require_pipe("Ellipse_overlay::pick_test")) return 0;
  int where = 0;
  if (check_ellipse_point(ellipse_m, pipe_m, x, y, where) == 0) {
    if (ds != nullptr) *ds = NOTHING;
    return 0;
  }
  // A rim hit (where 0) leaves the drag state as it was.
  if (ds != nullptr && where != 0) *ds = static_cast<Drag_state>(where);
  return 1;
}

void Ellipse_overlay::deactivate() {
  QK_PRECONDITION(im_view_m != nullptr, "im_view_m");
  deactivate_and_relayout(drag_state_m);
}

// Construction and editing: the hooks of Two_click_editing.

void Ellipse_overlay::place_first(int x, int y) { ellipse_m.center_m = to_image(x, y); }

// Takes pointer minus centre, so the signs show which corner was clicked: centre (50, 40) and
// corner (80, 25) give radii 30 and -15.
void Ellipse_overlay::place_second(int x, int y) {
  const QK_Point r = to_image(x, y) - ellipse_m.center_m;
  ellipse_m.x_radius_m = r.x_m;
  ellipse_m.y_radius_m = r.y_m;
}

// Works in device pixels for the limits and in image pixels for the radii. With the centre mapped
// to (100, 80) and the pointer at (130, 60), the mirror is (70, 100); at a scale of one the radii
// become -30 and 20.
void Ellipse_overlay::reshape_to(int x, int y, int low) {
  const QK_Point c = to_device(ellipse_m.center_m);
  const QK_Point mirror(2 * c.x_m - x, 2 * c.y_m - y);
  const Viewport v = viewport();
  // `low` shifts the left and top limits alone; on the right and bottom the last accepted pixel is
  // width - 1 or height - 1 for both callers.
  auto fits = [&](const QK_Point& p) {
    return p.x_m >= low && p.y_m >= low && p.x_m < v.width && p.y_m < v.height;
  };
  // The pointer and its mirror are opposite corners of the bounding box, so the whole box fits
  // when both do. A refused position leaves the radii unchanged instead of clamping them.
  if (!fits(QK_Point(x, y)) || !fits(mirror)) return;
  const QK_Point r = ellipse_m.center_m - to_image(x, y);
  ellipse_m.x_radius_m = r.x_m;
  ellipse_m.y_radius_m = r.y_m;
}

// The rubber band refuses a pointer on the left or top edge; a corner drag
// accepts it.
void Ellipse_overlay::follow_pointer(int x, int y) { reshape_to(x, y, 1); }

int Ellipse_overlay::grab(int x, int y) { return pick_test(x, y, &drag_state_m); }

void Ellipse_overlay::move_dragged(int x, int y) {
  if (drag_state_m == CORNER) {
    reshape_to(x, y, 0);
    return;
  }
  // After a rim hit the state may still be NOTHING, and the drag then changes no geometry.
  if (drag_state_m != CENTRE) return;
  // The centre follows the pointer as far as the bounding box stays inside.
  // The half-sizes are magnitudes: the radii are negative after most drags.
  const QK_Point c = to_device(ellipse_m.center_m);
  // Mapping a corner and subtracting the mapped centre gives the half-sizes at the current zoom;
  // an offset in the mapping cancels out.
  const QK_Point q =
      to_device(ellipse_m.center_m - QK_Point(ellipse_m.x_radius_m, ellipse_m.y_radius_m));
  const int a = std::abs(c.x_m - q.x_m);
  const int b = std::abs(c.y_m - q.y_m);
  // Clamps the centre so that the box ends on the last pixel at the latest. With a half-width of
  // 30 and a viewport 200 wide, a pointer at x = 190 is set back to 169, and the right edge falls
  // on 199. Each second test sees the value already adjusted by the first.
  const Viewport v = viewport();
  if (x - a < 0) x = a;
  if (x + a >= v.width) x = v.width - a - 1;
  if (y - b < 0) y = b;
  if (y + b >= v.height) y = v.height - b - 1;
  ellipse_m.center_m = to_image(x, y);
}

// Event handlers.

int Ellipse_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                               unsigned int, unsigned int, void*) {
  // Other keys return 0 before the view is required; only a deletion needs it.
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (!is_deletion_key(key, ascii)) return 0;
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  return remove_self();
}

int Ellipse_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (button != 1) return other_button_result();
  if (!require_pipe("Ellipse_overlay::button_press")) return 0;
  return press_step(x, y);
}

int Ellipse_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  return release_step_with_pipe("Ellipse_overlay::button_release", x, y, button);
}

int Ellipse_overlay::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                                  void*) {
  return drag_step_with_pipe("Ellipse_overlay::pointer_drag", x, y, buttons, modifiers, state);
}

int Ellipse_overlay::pointer_move(int x, int y, int, unsigned int, void*) {
  // The pipeline check is handed over as a callable, so move_step decides whether and when it
  // runs.
  return move_step(x, y, [this] { return require_pipe("Ellipse_overlay::pointer_move"); });
}

// Drawing: the ellipse with its shadow; while active also the centre
// handle, a second outline one pixel up and left, and the corner handles
// around that outline.

QK_Point Ellipse_overlay::device_radii(const QK_Point& device_centre) const {
  return to_device(ellipse_m.center_m + QK_Point(ellipse_m.x_radius_m, ellipse_m.y_radius_m)) -
         device_centre;
}

// Dereferences output_m, so draw() and set() call it only after ready_to_draw() or
// shows_retained_picture() has agreed. The radii may be negative here, as device_radii keeps their
// signs.
void Ellipse_overlay::render(Draw_mode mode) {
  const QK_Point c = to_device(ellipse_m.center_m);
  const QK_Point r = device_radii(c);
  const Figure_part parts[] = {Figure_part(QK_Ellipse(c, r.x_m, r.y_m))};
  const Drawing_sink sink(*output_m, mode);
  const Shadow_frame frame(sink, viewport().clip_rect(), line_width);
  draw_shadowed_figure(sink, parts, color_m, std::span<const QK_Point>(&c, 1));
  // The retained picture ends here; the second outline and the corner handles belong to the
  // immediate one.
  if (!sink.is_immediate()) return;
  const QK_Point d = c - QK_Point(1, 1);
  sink.ellipse(QK_Ellipse(d, r.x_m, r.y_m), 0);
  // With c at (100, 80) and radii 30 and 20, d is (99, 79) and the handles sit at (69, 59), (69,
  // 99), (129, 99) and (129, 59). Negative radii give the same four points in another order.
  const QK_Point corners[] = {{d.x_m - r.x_m, d.y_m - r.y_m},
                              {d.x_m - r.x_m, d.y_m + r.y_m},
                              {d.x_m + r.x_m, d.y_m + r.y_m},
                              {d.x_m + r.x_m, d.y_m - r.y_m}};
  for (const QK_Point& k : corners) draw_shadowed_handle(sink, k, color_m);
}

void Ellipse_overlay::draw() {
  // Tested before the pipeline, which is asked for only when there is something to draw.
  if (!ready_to_draw()) return;
  if (require_pipe("Ellipse_overlay::draw")) render(Draw_mode::immediate);
}

void Ellipse_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  // The layout is stored first, so it is kept even when the pipeline is missing. The layout rules
  // run before the test for the retained picture, so that test sees their result.
  store_layout(surface, x, y, width, height);
  if (!require_pipe("Ellipse_overlay::set")) return;
  apply_layout_rules();
  if (shows_retained_picture()) render(Draw_mode::retained);
}

// Stored record: the centre and the magnitudes of the radii.

void Ellipse_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Ellipse_overlay::save_state")) return;
  record->put_value("type", "annotation_ellipse");
  record->put_value("x", int_text(ellipse_m.center_m.x_m));
  record->put_value("y", int_text(ellipse_m.center_m.y_m));
  // Radii of -30 and 20 are stored as 30 and 20, so the record doesn't depend on which corner was
  // dragged.
  record->put_value("xradius", int_text(std::abs(ellipse_m.x_radius_m)));
  record->put_value("yradius", int_text(std::abs(ellipse_m.y_radius_m)));
}

void Ellipse_overlay::restore_state(Pipe_overlay* record) {
  if (!record_to_restore(record, "Ellipse_overlay::restore_state")) return;
  // The values are read straight into ellipse_m through these pointers; each key carries its own
  // warning text.
  const Coordinate_key keys[] = {
      {"x", &ellipse_m.center_m.x_m, "Centre X-coordinate is not set properly."},
      {"y", &ellipse_m.center_m.y_m, "Centre Y-coordinate is not set properly."},
      {"xradius", &ellipse_m.x_radius_m, "X-radius is not set properly."},
      {"yradius", &ellipse_m.y_radius_m, "Y-radius is not set properly."},
  };
  read_coordinate_keys(*record, keys, "Ellipse_overlay::restore_state");
  create_state_m = complete_state;  // complete, even when keys were missing
}

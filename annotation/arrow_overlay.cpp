/*
 * Draws, picks and edits an arrow whose head is not stored but recomputed from the shaft whenever
 * it is needed. Hit test and drawing both convert line_m to device pixels and call head_of, so the
 * head that is picked has the shape of the head that is drawn. The event handlers make their
 * checks and leave the state changes to the shared steps of Two_end_editing. Layout goes through
 * lay_out, and both it and draw end in render, which differs only by the drawing mode. Records
 * carry just the two ends.
 */
#include "annotation/arrow_overlay.h"

#include "host/image_view.h"
#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "overlay/hit_test.h"
#include "overlay/line_parts.h"
#include "overlay/line_record.h"
#include "overlay/overlay_registry.h"
#include "overlay/pick_result.h"
#include "overlay/record_frame.h"
#include "overlay/shadowed_figure.h"
#include "overlay/shadowed_line.h"

QK_REGISTER_OVERLAY("annotation_arrow", Arrow_overlay)

namespace {
constexpr int line_width = 2;
constexpr std::string_view no_view = "Image view not specified.";
}  // namespace

// The public constructor fixes the ends to image pixels; a derived class can choose device pixels
// through the protected one.
Arrow_overlay::Arrow_overlay(Image_view* view, Tagparse* config)
    : Arrow_overlay(view, config, Geometry_space::image) {}

Arrow_overlay::Arrow_overlay(Image_view* view, Tagparse* config, Geometry_space space)
    : Two_end_editing<Arrow_overlay>(view, config, space) {
  visible_m = 1;
}

// The values go into line_m unconverted, so they must already be in the space chosen at
// construction.
void Arrow_overlay::create(int x1, int y1, int x2, int y2) { line_m = QK_Line(x1, y1, x2, y2); }

void Arrow_overlay::get_arrow_points(QK_Line* line, QK_Point* a, QK_Point* b, QK_Point* c) {
  // An early return leaves the outputs as they were, and head_of relies on that for its collapsed
  // head.
  if (line == nullptr || a == nullptr || b == nullptr || c == nullptr || im_view_m == nullptr)
    return;
  // The length is recomputed on each call because the surface size or the tile grid may have
  // changed since the last one.
  head_length_m = arrow_head_length(output_m, *im_view_m);
  const Arrow_head head = arrow_head_points(*line, head_length_m, head_angle_m);
  *a = head.a;
  *b = head.b;
  *c = head.c;
}

// Hit test: the line first (its ends and shaft), then the head.

int Arrow_overlay::pick_test(int x, int y) { return pick_test(x, y, nullptr); }

int Arrow_overlay::pick_test(int x, int y, Drag_state* ds) {
  if (!require_pipe("Arrow_overlay::pick_test")) return 0;
  int where = 0;
  // This test works on line_m in image pixels with the pipeline, whereas the head test in
  // pick_result works in device pixels.
  const bool on_line = check_line_point(line_m, pipe_m, x, y, where) != 0;
  return pick_result(on_line, where, x, y, ds);
}

int Arrow_overlay::pick_result(bool on_line, int where, int x, int y, Drag_state* ds) {
  const QK_Line line = device_line();
  const Arrow_head head = head_of(line);
  // The line wins over the head: a press near the tip that the line test accepts drags what that
  // test reports, although the point may also lie in the triangle. The cast relies on Drag_state 1
  // to 3 matching the values of `where`.
  if (on_line) return report_hit(true, static_cast<Drag_state>(where), ds);
  int head_where = 0;
  const bool in_head =
      win_check_triangle_point(line.second_m, head.a, head.b, x, y, head_where) != 0;
  return report_hit(in_head, WHOLE_BY_HEAD, ds);
}

// The line is taken by value because get_arrow_points wants a pointer to a line it could change.
Arrow_head Arrow_overlay::head_of(QK_Line device) {
  // Without a view the head collapses into the tip.
  Arrow_head head{device.second_m, device.second_m, device.second_m};
  get_arrow_points(&device, &head.a, &head.b, &head.c);
  return head;
}

void Arrow_overlay::deactivate() {
  if (!require_view("Arrow_overlay::deactivate", no_view)) return;
  deactivate_and_relayout(drag_state_m);
}

void Arrow_overlay::deactivate_no_set() {
  if (!require_view("Arrow_overlay::deactivate_no_set", no_view)) return;
  picked_m = 0;
  // Unlike deactivate, this clears the selection and the drag state itself and leaves the layout
  // alone.
  im_view_m->deactivate_overlay(this);
  drag_state_m = NOTHING;
}

// Editing: the drag of the shaft and the drag of the head both move the
// whole arrow.

Line_part Arrow_overlay::part_of(Drag_state ds) {
  // The line hit test yields only 1 to 3, so the arrow's extra value 4 is translated here before
  // line_part_of sees the rest.
  return ds == WHOLE_BY_HEAD ? Line_part::whole : line_part_of(ds);
}

// Event handlers. The arrow tests the state of a release or a drag before
// its pipeline, and its selection before the pipeline on a move.

int Arrow_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                             unsigned int, unsigned int, void*) {
  // Deletion is meant for a selected arrow only; other keys are reported as not handled.
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (!require_view("Arrow_overlay::key_press", no_view)) return 0;
  return is_deletion_key(key, ascii) ? remove_self() : 0;
}

int Arrow_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  return press_step_with_pipe("Arrow_overlay::button_press", x, y, button);
}

int Arrow_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  return release_step_with_pipe("Arrow_overlay::button_release", x, y, button);
}

int Arrow_overlay::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                                void*) {
  return drag_step(x, y, buttons, modifiers, state,
                   [this] { return require_pipe("Arrow_overlay::pointer_drag"); });
}

int Arrow_overlay::pointer_move(int x, int y, int, unsigned int, void*) {
  if (picked_m == 0) return 0;
  if (!require_pipe("Arrow_overlay::pointer_move")) return 0;
  return move_step(x, y);
}

// Drawing: the shaft ends at the middle of the head's base; the head is the
// triangle tip-a-b. The base's shadow goes across the shaft's.

void Arrow_overlay::render(Draw_mode mode) {
  const QK_Line line = device_line();
  const QK_Point& tail = line.first_m;
  const QK_Point& tip = line.second_m;
  const auto [a, b, c] = head_of(line);
  const QK_Point along = shadow_offset(QK_Line(tail, c));
  // Swapping the two components turns the shaft's offset into one for the base, which runs at a
  // right angle to the shaft: (2, 0) would become (0, 2).
  const QK_Point across(along.y_m, along.x_m);
  const Figure_part parts[] = {
      {QK_Line(tail, c), along},
      {QK_Line(tip, a), along},
      {QK_Line(tip, b), along},
      {QK_Line(a, b), across},
  };
  const QK_Point handles[] = {tail, tip};
  const Drawing_sink sink(*output_m, mode);
  // The frame is a named local so that it lives until the figure has been drawn; a temporary would
  // be gone before that call.
  const Shadow_frame frame(sink, viewport().clip_rect(), line_width);
  draw_shadowed_figure(sink, parts, color_m, handles);
}

void Arrow_overlay::draw() {
  if (!require_pipe("Arrow_overlay::draw")) return;
  if (ready_to_draw()) render(Draw_mode::immediate);
}

void Arrow_overlay::lay_out(Image_display* surface, int x, int y, int width, int height,
                            bool with_rules) {
  // The layout is stored before any check, so a later return still leaves the new surface and size
  // in place.
  store_layout(surface, x, y, width, height);
  if (with_rules && im_view_m != nullptr) apply_visibility_rule();
  // Losing the surface ends the selection. This comes before the pipeline check, so it also
  // happens when there is no pipeline.
  if (surface == nullptr && picked_m != 0) deactivate();
  if (with_rules && !require_pipe("Arrow_overlay::set")) return;
  if (shows_retained_picture()) render(Draw_mode::retained);
}

void Arrow_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  lay_out(surface, x, y, width, height, true);
}

// Stored record: the line's keys in image pixels, but missing keys are
// errors here.

void Arrow_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Arrow_overlay::save_state")) return;
  record->put_value("type", "annotation_arrow");
  // The ends are written in image pixels, so the record does not depend on the pane's zoom or
  // size.
  put_line_keys(*record, ends_in_image());
}

void Arrow_overlay::restore_state(Pipe_overlay* record) {
  if (!record_to_restore(record, "Arrow_overlay::restore_state")) return;
  // Starting from the current ends gives the line defined coordinates before the keys are read.
  QK_Line ends = ends_in_image();
  read_line_keys(*record, ends, "Arrow_overlay::restore_state",
                 {"Start X-coordinate not set properly.", "Start Y-coordinate not set properly.",
                  "End X-coordinate not set properly.", "End Y-coordinate not set properly."},
                 qk_log_level::error);
  // Converts back to the arrow's own space, the counterpart of ends_in_image in save_state.
  set_ends_from_image(ends);
  create_state_m = complete_state;  // complete, even when keys were missing
}

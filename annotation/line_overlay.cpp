#include "annotation/line_overlay.h"

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "overlay/handles.h"
#include "overlay/hit_test.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_keys.h"

QK_REGISTER_OVERLAY("annotation_line", Line_overlay)

namespace {
// Pen width of the line and its handles.
constexpr int line_width = 2;
}  // namespace

Line_overlay::Line_overlay(Image_view* view, Tagparse* config)
    : Line_overlay(view, config, Geometry_space::image) {}

Line_overlay::Line_overlay(Image_view* view, Tagparse* config, Geometry_space space)
    : Two_click_editing<Line_overlay>(view, config), space_m(space) {
  visible_m = 1;
}

Line_overlay::~Line_overlay() = default;

QK_Point Line_overlay::stored_point(int x, int y) const {
  return space_m == Geometry_space::image ? to_image(x, y) : QK_Point(x, y);
}

QK_Line Line_overlay::device_line() const {
  return space_m == Geometry_space::image ? to_device(line_m) : line_m;
}

void Line_overlay::create(int x1, int y1, int x2, int y2) { line_m = QK_Line(x1, y1, x2, y2); }

int Line_overlay::is_completely_created() const { return create_state_m == 2 ? 1 : 0; }

int Line_overlay::pick_test(int x, int y) { return pick_test(x, y, nullptr); }

int Line_overlay::pick_test(int x, int y, Drag_state* ds) {
  if (!require_pipe("Line_overlay::pick_test")) return 0;
  int where = 0;
  const int hit = check_line_point(line_m, pipe_m, x, y, where);
  if (ds != nullptr) *ds = hit != 0 ? static_cast<Drag_state>(where) : NOTHING;
  return hit != 0 ? 1 : 0;
}

void Line_overlay::deactivate() {
  QK_PRECONDITION(im_view_m != nullptr, "im_view_m");
  deactivate_and_relayout(drag_state_m);
}

void Line_overlay::deactivate_no_set() {
  QK_PRECONDITION(im_view_m != nullptr, "im_view_m");
  picked_m = 0;
  if (im_view_m != nullptr) im_view_m->deactivate_overlay(this);
  drag_state_m = NOTHING;
}

// Construction and editing: the hooks of Two_click_editing.

void Line_overlay::place_first(int x, int y) {
  const QK_Point p = stored_point(x, y);
  line_m = QK_Line(p, p);
}

void Line_overlay::place_second(int x, int y) { line_m.second_m = stored_point(x, y); }

void Line_overlay::follow_pointer(int x, int y) {
  if (in_viewport(x, y)) line_m.second_m = stored_point(x, y);
}

int Line_overlay::grab(int x, int y) {
  if (pick_test(x, y, &drag_state_m) == 0) return 0;
  grab_m = stored_point(x, y) - line_m.first_m;
  return 1;
}

void Line_overlay::move_dragged(int x, int y) {
  if (!in_viewport(x, y)) return;  // the part stays where it was
  const QK_Point p = stored_point(x, y);
  switch (drag_state_m) {
    case FIRST_END:
      line_m.first_m = p;
      break;
    case SECOND_END:
      line_m.second_m = p;
      break;
    case WHOLE_LINE:
      line_m += (p - grab_m) - line_m.first_m;
      break;
    case NOTHING:
      break;
  }
}

// Event handlers.

int Line_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                            unsigned int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  return is_deletion_key(key, ascii) ? remove_self() : 0;
}

int Line_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (!require_pipe("Line_overlay::button_press")) return 0;
  if (button != 1) return other_button_result();
  return press_step(x, y);
}

int Line_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  if (!require_pipe("Line_overlay::button_release")) return 0;
  if (button != 1) return other_button_result();
  return release_step(x, y);
}

int Line_overlay::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                               void*) {
  if (!require_pipe("Line_overlay::pointer_drag")) return 0;
  return drag_step(x, y, buttons, modifiers, state);
}

int Line_overlay::pointer_move(int x, int y, int, unsigned int, void*) {
  if (!require_pipe("Line_overlay::pointer_move")) return 0;
  return move_step(x, y);
}

// Drawing.

void Line_overlay::render(Draw_mode mode) {
  const Drawing_sink sink(*output_m, mode);
  sink.set_clip_rect(viewport().clip_rect());
  sink.set_color(overlay_color::shadow);
  sink.set_line_width(line_width);
  // Only the active overlay's picture has handles.
  draw_line_with_handles(sink, device_line(), color_m, mode == Draw_mode::immediate);
  sink.reset_clip();
}

void Line_overlay::draw_if_shown() {
  if (ready_to_draw()) render(Draw_mode::immediate);
}

void Line_overlay::draw() {
  if (!require_pipe("Line_overlay::draw")) return;
  draw_if_shown();
}

void Line_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  store_layout(surface, x, y, width, height);
  if (!require_pipe("Line_overlay::set")) return;
  if (surface == nullptr) return;
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  apply_visibility_rule();
  if (visible_m != 0 && picked_m == 0) render(Draw_mode::retained);
}

// Stored record.

void Line_overlay::save_state(Pipe_overlay* record) const {
  if (record == nullptr) {
    qk_log(qk_log_level::error, "Line_overlay::save_state",
           "Overlay state not saved. Pipe overlay is NULL.");
    return;
  }
  record->put_value("type", "annotation_line");
  record->put_value("sx", int_text(line_m.first_m.x_m));
  record->put_value("sy", int_text(line_m.first_m.y_m));
  record->put_value("ex", int_text(line_m.second_m.x_m));
  record->put_value("ey", int_text(line_m.second_m.y_m));
}

void Line_overlay::restore_state(Pipe_overlay* record) {
  if (record == nullptr) {
    qk_log(qk_log_level::error, "Line_overlay::restore_state",
           "Overlay state not restored. Pipe overlay is NULL.");
    return;
  }
  const Coordinate_key keys[] = {
      {"sx", &line_m.first_m.x_m, "Start X-coordinate is not set properly."},
      {"sy", &line_m.first_m.y_m, "Start Y-coordinate is not set properly."},
      {"ex", &line_m.second_m.x_m, "End X-coordinate is not set properly."},
      {"ey", &line_m.second_m.y_m, "End Y-coordinate is not set properly."},
  };
  read_coordinate_keys(*record, keys, "Line_overlay::restore_state");
  create_state_m = 2;  // complete, even when keys were missing
}

/*
 * Edits, draws and stores a line whose ends lie in the geometry space chosen at construction:
 * image pixels for the public constructor, or whatever a derived class asks for. The handlers
 * check the pipeline and the button, then pass positions to the press, move, drag and release
 * steps of Two_end_editing. Drawing goes through device_line() and storing through
 * ends_in_image(), so render, save_state and restore_state serve both spaces.
 */
#include "annotation/line_overlay.h"

#include "host/image_view.h"
#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "overlay/handles.h"
#include "overlay/hit_test.h"
#include "overlay/line_record.h"
#include "overlay/overlay_registry.h"
#include "overlay/pick_result.h"
#include "overlay/record_frame.h"
#include "overlay/shadowed_figure.h"

// The name equals the "type" that save_state writes; keep the two the same.
QK_REGISTER_OVERLAY("annotation_line", Line_overlay)

namespace {
// Pen width of the line and its handles.
constexpr int line_width = 2;
}  // namespace

Line_overlay::Line_overlay(Image_view* view, Tagparse* config)
    : Line_overlay(view, config, Geometry_space::image) {}

// `space` settles what the numbers in line_m mean, so it has to match the hit test the class uses.
Line_overlay::Line_overlay(Image_view* view, Tagparse* config, Geometry_space space)
    : Two_end_editing<Line_overlay>(view, config, space) {
  visible_m = 1;
}

Line_overlay::~Line_overlay() = default;

// Stores the numbers unconverted; the caller gives them in the geometry space of this object.
void Line_overlay::create(int x1, int y1, int x2, int y2) { line_m = QK_Line(x1, y1, x2, y2); }

// Calls the virtual overload, so a derived class that overrides that one changes this test as
// well.
int Line_overlay::pick_test(int x, int y) { return pick_test(x, y, nullptr); }

int Line_overlay::pick_test(int x, int y, Drag_state* ds) {
  if (!require_pipe("Line_overlay::pick_test")) return 0;
  // `where` starts at 0, which is NOTHING, and the cast relies on the enumerators keeping the hit
  // test's numbers.
  int where = 0;
  const bool hit = check_line_point(line_m, pipe_m, x, y, where) != 0;
  return report_hit(hit, static_cast<Drag_state>(where), ds);
}

void Line_overlay::deactivate() {
  QK_PRECONDITION(im_view_m != nullptr, "im_view_m");
  deactivate_and_relayout(drag_state_m);
}

void Line_overlay::deactivate_no_set() {
  QK_PRECONDITION(im_view_m != nullptr, "im_view_m");
  // picked_m is already 0 when the view is told. Without a view just the notification is skipped,
  // and the drag state is still reset.
  picked_m = 0;
  if (im_view_m != nullptr) im_view_m->deactivate_overlay(this);
  drag_state_m = NOTHING;
}

// Event handlers. The line checks its pipeline before anything else.

int Line_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                            unsigned int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  // The view is required whatever the key, before the deletion test.
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  return is_deletion_key(key, ascii) ? remove_self() : 0;
}

int Line_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  return press_step_with_pipe("Line_overlay::button_press", x, y, button);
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
  const Shadow_frame frame(sink, viewport().clip_rect(), line_width);
  // Only the active overlay's picture has handles.
  draw_line_with_handles(sink, device_line(), color_m, mode == Draw_mode::immediate);
}

void Line_overlay::draw_if_shown() {
  if (ready_to_draw()) render(Draw_mode::immediate);
}

void Line_overlay::draw() {
  if (!require_pipe("Line_overlay::draw")) return;
  draw_if_shown();
}

void Line_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  // Stored ahead of the checks, so the layout is kept when the pipeline, surface or view is
  // missing.
  store_layout(surface, x, y, width, height);
  if (!require_pipe("Line_overlay::set")) return;
  if (surface == nullptr) return;
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  // Has to come before the retained test, which depends on the visibility settled here.
  apply_visibility_rule();
  if (shows_retained_picture()) render(Draw_mode::retained);
}

// Stored record: the line's keys in image pixels; a missing key is a warning.

void Line_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Line_overlay::save_state")) return;
  // Line_win_ovl inherits this, so its records carry the same type and image pixels too.
  record->put_value("type", "annotation_line");
  put_line_keys(*record, ends_in_image());
}

void Line_overlay::restore_state(Pipe_overlay* record) {
  if (!record_to_restore(record, "Line_overlay::restore_state")) return;
  // Reads into a copy in image pixels, because line_m may hold device pixels; set_ends_from_image
  // converts back. The copy starts from the present ends, so an end that isn't read keeps its
  // place.
  QK_Line ends = ends_in_image();
  read_line_keys(
      *record, ends, "Line_overlay::restore_state",
      {"Start X-coordinate is not set properly.", "Start Y-coordinate is not set properly.",
       "End X-coordinate is not set properly.", "End Y-coordinate is not set properly."});
  set_ends_from_image(ends);
  create_state_m = complete_state;  // complete, even when keys were missing
}

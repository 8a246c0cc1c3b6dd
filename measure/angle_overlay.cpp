/*
 * Draws, edits, measures and stores two lines and the angle between them. Button presses and
 * releases lead create_state_m from 0 to 4: 1 draws the first line, 2 waits for the second to
 * start, 3 draws it and 4 is complete. After that, a press picks a part through pick_test, drags
 * move it and the release finishes the change. Lines are kept in image coordinates while picking
 * distances are judged in device pixels, and calculate() refreshes the angle and label text from
 * the lines.
 */
#include "measure/angle_overlay.h"

#include <cmath>
#include <cstdio>

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "overlay/app_text.h"
#include "overlay/handles.h"
#include "overlay/hit_test.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"
#include "overlay/result_label.h"
#include "overlay/shadowed_line.h"

QK_REGISTER_OVERLAY("measure_angle", Angle_overlay)

namespace {

constexpr std::string_view no_pipe = "No pipe specified.";
constexpr int default_distance = 20;  // result offset and click threshold
// Pens: the lines and handles, the closing line and the second line's
// preview, which are broken.
constexpr Pen line_pen{2, 0};
constexpr Pen broken_pen{1, 2};

// Reads a distance in device pixels from the application configuration.
int config_distance(const Application* app, std::string_view key, std::string_view fallback_key) {
  // The default stands when neither key can be read. The fallback key is tried only after the
  // first one fails, and an empty one means there is none.
  int value = default_distance;
  if (!read_config_int(app, key, value) && !fallback_key.empty())
    read_config_int(app, fallback_key, value);
  return clamp_coordinate(value);
}

}  // namespace

Angle_overlay::Angle_overlay(Image_view* view, Tagparse* config)
    : Interactive_overlay(view, config), result_string_m(make_result_label()) {
  visible_m = 1;
  result_offset_m = config_distance(app_m, "overlay.result_offset", {});
  // The misspelt key of older configurations counts only when the right one is absent.
  click_threshold_m = config_distance(app_m, "overlay.click_threshold", "overlay.click_threshhold");
}

Angle_overlay::~Angle_overlay() = default;

int Angle_overlay::is_completely_created() const {
  return create_state_m == complete_state ? 1 : 0;
}

// Calculation.

void Angle_overlay::calculate() const {
  // Without a pipeline the pixels are taken as square and the image as not manually calibrated, so
  // a result can still be made.
  const double aspect = pipe_m != nullptr ? pipe_m->get_pixel_aspect_ratio() : 1.0;
  man_calibrated_m = pipe_m != nullptr ? pipe_m->is_manually_calibrated() : 0;
  // Besides the angle, this call deals with angle_position_m, which closing_line() uses to choose
  // the ends it joins.
  angle_m = UM_calculate_angle(first_line_m, second_line_m, aspect, angle_position_m);
  char text[64];
  // An angle of 62.5 is shown as 62.5 with 117.5 in brackets. The degree sign is the single byte
  // B0, so the text is Windows-1252 and not UTF-8.
  std::snprintf(text, sizeof text, "%-#.1f\xB0 (%-#.1f\xB0)", angle_m, 180.0 - angle_m);
  result_string_m.text_m = text;
}

QK_Line Angle_overlay::closing_line() const {
  const QK_Line& a = first_line_m;
  const QK_Line& b = second_line_m;
  switch (angle_position_m) {
    case ANGLE_FIRST_FIRST:
      return {a.first_m, b.first_m};
    case ANGLE_FIRST_SECOND:
      return {a.first_m, b.second_m};
    case ANGLE_SECOND_FIRST:
      return {a.second_m, b.first_m};
    case ANGLE_SECOND_SECOND:
      return {a.second_m, b.second_m};
    case ANGLE_POSITION_UNKNOWN:
      break;
  }
  // Used when the position is unknown. A vertical first line joins the ends with the smaller y, a
  // horizontal one those with the smaller x. With a first line (10,5)-(10,40) and a second
  // (30,50)-(60,20), the closing line runs from (10,5) to (60,20).
  auto smaller = [](const QK_Line& l, auto coordinate) {
    // The second end on a tie.
    return coordinate(l.first_m) < coordinate(l.second_m) ? l.first_m : l.second_m;
  };
  auto x_of = [](const QK_Point& p) { return p.x_m; };
  auto y_of = [](const QK_Point& p) { return p.y_m; };
  if (a.first_m.x_m == a.second_m.x_m) return {smaller(a, y_of), smaller(b, y_of)};
  if (a.first_m.y_m == a.second_m.y_m) return {smaller(a, x_of), smaller(b, x_of)};
  return {a.first_m, b.first_m};
}

QK_Line Angle_overlay::connector() const { return result_connector(first_line_m, result_string_m); }

// Hit test.

int Angle_overlay::pick_test(int x, int y) { return pick_test(x, y, nullptr); }

// Finds what lies under the pointer, lines before label. A null ds only asks whether something is
// hit and starts no drag, though result_drag_m is cleared in either case.
int Angle_overlay::pick_test(int x, int y, Drag_state* ds) {
  if (!require_pipe("Angle_overlay::pick_test", no_pipe)) return 0;
  result_drag_m = 0;
  int where = 0;
  Drag_state hit = NOTHING;
  // The second line is tried first, so at a shared vertex its end is the one picked and the first
  // line stays put. The value in where maps onto Drag_state: 1 gives the first end, 4 here and 1
  // for the first line.
  if (check_line_point(second_line_m, pipe_m, x, y, where) != 0)
    hit = static_cast<Drag_state>(SECOND_LINE_FIRST_END - 1 + where);
  else if (check_line_point(first_line_m, pipe_m, x, y, where) != 0)
    hit = static_cast<Drag_state>(where);
  if (hit != NOTHING) {
    if (ds != nullptr) *ds = hit;
    return 1;
  }
  if (hit_result_label(result_string_m, connector(), *pipe_m, output_m, x, y, result_grab_m) !=
      Label_hit::none) {
    // A label hit leaves *ds as it was, so callers must look at result_drag_m before they trust
    // the drag state.
    if (ds != nullptr) result_drag_m = 1;
    return 1;
  }
  if (ds != nullptr) *ds = NOTHING;
  return 0;
}

// Keys.

int Angle_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                             unsigned int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  if (is_deletion_key(key, ascii)) return remove_self();
  if (key != vertex_key) return 0;
  // A held key may repeat; only the first press changes the flag and redraws. The flag decides how
  // the next press in state 2 is taken and whether the preview is broken.
  if (vertex_key_m == 0) {
    vertex_key_m = 1;
    redraw();
  }
  return 1;
}

int Angle_overlay::key_release(int, int, QK_KEY key, unsigned char, int, unsigned int, unsigned int,
                               unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (key != vertex_key) return 0;
  if (vertex_key_m != 0) {
    vertex_key_m = 0;
    redraw();
  }
  return 1;
}

// Construction and editing.

bool Angle_overlay::is_beyond_click(int x, int y, const QK_Point& start) const {
  // The start is converted to device pixels so that the threshold means the same distance on the
  // screen at any zoom.
  const QK_Point s = to_device(start);
  const double dx = static_cast<double>(x) - s.x_m;
  const double dy = static_cast<double>(y) - s.y_m;
  // The distance is rounded before a strict comparison: with a threshold of 20, a distance of 20.4
  // is still a click and 20.5 is a drag.
  return static_cast<long long>(std::sqrt(dx * dx + dy * dy) + 0.5) > click_threshold_m;
}

int Angle_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (!require_pipe("Angle_overlay::button_press", no_pipe)) return 0;
  if (button != 1) return other_button_result();
  const QK_Point p = to_image(x, y);
  switch (create_state_m) {
    case 0:
      // Both lines begin as a single point, so neither shows leftover coordinates while the first
      // is drawn.
      first_line_m = second_line_m = QK_Line(p, p);
      create_state_m = 1;
      return 1;
    case 1:
      // The second line provisionally starts at the first one's end. That start is final if the
      // vertex key is held at the next press, and is replaced otherwise.
      first_line_m.second_m = second_line_m.first_m = p;
      create_state_m = 2;
      return 1;
    case 2:
      if (vertex_key_m != 0) {
        second_line_m.second_m = p;  // the lines share the vertex
        create_state_m = complete_state;
        // Set although the angle is already complete, so that moving before the release still
        // adjusts this end and the release finishes the change.
        drag_state_m = SECOND_LINE_SECOND_END;
        calculate();
      } else {
        second_line_m = QK_Line(p, p);
        create_state_m = 3;
        drag_state_m = SECOND_LINE_SECOND_END;
      }
      return 1;
    case 3:
      // drag_state_m still names this end from the press in state 2, so the release after this
      // press goes through the complete state's path and finishes the change there.
      second_line_m.second_m = p;
      create_state_m = complete_state;
      calculate();
      return 1;
    default:
      break;
  }
  // On a complete angle a press starts a drag; a press that hits nothing deactivates the overlay.
  if (pick_test(x, y, &drag_state_m) == 0) {
    deactivate();
    return 0;
  }
  if (result_drag_m == 0) {
    // Remembers where the line was grabbed relative to its first end, so it does not jump to the
    // pointer when moved.
    if (drag_state_m == FIRST_LINE_WHOLE) grab_m = p - first_line_m.first_m;
    if (drag_state_m == SECOND_LINE_WHOLE) grab_m = p - second_line_m.first_m;
  }
  return 1;
}

void Angle_overlay::move_dragged(int x, int y) {
  // The label comes first because drag_state_m may hold an older value during its drag.
  if (result_drag_m != 0) {
    drag_result_label(result_string_m, result_grab_m, *pipe_m, viewport(), x, y);
    return;
  }
  // A pointer outside the viewport is ignored, so the line keeps its last position inside.
  if (!in_viewport(x, y)) return;
  const QK_Point p = to_image(x, y);
  switch (drag_state_m) {
    case FIRST_LINE_FIRST_END:
      first_line_m.first_m = p;
      break;
    case FIRST_LINE_SECOND_END:
      first_line_m.second_m = p;
      break;
    case FIRST_LINE_WHOLE:
      // Puts the first end at p - grab_m and shifts the other end equally. Grabbed at (15,12) with
      // the first end at (10,10), grab_m is (5,2); a pointer at (25,22) then shifts the line by
      // (10,10). Each step starts from the current line, so errors do not add up.
      first_line_m += p - grab_m - first_line_m.first_m;
      break;
    case SECOND_LINE_FIRST_END:
      second_line_m.first_m = p;
      break;
    case SECOND_LINE_SECOND_END:
      second_line_m.second_m = p;
      break;
    case SECOND_LINE_WHOLE:
      second_line_m += p - grab_m - second_line_m.first_m;
      break;
    case NOTHING:
      break;
  }
}

int Angle_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  if (!require_pipe("Angle_overlay::button_release", no_pipe)) return 0;
  if (button != 1) return other_button_result();
  switch (create_state_m) {
    case 1:
      // A press-drag-release draws the first line in one gesture; a click
      // leaves it following the pointer.
      if (is_beyond_click(x, y, first_line_m.first_m)) {
        // Sets the same points as the second click would, so both ways of drawing reach state 2
        // alike.
        first_line_m.second_m = second_line_m.first_m = to_image(x, y);
        create_state_m = 2;
      }
      return 1;
    case 3:
      // The release ends the second line as the completing press would, and
      // ends its drag with it: the angle is complete and stored.
      if (is_beyond_click(x, y, second_line_m.first_m)) {
        second_line_m.second_m = to_image(x, y);
        create_state_m = complete_state;
        calculate();
        finish_change(drag_state_m);
      }
      return 1;
    case complete_state:
      break;
    default:
      return 1;
  }
  // Nothing was picked, so there is no change to finish.
  if (result_drag_m == 0 && drag_state_m == NOTHING) return 0;
  // Applies the release position itself, as the last drag event may lie elsewhere. result_drag_m
  // is cleared only afterwards because move_dragged reads it.
  move_dragged(x, y);
  result_drag_m = 0;
  finish_change(drag_state_m);
  return 1;
}

int Angle_overlay::pointer_move(int x, int y, int, unsigned int, void*) {
  if (!require_pipe("Angle_overlay::pointer_move", no_pipe)) return 0;
  if (picked_m == 0) return 0;
  if (create_state_m < 1 || create_state_m > 3 || !in_viewport(x, y)) return 1;
  const QK_Point p = to_image(x, y);
  // In state 1 the first line's end follows the pointer; in states 2 and 3 it is the second line's
  // end.
  if (create_state_m == 1)
    first_line_m.second_m = p;
  else
    second_line_m.second_m = p;
  redraw();
  return 1;
}

int Angle_overlay::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                                void*) {
  if (!require_pipe("Angle_overlay::pointer_drag", no_pipe)) return 0;
  if ((buttons & 1) == 0 || picked_m == 0) return 0;
  // While the angle is being drawn, a drag previews it just as plain movement does, which makes
  // press-drag-release work.
  if (create_state_m >= 1 && create_state_m <= 3)
    return pointer_move(x, y, modifiers, state, nullptr);
  if (create_state_m != complete_state) return 0;
  if (result_drag_m == 0 && drag_state_m == NOTHING) return 0;
  move_dragged(x, y);
  redraw();
  return 1;
}

void Angle_overlay::deactivate() {
  QK_PRECONDITION(im_view_m != nullptr, "im_view_m");
  deactivate_and_relayout(drag_state_m);
}

// Drawing.

void Angle_overlay::render_result(const Drawing_sink& sink) {
  // The text must be current before the label is placed, and the label placed before connector()
  // is asked for, since the connector ends at the label.
  calculate();
  place_result_label(result_string_m, first_line_m.first_m, result_offset_m, *pipe_m, viewport());
  draw_result_label(
      sink, device_result_label(result_string_m, connector(), *pipe_m, viewport(), output_m),
      color_m);
}

void Angle_overlay::render(Draw_mode mode) {
  const Drawing_sink sink(*output_m, mode);
  const bool immediate = mode == Draw_mode::immediate;
  // Before state 3 the second line has no settled start, so the closing line and the label are
  // left out.
  const int state = create_state_m;
  sink.set_clip_rect(viewport().clip_rect());
  if (state >= 3) {
    sink.set_line_width(broken_pen.width);
    sink.set_line_style(broken_pen.style);
    draw_shadowed_line(sink, to_device(closing_line()), color_m);
  }
  // Until the vertex key is held, the second line's start is only provisional, which its broken
  // pen shows.
  const bool preview = state == 2 && vertex_key_m == 0;
  // The pen is set again for each line, since the closing line or the line before may have changed
  // it.
  for (const QK_Line* line : {&first_line_m, &second_line_m}) {
    sink.set_line_width(line_pen.width);
    sink.set_line_style(line_pen.style);
    sink.set_color(overlay_color::shadow);
    Line_pens pens;
    if (preview && line == &second_line_m) pens.line = broken_pen;
    if (immediate) pens.handles = line_pen;
    draw_line_with_handles(sink, to_device(*line), color_m, immediate, pens);
  }
  if (state >= 3) render_result(sink);
  sink.reset_clip();
}

void Angle_overlay::draw() {
  if (!require_pipe("Angle_overlay::draw", no_pipe)) return;
  if (ready_to_draw()) render(Draw_mode::immediate);
}

void Angle_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  // The layout is stored before the checks, so it is kept even when there is no pipeline to draw
  // with.
  store_layout(surface, x, y, width, height);
  if (!require_pipe("Angle_overlay::set", no_pipe)) return;
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  apply_visibility_rule();
  // A null surface means there is nothing to draw on; an overlay still picked is deactivated
  // first.
  if (surface == nullptr) {
    if (picked_m != 0) deactivate();
    return;
  }
  // The retained picture is the complete angle. An angle that is not
  // complete yet has no label position to show (placing it now would fix it
  // at the unset first point for good), so it waits until it is complete.
  if (picked_m != 0 || visible_m == 0 || create_state_m != complete_state) return;
  render(Draw_mode::retained);
}

// Stored record.

void Angle_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Angle_overlay::save_state")) return;
  record->put_value("type", "measure_angle");
  const std::pair<const char*, int> coordinates[] = {
      {"s1x", first_line_m.first_m.x_m},      {"s1y", first_line_m.first_m.y_m},
      {"e1x", first_line_m.second_m.x_m},     {"e1y", first_line_m.second_m.y_m},
      {"s2x", second_line_m.first_m.x_m},     {"s2y", second_line_m.first_m.y_m},
      {"e2x", second_line_m.second_m.x_m},    {"e2y", second_line_m.second_m.y_m},
      {"rx", result_string_m.position_m.x_m}, {"ry", result_string_m.position_m.y_m},
  };
  for (const auto& [key, value] : coordinates) record->put_value(key, int_text(value));
  // An empty text means nothing has been calculated yet, as after a restore. This must precede the
  // lines below, because man_calibrated_m is filled by the same call.
  if (result_string_m.text_m.empty()) calculate();
  record->put_value("res", result_string_m.text_m);
  record->put_value("man_calibrated", man_calibrated_m != 0 ? "1" : "0");
  record->put_value("nsqc", "1");
}

void Angle_overlay::restore_state(Pipe_overlay* record) {
  if (!record_to_restore(record, "Angle_overlay::restore_state")) return;
  const Coordinate_key keys[] = {
      {"s1x", &first_line_m.first_m.x_m, "Start X-coordinate 1 not set properly."},
      {"s1y", &first_line_m.first_m.y_m, "Start Y-coordinate 1 not set properly."},
      {"e1x", &first_line_m.second_m.x_m, "End X-coordinate 1 not set properly."},
      {"e1y", &first_line_m.second_m.y_m, "End Y-coordinate 1 not set properly."},
      {"s2x", &second_line_m.first_m.x_m, "Start X-coordinate 2 not set properly."},
      {"s2y", &second_line_m.first_m.y_m, "Start Y-coordinate 2 not set properly."},
      {"e2x", &second_line_m.second_m.x_m, "End X-coordinate 2 not set properly."},
      {"e2y", &second_line_m.second_m.y_m, "End Y-coordinate 2 not set properly."},
      {"rx", &result_string_m.position_m.x_m, "Origin X-coordinate not set properly."},
      {"ry", &result_string_m.position_m.y_m, "Origin Y-coordinate not set properly."},
  };
  // The stored res text is not read back: the angle is calculated again from the lines. The state
  // becomes complete whatever keys were found, so a restored angle can be picked and edited but is
  // never drawn further.
  read_coordinate_keys(*record, keys, "Angle_overlay::restore_state", qk_log_level::error);
  create_state_m = complete_state;
}

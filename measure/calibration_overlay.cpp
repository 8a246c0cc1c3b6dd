/*
 * Turns a drawn line and a typed length into a pixel spacing for the view. Presses build the line
 * through Line_overlay while create_state_m goes from 0 by way of 1 to complete_line, and that
 * last step opens the length field. key_press() then offers keys to the field until it declines
 * one, upon which finish_typing() parses the text and calibrates. Line and label are kept in image
 * pixels, the field in device pixels; result_drag_m tells drags of the label from drags of the
 * line.
 */
#include "measure/calibration_overlay.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "host/calibration_store.h"
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "overlay/app_text.h"
#include "overlay/hit_test.h"
#include "overlay/overlay_registry.h"
#include "overlay/result_label.h"
#include "overlay/tissue_region.h"

QK_REGISTER_OVERLAY("calibration", Calibration_overlay)

namespace {

constexpr int default_result_offset = 20;
constexpr const char* no_pipe = "No pipe specified";

}  // namespace

Calibration_overlay::Calibration_overlay(Image_view* view, Tagparse* config)
    : Never_stored<Line_overlay>(view, config),
      result_string_m(make_result_label()),
      start_prompt_m(localize_text(app_m, "Mark start point of known distance")),
      end_prompt_m(localize_text(app_m, "Mark end point of known distance")),
      outside_prompt_m(localize_text(app_m, "Outside tissue")) {
  int offset = default_result_offset;
  read_config_int(app_m, "overlay.result_offset", offset);
  // The configured offset is doubled, 20 giving 40, in 64 bits so that an extreme setting cannot
  // overflow before it is clamped.
  result_offset_m = static_cast<int>(std::clamp<long long>(2LL * offset, -(1 << 20), 1 << 20));
  result_string_m.text_m = start_prompt_m;
}

Calibration_overlay::~Calibration_overlay() = default;

bool Calibration_overlay::has_pipe(const char* where) const {
  if (pipe_m != nullptr) return true;
  qk_log(qk_log_level::warning, where, no_pipe);
  return false;
}

std::optional<double> Calibration_overlay::parse_length(const std::string& text, std::string& why) {
  if (text.empty()) {
    why = "No length was typed";
    return std::nullopt;
  }
  int digits = 0;
  int points = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      // A foreign character makes the count negative, so "1e3" and "-5" fail the test below, and
      // so does "." with its zero digits; "5." and ".5" pass.
      digits = -1;
      break;
    }
  }
  if (digits <= 0 || points > 1) {
    why = "The length \"" + text + "\" is not a number";
    return std::nullopt;
  }
  const double value = std::strtod(text.c_str(), nullptr);
  // The digits alone do not settle it: "0" is a number but no length, and a very long row of
  // digits overflows to infinity.
  if (!std::isfinite(value) || value <= 0.0) {
    why = "The length must be a number of millimetres greater than 0, not \"" + text + "\"";
    return std::nullopt;
  }
  return value;
}

bool Calibration_overlay::calibrate(double length_mm) {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", false);
  const Image_pipeline* pipe = im_view_m->get_current_pipe();
  if (pipe == nullptr) return false;
  // The aspect ratio converts rows to column widths. A line across 30 columns and 20 rows at
  // aspect 2 measures sqrt(30 x 30 + 40 x 40) = 50, so 100 mm gives a spacing of 2 and a vertical
  // one of 4. In millimetres that is 60 across and 80 down, which makes 100 again.
  const double aspect = pipe->get_original_pixel_aspect_ratio();
  const double dx = std::fabs(static_cast<double>(line_m.second_m.x_m) - line_m.first_m.x_m);
  const double dy =
      std::fabs(static_cast<double>(line_m.second_m.y_m) - line_m.first_m.y_m) * aspect;
  const double pixels = std::sqrt(dx * dx + dy * dy);
  const double spacing = length_mm / pixels;
  const double vertical = spacing * aspect;
  // A line of no length (or an unusable aspect ratio) would give every
  // later measurement an infinite or meaningless spacing.
  if (!(pixels > 0.0) || !std::isfinite(spacing) || !std::isfinite(vertical) || !(spacing > 0.0) ||
      !(vertical > 0.0)) {
    qk_log(qk_log_level::warning, "Calibration_overlay::calibrate",
           "The calibration line has no length: the image is not calibrated.");
    return false;
  }
  Calibration_store* store = im_view_m->get_calibration_store();
  if (store == nullptr) {
    qk_log(qk_log_level::warning, "Calibration_overlay::calibrate",
           "The view keeps no calibrations: the image is not calibrated.");
    return false;
  }
  store->set_calibration(spacing, vertical);
  return true;
}

void Calibration_overlay::abort() {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  // picked_m and output_m are still used after remove_overlay(), so this code relies on the object
  // outliving that call.
  im_view_m->remove_overlay(this);
  picked_m = 0;
  if (output_m != nullptr) output_m->refresh();
}

// Prompts and construction.

void Calibration_overlay::show_prompt(const QK_Point& p, const std::string& prompt,
                                      bool any_region) {
  QK_Rectangle region;
  const int has_region = pipe_m->get_tissue_region(region);
  // For the start prompt any non-zero answer about the region counts, for the end prompt only 1.
  // Where the answer does not count, the prompt is shown wherever the pointer is.
  const bool outside =
      (any_region ? has_region != 0 : has_region == 1) && !rectangle_contains(region, p);
  result_string_m.text_m = outside ? outside_prompt_m : prompt;
}

int Calibration_overlay::pointer_move(int x, int y, int modifiers, unsigned int state, void* data) {
  if (output_m == nullptr) {
    qk_log(qk_log_level::warning, "Calibration_overlay::pointer_move", "No output object");
    return 0;
  }
  if (!has_pipe("Calibration_overlay::pointer_move")) return 0;
  const QK_Point p = to_image(x, y);
  if (create_state_m == 0) {
    // The prompt alone follows the pointer: drawn as the label of a line
    // that is not there.
    visible_m = 0;
    show_prompt(p, start_prompt_m, true);
    result_string_m.position_m = p;
    // draw() returns at once in state 0, so the state is raised for this one call, while visible_m
    // = 0 keeps the line itself out. Both are put back afterwards, and the label is marked as not
    // placed so that pick_test() does not find it.
    create_state_m = complete_line;
    output_m->refresh();
    draw();
    create_state_m = 0;
    visible_m = 1;
    result_string_m.position_m.x_m = label_not_placed_x;
    return 1;
  }
  if (create_state_m == 1) show_prompt(p, end_prompt_m, false);
  return Line_overlay::pointer_move(x, y, modifiers, state, data);
}

void Calibration_overlay::open_editor(int x, int y) {
  if (editor_m == nullptr)
    editor_m = std::make_unique<Calibration_length_field>(im_view_m, config_m);
  // The field starts as a copy of the label, so the label needs its place first.
  place_label();
  QK_String field = result_string_m;
  field.position_m = to_device(result_string_m.position_m);
  field.text_m.clear();
  editor_m->create(field, 0, 0, 1);
  editor_m->restrict(length_characters);
  editor_m->pick(x, y);
  if (output_m != nullptr)
    editor_m->set(output_m, viewport_x_m, viewport_y_m, viewport_width_m, viewport_height_m);
  result_grab_m = to_image(x, y) - result_string_m.position_m;
  result_string_m.text_m = localize_text(app_m, "Write distance in mm.");
  redraw();
}

int Calibration_overlay::button_press(int x, int y, int button, int modifiers, unsigned int state,
                                      void*) {
  if (button != 1) return other_button_result();
  if (!has_pipe("Calibration_overlay::button_press")) return 0;
  const QK_Point p = to_image(x, y);
  // While the field is active, a press it accepts starts a drag of the label, and label_drag_to()
  // takes the field along.
  if (editor_m != nullptr && editor_m->picked() != 0 &&
      editor_m->button_press(x, y, 1, modifiers, state, nullptr) != 0) {
    picked_m = 1;
    result_drag_m = 1;
    result_grab_m = p - result_string_m.position_m;
    redraw();
    return 1;
  }
  // During construction a press outside the tissue is swallowed: it counts as handled but sets no
  // point.
  if (create_state_m < complete_line && outside_tissue(*pipe_m, p)) return 1;
  // Only the step from 1 to complete_line opens the field; without the earlier state a later press
  // on the finished line would open it anew.
  const int before = create_state_m;
  if (Line_overlay::button_press(x, y, 1, modifiers, state, nullptr) == 0) return 0;
  if (result_drag_m != 0) result_grab_m = p - result_string_m.position_m;
  if (before == 1 && create_state_m == complete_line) open_editor(x, y);
  return 1;
}

int Calibration_overlay::pick_test(int x, int y, Drag_state* ds) {
  if (Line_overlay::pick_test(x, y, ds) != 0) return 1;
  bool hit = false;
  if (output_m != nullptr && pipe_m != nullptr && is_label_placed(result_string_m)) {
    const QK_Point l = to_device(result_string_m.position_m);
    int ascent = 0;
    int descent = 0;
    int width = 0;
    output_m->get_string_extent(result_string_m, ascent, descent, width);
    // The text is drawn one and a half font sizes below the label position.
    const long long shifted = static_cast<long long>(y) - static_cast<int>(1.5 * font_size_m);
    // Instead of moving the box down, the pointer is moved up: with font size 12 a press at y =
    // 118 is tested as y = 100. The factor has to agree with the drop that render_label() uses.
    hit = label_box_contains(l, width, ascent, descent, x,
                             static_cast<int>(std::clamp<long long>(shifted, INT_MIN, INT_MAX)));
  }
  if (!hit) hit = editor_m != nullptr && editor_m->pick_test(x, y) != 0;
  if (!hit) return 0;
  // Only a caller that passes a drag state starts a label drag; pick() passes null and merely
  // asks.
  if (ds != nullptr) result_drag_m = 1;
  return 1;
}

int Calibration_overlay::pick(int x, int y) {
  if (create_state_m < complete_line) {
    picked_m = 1;
    return 1;
  }
  picked_m = pick_test(x, y, nullptr) != 0 ? 1 : 0;
  return picked_m;
}

int Calibration_overlay::double_click(int x, int y, int, int, unsigned int, void*) {
  if (picked_m == 0) return 0;
  if (pick_test(x, y, &drag_state_m) == 0) {
    deactivate();
    return 0;
  }
  return 1;
}

// Drags of the label and of the line.

bool Calibration_overlay::label_drag_to(int x, int y) {
  if (!drag_result_label(result_string_m, result_grab_m, *pipe_m, viewport(), x, y)) return false;
  if (editor_m != nullptr) {
    const QK_Point d = to_device(result_string_m.position_m);
    editor_m->set_position(d.x_m, d.y_m);
  }
  return true;
}

int Calibration_overlay::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                                      void* data) {
  if ((buttons & 1) == 0 || picked_m == 0) return 0;
  if (!has_pipe("Calibration_overlay::pointer_drag")) return 0;
  if (result_drag_m != 0) {
    label_drag_to(x, y);
    redraw();
    return 1;
  }
  // A move that would take the line out of the tissue is refused whole, and the line stays as it
  // was.
  if (line_drag_leaves_tissue(*pipe_m, line_m, line_part_of(drag_state_m), to_image(x, y), grab_m))
    return 0;
  return Line_overlay::pointer_drag(x, y, buttons, modifiers, state, data);
}

int Calibration_overlay::button_release(int x, int y, int button, int modifiers, unsigned int state,
                                        void* data) {
  if (button != 1) return other_button_result();
  if (!has_pipe("Calibration_overlay::button_release")) return 0;
  if (picked_m == 0) return 0;
  if (result_drag_m == 0) return Line_overlay::button_release(x, y, button, modifiers, state, data);
  label_drag_to(x, y);
  dirty();
  result_drag_m = 0;
  redraw();
  return 1;
}

// Typing the length.

void Calibration_overlay::finish_typing() {
  QK_String typed;
  editor_m->get_string(typed);
  std::string why;
  if (const std::optional<double> length = parse_length(typed.text_m, why)) {
    // calibrate() can still refuse a valid length, for instance when the line has no extent; then
    // nothing is marked as changed.
    if (calibrate(*length)) dirty();
  } else {
    qk_log(qk_log_level::warning, "Calibration_overlay::key_press",
           why + ": the image is not calibrated.");
  }
}

int Calibration_overlay::key_press(int x, int y, QK_KEY key, unsigned char ascii, int a,
                                   unsigned int b, unsigned int c, unsigned int d, void* e) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (editor_m == nullptr) return Line_overlay::key_press(x, y, key, ascii, a, b, c, d, e);
  // The field sees each key first. A key it declines is taken as the end of typing, after which
  // the overlay is removed even when the text was no valid length.
  if (editor_m->key_press(x, y, key, ascii, a, b, c, d, nullptr) != 0) {
    redraw();
    return 1;
  }
  // Enter ends the typing, calibrated or not.
  finish_typing();
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 1);
  im_view_m->remove_overlay(this);
  picked_m = 0;
  if (output_m != nullptr) output_m->refresh();
  return 1;
}

// Deactivation.

bool Calibration_overlay::complete_inside_tissue() {
  QK_Rectangle region;
  if (pipe_m->get_tissue_region(region) != 1 || rectangle_contains(region, line_m.second_m))
    return true;
  const QK_Point first = line_m.first_m;
  const QK_Point second = line_m.second_m;
  // The walk goes from the pointer's end back towards the first point, so the first hit is the
  // tried point nearest the pointer. With the end at x = 64 and the start at 0 each step is one
  // pixel: i = 16 tries 48. The start itself is not tried.
  for (int i = 1; i < completion_steps; ++i) {
    const double t = static_cast<double>(i) / completion_steps;
    const QK_Point p = second * (1.0 - t) + first * t;
    if (rectangle_contains(region, p)) {
      line_m.second_m = p;
      return true;
    }
  }
  return false;
}

void Calibration_overlay::deactivate() {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  if (create_state_m == 0) {
    im_view_m->remove_overlay(this);
    picked_m = 0;
    return;
  }
  if (create_state_m == 1 && pipe_m != nullptr) {
    // A line left in the rubber band is completed (inside the tissue
    // region) and its length field opens, as by a second press.
    if (!complete_inside_tissue()) {
      abort();
      return;
    }
    // button_press() expects device pixels, so the end, perhaps shortened, is converted back.
    // create_state_m is still 1 here, which lets the press finish the line and open the field.
    const QK_Point end = to_device(line_m.second_m);
    picked_m = 1;
    button_press(end.x_m, end.y_m, 1, 0, 0, nullptr);
  }
  // This has to follow the press above, which may only just have opened the field.
  if (editor_m != nullptr) editor_m->deactivate();
  deactivate_no_set();
}

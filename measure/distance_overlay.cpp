/*
 * Measures the length of a line and shows it as a movable label. A press that places or grabs the
 * second end sets the number of decimals from the zoom. Once the line is complete, draw()
 * measures, places and paints the label, and set() does so for retained drawing unless the overlay
 * is picked. The results are cached in mutable members that feed the label, the tooltip and the
 * stored record. A label hit sets result_drag_m, which steers drag and release events to the label
 * instead of the line.
 */
#include "measure/distance_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/pipe_overlay.h"
#include "host/qk_log.h"
#include "host/um_calculate.h"
#include "overlay/app_text.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"
#include "overlay/result_label.h"
#include "overlay/tissue_region.h"

QK_REGISTER_OVERLAY("measure_distance", Distance_overlay)

namespace {

constexpr int default_result_offset = 20;
// Longest text one length is printed into.
constexpr std::size_t max_length_text = 127;

}  // namespace

Distance_overlay::Distance_overlay(Image_view* view, Tagparse* config)
    : Line_overlay(view, config), result_string_m(make_result_label()) {
  int offset = default_result_offset;
  if (read_config_int(app_m, "overlay.result_offset", offset))
    result_offset_m = clamp_coordinate(offset);
}

Distance_overlay::~Distance_overlay() = default;

void Distance_overlay::create(int x1, int y1, int x2, int y2) {
  Line_overlay::create(x1, y1, x2, y2);
}

// Results.

int Distance_overlay::decimals(double d) {
  // Not a positive length per pixel: nothing sensible to show, no decimals.
  if (!(d > 0.0)) return 0;
  if (d >= 0.5) return 0;
  // d is below 0.5 here, so its logarithm is negative. Comparing the fraction with log10(0.5) puts
  // the step between counts at a leading digit of 5: 0.03 has logarithm -1.52 and is floored to
  // -2, two decimals, while 0.07 has -1.15 and is raised to -1, one decimal.
  const double l = std::log10(d);
  double integral = 0.0;
  const double fraction = std::modf(l, &integral);
  const double n = std::log10(0.5) > fraction ? std::floor(l) : std::ceil(l);
  return static_cast<int>(std::fabs(n));
}

// With precision -1 four significant digits are shown: 12.3456 prints as 12.35 mm, but as 12.3 mm
// with precision 1. A text longer than the buffer is cut by snprintf.
void Distance_overlay::pretty_print(std::string& text, double mm) const {
  char buffer[max_length_text + 1];
  if (precision_m == -1)
    std::snprintf(buffer, sizeof buffer, " %-.4g mm", mm);
  else
    std::snprintf(buffer, sizeof buffer, " %.*f mm", std::clamp(precision_m, 0, max_precision), mm);
  text += buffer;
}

Spacing_measurements Distance_overlay::measurements() const {
  Spacing_measurements m;
  m.state = length_result_state_m;
  m.imager = imager_length_m;
  m.magnified = magnified_length_m;
  m.pixel = pixel_length_m;
  m.us = us_length_m;
  m.manual = manual_length_m;
  m.man_calibrated = man_calibrated_m;
  return m;
}

void Distance_overlay::format_result(std::string& short_text) const {
  Spacing_result_texts texts;
  auto value_text = [this](double mm) {
    std::string text;
    pretty_print(text, mm);
    return text;
  };
  // On an unknown state neither text is written; calculate() has already cleared the label, so it
  // stays empty.
  if (!format_spacing_result(app_m, measurements(), value_text, texts)) {
    qk_log(qk_log_level::error, "Distance_overlay::format_result",
           "Length result state unknown. Aborting");
    return;
  }
  description_m = localize_text(app_m, "Distance measurement:") + "\n" + texts.first;
  if (!texts.second.empty()) description_m += "\n" + texts.second;
  short_text = texts.short_text;
}

void Distance_overlay::calculate() const {
  result_string_m.text_m.clear();
  const QK_Line line = line_m;
  const Spacing_measurements m = measure_with_spacing_sources(pipe_m, [&line](double a, double b) {
    return UM_calculate_distance(line.first_m, line.second_m, a, b);
  });
  imager_length_m = m.imager;
  magnified_length_m = m.magnified;
  pixel_length_m = m.pixel;
  us_length_m = m.us;
  manual_length_m = m.manual;
  // Without a pipeline the earlier calibration flag is kept, while the lengths and the state are
  // still overwritten.
  if (pipe_m != nullptr) man_calibrated_m = m.man_calibrated;
  // Must be stored before format_result(), which reads the cached fields back through
  // measurements().
  length_result_state_m = m.state;
  format_result(result_string_m.text_m);

  // The text is complete by now, so save_state() can use it even without an output; only the
  // extent keeps its previous values.
  if (output_m == nullptr) {
    qk_log(qk_log_level::error, "Distance_overlay::calculate",
           "Failed to calculate get_string_extent. No output_m.");
    return;
  }
  output_m->get_string_extent(result_string_m, text_ascent_m, text_descent_m, text_width_m);
}

// Takes the coarser of the two pixel sizes, divided by the zoom, as the length one device pixel
// covers: 0.14 mm at zoom 2 gives 0.07 and so one decimal. Without a pipeline or a pixel size the
// precision stays as it was.
void Distance_overlay::update_precision() {
  double sx = 0.0;
  double sy = 0.0;
  if (pipe_m == nullptr || pipe_m->get_pixel_size(sx, sy) == 0) return;
  precision_m = std::min(decimals(std::max(sx, sy) / pipe_m->get_zoom()), max_precision);
}

// Label.

QK_Line Distance_overlay::connector() const { return result_connector(line_m, result_string_m); }

void Distance_overlay::place_label() {
  place_result_label(result_string_m, line_m.first_m, result_offset_m, *pipe_m, viewport());
}

// Needs both pipe_m and output_m, which a caller must have checked, as set() does. The clip
// rectangle is reset at the end so that it does not limit later drawing.
void Distance_overlay::render_result(Draw_mode mode) {
  const Device_result_label label =
      device_result_label(result_string_m, connector(), *pipe_m, viewport(), output_m);
  const Drawing_sink sink(*output_m, mode);
  sink.set_clip_rect(viewport().clip_rect());
  draw_result_label(sink, label, color_m);
  sink.reset_clip();
}

// The line wins where it and the label overlap. With a null ds a label hit is a plain query: 1 is
// returned but no label drag is started.
int Distance_overlay::pick_test(int x, int y, Drag_state* ds) {
  if (!require_pipe("Distance_overlay::pick_test")) return 0;
  if (Line_overlay::pick_test(x, y, ds) != 0) return 1;
  if (output_m == nullptr) return 0;
  const Label_hit hit =
      hit_result_label(result_string_m, connector(), *pipe_m, output_m, x, y, result_grab_m);
  if (hit == Label_hit::none) return 0;
  if (ds != nullptr) result_drag_m = 1;
  return 1;
}

int Distance_overlay::get_mouse_tooltip_text(CPoint point, CRect&, std::string& text) {
  if (!require_pipe("Distance_overlay::get_mouse_tooltip_text")) return 0;
  if (visible_m == 0) return 0;
  if (!label_tooltip_contains(result_string_m, *pipe_m, text_width_m, text_ascent_m, text_descent_m,
                              point))
    return 0;
  text = description_m;
  return 1;
}

// Events.

int Distance_overlay::key_press(int x, int y, QK_KEY key, unsigned char ascii, int a,
                                unsigned int b, unsigned int c, unsigned int d, void* e) {
  return Line_overlay::key_press(x, y, key, ascii, a, b, c, d, e);
}

int Distance_overlay::button_press(int x, int y, int button, int modifiers, unsigned int state,
                                   void* data) {
  if (button != 1) return other_button_result();
  // A press outside the tissue region is refused before the line sees it, so it cannot change the
  // line's state.
  if (us_tissue_region_test(x, y) == 0) return 0;
  if (Line_overlay::button_press(x, y, button, modifiers, state, data) == 0) return 0;
  // The precision follows the zoom at which the second end is placed.
  if (create_state_m == 1 || drag_state_m == SECOND_END) update_precision();
  return 1;
}

bool Distance_overlay::drag_leaves_tissue(int x, int y) const {
  return pipe_m != nullptr && line_drag_leaves_tissue(*pipe_m, line_m, line_part_of(drag_state_m),
                                                      to_image(x, y), grab_m);
}

int Distance_overlay::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                                   void* data) {
  // The left button is bit 0 of the mask, as for every other drag.
  if ((buttons & 1) == 0 || picked_m == 0) return 0;
  if (!require_pipe("Distance_overlay::pointer_drag")) return 0;
  // A label drag is handled before the tissue test: the label may be moved outside the region, the
  // ends of the line may not.
  if (result_drag_m != 0) {
    drag_result_label(result_string_m, result_grab_m, *pipe_m, viewport(), x, y);
    redraw();
    return 1;
  }
  if (drag_leaves_tissue(x, y)) return 0;
  return Line_overlay::pointer_drag(x, y, buttons, modifiers, state, data);
}

int Distance_overlay::button_release(int x, int y, int button, int modifiers, unsigned int state,
                                     void* data) {
  if (button != 1) return other_button_result();
  if (picked_m == 0) return 0;
  if (!require_pipe("Distance_overlay::button_release")) return 0;
  // The release point is applied as a last move. This comes ahead of the tissue test, so a label
  // drag also ends when the button goes up outside the region.
  if (result_drag_m != 0) {
    drag_result_label(result_string_m, result_grab_m, *pipe_m, viewport(), x, y);
    dirty();
    result_drag_m = 0;
    redraw();
    return 1;
  }
  if (us_tissue_region_test(x, y) == 0) return 0;
  return Line_overlay::button_release(x, y, button, modifiers, state, data);
}

// Drawing.

void Distance_overlay::draw() {
  if (!ready_to_draw()) return;
  if (!require_pipe("Distance_overlay::draw")) return;
  Line_overlay::draw();
  if (!is_complete()) return;
  calculate();
  place_label();
  render_result(Draw_mode::immediate);
}

void Distance_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  Line_overlay::set(surface, x, y, width, height);  // logs a missing pipeline
  if (visible_m == 0 || pipe_m == nullptr) return;
  if (output_m == nullptr || !is_complete()) return;
  // Comes before the picked test, so the label of a picked overlay is repositioned too, although
  // it is not painted here.
  place_label();
  if (picked_m != 0) return;  // the active overlay is drawn by draw() only
  calculate();
  render_result(Draw_mode::retained);
}

// Stored record.

void Distance_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Distance_overlay::save_state")) return;
  Line_overlay::save_state(record);
  record->put_value("type", "measure_distance");
  record->put_value("rx", int_text(result_string_m.position_m.x_m));
  record->put_value("ry", int_text(result_string_m.position_m.y_m));
  // A record can be saved before anything was drawn; the empty text then triggers the calculation
  // here.
  if (result_string_m.text_m.empty()) calculate();
  record->put_value("res", result_string_m.text_m.substr(0, stored_result_length));
  // An automatic precision is saved by leaving the key out, and restore_state() leaves precision_m
  // alone when the key is not read.
  if (precision_m != -1) record->put_value("precision", int_text(precision_m));
  record->put_value("man_calibrated", man_calibrated_m != 0 ? "1" : "0");
  record->put_value("nsqc", "1");
}

void Distance_overlay::restore_state(Pipe_overlay* record) {
  if (!record_to_restore(record, "Distance_overlay::restore_state")) return;
  Line_overlay::restore_state(record);
  const Coordinate_key keys[] = {
      {"rx", &result_string_m.position_m.x_m, "Origin X-coordinate is not set properly."},
      {"ry", &result_string_m.position_m.y_m, "Origin Y-coordinate is not set properly."},
  };
  read_coordinate_keys(*record, keys, "Distance_overlay::restore_state");
  // The stored result text is not read here, since calculate() derives it again from the line. A
  // stored precision of 25 becomes 20, and -3 becomes -1.
  int precision = 0;
  if (read_optional_int_key(*record, "precision", precision))
    precision_m = precision < 0 ? -1 : std::min(precision, max_precision);  // -1: automatic
}

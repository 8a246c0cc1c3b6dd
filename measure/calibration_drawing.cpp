// Drawing and layout of Calibration_overlay: the line, the label (a prompt,
// or the request for the length) one and a half font sizes below its
// position, and, while the length is typed, the broken connector and the
// length field.
#include "host/image_display.h"
#include "host/qk_log.h"
#include "measure/calibration_overlay.h"
#include "overlay/result_label.h"
#include "overlay/shadowed_line.h"

namespace {

// The label's text stands this many font sizes below its position, under
// the length field.
constexpr double label_drop = 1.5;
constexpr int connector_style = 1;

}  // namespace

void Calibration_overlay::place_label() {
  place_result_label(result_string_m, line_m.first_m, result_offset_m, *pipe_m, viewport());
}

void Calibration_overlay::update_font_size() {
  font_size_m = result_label_font_size(viewport(), output_m);
  result_string_m.font_m.size_m = font_size_m;
}

void Calibration_overlay::render_label(Draw_mode mode) {
  const Drawing_sink sink(*output_m, mode);
  QK_String text = result_string_m;
  const QK_Point l = to_device(result_string_m.position_m);
  const int baseline = l.y_m + static_cast<int>(label_drop * font_size_m);
  sink.set_clip_rect(viewport().clip_rect());
  sink.set_color(overlay_color::shadow);
  sink.set_line_width(1);
  text.position_m = QK_Point(l.x_m + 1, baseline);
  sink.text(text, 0);
  sink.set_color(color_m);
  text.position_m = QK_Point(l.x_m, baseline - 1);
  sink.text(text, 0);
  if (sink.is_immediate()) {
    // The active prompt is framed.
    int ascent = 0;
    int descent = 0;
    int width = 0;
    output_m->get_string_extent(text, ascent, descent, width);
    const QK_Point a(text.position_m.x_m - 1, text.position_m.y_m - ascent - 1);
    const QK_Point b(text.position_m.x_m + width + 1, text.position_m.y_m + descent + 1);
    const QK_Point one(1, 1);
    sink.set_color(overlay_color::shadow);
    sink.rectangle(QK_Rectangle(a, b + one), 0);
    sink.set_color(color_m);
    sink.rectangle(QK_Rectangle(a - one, b), 0);
  }
  sink.reset_clip();
}

void Calibration_overlay::render_connector(Draw_mode mode) {
  const Drawing_sink sink(*output_m, mode);
  const QK_Line connector(to_device(connector_start(line_m.first_m, line_m.second_m)),
                          to_device(result_string_m.position_m));
  sink.set_clip_rect(viewport().clip_rect());
  sink.set_line_style(connector_style);
  sink.set_color(overlay_color::shadow);
  sink.line(shadow_line(connector));
  sink.set_color(color_m);
  sink.line(connector);
  sink.set_line_style(0);
  sink.reset_clip();
}

void Calibration_overlay::draw() {
  if (output_m == nullptr) {
    if (picked_m != 0) deactivate();
    return;
  }
  if (!has_pipe("Calibration_overlay::draw")) return;
  if (create_state_m == 0) return;
  if (visible_m != 0) Line_overlay::draw();
  if (output_m == nullptr) return;  // the line's drawing may have deactivated it
  place_label();
  if (font_size_m == 0) update_font_size();
  result_string_m.font_m.size_m = font_size_m;
  render_label(Draw_mode::immediate);
  if (editor_m != nullptr && is_complete()) {
    render_connector(Draw_mode::immediate);
    editor_m->draw();
  }
}

void Calibration_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  if (pipe_m == nullptr) {
    store_layout(surface, x, y, width, height);
    qk_log(qk_log_level::warning, "Calibration_overlay::set", "No pipe specified");
    return;
  }
  if (surface == nullptr) {
    store_layout(surface, x, y, width, height);
    qk_log(qk_log_level::warning, "Calibration_overlay::set", "No output object.");
    return;
  }
  if (create_state_m == 0) {
    store_layout(surface, x, y, width, height);
    return;  // nothing to show before the first point
  }
  Line_overlay::set(surface, x, y, width, height);
  place_label();
  update_font_size();
  if (picked_m != 0) return;  // the active overlay is drawn by draw()
  render_label(Draw_mode::retained);
  if (editor_m != nullptr && is_complete()) {
    render_connector(Draw_mode::retained);
    editor_m->set(surface, x, y, width, height);
  }
}

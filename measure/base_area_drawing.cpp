// The pictures of a region: the immediate one of the active overlay (draw)
// and the retained one of a layout (set).
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "measure/base_area_overlay.h"
#include "overlay/drawing_sink.h"
#include "overlay/handles.h"
#include "overlay/overlay.h"
#include "overlay/result_label.h"
#include "overlay/shadowed_line.h"
#include "overlay/shadowed_text.h"

namespace {

// Line widths and styles of the outline's parts.
constexpr int edge_width = 2;
// For the line that closes the outline provisionally while vertices are still being added.
constexpr int preview_style = 2;
constexpr int connector_style = 1;
// Between the label's baseline and the histogram's base line, beyond the
// histogram's height and two label lines.
constexpr int histogram_gap = 10;

}  // namespace

// The label is placed relative to the start of the first edge, so without edges it keeps its
// position. The pipe is dereferenced here, and callers have to check it first.
void Base_area_overlay::place_label() {
  if (edges_m.empty()) return;
  place_result_label(result_string_m, edges_m.front().first_m, result_offset_m, *pipe_m,
                     viewport());
}

// Needs the histogram height and the label's font size to be set already. With a height of 64 and
// a font size of 12 the base line lies 64 + 24 + 10 = 98 below the label position.
void Base_area_overlay::place_histogram() {
  const QK_Point p = to_device(result_string_m.position_m);
  histogram_m.set_position(
      {p.x_m, p.y_m + histogram_height_m + 2 * result_string_m.font_m.size_m + histogram_gap});
}

// Expects a label already in device coordinates. It is a copy, so only the font size is written
// back to result_string_m, whose position stays in image coordinates.
void Base_area_overlay::put_result(QK_String label, int immediate) {
  const Drawing_sink sink(*output_m, immediate != 0 ? Draw_mode::immediate : Draw_mode::retained);
  sink.set_color(overlay_color::shadow);
  result_string_m.font_m.size_m = result_label_font_size(viewport(), output_m);
  label.font_m.size_m = result_string_m.font_m.size_m;
  // The shadow goes first so that the coloured text lies on top of it.
  sink.text(shadow_text(label), 0);
  sink.set_line_style(0);
  sink.set_color(color_m);
  sink.text(label, 0);
}

// Draws a handle only at the first end of each edge: in a closed outline that covers every vertex
// once. The loose end of an open outline gets its handle in draw().
void Base_area_overlay::render_outline(const Drawing_sink& sink, bool immediate) const {
  for (const QK_Line& e : edges_m) {
    const QK_Line d = to_device(e);
    sink.set_color(overlay_color::shadow);
    sink.set_line_width(edge_width);
    if (immediate) draw_handle_shadow(sink, d.first_m);
    sink.line(shadow_line(d));
    sink.set_color(color_m);
    sink.line(d);
    if (immediate) draw_handle(sink, d.first_m);
  }
}

// The label is placed before the connector is drawn, because the connector runs to the label's
// position.
void Base_area_overlay::render_result(const Drawing_sink& sink, bool immediate) {
  place_label();
  sink.set_line_width(1);
  sink.set_line_style(connector_style);
  draw_shadowed_line(sink, to_device(connector()), color_m);
  sink.set_line_style(0);
  QK_String label = result_string_m;
  label.position_m = to_device(result_string_m.position_m);
  // Set before place_histogram(), which works out its distance from this size.
  result_string_m.font_m.size_m = result_label_font_size(viewport(), output_m);
  if (!immediate && histogram_valid_m != 0) {
    place_histogram();
    histogram_m.set(output_m, result_string_m.font_m.size_m, color_m);
  }
  put_result(label, immediate ? 1 : 0);
  if (immediate && histogram_valid_m != 0) {
    place_histogram();
    histogram_m.draw(output_m, result_string_m.font_m.size_m, color_m);
  }
}

void Base_area_overlay::draw() {
  if (!ready_to_draw()) return;
  if (pipe_m == nullptr) {
    // An overlay that is still picked but has lost its pipe gives up being active instead of
    // drawing.
    if (picked_m != 0) deactivate();
    return;
  }
  const Drawing_sink sink(*output_m, Draw_mode::immediate);
  sink.set_clip_rect(viewport().clip_rect());
  render_outline(sink, true);
  if (!edges_m.empty()) draw_shadowed_handle(sink, device_center(), color_m);
  // In state 2 the line from the loose end back to the first vertex shows how the polygon would
  // close.
  if (create_state_m == 2) {
    sink.set_line_width(1);
    sink.set_line_style(preview_style);
    draw_shadowed_line(sink, to_device(QK_Line(edges_m.back().second_m, edges_m.front().first_m)),
                       color_m);
  }
  // An unfinished outline has no result, so drawing ends here; the clip is reset on this path too.
  if (create_state_m != complete_state) {
    if (!edges_m.empty()) {
      sink.set_line_width(edge_width);
      sink.set_line_style(0);
      draw_shadowed_handle(sink, to_device(edges_m.back().second_m), color_m);
    }
    sink.reset_clip();
    return;
  }
  // While a vertex, an edge or the centre is dragged the result is left out. Dragging the label
  // does not change the outline, so the cached result is shown again without a new calculation.
  if (drag_state_m == NOTHING) {
    if (result_drag_m == 0) calculate();
    render_result(sink, true);
  }
  sink.reset_clip();
}

void Base_area_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  store_layout(surface, x, y, width, height);
  apply_layout_rules();
  if (!shows_retained_picture() || pipe_m == nullptr) return;
  const Drawing_sink sink(*output_m, Draw_mode::retained);
  sink.set_clip_rect(viewport().clip_rect());
  // Must come before render_result(), which reads the label text and histogram_valid_m that the
  // calculation leaves behind.
  if (create_state_m == complete_state) calculate();
  render_outline(sink, false);
  if (create_state_m == complete_state) render_result(sink, false);
  sink.reset_clip();
}

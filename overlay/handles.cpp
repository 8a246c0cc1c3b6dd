/*
 * Draws the squares that mark draggable points, alone or at both ends of a line. Colour and pen
 * are state left on the sink, so the order of setter and shape calls decides how each shape looks,
 * and shadows go first so that the coloured shapes cover them.
 */
#include "overlay/handles.h"

#include "overlay/overlay.h"
#include "overlay/shadowed_line.h"

namespace {

// Half-size of a handle and the offset of its shadow.
constexpr int handle_half = 2;
constexpr int shadow_shift = 1;

void apply(const Drawing_sink& sink, const std::optional<Pen>& pen) {
  // Without a pen the sink keeps the width and style it already has.
  if (!pen) return;
  sink.set_line_width(pen->width);
  sink.set_line_style(pen->style);
}

}  // namespace

QK_Rectangle handle_shadow_rect(const QK_Point& p) {
  // For p = (10, 20) this is (9, 19) to (13, 23); handle_rect then covers (8, 18) to (12, 22),
  // leaving a strip of shadow at the right and bottom.
  return {p.x_m - handle_half + shadow_shift, p.y_m - handle_half + shadow_shift,
          p.x_m + handle_half + shadow_shift, p.y_m + handle_half + shadow_shift};
}

QK_Rectangle handle_rect(const QK_Point& p) {
  return {p.x_m - handle_half, p.y_m - handle_half, p.x_m + handle_half, p.y_m + handle_half};
}

void draw_handle_shadow(const Drawing_sink& sink, const QK_Point& p) {
  sink.rectangle(handle_shadow_rect(p), 1);
}

void draw_handle(const Drawing_sink& sink, const QK_Point& p) { sink.rectangle(handle_rect(p), 1); }

void draw_shadowed_handle(const Drawing_sink& sink, const QK_Point& p, const std::string& color) {
  sink.set_color(overlay_color::shadow);
  draw_handle_shadow(sink, p);
  sink.set_color(color);
  draw_handle(sink, p);
}

void draw_line_with_handles(const Drawing_sink& sink, const QK_Line& device_line,
                            const std::string& color, bool with_handles, const Line_pens& pens) {
  if (with_handles) {
    draw_handle_shadow(sink, device_line.first_m);
    draw_handle_shadow(sink, device_line.second_m);
  }
  apply(sink, pens.line);
  sink.line(shadow_line(device_line));
  sink.set_color(color);
  sink.line(device_line);
  if (!with_handles) return;
  // Without this the squares would be drawn with the pen that the line used.
  apply(sink, pens.handles);
  draw_handle(sink, device_line.first_m);
  draw_handle(sink, device_line.second_m);
}

/*
 * Picks the surface's draw_* or add_* call by the sink's mode and passes the arguments on
 * unchanged. Colour, pen and clip are not arguments here, so a shape relies on what was set on the
 * surface beforehand.
 */
#include "overlay/drawing_sink.h"

void Drawing_sink::line(const QK_Line& line) const {
  if (is_immediate())
    surface_m.draw_line(line);
  else
    surface_m.add_line(line);
}

void Drawing_sink::rectangle(const QK_Rectangle& rect, int filled) const {
  if (is_immediate())
    surface_m.draw_rectangle(rect, filled);
  else
    surface_m.add_rectangle(rect, filled);
}

void Drawing_sink::ellipse(const QK_Ellipse& ellipse, int filled) const {
  if (is_immediate())
    surface_m.draw_ellipse(ellipse, filled);
  else
    surface_m.add_ellipse(ellipse, filled);
}

void Drawing_sink::text(const QK_String& text, int mode, int option) const {
  if (is_immediate())
    surface_m.draw_string(text, mode, option);
  else
    surface_m.add_string(text, mode, option);
}

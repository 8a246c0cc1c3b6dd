/*
 * Draws a line over its own black copy, shifted by one pixel across the line's main direction so
 * that the shadow shows beside it instead of being hidden along it.
 */
#include "overlay/shadowed_line.h"

#include <cstdlib>

#include "overlay/overlay.h"

QK_Point shadow_offset(const QK_Line& device_line) {
  // 64-bit differences: the ends may lie anywhere in the int range.
  const long long dx = static_cast<long long>(device_line.second_m.x_m) - device_line.first_m.x_m;
  const long long dy = static_cast<long long>(device_line.second_m.y_m) - device_line.first_m.y_m;
  // Ends (0, 0) and (10, -4) compare 10 with 4 and give (0, 1). A line of zero length fails the
  // strict test and gives (1, 0).
  return std::llabs(dx) > std::llabs(dy) ? QK_Point(0, 1) : QK_Point(1, 0);
}

QK_Line shadow_line(const QK_Line& device_line) {
  QK_Line shadow = device_line;
  shadow += shadow_offset(device_line);
  return shadow;
}

void draw_shadowed_line(const Drawing_sink& sink, const QK_Line& device_line,
                        const std::string& color) {
  sink.set_color(overlay_color::shadow);
  sink.line(shadow_line(device_line));
  sink.set_color(color);
  sink.line(device_line);
}

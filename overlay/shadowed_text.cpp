/*
 * Draws text over a black copy of itself; the copy is drawn first, so the coloured text stays on
 * top where the two overlap.
 */
#include "overlay/shadowed_text.h"

#include "overlay/overlay.h"

QK_String shadow_text(const QK_String& device_text) {
  QK_String shadow = device_text;
  shadow.position_m += QK_Point(1, 1);
  return shadow;
}

void draw_shadowed_text(const Drawing_sink& sink, const QK_String& device_text,
                        const std::string& color, int mode) {
  sink.set_color(overlay_color::shadow);
  sink.text(shadow_text(device_text), mode);
  sink.set_color(color);
  sink.text(device_text, mode);
}

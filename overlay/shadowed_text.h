// Text with its shadow: the text in black one pixel down and right, then in
// the overlay's colour at its position.
#pragma once

#include <string>

#include "host/qk_types.h"
#include "overlay/drawing_sink.h"

// The text moved to (x + 1, y + 1).
QK_String shadow_text(const QK_String& device_text);

// set_color("#000000"), the shadow text, set_color(color), the text; both
// with the given drawing mode.
void draw_shadowed_text(const Drawing_sink& sink, const QK_String& device_text,
                        const std::string& color, int mode = 0);

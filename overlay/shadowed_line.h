// The shadowed line every overlay draws: the line first in black one pixel
// aside, then in the overlay's colour. The shadow goes one pixel down when
// the line (in device pixels) is more horizontal than vertical, otherwise one
// pixel right, so a line at exactly 45 degrees gets its shadow on the right.
#pragma once

#include <string>

#include "host/qk_types.h"
#include "overlay/drawing_sink.h"

// (0, 1) when |dx| > |dy|, else (1, 0).
QK_Point shadow_offset(const QK_Line& device_line);
// The line moved by its shadow offset.
QK_Line shadow_line(const QK_Line& device_line);

// set_color("#000000"), the shadow line, set_color(color), the line. The pen
// (width, style) is the caller's.
void draw_shadowed_line(const Drawing_sink& sink, const QK_Line& device_line,
                        const std::string& color);

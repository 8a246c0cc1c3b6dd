// Handle squares: 5 x 5 filled squares at the points a user can drag, each
// over a black shadow square one pixel down and right. A handle is drawn in
// two passes: every shadow square first (in black, with the shadows of the
// lines), then every coloured square after the coloured lines.
#pragma once

#include <optional>
#include <string>

#include "host/qk_types.h"
#include "overlay/drawing_sink.h"

// (P.x - 1, P.y - 1) to (P.x + 3, P.y + 3).
QK_Rectangle handle_shadow_rect(const QK_Point& p);
// (P.x - 2, P.y - 2) to (P.x + 2, P.y + 2).
QK_Rectangle handle_rect(const QK_Point& p);

// One filled square each; colour and pen are the caller's.
void draw_handle_shadow(const Drawing_sink& sink, const QK_Point& p);
void draw_handle(const Drawing_sink& sink, const QK_Point& p);
// set_color("#000000"), the shadow square, set_color(color), the square.
void draw_shadowed_handle(const Drawing_sink& sink, const QK_Point& p, const std::string& color);

struct Pen {
  int width = 1;
  int style = 0;
};

// Optional pen changes inside draw_line_with_handles.
struct Line_pens {
  std::optional<Pen> line;     // set before the line shadow
  std::optional<Pen> handles;  // set before the coloured handles
};

// The picture of a line with handles at both ends, starting in the current
// (black) colour and pen: the shadow squares at the first and the second end,
// the line's shadow, set_color(color), the line, the coloured squares at the
// first and the second end. With `with_handles` false only the two lines are
// drawn (a retained picture has no handles).
void draw_line_with_handles(const Drawing_sink& sink, const QK_Line& device_line,
                            const std::string& color, bool with_handles,
                            const Line_pens& pens = {});

// Drawing shared by the localizer and the scout lines: the thinned grey
// pass over every slice's line and the numbers at the ends of the stack.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "host/image_display.h"
#include "host/qk_types.h"

class Image_pipeline;

inline constexpr const char* reference_grey = "#737373";

// Both ends through the pipeline's transform_point.
QK_Line to_device(const Image_pipeline& pipe, const QK_Line& line);

// False when the line's box misses a width x height area at the clip
// origin: nothing of it could show.
bool may_show(const QK_Line& device_line, int width, int height);

// The grey pass over lines 0 ... n - 1 (device pixels, `line_of(i)` gives
// nothing where a slice has no line): the first and the last whole, every
// other as a stub at each end (a tenth of its length), and none whose two
// ends both lie within a squared distance of 5 of the last line drawn.
// Colour, pen and clip are the caller's.
template <class Line_of>
void draw_grey_pass(Image_display& surface, std::size_t n, int width, int height, Line_of line_of);

// A slice number at a line's device end, raised to at least `size` from
// the top and left edges: black there, the colour one pixel up and left,
// both with `mode`.
void draw_slice_number(Image_display& surface, QK_Point device_end, const std::string& text,
                       int size, const std::string& color, int mode);

namespace reference_drawing_detail {
// Draws line i of the grey pass unless it lies on `last_drawn`; true when drawn.
bool draw_grey_line(Image_display& surface, const QK_Line& line, bool whole, QK_Line& last_drawn);
}  // namespace reference_drawing_detail

template <class Line_of>
void draw_grey_pass(Image_display& surface, std::size_t n, int width, int height, Line_of line_of) {
  QK_Line last_drawn;
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<QK_Line> line = line_of(i);
    if (!line || !may_show(*line, width, height)) continue;
    reference_drawing_detail::draw_grey_line(surface, *line, i == 0 || i + 1 == n, last_drawn);
  }
}

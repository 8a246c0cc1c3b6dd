// The centimetre rulers ("calipers") along the edges of a pane: a line of
// `length` centimetres on the screen with a tick at every centimetre, at a
// fixed distance from its edge and centred along it.
#pragma once

#include <optional>
#include <vector>

#include "host/qk_types.h"

namespace caliper_side {
inline constexpr int right = 1;
inline constexpr int left = 2;
inline constexpr int top = 4;
inline constexpr int bottom = 8;
}  // namespace caliper_side

// Longest ruler drawn, in device pixels: a longer one cannot be on the pane.
inline constexpr double max_ruler_pixels = 1 << 20;
inline constexpr int max_caliper_length = 1000;  // centimetres
inline constexpr int max_caliper_thickness = 64;

struct Caliper_ruler {
  QK_Line line;
  std::vector<QK_Line> ticks;  // from the line's start, one per centimetre
};

// The ruler along `side` of a width x height pane. `spacing_mm` is the
// image's pixel spacing along the screen axis the ruler runs on, `zoom`
// device pixels per image pixel, `thickness` the line width (ticks are
// twice as long). None when there is no sound ruler: a spacing or zoom
// that is not a positive number, a length outside 1..max_caliper_length or
// a ruler longer than max_ruler_pixels.
std::optional<Caliper_ruler> make_caliper_ruler(int side, int length, double spacing_mm,
                                                double zoom, int width, int height, int thickness);

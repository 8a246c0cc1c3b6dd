// The pixels of a disc: every pixel (x, y) of the grid with
// (x - cx)^2 + (y - cy)^2 <= r2, the squared radius an integer, so the
// inside test is exact.
#pragma once

#include <cstdint>

#include "host/qk_types.h"
#include "measure/pixel_span.h"

struct Disc {
  QK_Point centre_m;
  // Squared radius, rounded to an integer. Wide enough for any two points.
  __int128 radius2_m = 0;
  // Half-size of the square visited around the centre: the rounded radius.
  std::int64_t box_half_m = 0;
};

// The disc around `centre` whose rim passes through `rim` (grid pixels):
// r2 = trunc(dx^2 + dy^2 + 0.5), box half-size trunc(sqrt(r2) + 0.5).
Disc disc_through(QK_Point centre, QK_Point rim);

// Replaces `spans` with the disc's runs clipped to a width x height grid.
void disc_spans(const Disc& disc, int width, int height, Pixel_span_list& spans);

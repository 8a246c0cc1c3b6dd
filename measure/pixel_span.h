// A horizontal run of pixels inside a shape, in the pixel grid of the
// scanned image: row y, columns x_begin to x_end inclusive. The shape's span
// generators emit runs clipped to the grid, sorted by row and column and
// never overlapping, so every inside pixel appears exactly once.
#pragma once

#include <cstdint>
#include <vector>

struct Pixel_span {
  int y = 0;
  int x_begin = 0;
  int x_end = 0;  // inclusive
  bool operator==(const Pixel_span& o) const = default;
};

using Pixel_span_list = std::vector<Pixel_span>;

// Number of pixels the spans cover.
inline std::int64_t span_pixel_count(const Pixel_span_list& spans) {
  std::int64_t n = 0;
  for (const Pixel_span& s : spans) n += static_cast<std::int64_t>(s.x_end) - s.x_begin + 1;
  return n;
}

// Appends the run [x_begin, x_end] of row y, clipped to columns 0 .. width - 1,
// merged with the previous run of the same row when they touch or overlap.
// Runs of one row must arrive left to right.
inline void append_span(Pixel_span_list& spans, int y, std::int64_t x_begin, std::int64_t x_end,
                        int width) {
  if (x_begin < 0) x_begin = 0;
  if (x_end > width - 1) x_end = width - 1;
  if (x_begin > x_end) return;
  if (!spans.empty() && spans.back().y == y && x_begin <= spans.back().x_end + 1) {
    if (x_end > spans.back().x_end) spans.back().x_end = static_cast<int>(x_end);
    return;
  }
  spans.push_back({y, static_cast<int>(x_begin), static_cast<int>(x_end)});
}

// Software prefetch that runs a number of bytes ahead of a loop reading the
// pixels of a span list. Each span starts a new stream in memory, which the
// hardware prefetcher only picks up after its first misses; on short spans
// that is most of the span, so the lines a little ahead are asked for early.
// Long spans of a list that fits the inner caches are streamed by the
// hardware on its own: there the prefetches only cost. A list larger than a
// second-level cache comes from the last-level cache or from memory, and
// there the hardware's streams stay too short to keep the loop fed (the
// counting loop above all, whose table updates fill the out-of-order
// window): its lines are asked for far ahead, long spans included. The
// distance is reached gradually, so that a list just above the limit does
// not start with a burst of requests.
#pragma once

#include <cstdint>

#include "measure/pixel_span.h"

class Span_prefetcher {
 public:
  // Bytes asked for ahead of the reading of short spans.
  static constexpr std::int64_t near_distance = 4096;
  // Spans of this many bytes on average are streamed by the hardware.
  static constexpr std::int64_t streamed_span = 1024;
  // Lists of at least this many bytes are read from beyond the second-level
  // cache; their lines are asked for far_distance bytes ahead, well within
  // what a second-level cache holds.
  static constexpr std::int64_t far_list = std::int64_t{4} << 20;
  static constexpr std::int64_t far_distance = std::int64_t{128} << 10;

  Span_prefetcher(const void* bits, int width, int height, int bytes_per_pixel,
                  const Pixel_span* first, const Pixel_span* last)
      : bits_m(bits),
        width_m(width),
        height_m(height),
        bytes_per_pixel_m(bytes_per_pixel),
        next_m(first),
        last_m(last) {
    std::int64_t pixels = 0;
    // Unsigned comparisons: a negative coordinate compares as a large one.
    const auto w = static_cast<unsigned>(width);
    const auto h = static_cast<unsigned>(height);
    unsigned outside = 0;
    for (const Pixel_span* s = first; s != last; ++s) {
      pixels += static_cast<std::int64_t>(s->x_end) - s->x_begin + 1;
      outside |= static_cast<unsigned>(static_cast<unsigned>(s->y) >= h) |
                 static_cast<unsigned>(static_cast<unsigned>(s->x_begin) >
                                       static_cast<unsigned>(s->x_end)) |
                 static_cast<unsigned>(static_cast<unsigned>(s->x_end) >= w);
    }
    inside_m = outside == 0;
    const std::int64_t spans = last - first;
    const std::int64_t bytes = pixels * bytes_per_pixel;
    if (bytes >= far_list)
      distance_m = far_distance;
    else if (spans > 0 && bytes >= streamed_span * spans)
      distance_m = 0;
  }

  // False when the spans are left to the hardware.
  bool active() const { return distance_m != 0; }
  // True when every span of the list lies inside the grid and is not empty.
  bool spans_inside() const { return inside_m; }

  // Called before `bytes` more bytes are read: asks for the lines up to the
  // reach beyond them. The reach starts near and grows by what is read.
  [[gnu::always_inline]] void before_reading(std::int64_t bytes) {
    if (distance_m == 0) return;
    ahead_m -= bytes;
    reach_m = reach_m + bytes < distance_m ? reach_m + bytes : distance_m;
    while (ahead_m < reach_m) {
      if (line_m >= end_m && !next_span()) return;
      __builtin_prefetch(reinterpret_cast<const void*>(line_m));
      line_m += 64;
      ahead_m += 64;
    }
  }

 private:
  // Moves to the next span with pixels inside the grid; false at the end.
  bool next_span() {
    for (; next_m != last_m; ++next_m) {
      const Pixel_span& s = *next_m;
      if (s.y < 0 || s.y >= height_m) continue;
      const std::int64_t x0 = s.x_begin < 0 ? 0 : s.x_begin;
      const std::int64_t x1 = s.x_end > width_m - 1 ? width_m - 1 : s.x_end;
      if (x0 > x1) continue;
      // Addresses as integers: the lines asked for may start before the
      // first pixel and end after the last one.
      const std::uintptr_t begin =
          reinterpret_cast<std::uintptr_t>(bits_m) +
          static_cast<std::uintptr_t>((static_cast<std::int64_t>(s.y) * width_m + x0) *
                                      bytes_per_pixel_m);
      // From the line holding the first byte: the prefetches then cover
      // every line the span touches.
      line_m = begin & ~std::uintptr_t{63};
      end_m = begin + static_cast<std::uintptr_t>((x1 - x0 + 1) * bytes_per_pixel_m);
      // What lies before the span's first byte counts as read already.
      ahead_m -= static_cast<std::int64_t>(begin - line_m);
      ++next_m;
      return true;
    }
    return false;
  }

  const void* bits_m;
  int width_m;
  int height_m;
  int bytes_per_pixel_m;
  const Pixel_span* next_m;
  const Pixel_span* last_m;
  std::uintptr_t line_m = 0;                // next line to ask for
  std::uintptr_t end_m = 0;                 // end of the span being asked for
  std::int64_t ahead_m = 0;                 // bytes asked for beyond the reading
  std::int64_t distance_m = near_distance;  // 0: the spans are left to the hardware
  std::int64_t reach_m = near_distance;     // grows to distance_m
  bool inside_m = true;
};

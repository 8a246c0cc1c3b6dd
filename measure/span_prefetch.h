// Software prefetch that runs a fixed number of bytes ahead of a loop
// reading the pixels of a span list. Each span starts a new stream in
// memory, which the hardware prefetcher only picks up after its first
// misses; on short spans that is most of the span. Asking early for the
// cache lines of the spans ahead keeps enough reads in flight. Spans long
// enough for the hardware to stream them on its own (half a region of a
// mammogram) are left to it: there the prefetches only cost.
#pragma once

#include <cstdint>

#include "measure/pixel_span.h"

class Span_prefetcher {
 public:
  // Bytes asked for ahead of the reading.
  static constexpr std::int64_t distance = 4096;
  // Spans of this many bytes on average are streamed by the hardware.
  static constexpr std::int64_t streamed_span = 1024;

  Span_prefetcher(const void* bits, int width, int height, int bytes_per_pixel,
                  const Pixel_span* first, const Pixel_span* last)
      : bits_m(bits),
        width_m(width),
        height_m(height),
        bytes_per_pixel_m(bytes_per_pixel),
        next_m(first),
        last_m(last) {
    std::int64_t pixels = 0;
    for (const Pixel_span* s = first; s != last; ++s)
      pixels += static_cast<std::int64_t>(s->x_end) - s->x_begin + 1;
    const std::int64_t spans = last - first;
    off_m = spans > 0 && pixels * bytes_per_pixel >= streamed_span * spans;
  }

  // Called before `bytes` more bytes are read: asks for the lines up to
  // `distance` bytes beyond them.
  [[gnu::always_inline]] void before_reading(std::int64_t bytes) {
    if (off_m) return;
    ahead_m -= bytes;
    while (ahead_m < distance) {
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
  std::uintptr_t line_m = 0;  // next line to ask for
  std::uintptr_t end_m = 0;   // end of the span being asked for
  std::int64_t ahead_m = 0;   // bytes asked for beyond the reading
  bool off_m = false;         // the spans are left to the hardware
};

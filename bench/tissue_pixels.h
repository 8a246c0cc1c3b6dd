// The pixels the host benchmarks work on: a 12-bit mammogram-like image,
// smooth structure and a little noise, the same in every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "viewer/pixel_buffer.h"

inline Pixel_buffer tissue_pixels(int width, int height) {
  Pixel_buffer pixels(width, height, Pixel_storage::unsigned_16);
  std::uint32_t noise = 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const double base = 2048.0 + 1200.0 * std::sin(x / 300.0) * std::cos(y / 400.0);
      const int v = static_cast<int>(base) + static_cast<int>(noise >> 24) - 128;
      pixels.set_value(x, y, std::clamp(v, 0, 4095));
    }
  return pixels;
}

/*
 * Derives the fraction held from clamped sizes: 50 of 200 bytes give 0.25, 300 of 200 give 1.0.
 */
#include "viewer/viewer_compressed_state.h"

#include <algorithm>

Viewer_compressed_state::Viewer_compressed_state(long bytes, long total_bytes, int layers)
    : compressed_m(true), bytes_m(std::max(bytes, 0L)), layers_m(std::max(layers, 0)) {
  if (total_bytes > 0)
    fraction_m = std::min(1.0, static_cast<double>(bytes_m) / static_cast<double>(total_bytes));
}

/*
 * Turns what a view displays into indices of its stack. An empty view, or a first image outside
 * it, gives the default empty range.
 */
#include "reference/shown_range.h"

#include <algorithm>

#include "host/image_view.h"

Shown_range shown_stack_range(const Image_view& view) {
  const int count = view.get_n_images();
  const int first = view.get_first_image();
  if (count <= 0 || first < 0 || first >= count) return {};
  const long long tiles = std::max(1, view.get_tile_count());
  // The sum is 64 bits wide, so a huge tile count cannot overflow before the limit applies. With
  // 10 images, first 8 and 4 tiles, last is min(11, 9) = 9.
  const int last = static_cast<int>(std::min<long long>(first + tiles - 1, count - 1));
  unsigned low = 0;
  unsigned high = 0;
  unsigned ignored = 0;
  view.get_original_min_max_index(static_cast<unsigned>(first), low, ignored);
  view.get_original_min_max_index(static_cast<unsigned>(last), ignored, high);
  return {static_cast<int>(low), static_cast<int>(high)};
}

int to_stack_index(const Image_view& view, int displayed_index) {
  if (displayed_index < 0) return displayed_index;
  return view.get_original_index(static_cast<unsigned>(displayed_index));
}

Crosshair_position to_stack_index(const Image_view& view, const Crosshair_position& displayed) {
  Crosshair_position cp = displayed;
  cp.index_m = to_stack_index(view, displayed.index_m);
  return cp;
}

/*
 * Works on each axis separately: crop_span orders, widens and clips the two coordinates, and
 * crop_window scales the spans by the image size. One empty axis is enough to give no window.
 */
#include "tools/crop_window.h"

#include <algorithm>

namespace {

struct Span {
  long long low;
  long long high;
};

// One axis: ordered, widened when empty, intersected with [0, size].
std::optional<Span> crop_span(int a, int b, int size) {
  long long low = std::min(a, b);
  long long high = std::max(a, b);
  // Equal coordinates 5 and 5 become 4 to 5, and 0 and 0 become 0 to 1; -3 and -3 become -3 to -2,
  // which the clipping then empties.
  if (low == high) {
    if (low < 1) {
      high = low + 1;
    } else {
      low = low - 1;
    }
  }
  low = std::max<long long>(low, 0);
  high = std::min<long long>(high, size);
  if (high <= low) return std::nullopt;
  return Span{low, high};
}

}  // namespace

std::optional<Crop_window> crop_window(const QK_Rectangle& rect, int image_width,
                                       int image_height) {
  if (image_width <= 0 || image_height <= 0) return std::nullopt;
  const std::optional<Span> x = crop_span(rect.ul_m.x_m, rect.lr_m.x_m, image_width);
  const std::optional<Span> y = crop_span(rect.ul_m.y_m, rect.lr_m.y_m, image_height);
  if (!x || !y) return std::nullopt;
  const double w = image_width;
  const double h = image_height;
  Crop_window window;
  // In a 100 pixel wide image, columns 20 to 60 give centre 0.4 and width 0.4.
  window.center_x = static_cast<double>(x->low + x->high) * 0.5 / w;
  window.center_y = static_cast<double>(y->low + y->high) * 0.5 / h;
  window.width = static_cast<double>(x->high - x->low) / w;
  window.height = static_cast<double>(y->high - y->low) / h;
  return window;
}

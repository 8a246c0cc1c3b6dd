// Kept masks of retained geometric items. Lines, rectangles, ellipses and
// arcs are drawn without anti-aliasing in an opaque colour, so each pixel is
// either the pen's colour or left as it was: setting the colour on the
// item's covered pixels gives exactly what stroking or filling its path
// again would, over any background. The runs are found once by drawing the
// shape as usual onto a mask; a shape whose mask has any partial pixel is
// drawn from its path every time. Text, pictures and metafiles are drawn as
// they are each time (anti-aliased text depends on what lies under it).
#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "viewer/cairo_display.h"

namespace {

// One item's mask stays small (a long diagonal line is stroked instead),
// and all of a surface's masks together stay bounded.
constexpr long long max_mask_pixels = 128 * 128;
constexpr std::size_t max_mask_bytes = std::size_t{32} << 20;

// The 8-bit channel Cairo makes of a colour component: to 16 bits, rounded,
// then the high byte.
std::uint32_t channel(double value) {
  const double clamped = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
  return static_cast<std::uint32_t>(clamped * 65535.0 + 0.5) >> 8;
}

}  // namespace

Cairo_display::Shape_mask::Shape_mask(std::vector<Run> runs, std::size_t& kept_bytes)
    : runs_m(std::move(runs)), kept_bytes_m(kept_bytes) {
  kept_bytes_m += runs_m.capacity() * sizeof(Run);
}

Cairo_display::Shape_mask::~Shape_mask() { kept_bytes_m -= runs_m.capacity() * sizeof(Run); }

std::shared_ptr<const Cairo_display::Shape_mask> Cairo_display::make_mask(const Item& item,
                                                                          const Surface_box& box) {
  const Box& where = box_of(item);
  const long long pixels =
      static_cast<long long>(where.x1 - where.x0) * static_cast<long long>(where.y1 - where.y0);
  if (where.empty() || pixels > max_mask_pixels || mask_bytes_m >= max_mask_bytes) return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_A8, where.x1 - where.x0, where.y1 - where.y0);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Drawn as on the surface, moved by whole pixels to the mask's corner.
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, -where.x0, -where.y0);
  enter_clip(cr, item.pen.clip);
  paint_shape(cr, item.pen, item.shape, box);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<Shape_mask::Run> runs;
  bool whole_pixels = true;
  for (int y = 0; y < where.y1 - where.y0 && whole_pixels; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < where.x1 - where.x0;) {
      if (row[x] != 0 && row[x] != 0xff) {
        whole_pixels = false;
        break;
      }
      if (row[x] == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < where.x1 - where.x0 && row[x] == 0xff) ++x;
      runs.push_back({where.y0 + y, where.x0 + start, where.x0 + x});
    }
  }
  cairo_surface_destroy(surface);
  if (!whole_pixels) return nullptr;
  runs.shrink_to_fit();
  return std::make_shared<const Shape_mask>(std::move(runs), mask_bytes_m);
}

bool Cairo_display::paint_masked(cairo_t* cr, const Item& item, const Surface_box& box) {
  if (!keep_masks_m || std::holds_alternative<String_item>(item.shape) ||
      std::holds_alternative<Bitmap_item>(item.shape) ||
      std::holds_alternative<Metafile_item>(item.shape))
    return false;
  if (!item.mask) {
    // The first painting draws the shape; the second tries a mask, once.
    if (item.retained_paints >= 2 || item.retained_paints++ == 0) return false;
    item.mask = make_mask(item, box);
    if (!item.mask) return false;
  }
  // Straight into the target's pixels, which lie in surface coordinates
  // whatever the context's origin (the target is always one of this
  // surface's pictures, of its size).
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  const std::uint32_t color = 0xff000000u | channel(item.pen.red) << 16 |
                              channel(item.pen.green) << 8 | channel(item.pen.blue);
  for (const Shape_mask::Run& run : item.mask->runs()) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(run.y) * stride);
    std::fill(row + run.x0, row + run.x1, color);
  }
  return true;
}

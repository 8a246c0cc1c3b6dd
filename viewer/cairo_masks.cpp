// Kept masks of retained geometric items. Lines, rectangles, ellipses and
// arcs are drawn without anti-aliasing in an opaque colour, so a pixel is
// either the pen's colour or left as it was: painting the colour through
// the item's covered pixels gives exactly what stroking or filling its path
// again would, over any background. Text, pictures and metafiles are drawn
// as they are each time (anti-aliased text depends on what lies under it).
#include <cstddef>
#include <memory>
#include <variant>

#include "viewer/cairo_display.h"

namespace {

// One item's mask stays small (a long diagonal line is stroked instead),
// and all of a surface's masks together stay bounded.
constexpr long long max_mask_pixels = 128 * 128;
constexpr std::size_t max_mask_bytes = std::size_t{32} << 20;

}  // namespace

Cairo_display::Shape_mask::Shape_mask(cairo_surface_t* surface, double x, double y,
                                      std::size_t& kept_bytes)
    : pattern_m(cairo_pattern_create_for_surface(surface)),
      bytes_m(static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
              static_cast<std::size_t>(cairo_image_surface_get_height(surface))),
      kept_bytes_m(kept_bytes) {
  // The pattern holds the surface from here on.
  cairo_surface_destroy(surface);
  cairo_matrix_t placed;
  cairo_matrix_init_translate(&placed, -x, -y);
  cairo_pattern_set_matrix(pattern_m, &placed);
  kept_bytes_m += bytes_m;
}

Cairo_display::Shape_mask::~Shape_mask() {
  kept_bytes_m -= bytes_m;
  cairo_pattern_destroy(pattern_m);
}

bool Cairo_display::paint_masked(cairo_t* cr, const Item& item, const Surface_box& box) {
  if (!keep_masks_m || std::holds_alternative<String_item>(item.shape) ||
      std::holds_alternative<Bitmap_item>(item.shape) ||
      std::holds_alternative<Metafile_item>(item.shape))
    return false;
  const Box& where = box_of(item);
  if (!item.mask) {
    // The first painting draws the shape; the second tries a mask, once.
    if (item.retained_paints >= 2) return false;
    if (item.retained_paints++ == 0) return false;
    const long long pixels =
        static_cast<long long>(where.x1 - where.x0) * static_cast<long long>(where.y1 - where.y0);
    if (where.empty() || pixels > max_mask_pixels || mask_bytes_m >= max_mask_bytes) return false;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_A8, where.x1 - where.x0, where.y1 - where.y0);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return false;
    }
    // Drawn as on the surface, moved by whole pixels to the mask's corner.
    cairo_t* mask_cr = cairo_create(surface);
    cairo_translate(mask_cr, -where.x0, -where.y0);
    enter_clip(mask_cr, item.pen.clip);
    paint_shape(mask_cr, item.pen, item.shape, box);
    cairo_destroy(mask_cr);
    cairo_surface_flush(surface);
    // Items are painted with the origin at their pen's clip corner.
    const double origin_x = item.pen.clip ? item.pen.clip->ul_m.x_m : 0.0;
    const double origin_y = item.pen.clip ? item.pen.clip->ul_m.y_m : 0.0;
    item.mask = std::make_shared<const Shape_mask>(surface, where.x0 - origin_x,
                                                   where.y0 - origin_y, mask_bytes_m);
  }
  cairo_save(cr);
  cairo_set_source_rgb(cr, item.pen.red, item.pen.green, item.pen.blue);
  cairo_mask(cr, item.mask->pattern());
  cairo_restore(cr);
  return true;
}

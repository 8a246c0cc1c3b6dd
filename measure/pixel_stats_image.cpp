/*
 * Fills the grid and rescale that the statistics engine takes from the pipeline's cached image.
 * Each check that fails returns its own status and leaves the grid as the caller passed it.
 */
#include "measure/pixel_stats_image.h"

#include "host/image_data.h"
#include "host/image_pipeline.h"

Image_pixels_status cached_image_pixels(const Image_pipeline& pipe, Pixel_grid& grid,
                                        Rescale& rescale) {
  // Set before the checks, so the caller has the rescale even when no pixels are available.
  rescale = {pipe.get_rescale_slope(), pipe.get_rescale_intercept()};
  const QK_image* image = pipe.get_cached_image();
  if (image == nullptr) return Image_pixels_status::no_image;
  const int photometric = image->get_photometric();
  if (photometric != 0 && photometric != 1) return Image_pixels_status::not_grayscale;
  const Pixel_storage* storage = image->get_pixel_storage();
  if (storage == nullptr) return Image_pixels_status::no_storage;
  const int type = storage->get_data_type();
  if (type != Pixel_storage::unsigned_8 && type != Pixel_storage::unsigned_16 &&
      type != Pixel_storage::signed_16)
    return Image_pixels_status::unknown_type;
  Auto_bits_pointer bits;
  if (storage->get_bits(bits) == 0 || bits.bits == nullptr) return Image_pixels_status::no_storage;
  grid.bits = bits.bits;
  grid.width = storage->get_width();
  grid.height = storage->get_height();
  grid.data_type = type;
  grid.bits_stored = storage->get_bits_stored();
  grid.content_id = storage->get_content_id();
  // An empty image still reports ok; its null bits make Pixel_stats_engine::compute return zero
  // statistics.
  if (grid.width <= 0 || grid.height <= 0) grid = {nullptr, 0, 0, type, 0, 0};
  return Image_pixels_status::ok;
}

// The pixels the statistics overlays measure: the pipeline's cached image,
// checked the way both the region and the circle statistics check it.
#pragma once

#include "measure/pixel_stats.h"

class Image_pipeline;

enum class Image_pixels_status {
  ok,
  no_image,       // the pipeline has no cached image
  not_grayscale,  // photometric neither 0 nor 1
  no_storage,     // no pixel storage, or it hands out no pixels
  unknown_type,   // not unsigned 8-bit, unsigned 16-bit or signed 16-bit
};

// The grid of the cached image and the pipeline's rescale.
Image_pixels_status cached_image_pixels(const Image_pipeline& pipe, Pixel_grid& grid,
                                        Rescale& rescale);

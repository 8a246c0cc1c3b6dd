// The crop window of a rectangle spanned over an image: centre and extent
// as fractions of the image's width and height.
#pragma once

#include <optional>

#include "host/qk_types.h"

struct Crop_window {
  double center_x = 0.5;
  double center_y = 0.5;
  double width = 1.0;
  double height = 1.0;
};

// The rectangle (image pixels, corners in either order) as a crop window of
// an image of width x height. A rectangle without width or height is
// widened by one pixel (towards the origin unless it lies on row or column
// 0); it is then intersected with the image. Nothing when the image has no
// size or the rectangle lies wholly outside it.
std::optional<Crop_window> crop_window(const QK_Rectangle& rect, int image_width, int image_height);

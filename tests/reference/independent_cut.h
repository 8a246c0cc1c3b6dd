// The line where a slice's plane cuts a target image, computed apart from
// the library's plane geometry to check it: the line of intersection of the
// two planes from their normals, limited to the slice's span along its
// flatter axis (the axis along which the library carries the line's ends),
// in target pixels, limited to the target's pixel centres. Nothing for
// planes within 1e-5 of parallel or a line that misses the image.
#pragma once

#include <optional>
#include <utility>

#include "reference/plane_geometry.h"

std::optional<std::pair<Pixel_point, Pixel_point>> independent_cut(const Image_plane& target,
                                                                   const Image_plane& slice);

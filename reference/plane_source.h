// Reading an image's plane geometry and frame of reference from the host:
// from an Image (its header facts) or from a stack's Pyramid (its geometry
// record when that answers every question, else its full image). Each
// caller logs the failure in its own words, so the reading says which fact
// was missing.
#pragma once

#include <optional>
#include <string>

#include "reference/plane_geometry.h"

class Geometry_record;
class IPipe_image;
class Image;
class Image_pipeline;
class Pyramid;

enum class Plane_fault { none, no_image, no_position, no_orientation, no_spacing, unusable };

struct Plane_reading {
  Plane_fault fault = Plane_fault::no_image;
  Image_plane plane;
  bool ok() const { return fault == Plane_fault::none; }
};

// Position, orientation (normalised), spacing (both > 0) and size of an
// image. `unusable` when the values are there but make no plane (zero or
// crossed directions, values that are not finite). Where only the plane's
// place matters (distances along its normal) an image without spacing may
// be taken with 1 mm pixels.
enum class Spacing_need { required, optional };
Plane_reading read_image_plane(const Image* image, Spacing_need need = Spacing_need::required);
// The plane of a geometry record when all five of its facts are given
// (a usable plane), else nothing.
std::optional<Image_plane> read_record_plane(const Geometry_record* record);
// The geometry record when all five of its facts are given, else the full
// image's header.
Plane_reading read_pyramid_plane(const Pyramid* pyramid);

// The image behind a pipeline when it is an Image, else null.
const Image* pipe_image(const Image_pipeline* pipe);

// The Frame of Reference UID of an image, of a pyramid (record first, then
// the full image), "" when there is none.
std::string frame_of_reference(const Image* image);
std::string frame_of_reference(const Pyramid* pyramid);

// Two images belong to one frame of reference only when both name one and
// the names are equal: images without one are never taken to share it.
bool same_frame_of_reference(const std::string& a, const std::string& b);

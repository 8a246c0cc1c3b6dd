/*
 * Turns header or geometry record values into a checked Image_plane and looks up frame of
 * reference UIDs. Both readers pass their raw values through finish, which normalises the
 * directions before is_usable_plane judges them. The pyramid functions ask the geometry record
 * first and fall back to the full image.
 */
#include "reference/plane_source.h"

#include <cmath>

#include "host/image_attributes.h"
#include "host/image_pipeline.h"
#include "host/stack.h"

namespace {

// The unit vector of a direction read from a header; false for a zero or
// non-finite one.
bool normalise(Vector& v) {
  // A failed call leaves v as it was, and the length test keeps the division below from meeting
  // zero.
  const double length = v.length();
  if (!std::isfinite(length) || !(length > 0.0)) return false;
  v = v * (1.0 / length);
  return true;
}

Plane_reading finish(Plane_reading reading) {
  // Normalising comes first because is_usable_plane demands unit length; what it still catches
  // here includes directions that are not at right angles.
  if (!normalise(reading.plane.row) || !normalise(reading.plane.column) ||
      !is_usable_plane(reading.plane)) {
    reading.fault = Plane_fault::unusable;
  } else {
    reading.fault = Plane_fault::none;
  }
  return reading;
}

}  // namespace

Plane_reading read_image_plane(const Image* image, Spacing_need need) {
  Plane_reading reading;
  if (image == nullptr) return reading;
  Image_plane& plane = reading.plane;
  // The facts are read in a fixed order and the first missing one names the fault, so no_spacing
  // implies that position and orientation were found. These getters return 0 for a missing value.
  if (image->get_position(plane.position) == 0) {
    reading.fault = Plane_fault::no_position;
    return reading;
  }
  if (image->get_orientation(plane.row, plane.column) == 0) {
    reading.fault = Plane_fault::no_orientation;
    return reading;
  }
  double spacing[2] = {0.0, 0.0};
  if (image->get_pixel_spacing(spacing) == 0 || !(spacing[0] > 0.0) || !(spacing[1] > 0.0)) {
    if (need == Spacing_need::required) {
      reading.fault = Plane_fault::no_spacing;
      return reading;
    }
    // Both steps are replaced even if just one was bad, so 0.7 and 0 become 1 and 1.
    spacing[0] = spacing[1] = 1.0;
  }
  plane.row_spacing = spacing[0];
  plane.column_spacing = spacing[1];
  plane.width = image->get_width();
  plane.height = image->get_height();
  return finish(reading);
}

std::optional<Image_plane> read_record_plane(const Geometry_record* record) {
  if (record == nullptr) return std::nullopt;
  Plane_reading reading;
  Image_plane& plane = reading.plane;
  // Unlike the Image getters, the record's getters count as successful when they return 0.
  if (record->get_position(plane.position) != 0 ||
      record->get_orientation(plane.row, plane.column) != 0 ||
      record->get_pixel_spacing(plane.row_spacing, plane.column_spacing) != 0 ||
      record->get_width(plane.width) != 0 || record->get_height(plane.height) != 0 ||
      !(plane.row_spacing > 0.0) || !(plane.column_spacing > 0.0))
    return std::nullopt;
  reading = finish(reading);
  if (!reading.ok()) return std::nullopt;
  return reading.plane;
}

Plane_reading read_pyramid_plane(const Pyramid* pyramid) {
  if (pyramid == nullptr) return {};
  if (const std::optional<Image_plane> plane = read_record_plane(pyramid->get_geometry_record()))
    return {Plane_fault::none, *plane};
  return read_image_plane(pyramid->get_full_image());
}

const Image* pipe_image(const Image_pipeline* pipe) {
  return pipe != nullptr ? dynamic_cast<const Image*>(pipe->get_pipe_image()) : nullptr;
}

std::string frame_of_reference(const Image* image) {
  std::string uid;
  if (image == nullptr || image->get_frame_of_reference(uid) == 0) return {};
  return uid;
}

std::string frame_of_reference(const Pyramid* pyramid) {
  if (pyramid == nullptr) return {};
  if (const Geometry_record* record = pyramid->get_geometry_record()) {
    std::string uid;
    const int result = record->get_frame_of_reference(uid);
    // An empty UID counts as no answer, so the full image is asked instead.
    if ((result == 0 || result == 1) && !uid.empty()) return uid;
  }
  return frame_of_reference(pyramid->get_full_image());
}

bool same_frame_of_reference(const std::string& a, const std::string& b) {
  // Testing a alone is enough, since an equal b is then not empty either.
  return !a.empty() && a == b;
}

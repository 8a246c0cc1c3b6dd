/*
 * Answers questions about an image's geometry, format and kind from the header facts that facts()
 * returns; nothing here asks for the decoded pixels. An absent or unusable attribute shows in the
 * return value or as the caller's default. The nested Record asks the same getters, or the facts
 * directly for width and height, and turns their 1 or 0 into 0 or -1.
 */
#include "viewer/view_image.h"

// The record only stores the reference here; facts() is pure virtual at this level, so it must not
// be called during construction.
View_image::View_image() : record_m(*this) {}

unsigned short View_image::get_bits_per_sample(unsigned short default_value) const {
  const int bits = facts().bits_allocated_m;
  return bits > 0 ? static_cast<unsigned short>(bits) : default_value;
}

unsigned short View_image::get_samples_per_pixel(unsigned short default_value) const {
  const int samples = facts().samples_m;
  return samples > 0 ? static_cast<unsigned short>(samples) : default_value;
}

int View_image::get_position(Vector& position) const {
  const Image_geometry& g = facts().geometry_m;
  // On failure the caller's vector keeps its old value, unlike the spacing, which is zeroed first.
  if (!g.has_position_m) return 0;
  position = g.position_m;
  return 1;
}

int View_image::get_orientation(Vector& row, Vector& column) const {
  const Image_geometry& g = facts().geometry_m;
  if (!g.has_orientation_m) return 0;
  row = g.row_direction_m;
  column = g.column_direction_m;
  return 1;
}

int View_image::get_pixel_spacing(double (&spacing)[2]) const {
  spacing[0] = spacing[1] = 0.0;
  double row = 0.0;
  double column = 0.0;
  // Written as !(x > 0.0) so that a NaN is refused along with zero and negative spacings; one bad
  // direction rejects both.
  if (facts().spacing_m.pixel_spacing_m.get_pixel_spacing(row, column) == 0 || !(row > 0.0) ||
      !(column > 0.0))
    return 0;
  spacing[0] = row;
  spacing[1] = column;
  return 1;
}

int View_image::get_frame_of_reference(std::string& uid) const {
  uid = facts().geometry_m.frame_of_reference_uid_m;
  return uid.empty() ? 0 : 1;
}

int View_image::get_slice_thickness(double& thickness) const {
  thickness = facts().geometry_m.slice_thickness_m;
  return thickness > 0.0 ? 1 : 0;
}

int View_image::get_image_type(std::vector<std::string>& values) const {
  values = facts().image_type_m;
  return values.empty() ? 0 : 1;
}

int View_image::is_localizer() const { return facts().is_localizer() ? 1 : 0; }

int View_image::photometric_code() const {
  const std::string& p = facts().photometric_m;
  if (p == "MONOCHROME1") return 0;
  if (p == "MONOCHROME2") return 1;
  // The match is exact, so any other string, an empty one included, counts as colour.
  return 2;
}

int View_image::laterality_code() const {
  const std::string& l = facts().laterality_m;
  if (l == "R") return 1;
  if (l == "L") return 2;
  return 0;
}

// The record's getters answer 0 on success.
int View_image::Record::get_position(Vector& position) const {
  return image_m.get_position(position) != 0 ? 0 : -1;
}

int View_image::Record::get_orientation(Vector& row, Vector& column) const {
  return image_m.get_orientation(row, column) != 0 ? 0 : -1;
}

int View_image::Record::get_pixel_spacing(double& row_spacing, double& column_spacing) const {
  double spacing[2];
  if (image_m.get_pixel_spacing(spacing) == 0) return -1;
  row_spacing = spacing[0];
  column_spacing = spacing[1];
  return 0;
}

int View_image::Record::get_width(int& width) const {
  width = image_m.facts().columns_m;
  return width > 0 ? 0 : -1;
}

int View_image::Record::get_height(int& height) const {
  height = image_m.facts().rows_m;
  return height > 0 ? 0 : -1;
}

int View_image::Record::get_frame_of_reference(std::string& uid) const {
  return image_m.get_frame_of_reference(uid) != 0 ? 0 : -1;
}

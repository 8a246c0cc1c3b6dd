/*
 * Translates between overlay types, script words and interaction mode numbers, and builds the
 * angle table for the virtual 3D mode. assign_virtual_3d_tables collects the stack's images,
 * positioner_angle_table reads two angles from each through angle_of, and one missing or malformed
 * angle leaves the whole stack without a table.
 */
#include "viewer/viewer_tools.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "host/image_attributes.h"
#include "viewer/viewer_stack.h"

namespace {

constexpr std::array<std::pair<std::string_view, int>, 5> mode_names = {{
    {"pan", interaction_mode::pan},
    {"zoom", interaction_mode::zoom},
    {"walk", interaction_mode::walk},
    {"virtual_3d", interaction_mode::virtual_3d},
    {"window_level", interaction_mode::window_level},
}};

// A decimal angle of at most a full turn either way, or nothing.
std::optional<float> angle_of(const Image& image, Dicom_tag tag) {
  const std::optional<std::string> text = image.get_attribute_text(tag, 0, 0);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  // strtod reports overflow through errno but does not clear it on success, so a stale value would
  // reject a good angle.
  errno = 0;
  const double value = std::strtod(text->c_str(), &end);
  while (end != nullptr && *end == ' ') ++end;
  // Text left over after the number and its trailing spaces, as in "12abc", rejects the whole
  // value.
  if (end == nullptr || *end != '\0' || errno != 0 || !std::isfinite(value) ||
      std::fabs(value) > 360.0)
    return std::nullopt;
  return static_cast<float>(value);
}

}  // namespace

std::optional<int> view_tool_mode(std::string_view type) {
  if (type == "window_level") return interaction_mode::window_level;
  if (type == "pan") return interaction_mode::pan;
  if (type == "zoom") return interaction_mode::zoom;
  return std::nullopt;
}

std::optional<int> interaction_mode_named(std::string_view name) {
  for (const auto& [word, mode] : mode_names)
    if (word == name) return mode;
  return std::nullopt;
}

std::string_view interaction_mode_name(int mode) {
  for (const auto& [word, m] : mode_names)
    if (m == mode) return word;
  return {};
}

// Two images at (10, 0) and (20, 5) with current 0 give {2, 0, 10, 0, 20, 5}: a header of two
// values, then one pair per image.
std::vector<float> positioner_angle_table(const std::vector<const Image*>& images, int current) {
  constexpr Dicom_tag primary = make_dicom_tag(0x0018, 0x1510);
  constexpr Dicom_tag secondary = make_dicom_tag(0x0018, 0x1511);
  const int n = static_cast<int>(images.size());
  if (n < 2 || current < 0 || current >= n) return {};
  std::vector<float> table{static_cast<float>(n), static_cast<float>(current)};
  table.reserve(2 + 2 * images.size());
  for (const Image* image : images) {
    if (image == nullptr) return {};
    const std::optional<float> h = angle_of(*image, primary);
    const std::optional<float> v = angle_of(*image, secondary);
    if (!h || !v) return {};
    table.push_back(*h);
    table.push_back(*v);
  }
  return table;
}

void assign_virtual_3d_tables(const Viewer_stack& stack) {
  std::vector<const Image*> images;
  for (int i = 0; i < stack.size(); ++i) images.push_back(stack.image(i));
  // The table is built once, for image 0, and shared, so each image's own position travels beside
  // it as i. When the angles make no table, every image is handed null.
  std::vector<float> table = positioner_angle_table(images, 0);
  const auto shared =
      table.empty() ? nullptr : std::make_shared<const std::vector<float>>(std::move(table));
  for (int i = 0; i < stack.size(); ++i) stack.image(i)->set_virtual_3d_table(shared, i);
}

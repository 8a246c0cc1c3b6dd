/*
 * Builds small images with predictable pixel values and reads files and folders back in forms that
 * tests can compare directly.
 */
#include "tests/viewer/viewer_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

Pixel_buffer gradient_pixels(int width, int height) {
  Pixel_buffer pixels(width, height, Pixel_storage::unsigned_16);
  // The modulo keeps the sum within 16 bits: (3, 2) gives 203, while (36, 655) reaches 65536 and
  // wraps to 0.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.set_value(x, y, (x + 100 * y) % 65536);
  return pixels;
}

std::unique_ptr<Dicom_image> gradient_image(int width, int height, Dicom_image_facts facts) {
  return std::make_unique<Dicom_image>(gradient_pixels(width, height), std::move(facts));
}

std::string file_text(const std::string& path) {
  // Binary mode keeps line endings untranslated.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> directory_entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // directory_iterator promises no order, so comparisons need the sort.
  std::sort(names.begin(), names.end());
  return names;
}

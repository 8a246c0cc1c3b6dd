// Helpers of the viewer tests: a temporary directory and small images.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "viewer/dicom_image.h"
#include "viewer/pixel_buffer.h"

// A fresh directory, removed with everything in it at the end of the test.
class Temp_dir {
 public:
  Temp_dir();
  Temp_dir(const Temp_dir&) = delete;
  Temp_dir& operator=(const Temp_dir&) = delete;
  ~Temp_dir();
  std::string file(const std::string& name) const { return (path_m / name).string(); }
  const std::filesystem::path& path() const { return path_m; }

 private:
  std::filesystem::path path_m;
};

// An unsigned 16-bit image whose value at (x, y) is x + 100 * y (mod 65536).
Pixel_buffer gradient_pixels(int width, int height);
std::unique_ptr<Dicom_image> gradient_image(int width, int height, Dicom_image_facts facts = {});

// The bytes of a file ("" when it cannot be read).
std::string file_text(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> directory_entries(const std::filesystem::path& dir);

// Helpers of the viewer tests: small images and files (the temporary
// directory is tests/support/temp_dir.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "viewer/dicom_image.h"
#include "viewer/pixel_buffer.h"

// An unsigned 16-bit image whose value at (x, y) is x + 100 * y (mod 65536).
Pixel_buffer gradient_pixels(int width, int height);
std::unique_ptr<Dicom_image> gradient_image(int width, int height, Dicom_image_facts facts = {});

// The bytes of a file ("" when it cannot be read).
std::string file_text(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> directory_entries(const std::filesystem::path& dir);

// Series folders: the input is split into up to eight files (each a 16-bit
// little-endian length and that many bytes; the rest is the last file),
// written to a folder of this process and scanned into stacks. Whatever the
// files hold, the scan either makes stacks of images that all decode or
// refuse with a message naming the file, or fails naming the folder; every
// stack is in order along its slice normal when all its images have a
// position and an orientation with one same normal, and no image appears
// twice.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "fuzz/fuzz_log.h"
#include "viewer/dicom_image.h"
#include "viewer/series_scan.h"
#include "viewer/viewer_stack.h"

namespace {

namespace fs = std::filesystem;

constexpr int max_files = 8;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

const fs::path& folder() {
  static const fs::path path =
      fs::temp_directory_path() / ("fuzz_series_scan_" + std::to_string(getpid()));
  return path;
}

void check_stack(const Viewer_stack& stack, const std::string& where) {
  if (stack.num_images() < 1) fail(where + ": an empty stack");
  std::set<const void*> seen;
  bool geometry = true;
  for (int i = 0; i < stack.num_images(); ++i) {
    const View_image* image = stack.image(i);
    if (!seen.insert(image).second) fail(where + ": an image twice");
    Vector p;
    Vector r;
    Vector c;
    geometry = geometry && image->get_position(p) != 0 && image->get_orientation(r, c) != 0;
    std::string error;
    if (image->decoded(error) == nullptr && error.rfind(image->describe(), 0) != 0)
      fail(where + ": a decoding error that names no file: " + error);
  }
  if (!geometry || stack.num_images() < 2) return;
  Vector r;
  Vector c;
  stack.image(0)->get_orientation(r, c);
  const Vector normal = r.cross(c);
  if (!(normal.length() > 0.0)) return;
  for (int i = 1; i < stack.num_images(); ++i) {
    stack.image(i)->get_orientation(r, c);
    const Vector n = r.cross(c);
    // Only the same normal for all: the scan orders along the first image's
    // (in file order) that has one, which may be another than image 0.
    if (n[0] != normal[0] || n[1] != normal[1] || n[2] != normal[2]) return;
  }
  double previous = -INFINITY;
  for (int i = 0; i < stack.num_images(); ++i) {
    Vector p;
    stack.image(i)->get_position(p);
    const double along = p.dot(normal);
    if (std::isfinite(along) && std::isfinite(previous) && along < previous - 1e-4)
      fail(where + ": slices out of order along the normal");
    if (std::isfinite(along)) previous = along;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::error_code ignored;
  fs::remove_all(folder(), ignored);
  fs::create_directories(folder());
  std::size_t at = 0;
  for (int file = 0; file < max_files && at < size; ++file) {
    std::size_t length = size - at;
    if (file + 1 < max_files && size - at >= 2) {
      length = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
      at += 2;
    }
    std::ofstream(folder() / ("f" + std::to_string(file) + ".dcm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(length));
    at += length;
  }
  Series_scan scan;
  std::string error;
  if (!scan_series_folder(folder().string(), scan, error)) {
    if (error.rfind(folder().string() + ": ", 0) != 0) fail("the error names no folder: " + error);
  } else {
    for (const auto& stack : scan.stacks) check_stack(*stack, "stack " + stack->label());
  }
  fs::remove_all(folder(), ignored);
  return 0;
}

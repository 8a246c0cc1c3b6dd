// XPM pictures (status icons and CAD marks come as XPM files): any bytes
// either give a picture within the size limits whose pixels can all be
// read, or none; libXpm is never asked to allocate beyond those limits.
#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_log.h"
#include "viewer/xpm_bitmap.h"

namespace {}  // namespace

// libXpm itself leaks a little of what it allocated when it gives up on
// some malformed files; that is not the viewer's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libXpm.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input goes to an in-memory file the cache opens by path.
  static const int fd = memfd_create("fuzz_xpm", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0) fuzz_fail("no input file");
  if (size != 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    fuzz_fail("input file not written");

  Xpm_cache cache;
  cairo_surface_t* picture = cache.get(path);
  if (picture == nullptr) return 0;
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  if (width <= 0 || height <= 0 || width > Xpm_cache::max_side || height > Xpm_cache::max_side)
    fuzz_fail("a picture beyond the size limits");
  cairo_surface_flush(picture);
  const unsigned char* pixels = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  if (pixels == nullptr) fuzz_fail("a picture without pixels");
  unsigned char sum = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 4; ++x) sum ^= pixels[static_cast<std::size_t>(y) * stride + x];
  (void)sum;
  if (cache.get(path) != picture) fuzz_fail("the cache read the picture again");
  return 0;
}

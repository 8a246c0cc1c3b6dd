// Image planes from any header values (positions, directions and spacings
// of any size, zero, infinite or not numbers; any image size) through the
// plane geometry, the localizer lines and the scout lines: every cut that
// survives clipping lies on its image's pixels, every rounded pixel of it
// too, and the overlays draw only on their images.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_log.h"
#include "reference/localizer_overlay.h"
#include "reference/plane_geometry.h"
#include "reference/scout_ovl.h"
#include "tests/reference/line_capture.h"
#include "tests/reference/reference_host.h"

namespace {

constexpr int max_slices = 24;
constexpr int max_size = 4096;
constexpr const char* frame = "1.2.3";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Mostly ordinary values, sometimes any bit pattern.
double next_double(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
    return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
  return in.ConsumeFloatingPointInRange<double>(-2000.0, 2000.0);
}

Vector next_vector(FuzzedDataProvider& in) {
  const double x = next_double(in);
  const double y = next_double(in);
  return {x, y, next_double(in)};
}

Image_plane next_plane(FuzzedDataProvider& in) {
  Image_plane p;
  p.position = next_vector(in);
  p.row = next_vector(in);
  p.column = next_vector(in);
  p.row_spacing = next_double(in);
  p.column_spacing = next_double(in);
  p.width = in.ConsumeIntegralInRange<int>(0, max_size);
  p.height = in.ConsumeIntegralInRange<int>(0, max_size);
  return p;
}

void check_geometry(const Image_plane& target, const Image_plane& slice) {
  if (!is_usable_plane(target) || !is_usable_plane(slice)) return;
  const auto cut = plane_cut(target, slice);
  if (!cut) return;
  const auto clipped = clip_to_image(*cut, target.width, target.height);
  if (!clipped) return;
  for (const Pixel_point& end : {clipped->first, clipped->second}) {
    if (!(end.x >= 0.0 && end.y >= 0.0 && end.x <= target.width - 1.0 &&
          end.y <= target.height - 1.0))
      fail("clipped end outside the image");
    const QK_Point p = to_pixel(end);
    if (p.x_m < 0 || p.y_m < 0 || p.x_m >= target.width || p.y_m >= target.height)
      fail("rounded end outside the image");
  }
}

// Every line drawn lies on its image (device = pixels at zoom 1).
void check_drawn(const Line_capture& surface, int width, int height) {
  for (const Captured_line& l : surface.lines_m) {
    for (const QK_Point& p : {l.line.first_m, l.line.second_m}) {
      // Ticks reach a few pixels beyond the line they cross.
      if (p.x_m < -64 || p.y_m < -64 || p.x_m > width + 64 || p.y_m > height + 64)
        fail("line drawn far outside its image");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Image_plane target = next_plane(in);
  const int count = in.ConsumeIntegralInRange<int>(0, max_slices);
  Plane_stack source_stack;
  Plane_stack target_stack;
  target_stack.add_image(target, frame);
  target_stack.add_scanogram(target, frame);
  for (int i = 0; i < count; ++i) {
    const Image_plane slice = next_plane(in);
    check_geometry(target, slice);
    source_stack.add_image(slice, frame);
    target_stack.add_image(slice, frame);
  }

  Test_application app;
  Localizer_overlay::cmd_show_all_overlays_s(1);
  {
    Reference_view source_view(&app, &source_stack, 256);
    Reference_view target_view(&app, &target_stack, 256);
    Localizer_overlay source(&source_view, nullptr, 1, localizer_crosshair_navigation);
    Localizer_overlay lines(&target_view, nullptr, 1, localizer_crosshair_navigation);
    source.set_pipe(&source_view.pipe(0));
    lines.set_pipe(&target_view.pipe(0));
    source.set_active(1);
    source_view.set_first_image(in.ConsumeIntegralInRange<int>(0, max_slices));
    source.update(1);
    lines.update(0);
    Line_capture surface(256, 256);
    lines.set(&surface, 0, 0, 256, 256);
    check_drawn(surface, max_size, max_size);  // target pixels at zoom 1

    // The same slices on the target as a scanogram, in the corner window.
    Scout_overlay scout(&target_view, nullptr, &target_stack, 1, 0);
    Line_capture scout_surface(1024, 1024);
    scout.set(&scout_surface, 0, 0, 1024, 1024);
    check_drawn(scout_surface, max_size, max_size);  // scanogram pixels, 1:1
    scout.set_picked();
    const int x = in.ConsumeIntegralInRange<int>(760, 1024);
    const int y = in.ConsumeIntegralInRange<int>(760, 1024);
    scout.button_press(x, y, 1, 0, 0, nullptr);
    scout.button_release(x, y, 1, 0, 0, nullptr);
  }
  Localizer_overlay::cmd_show_all_overlays_s(0);
  return 0;
}

/*
 * Builds the fixed image, point mapping and text metrics that fuzzed overlays run against. The
 * host's constructor links application, view, pipeline, store and image by pointer and installs
 * the application process-wide until the destructor clears it. Mapped points and text extents are
 * computed in a wider type and clamped to int.
 */
#include "fuzz/fuzz_host.h"

#include <climits>

#include "host/application.h"

Fuzz_pixels::Fuzz_pixels() : pixels_m(static_cast<std::size_t>(width) * height) {
  // A ramp with a bright square: regions get distinct statistics.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool in_square = x >= 20 && x < 36 && y >= 12 && y < 28;
      // The ramp peaks at 63 * 16 + 47 * 3 = 1149, so the square stands out everywhere.
      pixels_m[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint16_t>(in_square ? 4000 : x * 16 + y * 3);
    }
  }
}

int Fuzz_pixels::get_bits(Auto_bits_pointer& bits) const {
  bits.bits = pixels_m.data();
  return 1;
}

namespace {

int saturate(double value) {
  // Converting an out-of-range double to int is undefined, so both ends are caught before the
  // cast.
  if (!(value > static_cast<double>(INT_MIN))) return INT_MIN;  // NaN too
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

}  // namespace

void Fuzz_pipeline::transform_point(QK_Point& p) const {
  p.x_m = saturate(p.x_m * scale_x_m + offset_x_m);
  p.y_m = saturate(p.y_m * scale_y_m + offset_y_m);
}

void Fuzz_pipeline::invert_point(QK_Point& p) const {
  // Needs non-zero scales. With scale 2 and offset 8, image 10 maps to 28 and back to 10.
  p.x_m = saturate((p.x_m - offset_x_m) / scale_x_m);
  p.y_m = saturate((p.y_m - offset_y_m) / scale_y_m);
}

int saturating_add(int a, int b) { return saturate(static_cast<double>(a) + b); }

Fuzz_host::Fuzz_host() {
  view.app_m = &app;
  view.pipe_m = &pipe;
  view.store_m = &store;
  pipe.view_m = &view;
  pipe.scale_x_m = 2.0;
  pipe.scale_y_m = 2.0;
  pipe.offset_x_m = 8.0;
  pipe.offset_y_m = 8.0;
  pipe.spacing_m.pixel_spacing_m.set(0.5, 0.5);
  pipe.image_m = &image;
  qk_set_app(&app);
}

Fuzz_host::~Fuzz_host() { qk_set_app(nullptr); }

void Fuzz_display::get_string_extent(const QK_String& text, int& ascent, int& descent, int& width) {
  const long long size = text.font_m.size_m;
  auto clamp = [](long long v) {
    return static_cast<int>(v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v));
  };
  // Size 14 with five bytes of text gives ascent 10, descent 3 and width 5 * 7 = 35.
  ascent = clamp(size * 3 / 4);
  descent = clamp(size / 4);
  width = clamp(static_cast<long long>(text.text_m.size()) * ((size + 1) / 2));
}

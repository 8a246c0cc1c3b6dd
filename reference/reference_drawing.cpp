#include "reference/reference_drawing.h"

#include <algorithm>

#include "host/image_pipeline.h"
#include "overlay/drawing_sink.h"
#include "overlay/shadowed_text.h"

namespace {

// Lines whose two ends both lie within this squared distance (device
// pixels) of the last line drawn are left out of the grey pass.
constexpr double thinning_distance2 = 5.0;
constexpr double stub_fraction = 0.1;

double distance2(const QK_Point& a, const QK_Point& b) {
  const double dx = static_cast<double>(a.x_m) - b.x_m;
  const double dy = static_cast<double>(a.y_m) - b.y_m;
  return dx * dx + dy * dy;
}

// fa * a + (1 - fa) * b, rounded half up.
QK_Point mix(const QK_Point& a, const QK_Point& b, double fa) {
  const double fb = 1.0 - fa;
  return {static_cast<int>(fa * a.x_m + fb * b.x_m + 0.5),
          static_cast<int>(fa * a.y_m + fb * b.y_m + 0.5)};
}

}  // namespace

QK_Line to_device(const Image_pipeline& pipe, const QK_Line& line) {
  QK_Line device = line;
  pipe.transform_point(device.first_m);
  pipe.transform_point(device.second_m);
  return device;
}

bool may_show(const QK_Line& line, int width, int height) {
  const auto [x_lo, x_hi] = std::minmax(line.first_m.x_m, line.second_m.x_m);
  const auto [y_lo, y_hi] = std::minmax(line.first_m.y_m, line.second_m.y_m);
  return x_hi >= 0 && y_hi >= 0 && x_lo < width && y_lo < height;
}

namespace reference_drawing_detail {

bool draw_grey_line(Image_display& surface, const QK_Line& line, bool whole, QK_Line& last_drawn) {
  if (whole) {
    surface.add_line(line);
  } else {
    if (distance2(line.first_m, last_drawn.first_m) < thinning_distance2 &&
        distance2(line.second_m, last_drawn.second_m) < thinning_distance2)
      return false;
    surface.add_line(QK_Line(line.first_m, mix(line.first_m, line.second_m, 1.0 - stub_fraction)));
    surface.add_line(QK_Line(mix(line.first_m, line.second_m, stub_fraction), line.second_m));
  }
  last_drawn = line;
  return true;
}

}  // namespace reference_drawing_detail

void draw_slice_number(Image_display& surface, QK_Point device_end, const std::string& text,
                       int size, const std::string& color, int mode) {
  QK_String label;
  label.font_m = QK_Font{"helvetica", size, 0};
  label.text_m = text;
  // The shadow goes where the number belongs; the coloured text one pixel
  // up and to the left of it.
  label.position_m =
      QK_Point(std::max(device_end.x_m, size), std::max(device_end.y_m, size)) - QK_Point(1, 1);
  draw_shadowed_text(Drawing_sink(surface, Draw_mode::retained), label, color, mode);
}

#include "viewer/lookup_table.h"

#include <algorithm>
#include <cmath>

#include "host/image_data.h"

double Lookup_table::window_value_s(double value, double center, double width) {
  width = std::max(width, 1.0);
  const double low = center - 0.5 - (width - 1.0) / 2.0;
  const double high = center - 0.5 + (width - 1.0) / 2.0;
  if (value <= low) return 0.0;
  if (value > high) return 255.0;
  if (width <= 1.0) return 255.0;
  return ((value - (center - 0.5)) / (width - 1.0) + 0.5) * 255.0;
}

void Lookup_table::update(const Window_parameters& parameters) {
  if (built_m && parameters == parameters_m) return;
  parameters_m = parameters;
  built_m = true;
  int count = 65536;
  first_m = 0;
  if (parameters.data_type == Pixel_storage::unsigned_8) count = 256;
  if (parameters.data_type == Pixel_storage::signed_16) first_m = -32768;
  table_m.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double value = (first_m + i) * parameters.slope + parameters.intercept;
    double shown = window_value_s(value, parameters.center, parameters.width);
    if (parameters.invert) shown = 255.0 - shown;
    table_m[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(std::clamp(std::lround(shown), 0L, 255L));
  }
}

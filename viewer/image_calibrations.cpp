/*
 * Stores a pair of spacings per image index, refusing unusable ones on entry, and one warning
 * position for the whole table.
 */
#include "viewer/image_calibrations.h"

#include <cmath>

#include "host/qk_log.h"

bool Image_calibrations::set_calibration(int image_index, double x, double y) {
  // The isfinite tests are needed besides the sign tests: NaN compares false with <= 0 and
  // infinity lies above it, so both would pass.
  if (!std::isfinite(x) || !std::isfinite(y) || x <= 0.0 || y <= 0.0) {
    qk_logf(qk_log_level::warning, "Image_calibrations::set_calibration",
            "Calibration %g x %g mm per pixel refused.", x, y);
    return false;
  }
  calibrations_m[image_index] = {x, y};
  return true;
}

int Image_calibrations::get_calibration(int image_index, double& x, double& y) const {
  const auto it = calibrations_m.find(image_index);
  if (it == calibrations_m.end()) {
    // An uncalibrated image gives zeros, which no stored calibration can hold.
    x = y = 0.0;
    return 0;
  }
  x = it->second.x;
  y = it->second.y;
  return 1;
}

void Image_calibrations::clear_calibration(int image_index) { calibrations_m.erase(image_index); }

void Image_calibrations::set_warning_position(double fraction_x, double fraction_y) {
  // A refused position leaves the earlier one in place.
  if (!std::isfinite(fraction_x) || !std::isfinite(fraction_y)) return;
  has_warning_position_m = true;
  warning_x_m = fraction_x;
  warning_y_m = fraction_y;
}

int Image_calibrations::get_warning_position(double& fraction_x, double& fraction_y) const {
  fraction_x = warning_x_m;
  fraction_y = warning_y_m;
  return has_warning_position_m ? 1 : 0;
}

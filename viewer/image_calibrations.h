// The view's table of manual calibrations: millimetres per image pixel,
// horizontally and vertically, set by hand for an image, and the place of
// the "recalibrated" warning as fractions of the viewport.
#pragma once

#include <map>

class Image_calibrations {
 public:
  // Ignores values that are not positive and finite; false then.
  bool set_calibration(int image_index, double x, double y);
  // Non-zero when the image is calibrated by hand; gives (horizontal, vertical).
  int get_calibration(int image_index, double& x, double& y) const;
  void clear_calibration(int image_index);

  void set_warning_position(double fraction_x, double fraction_y);
  // Non-zero when a position was set.
  int get_warning_position(double& fraction_x, double& fraction_y) const;

 private:
  struct Spacing {
    double x = 0.0;
    double y = 0.0;
  };
  std::map<int, Spacing> calibrations_m;
  bool has_warning_position_m = false;
  double warning_x_m = 0.0;
  double warning_y_m = 0.0;
};

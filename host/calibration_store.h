// The calibration store of a view: a manual calibration set by the user for
// the view's image and the place of the "recalibrated" warning, shared by
// the warnings of the view. Defaults: nothing held, nothing kept.
#pragma once

class Calibration_store {
 public:
  virtual ~Calibration_store() = default;
  // Non-zero when a manual calibration is held; gives millimetres per image
  // pixel, horizontally and vertically.
  virtual int get_calibration(double& x, double& y) const {
    x = y = 0.0;
    return 0;
  }
  virtual void set_calibration(double /*x*/, double /*y*/) {}
  // Non-zero when a position is held: fractions of the viewport's width and
  // height.
  virtual int get_warning_position(double& fx, double& fy) const {
    fx = fy = 0.0;
    return 0;
  }
  virtual void set_warning_position(double /*fx*/, double /*fy*/) {}
};

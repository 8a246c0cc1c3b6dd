// The mapping between image pixels and device pixels of a pane, derived
// from a pipeline state: orientation code, zoom (or fit), pan centre, crop
// window and pane size.
//
// Continuous coordinates: image pixel i covers [i, i + 1) and has its centre
// at i + 0.5; device pixel d likewise. The crop window (fractions of the
// image) is the part of the image shown; the pan centre is the point of the
// crop window (fractions of its width and height) at the pane's centre.
// Each device axis follows one image axis (the column direction when the
// code transposes):  device = s * (source - pivot) + pane / 2, with s = zoom,
// negative on a mirrored axis.
//
// Rounding, per axis:
//   invert_point(d)    = floor(inverse(d + 0.5)): the image pixel under the
//                        centre of device pixel d;
//   transform_point(i) = the device pixel that holds the mapped centre of
//                        pixel i, floor(forward(i + 0.5)); when that centre
//                        falls exactly on a device pixel border, the
//                        neighbour that inverts back to i is taken.
// So invert(transform(p)) == p whenever zoom >= 1, and transform(invert(d))
// lies within max(1, zoom / 2 + 1) device pixels of d (within one device
// pixel when zoom <= 1).
#pragma once

#include "host/pipe_state.h"
#include "host/qk_types.h"

struct Orientation_facts {
  bool transposed = false;  // screen x shows the image's column direction
  bool mirror_x = false;    // screen x runs against the image axis it shows
  bool mirror_y = false;
};

// Facts of an IM_ORIENT code; codes outside 0..7 count as 0.
Orientation_facts orientation_facts(IM_ORIENT code);
// "TL", "TR", "BL", "BR", "LT", "LB", "RT", "RB"; "TL" outside 0..7.
const char* orientation_label(IM_ORIENT code);

class View_geometry {
 public:
  static constexpr double min_zoom = 1.0 / 1024.0;
  static constexpr double max_zoom = 64.0;

  // Derives the mapping for an image of width x height. Brings the derived
  // parts of `state` up to date: the zoom and pan centre while fitted, the
  // visible fractions always; invalid values are replaced by sound ones.
  void update(int image_width, int image_height, Internal_pipe_state& state);

  QK_Point image_to_device(const QK_Point& image) const;
  QK_Point device_to_image(const QK_Point& device) const;
  // Continuous forms (image coordinates of a device position and back).
  void device_to_image(double dx, double dy, double& ix, double& iy) const;
  void image_to_device(double ix, double iy, double& dx, double& dy) const;
  // The mapping of integer image coordinates to device coordinates, such
  // that rounding gives transform_point's pixel.
  XFORM world_transform() const;

  double zoom() const { return zoom_m; }
  bool transposed() const { return transposed_m; }
  // The crop window in continuous image coordinates.
  double crop_left() const { return crop_left_m; }
  double crop_top() const { return crop_top_m; }
  double crop_right() const { return crop_right_m; }
  double crop_bottom() const { return crop_bottom_m; }

 private:
  struct Axis {
    double scale = 1.0;  // device pixels per image pixel, negative when mirrored
    double pivot = 0.0;  // source coordinate at the pane centre
    double half = 0.0;   // pane centre in device coordinates
    double forward(double source) const { return scale * (source - pivot) + half; }
    double inverse(double device) const { return (device - half) / scale + pivot; }
    int invert(int device) const;
    int transform(int source) const;
  };

  Axis x_m;  // device x from source x (image x, or image y when transposed)
  Axis y_m;
  bool transposed_m = false;
  double zoom_m = 1.0;
  double crop_left_m = 0.0;
  double crop_top_m = 0.0;
  double crop_right_m = 0.0;
  double crop_bottom_m = 0.0;
};

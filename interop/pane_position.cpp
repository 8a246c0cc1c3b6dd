#include "interop/pane_position.h"

#include "host/image_pipeline.h"

Image_position image_position_of(const Image_pipeline& pipe, double x, double y) {
  // The pipeline's transform takes pixel indices to device pixel indices,
  // centre to centre.
  XFORM t;
  pipe.get_transform(t);
  const double det = static_cast<double>(t.eM11) * t.eM22 - static_cast<double>(t.eM21) * t.eM12;
  if (det == 0.0) return {};
  const double dx = x - 0.5 - static_cast<double>(t.eDx);
  const double dy = y - 0.5 - static_cast<double>(t.eDy);
  return {(dx * t.eM22 - dy * t.eM21) / det + 0.5, (dy * t.eM11 - dx * t.eM12) / det + 0.5};
}

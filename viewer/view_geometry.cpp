/*
 * Maps between image pixels and the pixels of a pane. `update` cleans the pipeline state, writes
 * the corrected values back and derives one scale, pivot and half-pane offset for each screen
 * axis; the point conversions and the world transform only read these, so `update` has to run
 * first and again after any change of state, image or pane size. Transposition is handled outside
 * the axes, by swapping x and y on the way in or out.
 */
#include "viewer/view_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Far beyond any pane, and safely inside the int range.
constexpr double coordinate_limit = 1.0e9;

// Clamped before the cast, because converting a double outside the int range is undefined. NaN is
// caught first, since the clamp would let it through.
int to_int_floor(double v) {
  if (!(v == v)) return 0;  // NaN
  return static_cast<int>(std::floor(std::clamp(v, -coordinate_limit, coordinate_limit)));
}

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// A crop extent as a fraction: positive, finite, at least one pixel.
double crop_extent(double fraction, int pixels) {
  if (!std::isfinite(fraction) || fraction <= 0.0) return 1.0;
  // A fraction of 0.001 on an image 100 pixels wide becomes 0.01, one pixel.
  return std::max(fraction, 1.0 / pixels);
}

}  // namespace

Orientation_facts orientation_facts(IM_ORIENT code) {
  if (code < 0 || code > 7) code = 0;
  // Bit 2 transposes; bit 0 mirrors screen x; bit 1 mirrors screen y.
  return {(code & 4) != 0, (code & 1) != 0, (code & 2) != 0};
}

const char* orientation_label(IM_ORIENT code) {
  static constexpr std::array<const char*, 8> labels = {"TL", "TR", "BL", "BR",
                                                        "LT", "LB", "RT", "RB"};
  return code >= 0 && code <= 7 ? labels[static_cast<std::size_t>(code)] : labels[0];
}

int View_geometry::Axis::invert(int device) const { return to_int_floor(inverse(device + 0.5)); }

int View_geometry::Axis::transform(int source) const {
  const int d = to_int_floor(forward(source + 0.5));
  // With scale 1, pivot 2.5 and half 4, source 3 maps to exactly 5, but pixel 5 inverts to 4; the
  // next candidate, 4, inverts to 3 and is returned.
  for (const int candidate : {d, d - 1, d + 1}) {
    if (invert(candidate) == source) return candidate;
  }
  return d;  // zoom below 1: several image pixels share the device pixel
}

void View_geometry::update(int image_width, int image_height, Internal_pipe_state& state) {
  const int w = std::max(image_width, 1);
  const int h = std::max(image_height, 1);
  const Orientation_facts facts = orientation_facts(state.orientation_m);
  transposed_m = facts.transposed;

  state.crop_width_m = crop_extent(state.crop_width_m, w);
  state.crop_height_m = crop_extent(state.crop_height_m, h);
  state.crop_center_x_m = finite_or(state.crop_center_x_m, 0.5);
  state.crop_center_y_m = finite_or(state.crop_center_y_m, 0.5);
  const double extent_w = state.crop_width_m * w;
  const double extent_h = state.crop_height_m * h;
  // For a width of 200, a crop width of 0.5 and a centre of 0.5, the window runs from 50 to 150.
  crop_left_m = (state.crop_center_x_m - state.crop_width_m / 2.0) * w;
  crop_top_m = (state.crop_center_y_m - state.crop_height_m / 2.0) * h;
  crop_right_m = crop_left_m + extent_w;
  crop_bottom_m = crop_top_m + extent_h;

  const int pane_w = std::max(state.pane_width_m, 0);
  const int pane_h = std::max(state.pane_height_m, 0);
  const double screen_w = transposed_m ? extent_h : extent_w;  // extents along screen axes
  const double screen_h = transposed_m ? extent_w : extent_h;
  if (state.fit_m != 0 || state.fit2_m != 0) {
    // The smaller ratio keeps the whole window visible: 400 x 200 in a pane of 800 x 300 gives
    // min(2, 1.5) = 1.5. Transposed, the same window is 200 x 400 on screen and gives 0.75. An
    // empty pane falls back to 1.
    state.zoom_m = pane_w > 0 && pane_h > 0 ? std::min(pane_w / screen_w, pane_h / screen_h) : 1.0;
    state.pan_center_x_m = 0.5;
    state.pan_center_y_m = 0.5;
  }
  // A fitted zoom is limited as well, so a tiny image may not fill its pane. The lower limit also
  // keeps the divisions by the scale away from zero.
  zoom_m = std::clamp(finite_or(state.zoom_m, 1.0), min_zoom, max_zoom);
  state.zoom_m = zoom_m;
  state.pan_center_x_m = std::clamp(finite_or(state.pan_center_x_m, 0.5), 0.0, 1.0);
  state.pan_center_y_m = std::clamp(finite_or(state.pan_center_y_m, 0.5), 0.0, 1.0);

  const double pan_x = crop_left_m + state.pan_center_x_m * extent_w;
  const double pan_y = crop_top_m + state.pan_center_y_m * extent_h;
  // When transposed, screen x follows image y, so the pivots change places. Mirroring only flips
  // the sign of the scale, which leaves the pan centre fixed in mid-pane.
  x_m = {facts.mirror_x ? -zoom_m : zoom_m, transposed_m ? pan_y : pan_x, pane_w / 2.0};
  y_m = {facts.mirror_y ? -zoom_m : zoom_m, transposed_m ? pan_x : pan_y, pane_h / 2.0};

  // These are fractions of the crop window along the image's own axes, hence the swapped pane
  // sides. 800 pixels at zoom 2 over an extent of 1000 give 0.4; a pane larger than the window
  // gives more than 1.
  state.visible_fraction_x_m = (transposed_m ? pane_h : pane_w) / (zoom_m * extent_w);
  state.visible_fraction_y_m = (transposed_m ? pane_w : pane_h) / (zoom_m * extent_h);
}

QK_Point View_geometry::image_to_device(const QK_Point& image) const {
  const int sx = transposed_m ? image.y_m : image.x_m;
  const int sy = transposed_m ? image.x_m : image.y_m;
  return {x_m.transform(sx), y_m.transform(sy)};
}

QK_Point View_geometry::device_to_image(const QK_Point& device) const {
  const int sx = x_m.invert(device.x_m);
  const int sy = y_m.invert(device.y_m);
  // The axes yield source coordinates in screen order; swapping them restores image x and y.
  return transposed_m ? QK_Point(sy, sx) : QK_Point(sx, sy);
}

void View_geometry::device_to_image(double dx, double dy, double& ix, double& iy) const {
  const double sx = x_m.inverse(dx);
  const double sy = y_m.inverse(dy);
  ix = transposed_m ? sy : sx;
  iy = transposed_m ? sx : sy;
}

void View_geometry::image_to_device(double ix, double iy, double& dx, double& dy) const {
  dx = x_m.forward(transposed_m ? iy : ix);
  dy = y_m.forward(transposed_m ? ix : iy);
}

XFORM View_geometry::world_transform() const {
  // device = s * (integer + 0.5 - pivot) + half - 0.5, so that rounding the
  // result gives the device pixel of the pixel centre.
  XFORM xform;
  const auto offset = [](const Axis& a) {
    // With scale 3, pivot 10 and half 50 the offset is 21, so source 10 goes to 51, the same pixel
    // as the floor of `forward(10.5)` = 51.5.
    return static_cast<float>(a.scale * (0.5 - a.pivot) + a.half - 0.5);
  };
  xform.eM11 = transposed_m ? 0.0F : static_cast<float>(x_m.scale);
  // XFORM computes x' = x * eM11 + y * eM21 + eDx, so a transposed x scale belongs in eM21 and the
  // y scale in eM12.
  xform.eM21 = transposed_m ? static_cast<float>(x_m.scale) : 0.0F;
  xform.eM12 = transposed_m ? static_cast<float>(y_m.scale) : 0.0F;
  xform.eM22 = transposed_m ? 0.0F : static_cast<float>(y_m.scale);
  xform.eDx = offset(x_m);
  xform.eDy = offset(y_m);
  return xform;
}

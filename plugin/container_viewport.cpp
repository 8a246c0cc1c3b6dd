// Plugin_overlay_container::SetViewport: image point (x, y) to the centre
// of the pane at the zoom asked for.
#include <cmath>
#include <memory>
#include <string>

#include "host/image_attributes.h"
#include "host/image_pipeline.h"
#include "host/qk_log.h"
#include "plugin/container_services.h"
#include "plugin/plugin_overlay_container.h"
#include "tools/view_commands.h"

namespace {

constexpr const char* where = "Plugin_overlay_container::SetViewport";

}  // namespace

HRESULT Plugin_overlay_container::SetViewport(long x, long y, double zoom) {
  Container_target target;
  if (!find_target(overlay_m, where, target)) return E_FAIL;
  if (!std::isfinite(zoom) || zoom <= 0.0) {
    qk_log(qk_log_level::error, where, "Invalid zoom: " + std::to_string(zoom) + ".");
    return E_INVALIDARG;
  }
  const IPipe_image* image = target.pipe->get_pipe_image();
  if (image == nullptr || image->get_width() <= 0 || image->get_height() <= 0) {
    qk_log(qk_log_level::error, where, "Failed to get image from pipe.");
    return E_FAIL;
  }
  Internal_pipe_state s;
  target.pipe->get_state(s);
  const double factor = std::isfinite(s.zoom_m) && s.zoom_m > 0.0 ? zoom / s.zoom_m : 1.0;
  // The pan centre is the point of the crop window (fractions of its width
  // and height) at the pane's centre; the image point's fractions of that
  // window hold for any zoom, also when the whole image is shown.
  const double extent_x = s.crop_width_m * image->get_width();
  const double extent_y = s.crop_height_m * image->get_height();
  if (!std::isfinite(extent_x) || !std::isfinite(extent_y) || extent_x <= 0.0 || extent_y <= 0.0) {
    qk_log(qk_log_level::error, where, "Failed to get image from pipe.");
    return E_FAIL;
  }
  const double left = (s.crop_center_x_m - s.crop_width_m / 2.0) * image->get_width();
  const double top = (s.crop_center_y_m - s.crop_height_m / 2.0) * image->get_height();
  // The centre of pixel (x, y).
  const double px = (static_cast<double>(x) + 0.5 - left) / extent_x;
  const double py = (static_cast<double>(y) + 0.5 - top) / extent_y;
  apply_to_view(
      *target.view,
      std::make_unique<Modify_pipe_window_vp>(factor, px - s.pan_center_x_m, py - s.pan_center_y_m,
                                              Pan_mirroring::of(*target.pipe)),
      target.image_index);
  return S_OK;
}

/*
 * Opens a metafile recording for the overlay's viewport on construction and ends it in
 * close_metafile or on destruction, whichever comes first. In between, the container holds the
 * context, which is how a plug-in called meanwhile can fetch it. A missing surface or reference
 * device leaves the object empty, and closing it then gives null.
 */
#include "plugin/setup_device_context.h"

#include <cstdint>

#include "host/image_pipeline.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "plugin/device_context.h"
#include "plugin/metafile_dc.h"
#include "plugin/plugin_overlay.h"
#include "plugin/plugin_overlay_container.h"

namespace {

constexpr const char* where = "Setup_device_context::Setup_device_context";

// On a device 320 mm and 1920 pixels wide, pixel 960 gives 960 * 320 * 100 / 1920 = 16000, that is
// 160 mm. A resolution of zero or less gives 0 instead of a division by zero.
long frame_coordinate(long pixel, int size_mm, int resolution) {
  if (resolution <= 0) return 0;
  // The product is formed in 64 bits: pixel 70000 at 320 mm already passes the 32-bit range before
  // the division.
  const std::int64_t v = static_cast<std::int64_t>(pixel) * size_mm * 100 / resolution;
  return static_cast<long>(static_cast<std::int32_t>(v));
}

}  // namespace

RECT frame_of_pixels(HDC reference, long left, long top, long right, long bottom) {
  const int hs = reference->GetDeviceCaps(Device_context::horzsize);
  const int vs = reference->GetDeviceCaps(Device_context::vertsize);
  const int hr = reference->GetDeviceCaps(Device_context::horzres);
  const int vr = reference->GetDeviceCaps(Device_context::vertres);
  return {frame_coordinate(left, hs, hr), frame_coordinate(top, vs, vr),
          frame_coordinate(right, hs, hr), frame_coordinate(bottom, vs, vr)};
}

Setup_device_context::Setup_device_context(Plugin_overlay* overlay) : overlay_m(overlay) {
  QK_REQUIRE_OR_RETURN(overlay_m != nullptr, "overlay");
  Image_display* surface = overlay_m->output_m;
  if (surface == nullptr) {
    qk_log(qk_log_level::error, where, "Failed to get image display.");
    return;
  }
  HDC reference = surface->get_dc();
  if (reference == nullptr) {
    qk_log(qk_log_level::error, where, "Failed to get device context for reference.");
    return;
  }
  const int vx = overlay_m->viewport_x_m;
  const int vy = overlay_m->viewport_y_m;
  const RECT frame = frame_of_pixels(reference, vx, vy, vx + overlay_m->viewport_width_m - 1,
                                     vy + overlay_m->viewport_height_m - 1);
  dc_m = create_enh_metafile(reference, &frame);
  // Without a pipeline there is no transform to set, so the container isn't told of the context,
  // but the destructor still closes it.
  if (dc_m == nullptr || overlay_m->pipe_m == nullptr) return;
  // The pipeline maps image pixels into its pane; the plug-in works in
  // window pixels, where the pane starts at the viewport origin.
  XFORM xform;
  overlay_m->pipe_m->get_transform(xform);
  // A pixel the pipeline puts at 30 in a pane starting at 200 must land at 230 in the window.
  xform.eDx += static_cast<float>(vx);
  xform.eDy += static_cast<float>(vy);
  dc_m->SetWorldTransform(xform);
  if (overlay_m->container_m) overlay_m->container_m->set_dc(dc_m);
}

Setup_device_context::~Setup_device_context() { close_metafile(); }

HENHMETAFILE Setup_device_context::close_metafile() {
  // Clearing dc_m makes a second call harmless: it returns the same metafile. emf_m keeps
  // ownership, so the handle is valid no longer than this object.
  if (dc_m != nullptr) {
    emf_m.reset(close_enh_metafile(dc_m));
    dc_m = nullptr;
    if (overlay_m->container_m) overlay_m->container_m->set_dc(nullptr);
  }
  return emf_m.get();
}

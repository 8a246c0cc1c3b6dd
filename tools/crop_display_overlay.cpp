/*
 * Reads the pipeline state on each layout call and records whether the image is cropped; only
 * then, and with a surface at hand, does it add the frame. The colour is settled once, in the
 * constructor, and used by each later call to set. The frame goes in twice, a shadow shifted by
 * one pixel and then the coloured copy, after which line style and clip are put back.
 */
#include "tools/crop_display_overlay.h"

#include <algorithm>
#include <cstdio>

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/qk_log.h"
#include "overlay/app_text.h"
#include "overlay/overlay_registry.h"

QK_REGISTER_OVERLAY("crop_display", Crop_display_overlay)

namespace {

// The frame keeps this far inside the pane's right and bottom edges.
constexpr int frame_inset = 3;

}  // namespace

Crop_display_overlay::Crop_display_overlay(Image_view* view, Tagparse* config)
    : View_tool_overlay(view, config) {
  visible_m = 1;
  if (app_m == nullptr) {
    qk_log(qk_log_level::error, "Crop_display_overlay::Crop_display_overlay",
           "Application not accessible.");
    return;
  }
  int grey = 0;
  if (read_config_int(app_m, "crop_display_overlay.color", grey)) {
    grey = std::clamp(grey, 0, 255);
    // Seven characters and the terminator fill the buffer exactly; the clamp above keeps each part
    // at two hex digits, so 128 gives "#808080".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", grey, grey, grey);
    color_m = text;
  }
}

void Crop_display_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  store_layout(surface, x, y, width, height);
  if (pipe_m == nullptr) {
    qk_log(qk_log_level::error, "Crop_display_overlay::set", "No pipe specified.");
    cropped_m = 0;
    return;
  }
  Internal_pipe_state state;
  pipe_m->get_state(state);
  // An extent of 1.0 is the whole image, so a crop on one axis is enough: 0.5 by 1.0 counts as
  // cropped.
  cropped_m = state.crop_width_m < 1.0 || state.crop_height_m < 1.0 ? 1 : 0;
  if (cropped_m == 0 || surface == nullptr) return;
  const int ox = state.image_area_origin_x_m;
  const int oy = state.image_area_origin_y_m;
  const QK_Rectangle frame(ox, oy, ox + state.pane_width_m - frame_inset,
                           oy + state.pane_height_m - frame_inset);
  const QK_Point one(1, 1);
  surface->set_clip_rect(viewport_clip_rect());
  surface->set_color(overlay_color::shadow);
  surface->set_line_width(1);
  surface->set_line_style(2);
  surface->add_rectangle(QK_Rectangle(frame.ul_m + one, frame.lr_m + one), 0);
  surface->set_color(color_m);
  surface->add_rectangle(frame, 0);
  surface->set_line_style(0);
  surface->reset_clip();
}

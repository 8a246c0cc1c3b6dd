// Viewer_view: its own overlays, which belong to the view rather than to an
// image and are never stored: the view tool of the current interaction
// mode, the crop marker of every pane and the calibration warning.
#include "overlay/overlay_registry.h"
#include "viewer/viewer_view_internal.h"

namespace {

// The marker and the warning are made when first laid out, with the
// application's configuration of their types.
constexpr const char* crop_marker_type = "crop_display";
constexpr const char* calibration_warning_type = "calibration_display";

}  // namespace

QK_Overlay* Viewer_view::set_view_tool(std::unique_ptr<QK_Overlay> tool) {
  Operation_scope scope(*this);
  if (active_m != nullptr && active_m == view_tool_m.get()) active_m = nullptr;
  // The old tool may be in one of its handlers: it goes with the removed ones.
  if (view_tool_m != nullptr) removed_m.push_back(std::move(view_tool_m));
  view_tool_m = std::move(tool);
  if (view_tool_m != nullptr) view_tool_m->set_pipe(get_pipeline(active_image_m));
  schedule_update(0);
  return view_tool_m.get();
}

bool Viewer_view::is_view_overlay(const QK_Overlay* overlay) const {
  return overlay != nullptr && (overlay == view_tool_m.get() || overlay == crop_marker_m.get() ||
                                overlay == calibration_warning_m.get());
}

void Viewer_view::discard_view_overlays() {
  view_tool_m.reset();
  crop_marker_m.reset();
  calibration_warning_m.reset();
}

int Viewer_view::offer_press_to_view_overlays(int x, int y, int button) {
  const View_pane* pane = pane_at(x, y);
  if (pane == nullptr || pane->image_index_m < 0) return 0;
  const int px = x - pane->x_m;
  const int py = y - pane->y_m;
  const auto try_press = [&](QK_Overlay* overlay) {
    if (overlay == nullptr || overlay->pick(px, py) == 0) return 0;
    QK_Overlay* previous = active_m;
    active_m = overlay;
    if (previous != nullptr && previous != overlay) previous->deactivate();
    schedule_update(0);
    if (overlay->button_press(px, py, button, 0, 0, nullptr) != 0) return 1;
    if (active_m == overlay) {
      active_m = nullptr;
      overlay->deactivate();
    }
    return 0;
  };
  if (view_tool_m != nullptr) {
    view_tool_m->set_pipe(get_pipeline(pane->image_index_m));
    if (try_press(view_tool_m.get()) != 0) return 1;
  }
  return try_press(calibration_warning_m.get());
}

int Viewer_view::offer_wheel_to_tool(int x, int y, short delta) {
  if (view_tool_m == nullptr) return 0;
  Operation_scope scope(*this);
  const View_pane* pane = pane_at(x, y);
  if (pane == nullptr || pane->image_index_m < 0) return 0;
  view_tool_m->set_pipe(get_pipeline(pane->image_index_m));
  return view_tool_m->mouse_wheel(x - pane->x_m, y - pane->y_m, 0, delta, 0, 0, nullptr);
}

void Viewer_view::lay_out_view_overlays() {
  if (crop_marker_m == nullptr)
    crop_marker_m = make_overlay(crop_marker_type, this, get_tool_config(crop_marker_type));
  if (calibration_warning_m == nullptr)
    calibration_warning_m =
        make_overlay(calibration_warning_type, this, get_tool_config(calibration_warning_type));
  for (const View_pane& pane : panes_m) {
    Viewer_pipeline* pipe = get_pipeline(pane.image_index_m);
    if (pipe == nullptr || crop_marker_m == nullptr) continue;
    crop_marker_m->set_pipe(pipe);
    crop_marker_m->set(display_m, pane.x_m, pane.y_m, pane.width_m, pane.height_m);
  }
  const View_pane* active = pane_of_image(active_image_m);
  if (active == nullptr) return;
  if (calibration_warning_m != nullptr)
    calibration_warning_m->set(display_m, active->x_m, active->y_m, active->width_m,
                               active->height_m);
  if (view_tool_m != nullptr) {
    view_tool_m->set_pipe(get_pipeline(active_image_m));
    view_tool_m->set(display_m, active->x_m, active->y_m, active->width_m, active->height_m);
  }
}

/*
 * Zooms the active image by vertical dragging or by the mouse wheel. A successful pick switches
 * the view to reduced image quality, and disable restores it on release or when the interaction
 * mode has changed. Drag and wheel both go through zoom_step, which applies the change and hands
 * it to the synchronised views.
 */
#include "tools/zoom_overlay.h"

#include <memory>

#include "host/image_view.h"
#include "host/main_window.h"
#include "overlay/overlay_registry.h"
#include "tools/view_commands.h"

QK_REGISTER_OVERLAY("zoom", Zoom_overlay)

Zoom_overlay::Zoom_overlay(Image_view* view, Tagparse* config) : View_tool_overlay(view, config) {
  visible_m = 1;
  const Main_window* window = view != nullptr ? view->get_main_window() : nullptr;
  const Image_display::Device_info* info = window != nullptr ? window->get_device_info() : nullptr;
  // A display of unknown (0) or impossible size keeps the default: the
  // sensitivity divides every step.
  if (info != nullptr && info->display_size_m > 0)
    sensitivity_m = info->display_size_m * display_share;
}

int Zoom_overlay::pick_test(int, int) {
  if (im_view_m == nullptr) return 0;
  // The mode is tested first, so the quality is not lowered for a press this tool will not take.
  return im_view_m->get_modified_interaction_mode() == interaction_mode &&
                 im_view_m->set_reduced_image_quality(1) != 0
             ? 1
             : 0;
}

void Zoom_overlay::disable() {
  picked_m = 0;
  last_y_m = -1;
  if (im_view_m == nullptr) return;
  im_view_m->deactivate_overlay(this);
  im_view_m->set_reduced_image_quality(0);
  im_view_m->schedule_update(0);
}

// Callers must have checked im_view_m, which is dereferenced here.
void Zoom_overlay::zoom_step(double delta) {
  apply_and_sync(*im_view_m, std::make_unique<Modify_pipe_window_zoom>(delta, sensitivity_m),
                 im_view_m->get_active_image());
  im_view_m->schedule_update(0);
}

int Zoom_overlay::button_press(int, int y, int, int, unsigned int, void*) {
  if (picked_m == 0 || im_view_m == nullptr) return 0;
  if (im_view_m->get_modified_interaction_mode() != interaction_mode) {
    disable();
    return 0;
  }
  last_y_m = y;
  return 1;
}

int Zoom_overlay::pointer_drag(int, int y, int, int, unsigned int, void*) {
  if (picked_m == 0 || im_view_m == nullptr) return 0;
  if (im_view_m->get_modified_interaction_mode() != interaction_mode) {
    disable();
    return 0;
  }
  // Each event sends only the motion since the previous one, because the command scales the zoom
  // already reached. Moving from 100 to 110 to 120 gives two steps of 10, so last_y_m has to
  // follow at once.
  zoom_step(static_cast<double>(y) - last_y_m);
  last_y_m = y;
  return 1;
}

int Zoom_overlay::button_release(int, int, int, int, unsigned int, void*) {
  if (picked_m == 0) return 0;
  disable();
  return 1;
}

int Zoom_overlay::mouse_wheel(int, int, int, short delta, int, unsigned int, void*) {
  if (im_view_m == nullptr || im_view_m->get_mouse_wheel_interaction_mode() != interaction_mode)
    return 0;
  // Negated because positive steps zoom out: a wheel delta of 120 acts like dragging 120 pixels
  // upwards and zooms in. No pick is needed, and the image quality stays as it is.
  zoom_step(-static_cast<double>(delta));
  return 1;
}

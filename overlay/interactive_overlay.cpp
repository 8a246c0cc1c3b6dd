/*
 * Shared steps that user-drawn overlays run around an edit: checking for a pipeline or view,
 * converting points, redrawing, removal and layout. A layout passes through accept_layout(), which
 * stores it before applying the rules that read it. After a deactivation, relayout_and_refresh()
 * feeds the stored viewport back through the virtual set(), so the derived class decides what is
 * drawn again.
 */
#include "overlay/interactive_overlay.h"

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/qk_log.h"

bool Interactive_overlay::require_pipe(std::string_view where, std::string_view message) const {
  if (pipe_m != nullptr) return true;
  qk_log(qk_log_level::error, where, message);
  return false;
}

bool Interactive_overlay::require_view(std::string_view where, std::string_view message) const {
  if (im_view_m != nullptr) return true;
  qk_log(qk_log_level::error, where, message);
  return false;
}

QK_Point Interactive_overlay::to_image(int x, int y) const {
  QK_Point p(x, y);
  if (pipe_m != nullptr) pipe_m->invert_point(p);
  return p;
}

QK_Point Interactive_overlay::to_device(const QK_Point& p) const {
  QK_Point d = p;
  if (pipe_m != nullptr) pipe_m->transform_point(d);
  return d;
}

QK_Line Interactive_overlay::to_device(const QK_Line& line) const {
  return {to_device(line.first_m), to_device(line.second_m)};
}

void Interactive_overlay::redraw() {
  if (output_m == nullptr) return;
  output_m->refresh();
  draw();
}

bool Interactive_overlay::ready_to_draw() {
  if (visible_m != 0 && output_m != nullptr) return true;
  // The deactivation goes through the virtual deactivate(), so a derived class can also end its
  // own drag here.
  if (picked_m != 0) deactivate();
  return false;
}

void Interactive_overlay::apply_layout_rules() {
  if (im_view_m != nullptr) apply_visibility_rule();
  if (output_m == nullptr && picked_m != 0) deactivate();
}

bool Interactive_overlay::accept_layout(Image_display* surface, int x, int y, int width,
                                        int height) {
  // The layout must be stored first: apply_layout_rules() and shows_retained_picture() both test
  // output_m, and would otherwise judge the previous surface.
  store_layout(surface, x, y, width, height);
  apply_layout_rules();
  return shows_retained_picture();
}

int Interactive_overlay::remove_on_deletion_key(QK_KEY key, unsigned char ascii,
                                                std::string_view where, std::string_view no_view) {
  if (!is_deletion_key(key, ascii)) return 0;
  return require_view(where, no_view) ? remove_self() : 0;
}

int Interactive_overlay::remove_self() {
  if (im_view_m != nullptr) im_view_m->remove_overlay(this);
  picked_m = 0;
  if (output_m != nullptr) output_m->refresh();
  dirty();
  return 1;
}

void Interactive_overlay::tell_view_deactivated() {
  if (im_view_m != nullptr) im_view_m->deactivate_overlay(this);
}

void Interactive_overlay::relayout_and_refresh() {
  if (output_m == nullptr) return;
  // set() is virtual and may change output_m; the local copy makes sure the surface that is
  // refreshed is the one that was handed to set().
  Image_display* surface = output_m;
  set(surface, viewport_x_m, viewport_y_m, viewport_width_m, viewport_height_m);
  surface->refresh();
}

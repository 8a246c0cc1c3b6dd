/*
 * Keeps one point and appends a line to a shared log when a pointer, key or pick handler runs,
 * before that handler acts. The first press of button 1 places the point; later ones hit it or
 * deactivate the overlay. The point is stored as invert_point leaves it, so hit testing and
 * drawing transform a copy to pane coordinates on each call, and a saved record holds the stored
 * form.
 */
#include "tests/viewer/probe_overlay.h"

#include <cstdlib>

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/key_state.h"
#include "host/pipe_overlay.h"
#include "host/tagparse.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_keys.h"

QK_REGISTER_OVERLAY("viewer_probe", Probe_overlay)

std::vector<std::string>& Probe_overlay::log_s() {
  // One list serves all instances and nothing here clears it, so lines from earlier overlays stay
  // until a caller removes them.
  static std::vector<std::string> log;
  return log;
}

Probe_overlay::Probe_overlay(Image_view* view, Tagparse* config) : QK_Overlay(view, config) {
  visible_m = 1;
}

Probe_overlay::~Probe_overlay() { log_s().push_back("gone " + std::to_string(id_m)); }

// The modifier keys held at the call follow, as the key state answers them.
void Probe_overlay::note(const std::string& what, int x, int y) const {
  std::string held;
  // A negative state means the key is down, so a press with Shift held logs "press 3 10,20 shift"
  // for id 3.
  if (GetKeyState(VK_SHIFT) < 0) held += " shift";
  if (GetKeyState(VK_CONTROL) < 0) held += " ctrl";
  if (GetKeyState(VK_MENU) < 0) held += " alt";
  log_s().push_back(what + " " + std::to_string(id_m) + " " + std::to_string(x) + "," +
                    std::to_string(y) + held);
}

int Probe_overlay::pick(int x, int y) {
  note("pick", x, y);
  return QK_Overlay::pick(x, y);
}

int Probe_overlay::pick_test(int x, int y) {
  if (pipe_m == nullptr) return 0;
  QK_Point d = point_m;
  pipe_m->transform_point(d);
  // The hit area is a square with its edges included: a point shown at 20,30 is hit from 25,35 but
  // missed from 26,30.
  return std::abs(d.x_m - x) <= 5 && std::abs(d.y_m - y) <= 5 ? 1 : 0;
}

int Probe_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  note("press", x, y);
  if (pipe_m == nullptr || button != 1) return 0;
  if (complete_m == 0) {
    point_m = {x, y};
    pipe_m->invert_point(point_m);
    complete_m = 1;
    return 1;
  }
  // Calling pick_test directly keeps a "pick" line out of the log for this press.
  if (pick_test(x, y) != 0) return 1;
  deactivate();
  return 0;
}

int Probe_overlay::button_release(int x, int y, int, int, unsigned int, void*) {
  note("release", x, y);
  return picked_m;
}

int Probe_overlay::pointer_move(int x, int y, int, unsigned int, void*) {
  note("move", x, y);
  return picked_m;
}

int Probe_overlay::key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int,
                             unsigned int, unsigned int, void*) {
  note("key " + std::to_string(key) + "/" + std::to_string(ascii), x, y);
  if (!is_deletion_key(key, ascii)) return 0;
  // The object has to outlive this call, since its members are still used below.
  im_view_m->remove_overlay(this);
  // Still running after asking to be removed, as overlays do.
  picked_m = 0;
  if (output_m != nullptr) output_m->refresh();
  dirty();
  note("removed", x, y);
  return 1;
}

void Probe_overlay::deactivate() {
  picked_m = 0;
  if (im_view_m != nullptr) im_view_m->deactivate_overlay(this);
}

void Probe_overlay::draw() {
  if (output_m == nullptr || pipe_m == nullptr) return;
  QK_Point d = point_m;
  pipe_m->transform_point(d);
  output_m->set_clip_rect(viewport_clip_rect());
  output_m->draw_rectangle(QK_Rectangle(d.x_m - 2, d.y_m - 2, d.x_m + 2, d.y_m + 2), 1);
  output_m->reset_clip();
}

void Probe_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  // Layout and visibility are updated even without a surface, and before visible_m is tested.
  store_layout(surface, x, y, width, height);
  apply_visibility_rule();
  if (surface == nullptr || pipe_m == nullptr || visible_m == 0 || picked_m != 0) return;
  QK_Point d = point_m;
  pipe_m->transform_point(d);
  surface->set_clip_rect(viewport_clip_rect());
  surface->add_rectangle(QK_Rectangle(d.x_m - 2, d.y_m - 2, d.x_m + 2, d.y_m + 2), 0);
  surface->reset_clip();
}

void Probe_overlay::save_state(Pipe_overlay* record) const {
  record->put_value("type", "viewer_probe");
  record->put_value("x", int_text(point_m.x_m));
  record->put_value("y", int_text(point_m.y_m));
}

void Probe_overlay::restore_state(Pipe_overlay* record) {
  read_int_key(*record, "x", point_m.x_m, "Probe_overlay::restore_state", "No x.");
  read_int_key(*record, "y", point_m.y_m, "Probe_overlay::restore_state", "No y.");
  // The restored point counts as placed, so the next press tests for a hit instead of moving it.
  complete_m = 1;
}

// Viewer_view: routing pointer and key events to the active overlay, and
// offering presses that it does not take to the others, newest first.
#include <algorithm>

#include "viewer/cad_findings.h"
#include "viewer/viewer_reference.h"
#include "viewer/viewer_view_internal.h"

int Viewer_view::press(int x, int y, int button) {
  Operation_scope scope(*this);
  last_x_m = x;
  last_y_m = y;
  if (const View_pane* pane = pane_at(x, y); pane != nullptr && pane->image_index_m >= 0)
    active_image_m = pane->image_index_m;
  QK_Overlay* tried = active_m;
  mark_changed(tried);
  if (tried != nullptr) {
    const QK_Point p = to_pane(tried, x, y);
    if (tried->button_press(p.x_m, p.y_m, button, 0, 0, nullptr) != 0) return 1;
    // A complete overlay that was missed deactivates itself.
    if (active_m == tried && tried->picked() == 0) active_m = nullptr;
  }
  if (offer_press_to_view_overlays(x, y, button) != 0) return 1;
  // The crosshair and the scout window lie over every tile.
  if (reference_m != nullptr) {
    if (QK_Overlay* taken = reference_m->offer_press(x, y, button, tried)) {
      active_m = taken;
      schedule_update(0);
      return 1;
    }
  }
  return offer_press(x, y, button, tried);
}

int Viewer_view::offer_press(int x, int y, int button, QK_Overlay* skip) {
  const View_pane* pane = pane_at(x, y);
  if (pane == nullptr) return 0;
  Image_slot* s = slot(pane->image_index_m);
  if (s == nullptr) return 0;
  const int px = x - pane->x_m;
  const int py = y - pane->y_m;
  // A snapshot: picking and pressing may add or remove overlays.
  std::vector<QK_Overlay*> candidates;
  for (auto it = s->overlays.rbegin(); it != s->overlays.rend(); ++it)
    candidates.push_back(it->get());
  for (QK_Overlay* overlay : candidates) {
    const bool owned = sequence_m.contains(overlay);
    // A miss leaves an inactive overlay as it was; a hit activates it.
    if (overlay == skip || !owned || overlay->pick(px, py) == 0) continue;
    set_active_overlay(overlay);
    if (overlay->button_press(px, py, button, 0, 0, nullptr) != 0) return 1;
    if (active_m == overlay) {
      active_m = nullptr;
      overlay->deactivate();
    }
  }
  return 0;
}

// The pattern of every pointer event but the press: remember the pointer,
// give the event to the active overlay in its pane's coordinates.
template <class Handler>
int Viewer_view::route_to_active(int x, int y, Handler handler) {
  Operation_scope scope(*this);
  last_x_m = x;
  last_y_m = y;
  if (active_m == nullptr) return 0;
  mark_changed(active_m);
  const QK_Point p = to_pane(active_m, x, y);
  return handler(*active_m, p.x_m, p.y_m);
}

int Viewer_view::release(int x, int y, int button) {
  return route_to_active(x, y, [&](QK_Overlay& o, int px, int py) {
    return o.button_release(px, py, button, 0, 0, nullptr);
  });
}

int Viewer_view::double_click(int x, int y, int button) {
  const int taken = route_to_active(x, y, [&](QK_Overlay& o, int px, int py) {
    return o.double_click(px, py, button, 0, 0, nullptr);
  });
  if (taken != 0) return taken;
  // The structured-report overlays are never active: the one that took the
  // double click is marked as changed here.
  if (QK_Overlay* sr = offer_double_click_to_sr_overlays(*this, x, y, button)) {
    mark_changed(sr);
    return 1;
  }
  // Otherwise a double click moves the crosshair.
  if (reference_m == nullptr) return 0;
  Operation_scope scope(*this);
  return reference_m->offer_double_click(x, y, button);
}

int Viewer_view::move(int x, int y) {
  return route_to_active(
      x, y, [&](QK_Overlay& o, int px, int py) { return o.pointer_move(px, py, 0, 0, nullptr); });
}

int Viewer_view::drag(int x, int y, int buttons) {
  return route_to_active(x, y, [&](QK_Overlay& o, int px, int py) {
    return o.pointer_drag(px, py, buttons, 0, 0, nullptr);
  });
}

int Viewer_view::key_down(QK_KEY key, unsigned char character) {
  Operation_scope scope(*this);
  if (active_m == nullptr) return 0;
  mark_changed(active_m);
  const QK_Point p = to_pane(active_m, last_x_m, last_y_m);
  return active_m->key_press(p.x_m, p.y_m, key, character, 0, 0, 0, 0, nullptr);
}

int Viewer_view::key_up(QK_KEY key, unsigned char character) {
  Operation_scope scope(*this);
  if (active_m == nullptr) return 0;
  mark_changed(active_m);
  const QK_Point p = to_pane(active_m, last_x_m, last_y_m);
  return active_m->key_release(p.x_m, p.y_m, key, character, 0, 0, 0, 0, nullptr);
}

int Viewer_view::key(QK_KEY key, unsigned char character) {
  Operation_scope scope(*this);
  QK_Overlay* target = active_m;
  const int taken = key_down(key, character);
  // The release belongs to the overlay that had the press, while it is
  // still the active one (the press may have removed or deactivated it).
  if (target != nullptr && active_m == target) key_up(key, character);
  return taken;
}

int Viewer_view::wheel(int x, int y, short delta) {
  const int taken = route_to_active(x, y, [&](QK_Overlay& o, int px, int py) {
    return o.mouse_wheel(px, py, 0, delta, 0, 0, nullptr);
  });
  return taken != 0 ? taken : offer_wheel_to_tool(x, y, delta);
}

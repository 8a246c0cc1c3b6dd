// Plugin_overlay: life, events and picking. Drawing is in
// plugin_overlay_drawing.cpp, the stored record in plugin_overlay_state.cpp.
#include "plugin/plugin_overlay.h"

#include <cmath>

#include "host/calibration_store.h"
#include "host/image_view.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "overlay/overlay_registry.h"
#include "plugin/metafile_dc.h"
#include "plugin/plugin_host.h"
#include "plugin/plugin_overlay_container.h"
#include "plugin/plugin_overlay_forward.h"
#include "plugin/setup_device_context.h"

namespace {

// The names are those of the interface methods, for the log. The switch has no default, so
// compilers that check enum switches can point out a new Plugin_call without a case; until it has
// one it is logged as "?".
const char* plugin_call_name(Plugin_overlay::Plugin_call call) {
  using C = Plugin_overlay::Plugin_call;
  switch (call) {
    case C::draw:
      return "Draw";
    case C::is_complete:
      return "get_IsComplete";
    case C::get_state:
      return "get_State";
    case C::put_state:
      return "put_State";
    case C::hit_test:
      return "HitTest";
    case C::key_down:
      return "OnKeyDown";
    case C::key_up:
      return "OnKeyUp";
    case C::button_down:
      return "OnButtonDown";
    case C::button_up:
      return "OnButtonUp";
    case C::double_click:
      return "OnDoubleClick";
    case C::mouse_move:
      return "OnMouseMove";
    case C::mouse_wheel:
      return "OnMouseWheel";
  }
  return "?";
}

}  // namespace

Plugin_overlay::Plugin_overlay(Image_view* view, Tagparse* config, Pane_view* pane,
                               Plugin_menu_item* menu_item)
    : QK_Overlay(view, config), pane_m(pane), menu_item_m(menu_item) {
  visible_m = 1;
  Plugin_overlay_container* container = nullptr;
  const HRESULT hr = Plugin_overlay_container::create_instance(&container);
  // The overlay lives on without a container: container_m stays null, and get_container_if and
  // view_if then give null.
  if (FAILED(hr)) {
    qk_log(qk_log_level::error, "Plugin_overlay::Plugin_overlay",
           "Failed to create the plug-in overlay container. Error: " + std::to_string(hr));
    return;
  }
  container_m = Com_ptr<Plugin_overlay_container>::adopt(container);
  container_m->Initialize(this);
}

Plugin_overlay::~Plugin_overlay() {
  // The container forgets the overlay before anything of it goes: the
  // plug-in's last calls (while it is released, or later through
  // references it keeps) find no overlay instead of a half-destroyed one.
  if (container_m) container_m->Initialize(nullptr);
  // Pictures the plug-in began but did not commit still belong to the overlay. A recording has to
  // be closed to get the metafile handle that can be deleted.
  for (HDC dc : picture_dcs_m) delete_enh_metafile(close_enh_metafile(dc));
  picture_dcs_m.clear();
  plugin_m.reset();
  // The pane is told while container_m is still set, because get_container_if takes the pointer
  // from it. A null pane_m makes the cast give null and skips the call.
  if (auto* pane = dynamic_cast<Image_pane_view*>(pane_m); pane != nullptr && container_m)
    pane->remove_plugin_container(get_container_if());
  container_m.reset();
}

Com_ptr<IOverlayPluginContainer> Plugin_overlay::get_container_if() const {
  return Com_ptr<IOverlayPluginContainer>(container_m ? container_m->container_if() : nullptr);
}

IOverlayView* Plugin_overlay::view_if() const {
  return container_m ? container_m->view_if() : nullptr;
}

int Plugin_overlay::need_all_keys() { return 1; }

bool Plugin_overlay::plugin_succeeded(Plugin_call call, HRESULT hr) const {
  if (SUCCEEDED(hr)) return true;
  // Logged once per operation: a plug-in that fails on every event would
  // otherwise fill the log.
  const unsigned bit = 1u << static_cast<unsigned>(call);
  // One bit per operation: hit_test has the value 4, so its bit is 1 << 4 = 16. The mask is
  // mutable because const methods such as is_completely_created report failures too.
  if ((failures_logged_m & bit) == 0) {
    failures_logged_m |= bit;
    qk_log(qk_log_level::error, "Plugin_overlay::plugin_succeeded",
           std::string("The plug-in's ") + plugin_call_name(call) +
               " failed, HRESULT = " + std::to_string(hr) + "; its answer counts as false.");
  }
  return false;
}

// Only the three values a, b and c reach the plug-in; the position, key and character of the
// host's event are dropped.
int Plugin_overlay::key_press(int, int, QK_KEY, unsigned char, int, unsigned int a, unsigned int b,
                              unsigned int c, void*) {
  return forward(Plugin_call::key_down,
                 [&](IOverlayPlugin* p, IOverlayView* v, VARIANT_BOOL* answer) {
                   return p->OnKeyDown(v, a, b, c, answer);
                 });
}

int Plugin_overlay::key_release(int, int, QK_KEY, unsigned char, int, unsigned int a,
                                unsigned int b, unsigned int c, void*) {
  return forward(Plugin_call::key_up,
                 [&](IOverlayPlugin* p, IOverlayView* v, VARIANT_BOOL* answer) {
                   return p->OnKeyUp(v, a, b, c, answer);
                 });
}

int Plugin_overlay::button_press(int x, int y, int button, int int_arg, unsigned int flags, void*) {
  // Only a left press can create the plug-in. An answer of 0 or more settles the press, and
  // forwarding it as well would deliver it twice; -1 falls through to the forwarding below.
  if (created_m == 0 && button == 1) {
    const int answer = create_on_press(x, y, int_arg, flags);
    if (answer >= 0) return answer;
  }
  return forward(
      Plugin_call::button_down, [&](IOverlayPlugin* p, IOverlayView* v, VARIANT_BOOL* answer) {
        // Viewport origin added to the event position: a press at (10, 20) with the origin at
        // (100, 50) reaches the plug-in as (110, 70).
        return p->OnButtonDown(v, button, flags, x + viewport_x_m, y + viewport_y_m, answer);
      });
}

// The first left press: hands over to the plug-in's overlay already on
// this image, or creates the plug-in, or removes this overlay. -1 when the
// press is to be forwarded instead.
int Plugin_overlay::create_on_press(int x, int y, int int_arg, unsigned int flags) {
  if (pane_m != nullptr) {
    Plugin_overlay* existing = pane_m->find_plugin_overlay(menu_item_m, pipe_m);
    if (existing != nullptr && existing != this) {
      // The press was aimed at the image, not at the other overlay's drawing, so its plug-in's hit
      // test is bypassed for this one pick.
      existing->force_pick_test();
      if (existing->pick(x, y) != 0 && im_view_m != nullptr) {
        im_view_m->set_active_overlay(existing);
        existing->button_press(x, y, 1, int_arg, flags, nullptr);
      }
      // Neither this method nor button_press touches a member after the removal, so the view may
      // destroy the overlay in it. Keep it the last step before the return.
      remove_yourself();
      return 0;
    }
  }
  // An overlay without a menu entry, such as a restored one, cannot create a plug-in here. A
  // context already set means that creation was tried before and is not repeated.
  if (pane_m == nullptr || menu_item_m == nullptr || context_m != nullptr) return -1;
  context_m = pane_m->get_plugin_context(menu_item_m);
  if (context_m == nullptr ||
      pane_m->create_overlay_plugin(menu_item_m, get_container_if(), context_m) == 0) {
    remove_yourself();
    return 0;
  }
  // Read only after create_overlay_plugin has succeeded, since the context gives the instance from
  // then on.
  plugin_m = context_m->get_overlay_plugin_if();
  class_id_m = context_m->get_class_id_str();
  menu_id_m = std::to_string(menu_item_m->get_id());
  // Set even when the context gave no instance, so later left presses are forwarded and no second
  // creation starts.
  created_m = 1;
  if (plugin_m) pane_m->plugin_activated(plugin_m.get());
  // The plug-in gets this press at the next layout, with that layout's
  // viewport origin; the layout is asked for now, so that the press reaches
  // the plug-in before the events that follow it.
  pending_press_m = std::make_unique<Press_record>(Press_record{1, flags, x, y});
  if (im_view_m != nullptr) im_view_m->schedule_update(0);
  // Non-negative, so button_press does not forward the press that pending_press_m now holds.
  return 1;
}

int Plugin_overlay::button_release(int x, int y, int button, int, unsigned int flags, void*) {
  return forward(
      Plugin_call::button_up, [&](IOverlayPlugin* p, IOverlayView* v, VARIANT_BOOL* answer) {
        return p->OnButtonUp(v, button, flags, x + viewport_x_m, y + viewport_y_m, answer);
      });
}

int Plugin_overlay::double_click(int x, int y, int button, int, unsigned int flags, void*) {
  return forward(
      Plugin_call::double_click, [&](IOverlayPlugin* p, IOverlayView* v, VARIANT_BOOL* answer) {
        return p->OnDoubleClick(v, button, flags, x + viewport_x_m, y + viewport_y_m, answer);
      });
}

int Plugin_overlay::pointer_move(int x, int y, int, unsigned int flags, void*) {
  return forward(Plugin_call::mouse_move,
                 [&](IOverlayPlugin* p, IOverlayView* v, VARIANT_BOOL* answer) {
                   return p->OnMouseMove(v, flags, x + viewport_x_m, y + viewport_y_m, answer);
                 });
}

// Drags reach the plug-in as OnMouseMove, like plain moves, and share the mouse_move bit: if both
// fail, one log entry is written.
int Plugin_overlay::pointer_drag(int x, int y, int, int, unsigned int flags, void*) {
  return forward(Plugin_call::mouse_move,
                 [&](IOverlayPlugin* p, IOverlayView* v, VARIANT_BOOL* answer) {
                   return p->OnMouseMove(v, flags, x + viewport_x_m, y + viewport_y_m, answer);
                 });
}

int Plugin_overlay::mouse_wheel(int x, int y, int, short delta, int, unsigned int flags, void*) {
  return forward(
      Plugin_call::mouse_wheel, [&](IOverlayPlugin* p, IOverlayView* v, VARIANT_BOOL* answer) {
        return p->OnMouseWheel(v, flags, delta, x + viewport_x_m, y + viewport_y_m, answer);
      });
}

// The pane hears only of changes in picked_m across the base class's pick. Going from 0 to 1
// activates the plug-in, going back deactivates it, and a pick that leaves the value alone sends
// nothing.
int Plugin_overlay::pick(int x, int y) {
  const int before = picked_m;
  const int answer = QK_Overlay::pick(x, y);
  if (picked_m != before && plugin_m && pane_m != nullptr) {
    if (picked_m != 0) {
      pane_m->plugin_activated(plugin_m.get());
    } else {
      pane_m->plugin_deactivated(plugin_m.get());
    }
  }
  return answer;
}

int Plugin_overlay::pick_test(int x, int y) {
  int answer = 0;
  // Without a plug-in or a surface nothing is hit, not even when the pick is forced.
  if (plugin_m && output_m != nullptr) {
    if (force_pick_m != 0) {
      answer = 1;
    } else {
      answer = forward(Plugin_call::hit_test,
                       [&](IOverlayPlugin* p, IOverlayView* v, VARIANT_BOOL* hit) {
                         return p->HitTest(v, x + viewport_x_m, y + viewport_y_m, hit);
                       });
    }
  }
  // Cleared on every path, so a forced pick that could not be used does not carry over to a later
  // hit test.
  force_pick_m = 0;
  return answer;
}

// Without a plug-in, a stored picture is what makes the overlay complete. With one, the plug-in is
// asked directly, so no surface is needed. A failed call counts as incomplete, and so does an
// answer other than exactly VARIANT_TRUE.
int Plugin_overlay::is_completely_created() const {
  if (!plugin_m) return bits_m.empty() ? 0 : 1;
  VARIANT_BOOL complete = VARIANT_FALSE;
  const HRESULT hr = plugin_m->get_IsComplete(&complete);
  return plugin_succeeded(Plugin_call::is_complete, hr) && complete == VARIANT_TRUE ? 1 : 0;
}

void Plugin_overlay::deactivate() {
  // Cleared before the view and the layout are called, so an invalidate request from the plug-in
  // meanwhile asks for an update instead of drawing at once.
  picked_m = 0;
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  im_view_m->deactivate_overlay(this);
  // The surface of the last layout is the view's.
  set(output_m, viewport_x_m, viewport_y_m, viewport_width_m, viewport_height_m);
  // Sent after the final layout. A missing view returns earlier, and the pane is then not told.
  if (plugin_m && pane_m != nullptr) pane_m->plugin_deactivated(plugin_m.get());
}

void Plugin_overlay::remove_yourself() {
  if (im_view_m != nullptr) im_view_m->remove_overlay(this);
}

// A picked overlay restores its surface and draws itself at once; without a surface it does
// nothing. One that is not picked leaves the drawing to the view's next update.
void Plugin_overlay::invalidate() {
  if (picked_m != 0) {
    if (output_m != nullptr) {
      output_m->refresh();
      draw();
    }
  } else if (im_view_m != nullptr) {
    im_view_m->schedule_update(0);
  }
}

long Plugin_overlay::set_manual_calibration(double a, double b) {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", E_FAIL);
  // A spacing is a positive number of millimetres: anything else would
  // falsify every measurement on the image.
  if (!std::isfinite(a) || !std::isfinite(b) || a <= 0.0 || b <= 0.0) {
    qk_log(qk_log_level::error, "Plugin_overlay::set_manual_calibration",
           "Invalid calibration: " + std::to_string(a) + ", " + std::to_string(b) + ".");
    return E_INVALIDARG;
  }
  // The spacing is stored only when the view has a current image and a store and allows manual
  // calibration; otherwise the answer is E_FAIL and nothing changes.
  Calibration_store* store = im_view_m->get_calibration_store();
  if (im_view_m->get_current_pipe() == nullptr || store == nullptr ||
      im_view_m->allow_manual_calibration() == 0)
    return E_FAIL;
  store->set_calibration(a, b);
  return S_OK;
}

std::unique_ptr<QK_Overlay> make_restored_plugin_overlay(Image_view* view, Tagparse* config) {
  // The cast gives null for a view that is no Pane_view, which is why uses of pane_m test it
  // first. The null menu entry keeps a left press from creating a plug-in through the menu path.
  return std::make_unique<Plugin_overlay>(view, config, dynamic_cast<Pane_view*>(view), nullptr);
}

namespace {
// The constant exists for its initialiser, which registers the factory during static
// initialisation. The name has to match the "type" of stored records, or they no longer find this
// factory.
const bool registered =
    register_overlay_type("overlay_plugin_restore", &make_restored_plugin_overlay);
}  // namespace

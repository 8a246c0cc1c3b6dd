/*
 * Owns the localizer, crosshair and scout overlays of one view, creates them on demand and
 * positions them at each layout. The crosshair is also registered with the view by plain pointer
 * and has to be unregistered before it is destroyed. An exchange of the view's stack belongs
 * between stack_changing and stack_changed, since the scout is built on the stack current at that
 * time. Script commands reach these overlays through run_reference_command.
 */
#include "viewer/viewer_reference.h"

#include "host/image_display.h"
#include "reference/crosshair.h"
#include "reference/localizer_overlay.h"
#include "reference/scout_ovl.h"
#include "viewer/interaction_script.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

View_reference::View_reference(Viewer_view& view) : view_m(view) {}

// The view forgets the crosshair before it goes.
View_reference::~View_reference() {
  // The check leaves alone a different crosshair that has been registered with the view since.
  if (view_m.get_crosshair_overlay() == crosshair_m.get()) view_m.set_crosshair_overlay(nullptr);
}

// Switching off destroys the localizer but only hides the crosshair, which stays registered with
// the view.
void View_reference::show_localizer(bool on) {
  if (!on) {
    localizer_m.reset();
    if (crosshair_m != nullptr) crosshair_m->set_displayed(0);
    view_m.schedule_update(0);
    return;
  }
  if (crosshair_m == nullptr) {
    crosshair_m = std::make_unique<Crosshair_overlay>(&view_m);
    view_m.set_crosshair_overlay(crosshair_m.get());
  }
  if (localizer_m == nullptr)
    localizer_m = std::make_unique<Localizer_overlay>(&view_m, nullptr, 1, navigation_m);
  localizer_m->set_pipe(view_m.get_displayed_pipe(view_m.get_first_image()));
  view_m.schedule_update(0);
}

void View_reference::make_source() {
  show_localizer(true);
  // show_localizer(true) has made sure that localizer_m exists.
  localizer_m->set_active(1);
}

void View_reference::set_navigation(bool on) {
  // Remembered even without a localizer, because show_localizer passes it to the next one it
  // creates.
  navigation_m = on ? localizer_crosshair_navigation : 0;
  if (localizer_m != nullptr) localizer_m->set_crosshair_navigation_state(navigation_m);
}

void View_reference::set_scout(Scout_mode mode) {
  scout_mode_m = mode;
  // The scout is rebuilt even when the mode is unchanged; stack_changed relies on this to attach
  // it to the new stack.
  scout_m.reset();
  if (mode != Scout_mode::off) {
    scout_m = std::make_unique<Scout_overlay>(&view_m, nullptr, view_m.get_stack_unsafe(), 1,
                                              mode == Scout_mode::fill ? 1 : 0);
  }
  view_m.schedule_update(0);
}

void View_reference::stack_changing() {
  // The localizer survives with no pipeline until layout gives it one again. The scout is
  // destroyed, but scout_mode_m is kept so that stack_changed can restore it.
  if (localizer_m != nullptr) localizer_m->set_pipe(nullptr);
  scout_m.reset();
}

void View_reference::stack_changed() {
  if (scout_mode_m != Scout_mode::off) set_scout(scout_mode_m);
}

void View_reference::layout(Image_display* display, int width, int height) {
  if (localizer_m != nullptr) {
    // The overlay follows the image on the first tile.
    Image_pipeline* pipe = view_m.get_displayed_pipe(view_m.get_first_image());
    localizer_m->set_pipe(pipe);
    localizer_m->update(localizer_m->is_active());
    // The localizer covers the first pane only and is not placed when there are no panes; scout
    // and crosshair span the whole display.
    const View_pane* first = view_m.get_panes().empty() ? nullptr : &view_m.get_panes().front();
    if (first != nullptr)
      localizer_m->set(display, first->x_m, first->y_m, first->width_m, first->height_m);
  }
  if (scout_m != nullptr) scout_m->set(display, 0, 0, width, height);
  if (crosshair_m != nullptr) {
    crosshair_m->handle_iv_update();
    crosshair_m->set(display, 0, 0, width, height);
  }
}

// The crosshair is asked before the scout. An overlay that is picked but declines the press is
// deactivated before the next one is tried. The returned overlay remains owned here.
QK_Overlay* View_reference::offer_press(int x, int y, int button, const QK_Overlay* skip) {
  for (QK_Overlay* overlay :
       {static_cast<QK_Overlay*>(crosshair_m.get()), static_cast<QK_Overlay*>(scout_m.get())}) {
    if (overlay == nullptr || overlay == skip || overlay->pick(x, y) == 0) continue;
    if (overlay->button_press(x, y, button, 0, 0, nullptr) != 0) return overlay;
    overlay->deactivate();
  }
  return nullptr;
}

int View_reference::offer_double_click(int x, int y, int button) {
  if (crosshair_m == nullptr || crosshair_m->is_visible() == 0) return 0;
  return crosshair_m->double_click(x, y, button, 0, 0, nullptr);
}

bool View_reference::owns(const QK_Overlay* overlay) const {
  // Without the null test, a null argument would match an overlay that has not been created.
  return overlay != nullptr && (overlay == crosshair_m.get() || overlay == scout_m.get());
}

bool run_reference_command(const std::vector<Viewer_view*>& views, Viewer_view& current,
                           const Script_command& c, std::string& error) {
  if (c.op == Script_op::localizer) {
    if (c.text == "source") {
      current.reference_lines().make_source();
      return true;
    }
    // "source" affects the current view alone, whereas on and off go to each view in the list. Any
    // text other than "source" and "on" switches off.
    const bool on = c.text == "on";
    for (Viewer_view* view : views) view->reference_lines().show_localizer(on);
    Localizer_overlay::cmd_show_all_overlays_s(on ? 1 : 0);
    return true;
  }
  if (c.op == Script_op::navigation) {
    current.reference_lines().set_navigation(c.text == "on");
    return true;
  }
  if (c.op == Script_op::scout) {
    current.reference_lines().set_scout(c.text == "fill"     ? Scout_mode::fill
                                        : c.text == "corner" ? Scout_mode::corner
                                                             : Scout_mode::off);
    return true;
  }
  error = "not a reference-line command";
  return false;
}

/*
 * Implements the behaviour overlays have in common, with defaults that decline input events.
 * Saving builds a fresh record, lets the derived class fill it through save_state(Pipe_overlay*),
 * adds the common keys, and replaces the stored record only if the two differ. Restoring runs the
 * other way: common keys first, then the derived class. Picking, the visibility rule and saving
 * share the flags picked_m, visible_m, archived_m and ps_overlay_m, so a change to one of them
 * affects several of these paths.
 */
#include "overlay/overlay.h"

#include <cstring>

#include "host/application.h"
#include "host/clipboard.h"
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/message_router.h"
#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "host/tagparse.h"
#include "overlay/hit_test.h"

namespace {

bool is_standard_color(const std::string& color) {
  return color == overlay_color::normal || color == overlay_color::archived ||
         color == overlay_color::ps_restored;
}

}  // namespace

// Without a view app_m stays null, and dirty() then sends nothing.
QK_Overlay::QK_Overlay(Image_view* view, Tagparse* config)
    : app_m(view != nullptr ? view->get_application() : nullptr),
      im_view_m(view),
      config_m(config) {}

QK_Overlay::~QK_Overlay() = default;

int QK_Overlay::need_all_keys() { return 0; }
int QK_Overlay::key_press(int, int, QK_KEY, unsigned char, int, unsigned int, unsigned int,
                          unsigned int, void*) {
  return 0;
}
int QK_Overlay::key_release(int, int, QK_KEY, unsigned char, int, unsigned int, unsigned int,
                            unsigned int, void*) {
  return 0;
}
int QK_Overlay::button_press(int, int, int, int, unsigned int, void*) { return 0; }
int QK_Overlay::button_release(int, int, int, int, unsigned int, void*) { return 0; }
int QK_Overlay::double_click(int, int, int, int, unsigned int, void*) { return 0; }
int QK_Overlay::pointer_move(int, int, int, unsigned int, void*) { return 0; }
int QK_Overlay::pointer_drag(int, int, int, int, unsigned int, void*) { return 0; }
int QK_Overlay::mouse_wheel(int, int, int, short, int, unsigned int, void*) { return 0; }

int QK_Overlay::pick(int x, int y) {
  // The early returns leave picked_m as it was; only the paths below them assign it.
  if (archived_m != 0 || ps_overlay_m != 0) return 0;
  if (visible_m == 0) return 0;
  if (is_completely_created() == 0) {
    picked_m = 1;  // an overlay under construction takes every press
    return 1;
  }
  picked_m = pick_test(x, y) != 0 ? 1 : 0;
  return picked_m;
}

int QK_Overlay::picked() { return picked_m; }
void QK_Overlay::deactivate() { picked_m = 0; }
void QK_Overlay::set_picked() { picked_m = 1; }

void QK_Overlay::save_state(Tagparse*) {}

int QK_Overlay::image_index() const {
  if (im_view_m == nullptr || pipe_m == nullptr) return -1;
  return im_view_m->get_pipe_index(pipe_m);
}

void QK_Overlay::save_state() const {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  // An id below 0 means that none has been assigned yet (id_m starts at -1); the cast to unsigned
  // below relies on this check.
  if (is_completely_created() == 0 || pipe_m == nullptr || id_m < 0 || output_m == nullptr) return;

  Pipe_overlay record(static_cast<unsigned>(id_m));
  save_state(&record);
  // Only a custom colour is stored. The archived and presentation-state colours are derived again
  // from their marks in restore_state_ex().
  if (!is_standard_color(color_m)) record.put_value("color", color_m);
  record.put_value("archived", archived_m != 0 ? "1" : "0");
  // The previous name goes in before the comparison, so an overlay that is otherwise unchanged
  // compares equal to its stored record even when a different user is now at the view.
  if (!user_m.empty()) record.put_value("user", user_m);

  IPipe_overlay* store = im_view_m->get_pipe_overlay_save_if();
  if (store == nullptr) return;
  const int index = image_index();
  Pipe_overlay* stored = store->get_record(index, id_m);
  // Saving only updates an existing record; when the store has none for this id, nothing is
  // created.
  if (stored == nullptr) return;
  // The presentation-state and structured-report marks are the host's: no
  // overlay writes them (the CAD overlays write their own "sr"), so the
  // update keeps what the stored record has, or the overlay would come back
  // as an ordinary, editable one after its first change.
  for (const char* mark : {"ps", "sr"}) {
    const char* value = stored->get_value(mark);
    if (value != nullptr && record.get_value(mark) == nullptr) record.put_value(mark, value);
  }
  // Equal records end here, so user_m keeps its name and the store is not notified.
  if (!(*stored != record)) return;

  QK_REQUIRE_OR_RETURN(stored->get_id() == static_cast<unsigned>(id_m), "id_m");
  user_m = im_view_m->get_user();
  // The record names whoever made this change. A change without a user name
  // drops the previous name: kept, it would make the next save of the
  // unchanged overlay change the record once more.
  if (!user_m.empty()) {
    record.put_value("user", user_m);
  } else {
    record.remove_value("user");
  }
  // Keep the host's marks of keys that do not count as changes.
  record.add_non_significant_tags_of(*stored);
  *stored = record;
  // Comes after the assignment, so that a store reading the record during this call finds the new
  // contents.
  store->record_changed(index, id_m);
}

void QK_Overlay::restore_state() {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  if (pipe_m == nullptr || id_m < 0) return;
  IPipe_overlay* store = im_view_m->get_pipe_overlay_save_if();
  if (store == nullptr) return;
  Pipe_overlay* record = store->get_record(image_index(), id_m);
  if (record == nullptr) return;
  restore_state_ex(record);
}

// Keys missing from the record leave their fields unchanged, except the user name, which is
// cleared. The derived restore_state() runs last and can rely on the colour and marks already
// being set.
void QK_Overlay::restore_state_ex(Pipe_overlay* record) {
  QK_REQUIRE_OR_RETURN(record != nullptr, "record");
  QK_PRECONDITION(record->get_id() == static_cast<unsigned>(id_m), "id_m");
  if (const char* color = record->get_value("color")) color_m = color;
  if (const char* archived = record->get_value("archived")) archived_m = str2int(archived);
  if (const char* ps = record->get_value("ps")) ps_overlay_m = str2int(ps);
  if (const char* sr = record->get_value("sr")) sr_overlay_m = str2int(sr);
  // The order sets the priority: an archived overlay loses its stored colour, and one that also
  // carries the presentation-state mark ends with ps_restored.
  if (archived_m != 0) color_m = overlay_color::archived;
  if (ps_overlay_m != 0) color_m = overlay_color::ps_restored;
  const char* user = record->get_value("user");
  user_m = user != nullptr ? user : "";
  restore_state(record);
}

int QK_Overlay::is_ps_overlay() { return ps_overlay_m; }

void QK_Overlay::set_ps_overlay(int on) {
  ps_overlay_m = on;
  color_m = on != 0 ? overlay_color::archived : overlay_color::normal;
}

int QK_Overlay::is_sr_overlay() { return sr_overlay_m; }
void QK_Overlay::set_sr_overlay(int on) { sr_overlay_m = on; }

// Reuses the derived class's save_state() on a temporary record with id 0, so the stored record is
// not involved. The common keys, such as colour and user, are not added here.
void QK_Overlay::copy_to_clipboard(unsigned int format) {
  Pipe_overlay record(0);
  save_state(&record);
  Tagparse tagparse('<', '>', '.');
  record.save_to(&tagparse);
  std::string text;
  tagparse.write_string(text, 0, '\n');

  Clipboard& clipboard = qk_get_clipboard();
  if (!clipboard.open()) return;
  clipboard.empty();
  // One byte more than the text for the terminating zero: 20 characters need 21 bytes, and the
  // memcpy below copies the same number.
  char* block = clipboard.allocate(text.size() + 1);
  if (block == nullptr) {
    clipboard.close();
    return;
  }
  std::memcpy(block, text.c_str(), text.size() + 1);
  clipboard.set_data(format, block);
  clipboard.close();
}

int QK_Overlay::can_be_copied() { return 0; }
void QK_Overlay::rotate(int) {}
void QK_Overlay::flip(int) {}
int QK_Overlay::can_be_rotated() { return 0; }
int QK_Overlay::get_mouse_tooltip_text(CPoint, CRect&, std::string&) { return 0; }

int QK_Overlay::us_tissue_region_test(int x, int y) {
  if (pipe_m == nullptr) return 1;
  QK_Point p(x, y);
  pipe_m->invert_point(p);
  return in_tissue_region(p) ? 1 : 0;
}

bool QK_Overlay::in_tissue_region(const QK_Point& image_point) const {
  QK_Rectangle region;
  // Any result other than 1 counts as no region, and then every point is accepted.
  if (pipe_m == nullptr || pipe_m->get_tissue_region(region) != 1) return true;
  return rectangle_contains(region, image_point);
}

int QK_Overlay::can_save_state() { return 1; }
void QK_Overlay::set_state(Tagparse*) {}

void QK_Overlay::dirty() {
  if (app_m == nullptr) return;
  Message_router* router = app_m->get_message_router();
  if (router == nullptr) return;
  // The message is a local object, so a receiver must not keep its address after send() returns.
  Message message("image_dirty_msg");
  router->send(&message);
}

void QK_Overlay::store_layout(Image_display* surface, int x, int y, int width, int height) {
  output_m = surface;
  viewport_x_m = x;
  viewport_y_m = y;
  viewport_width_m = width;
  viewport_height_m = height;
}

// The first matching case decides. Being picked comes first, so an overlay being edited stays
// visible even when annotations are switched off; presentation-state overlays follow their own
// switch and ignore the general one.
int QK_Overlay::apply_visibility_rule() {
  if (picked_m != 0) {
    visible_m = 1;
  } else if (im_view_m == nullptr) {
    visible_m = 1;
  } else if (ps_overlay_m != 0) {
    visible_m = im_view_m->is_showing_ps_annotations() != 0 ? 1 : 0;
  } else if (sr_overlay_m != 0) {
    visible_m = 1;
  } else if (im_view_m->is_showing_annotations() == 0) {
    visible_m = 0;
  } else if (im_view_m->is_showing_annotations_by_others() != 0) {
    visible_m = 1;
  } else {
    // Annotations are shown but those by others are not, so the names must match exactly; an
    // overlay without a user name shows only if the view's user name is empty too.
    visible_m = im_view_m->get_user() == user_m ? 1 : 0;
  }
  return visible_m;
}

// The right and bottom edges are inclusive: x 10 with width 100 gives 109. A width of 0 puts the
// right edge one pixel left of x.
QK_Rectangle QK_Overlay::viewport_clip_rect() const {
  return {viewport_x_m, viewport_y_m, viewport_x_m + viewport_width_m - 1,
          viewport_y_m + viewport_height_m - 1};
}

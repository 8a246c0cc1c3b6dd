/*
 * Places, moves, edits and removes a text that is anchored to an image point. The first press
 * creates the text and sets created_m; later presses run pick_test, which leaves its verdict in
 * frame_hit_m and so chooses between moving the text and editing it. That flag outlives the press:
 * key_press and need_all_keys read it as the current mode. The anchor is kept in image pixels, and
 * anchor_first_line converts it to device pixels. Deactivation takes out an annotation that has no
 * visible character.
 */
#include "annotation/annotation_overlay.h"

#include <algorithm>
#include <string>

#include "host/image_display.h"
#include "host/image_view.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "host/tagparse.h"

namespace {

constexpr const char* predefined_section = "DEF_PREDEF_ANNOT_CONF";

}  // namespace

Annotation_overlay::Annotation_overlay(Image_view* view, Tagparse* config)
    : Textedit_overlay(view, config) {
  read_predefined_texts();
  // mouse_wheel erases the entry at preset_index_m before it inserts the current text. Giving the
  // starting text an entry of its own keeps that first erase from hitting a configured text.
  preset_index_m = insert_predefined_text("");
  visible_m = 1;
}

// The configuration lists the texts as DEF_PREDEF_ANNOT_CONF.0.text,
// DEF_PREDEF_ANNOT_CONF.1.text and so on; the first gap ends the list.
void Annotation_overlay::read_predefined_texts() {
  if (config_m == nullptr) return;
  const Tagparse* section = config_m->find_tag(predefined_section, 0, 1);
  if (section == nullptr) return;
  for (int i = 0;; ++i) {
    const Tagparse* entry = section->find_tag(std::to_string(i), 0, 0);
    const char* text = entry != nullptr ? entry->tag_value("text") : nullptr;
    // With entries 0, 1 and 3 the loop stops at 2, so entry 3 is not read.
    if (text == nullptr) return;
    insert_predefined_text(Tagparse::restore_tp_secure_s(text));
  }
}

int Annotation_overlay::insert_predefined_text(const std::string& text) {
  auto& texts = predefined_texts_m;
  // Inserting after equal entries keeps duplicates together, while the returned index names the
  // first of them: "b" put into a, b, c gives a, b, b, c and returns 1.
  texts.insert(std::upper_bound(texts.begin(), texts.end(), text), text);
  return static_cast<int>(std::lower_bound(texts.begin(), texts.end(), text) - texts.begin());
}

void Annotation_overlay::preset_string(std::string* text) {
  if (text != nullptr) preset_text_m = *text;
}

int Annotation_overlay::need_all_keys() { return frame_hit_m == 0 ? 1 : 0; }

int Annotation_overlay::is_completely_created() const { return created_m; }

// The common pick rule of every overlay, not the editor's accept-all: a
// placed annotation is picked only by a press on it.
int Annotation_overlay::pick(int x, int y) {
  return QK_Overlay::pick(x, y);  // NOLINT(bugprone-parent-virtual-call)
}

void Annotation_overlay::anchor_first_line() {
  const QK_Point anchor = to_device(origin_m);
  set_position(anchor.x_m, anchor.y_m);
}

void Annotation_overlay::remove_annotation() {
  frame_hit_m = 0;
  // This call comes last so that no member is touched once the overlay has left its view.
  remove_self();
}

// A band from 4 pixels outside to 2 pixels inside the text area is the
// frame: a press there moves the annotation instead of placing the caret.
int Annotation_overlay::pick_test(int x, int y) {
  QK_REQUIRE_OR_RETURN(!strings_m.empty(), "strings_m", 0);
  if (output_m == nullptr) return 0;
  const QK_Rectangle area = get_area();
  const QK_Point& ul = area.ul_m;
  const QK_Point& lr = area.lr_m;
  const bool in_outer = ul.x_m - frame_outer <= x && x <= lr.x_m + frame_outer &&
                        ul.y_m - frame_outer <= y && y <= lr.y_m + frame_outer;
  // For an area from x = 100 to 200, at a height well inside it, the frame is hit at 96 to 102 and
  // at 198 to 204; 103 to 197 belongs to the text.
  const bool in_inner = ul.x_m + frame_inner < x && x < lr.x_m - frame_inner &&
                        ul.y_m + frame_inner < y && y < lr.y_m - frame_inner;
  if (in_outer && !in_inner) {
    frame_hit_m = 1;
    return 1;
  }
  frame_hit_m = 0;
  return Textedit_overlay::pick_test(x, y);
}

int Annotation_overlay::button_press(int x, int y, int button, int state, unsigned int flags,
                                     void* data) {
  // Before placement any button places the annotation.
  if (created_m != 0 && button != 1) return 0;
  const QK_Point p = to_image(x, y);

  if (created_m == 0) {
    origin_m = p;
    QK_String item(QK_Point(x, y), preset_text_m);
    item.font_m = QK_Font{"helvetica", 12, 0};
    create(item, 0, 0, 0);
    created_m = 1;
    moving_m = 1;  // a drag after the first press carries the new annotation
    grab_m = QK_Point(0, 0);
    return 1;
  }
  // pick_test has to run before frame_hit_m is read below, because it sets that flag for this
  // press.
  if (pick_test(x, y) == 0) {
    deactivate();
    return 0;
  }
  if (frame_hit_m != 0) {
    moving_m = 1;
    // The grab offset keeps the text from jumping to the pointer. With the anchor at (50, 40) and
    // a press at (53, 41) it is (3, 1), so a move to (63, 51) puts the anchor at (60, 50).
    grab_m = p - origin_m;
    redraw();
    return 1;
  }
  if (Textedit_overlay::button_press(x, y, button, state, flags, data) == 0) {
    deactivate();
    return 0;
  }
  redraw();
  return 1;
}

void Annotation_overlay::move_to(int x, int y) {
  // A point that is not accepted leaves the anchor at its last accepted place.
  if (!viewport().contains(x, y, right_margin)) return;
  origin_m = to_image(x, y) - grab_m;
  anchor_first_line();
}

int Annotation_overlay::pointer_drag(int x, int y, int buttons, int, unsigned int, void*) {
  if ((buttons & 1) == 0 || moving_m == 0 || picked_m == 0) return 0;
  move_to(x, y);
  redraw();
  return 1;
}

int Annotation_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  // A release that does not concern a picked annotation still counts as handled until the
  // annotation has been placed.
  if (button != 1 || picked_m == 0) return created_m == 0 ? 1 : 0;
  if (moving_m != 0) {
    move_to(x, y);
    moving_m = 0;
    dirty();
  }
  redraw();
  return 1;
}

int Annotation_overlay::double_click(int, int, int button, int, unsigned int, void*) {
  if (picked_m != 0 && button == 1) deactivate();
  return 0;
}

int Annotation_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int a,
                                  unsigned int b, unsigned int c, void*) {
  if (frame_hit_m != 0 && im_view_m != nullptr) {
    if (is_deletion_key(key, ascii)) remove_annotation();
    // In move mode each key is consumed, so typing cannot change the text while the frame is
    // selected.
    return 1;
  }
  if (Textedit_overlay::key_press(0, 0, key, ascii, 0, a, b, c, nullptr) == 0) return 0;
  redraw();
  return 1;
}

void Annotation_overlay::deactivate() {
  picked_m = 0;
  if (im_view_m == nullptr) {
    qk_log(qk_log_level::error, "Annotation_overlay::deactivate", "Image view not accessible.");
    return;
  }
  if (any_visible_char() != 0) {
    deactivate_and_relayout(moving_m);
    return;
  }
  // Without visible text the overlay is deactivated in the view first and removed afterwards;
  // callers must return soon after, as the annotation may have left its view.
  im_view_m->deactivate_overlay(this);
  moving_m = 0;
  remove_annotation();
}

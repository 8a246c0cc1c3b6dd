// Drawing, layout and the predefined-text wheel of Annotation_overlay.
#include <algorithm>
#include <climits>

#include "annotation/annotation_overlay.h"
#include "host/image_display.h"
#include "host/image_view.h"
#include "host/qk_log.h"

void Annotation_overlay::draw() {
  if (visible_m == 0 || output_m == nullptr) {
    if (picked_m != 0) deactivate();
    return;
  }
  // Before the first press there is no line and nothing to draw.
  if (strings_m.empty()) return;
  anchor_first_line();
  Textedit_overlay::draw();

  // The frame: broken while typing, solid in move mode.
  Image_display* surface = output_m;
  surface->set_clip_rect(viewport_clip_rect());
  if (frame_hit_m == 0) surface->set_line_style(2);
  const QK_Rectangle area = get_area();
  surface->set_color(overlay_color::shadow);
  surface->draw_rectangle(QK_Rectangle(area.ul_m, area.lr_m + QK_Point(1, 1)), 0);
  surface->set_color(color_m);
  surface->draw_rectangle(QK_Rectangle(area.ul_m - QK_Point(1, 1), area.lr_m), 0);
  surface->set_line_style(0);
  surface->reset_clip();
}

void Annotation_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  if (im_view_m == nullptr) {
    qk_log(qk_log_level::error, "Annotation_overlay::set", "Image view not accessible.");
    return;
  }
  visible_m = always_visible_m != 0 ? always_visible_m : apply_visibility_rule();
  if (visible_m == 0) return;
  if (surface != nullptr && !strings_m.empty()) anchor_first_line();
  Textedit_overlay::set(surface, x, y, width, height);
}

// A negative movement steps forward through the sorted texts, a positive one
// back, one entry per 120 units and wrapping at both ends; what is left
// below one step stays in the accumulator. The current text first takes the
// place of the entry it came from, so typed texts join the list. A step to
// another text is stored like any other text change.
int Annotation_overlay::mouse_wheel(int, int, int state, short delta, int, unsigned int, void*) {
  // Saturated, so that movements that are never turned into steps (while
  // bit 1 of the state is set) cannot overflow it.
  wheel_accumulator_m = static_cast<int>(std::clamp<long long>(
      static_cast<long long>(wheel_accumulator_m) + delta, INT_MIN / 2, INT_MAX / 2));
  const int n = static_cast<int>(predefined_texts_m.size());

  if (preset_index_m >= 0 && preset_index_m < n)
    predefined_texts_m.erase(predefined_texts_m.begin() + preset_index_m);
  QK_String current;
  get_string(current);
  preset_index_m = insert_predefined_text(current.text_m);

  if (wheel_accumulator_m == 0) return 0;
  if (n <= 0 || (state & 2) != 0) return 0;
  // Positive movement steps back: the step count enters with a minus sign.
  const int steps = wheel_accumulator_m / -wheel_step;
  wheel_accumulator_m += steps * wheel_step;
  const int index = static_cast<int>((static_cast<long long>(preset_index_m) + steps) % n);
  preset_index_m = index < 0 ? index + n : index;

  QK_String item(predefined_texts_m[static_cast<std::size_t>(preset_index_m)]);
  item.font_m = QK_Font{"", 12, 0};
  strings_m.clear();
  make_several_strings_of_multiline_string(item, strings_m);
  row_m = 0;
  // The caret column stays, but within the new first line.
  col_m = std::clamp(
      col_m, 0, static_cast<int>(std::min<std::size_t>(strings_m.front()->text_m.size(), INT_MAX)));
  // Another text is a change of what is stored, as typing it would be.
  if (item.text_m != current.text_m) dirty();
  return 1;
}

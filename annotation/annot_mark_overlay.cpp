/*
 * Handles the keys, the visibility and the stored type of a text mark that is hard to delete by
 * accident. While the frame is hit, modifier presses are counted, and a deletion key removes the
 * mark only once the count has reached two; off the frame, presses go to the base class. Releases
 * lower the count in both cases.
 */
#include "annotation/annot_mark_overlay.h"

#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_frame.h"

QK_REGISTER_OVERLAY("annotation_mark", Annot_mark_overlay)

namespace {

bool is_modifier_key(QK_KEY key) { return key == qk_key::modifier_1 || key == qk_key::modifier_2; }

}  // namespace

Annot_mark_overlay::Annot_mark_overlay(Image_view* view, Tagparse* config)
    : Annotation_overlay(view, config) {
  always_visible_m = 1;
}

int Annot_mark_overlay::key_press(int x, int y, QK_KEY key, unsigned char ascii, int state,
                                  unsigned int a, unsigned int b, unsigned int c, void* data) {
  if (frame_hit_m == 0)
    return Annotation_overlay::key_press(x, y, key, ascii, state, a, b, c, data);
  if (modifier_count_m >= modifiers_to_delete && is_deletion_key(key, ascii)) {
    QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 1);
    remove_annotation();
  } else if (is_modifier_key(key)) {
    ++modifier_count_m;
  }
  return 1;
}

int Annot_mark_overlay::key_release(int, int, QK_KEY key, unsigned char, int, unsigned int,
                                    unsigned int, unsigned int, void*) {
  // Modifiers pressed off the frame are not counted, yet their release arrives here too; the test
  // keeps the count from going below zero.
  if (is_modifier_key(key) && modifier_count_m > 0) --modifier_count_m;
  return 1;
}

void Annot_mark_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Annot_mark_overlay::save_state")) return;
  Annotation_overlay::save_state(record);
  // The base class puts its own value under "type", so this one has to come after it.
  record->put_value("type", "annotation_mark");
}

// Annot_mark_overlay: a text annotation that is always shown, stored as
// "annotation_mark", and deleted only while two modifier keys are held.
#pragma once

#include "annotation/annotation_overlay.h"

class Annot_mark_overlay : public Annotation_overlay {
 public:
  // Modifier presses needed before a deletion key deletes the mark.
  static constexpr int modifiers_to_delete = 2;

  Annot_mark_overlay(Image_view* view, Tagparse* config);

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int key_release(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                  unsigned int, void*) override;

 protected:
  void save_state(Pipe_overlay* record) const override;

 public:
  int get_modifier_count() const { return modifier_count_m; }

 protected:
  // Presses of the keys 1049 and 1050 not yet released.
  int modifier_count_m = 0;
};

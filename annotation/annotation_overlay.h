// Annotation_overlay: the text annotation. An editable multi-line text
// anchored to a point of the image, so that it follows zoom and pan. A press
// places it, typing edits it, a press on its frame band moves it, the wheel
// replaces its text by the next or previous predefined text, and it removes
// itself when it is left without a visible character.
#pragma once

#include <string>
#include <vector>

#include "annotation/textedit_overlay.h"

class Annotation_overlay : public Textedit_overlay {
 public:
  // The frame band reaches this far outside the text area ...
  static constexpr int frame_outer = 4;
  // ... and this far inside it.
  static constexpr int frame_inner = 2;
  // A move keeps the pointer this far from the viewport's right edge.
  static constexpr int right_margin = 10;
  // Wheel movement of one step.
  static constexpr int wheel_step = 120;

  Annotation_overlay(Image_view* view, Tagparse* config);

  int need_all_keys() override;
  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int double_click(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;
  int mouse_wheel(int x, int y, int state, short delta, int, unsigned int, void*) override;
  int pick(int x, int y) override;

 protected:
  int pick_test(int x, int y) override;

 public:
  void deactivate() override;
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;
  int is_completely_created() const override;

 public:
  // The text a new annotation starts with.
  virtual void preset_string(std::string* text);

  const QK_Point& get_origin() const { return origin_m; }
  int in_move_mode() const { return frame_hit_m; }
  const std::vector<std::string>& get_predefined_texts() const { return predefined_texts_m; }

 protected:
  // Places the first line at the anchor in device pixels.
  void anchor_first_line();
  // Takes the annotation out of its view (deletion, or no visible text left).
  void remove_annotation();

  int created_m = 0;
  int moving_m = 0;
  int frame_hit_m = 0;
  QK_Point origin_m;
  QK_Point grab_m;
  std::string preset_text_m;
  int always_visible_m = 0;
  int preset_index_m = 0;
  int wheel_accumulator_m = 0;
  std::vector<std::string> predefined_texts_m;  // sorted byte-wise, duplicates kept

 private:
  void read_predefined_texts();
  // Inserts `text` in its sorted place and returns the index of the first
  // entry equal to it.
  int insert_predefined_text(const std::string& text);
  // Moves the anchor with the pointer when the point is accepted.
  void move_to(int x, int y);
};

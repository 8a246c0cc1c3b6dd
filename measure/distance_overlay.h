// Distance_overlay: the length measurement. It is a Line_overlay (drawn,
// picked, moved and deleted like the line annotation) with a result label:
// the length in millimetres from the best spacing source of the image,
// placed near the line towards the viewport centre, joined to it by a
// broken connector and draggable on its own. Hovering over the label shows a
// longer description naming the spacing source and its DICOM attribute.
#pragma once

#include <string>

#include "annotation/line_overlay.h"
#include "overlay/spacing_result.h"

class Distance_overlay : public Line_overlay {
 public:
  Distance_overlay(Image_view* view, Tagparse* config);
  ~Distance_overlay() override;

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;

 public:
  int get_mouse_tooltip_text(CPoint point, CRect& area, std::string& text) override;
  int can_be_copied() override { return 0; }
  int can_be_rotated() override { return 0; }
  void create(int x1, int y1, int x2, int y2) override;

  // Recomputes the lengths, the state, both texts and the label extent: the
  // results, a cache of the line and the spacing sources that the const
  // save fills when it is empty.
  void calculate() const;
  // Builds description_m and, into `short_text`, the label text.
  void format_result(std::string& short_text) const;
  // Appends one length: " %-.4g mm", or " %.<precision>f mm".
  void pretty_print(std::string& text, double mm) const;
  // Decimals for lengths shown at `mm_per_device_pixel` (> 0).
  static int decimals(double mm_per_device_pixel);
  // The lengths and their state from the last calculate(), as the label
  // words them.
  Spacing_measurements measurements() const;

  // The longest "res" a stored record holds.
  static constexpr std::size_t stored_result_length = 31;
  // The largest precision kept from a stored record.
  static constexpr int max_precision = 20;

 protected:
  using Line_overlay::pick_test;
  int pick_test(int x, int y, Drag_state* ds) override;

  // The results of calculate() are mutable: they are a cache of the line
  // and the spacing sources, with calculate() their one writer. The label's
  // position is the overlay's own state; its text is the result.
  mutable int length_result_state_m = NOT_CALIBRATED;
  int result_drag_m = 0;
  mutable QK_String result_string_m;
  mutable std::string description_m;
  QK_Point result_grab_m;
  int result_offset_m = 20;
  mutable double imager_length_m = -1.0;
  mutable double magnified_length_m = -1.0;
  mutable double us_length_m = -1.0;
  mutable double pixel_length_m = -1.0;
  mutable double manual_length_m = -1.0;
  mutable int text_width_m = 0;
  mutable int text_ascent_m = 0;
  mutable int text_descent_m = 0;
  int precision_m = -1;
  mutable int man_calibrated_m = 0;

 private:
  QK_Line connector() const;
  void place_label();
  void render_result(Draw_mode mode);
  void update_precision();
  // Refuses a drag that would take an end outside the image's tissue region.
  bool drag_leaves_tissue(int x, int y) const;
};

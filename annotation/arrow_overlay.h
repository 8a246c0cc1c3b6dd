// Arrow_overlay: the arrow annotation, a shaft from the tail (first end) to
// the tip (second end) with a triangular head at the tip. It is drawn,
// picked, dragged and deleted like the line (Two_end_editing); a press
// inside the head also takes the whole arrow. The head is sized in device
// pixels from the view's tile size, not from the image zoom.
#pragma once

#include "annotation/arrow_head.h"
#include "overlay/drawing_sink.h"
#include "overlay/two_end_editing.h"

class Arrow_overlay : public Two_end_editing<Arrow_overlay> {
 public:
  // What a drag moves; 1 to 3 are the `where` values of the line hit test,
  // and a hit inside the head moves the whole arrow as well.
  enum Drag_state { NOTHING = 0, TAIL = 1, TIP = 2, WHOLE_BY_SHAFT = 3, WHOLE_BY_HEAD = 4 };

  Arrow_overlay(Image_view* view, Tagparse* config);

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_move(int x, int y, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;

 protected:
  int pick_test(int x, int y) override;

 public:
  void deactivate() override;
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;

 public:
  // Sets the tail and the tip; the construction state and the picture are
  // unchanged.
  virtual void create(int x1, int y1, int x2, int y2);
  // Deactivates without laying the overlay out again.
  virtual void deactivate_no_set();
  // For a line in device pixels whose second end is the tip: the corners a
  // and b of the head's base and the middle c of that base, and the head
  // length in head_length_m. Nothing happens when a pointer is null or
  // there is no view.
  virtual void get_arrow_points(QK_Line* line, QK_Point* a, QK_Point* b, QK_Point* c);

 protected:
  virtual int pick_test(int x, int y, Drag_state* ds);

  // The ends in device pixels of the pane instead of image pixels (Arrow_win_ovl).
  Arrow_overlay(Image_view* view, Tagparse* config, Geometry_space space);

  // The answer of the hit test once the line test has been made on the
  // line in device pixels: the line's part, else the head.
  int pick_result(bool on_line, int where, int x, int y, Drag_state* ds);
  // The layout shared by both arrows; `with_rules` adds the visibility
  // rule and the pipeline check of the image-space arrow.
  void lay_out(Image_display* surface, int x, int y, int width, int height, bool with_rules);
  void render(Draw_mode mode);
  // The head of the arrow given in device pixels, through get_arrow_points.
  Arrow_head head_of(QK_Line device);

  int create_state_m = 0;
  Drag_state drag_state_m = NOTHING;
  QK_Line line_m;
  QK_Point grab_m;
  double head_length_m = 0.0;
  double head_angle_m = 0.35;

 private:
  friend struct Editing_hooks;
  static constexpr int complete_state = 2;
  static constexpr Drag_state completion_drag = TIP;
  static Line_part part_of(Drag_state ds);
};

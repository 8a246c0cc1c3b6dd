// Line_overlay: the straight-line annotation, a segment between two end
// points in image pixels that the user draws with two clicks, drags by
// either end or as a whole, and deletes. It is the model of the interaction
// of the other annotation graphics (Two_end_editing) and the base of the
// distance measurement and the manual calibration line.
#pragma once

#include "overlay/drawing_sink.h"
#include "overlay/two_end_editing.h"

class Line_overlay : public Two_end_editing<Line_overlay> {
 public:
  // What a drag moves; 1 to 3 are the `where` values of the line hit test.
  enum Drag_state { NOTHING = 0, FIRST_END = 1, SECOND_END = 2, WHOLE_LINE = 3 };

  Line_overlay(Image_view* view, Tagparse* config);
  ~Line_overlay() override;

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
  // Sets the two ends; the construction state and the picture are unchanged.
  virtual void create(int x1, int y1, int x2, int y2);
  // Deactivates without laying the overlay out again.
  virtual void deactivate_no_set();

 protected:
  virtual int pick_test(int x, int y, Drag_state* ds);

  // The ends in device pixels of the pane instead of image pixels (Line_win_ovl).
  Line_overlay(Image_view* view, Tagparse* config, Geometry_space space);

  // The line with its shadow, and its handles in the immediate picture.
  void render(Draw_mode mode);
  // draw() once the pipeline is known to be there or not needed.
  void draw_if_shown();

  int create_state_m = 0;
  Drag_state drag_state_m = NOTHING;
  QK_Line line_m;
  QK_Point grab_m;

 private:
  friend struct Editing_hooks;
  static constexpr int complete_state = 2;
  static constexpr Drag_state completion_drag = SECOND_END;
  static Line_part part_of(Drag_state ds) { return line_part_of(ds); }
};

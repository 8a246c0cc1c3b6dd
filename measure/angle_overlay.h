// Angle_overlay: the angle between two straight lines drawn on the image,
// either sharing a vertex or drawn apart. It shows both lines with handles,
// a broken closing line between the two ends that do not form the vertex,
// and a label with the angle and its supplement in degrees, joined to the
// first line by a broken connector and draggable on its own.
//
// A line can be drawn by two clicks or by one press-drag-release: a release
// farther than the click threshold from where the line started ends it.
#pragma once

#include <string>

#include "host/um_calculate.h"
#include "overlay/drawing_sink.h"
#include "overlay/interactive_overlay.h"

class Angle_overlay : public Interactive_overlay {
 public:
  enum Drag_state {
    NOTHING = 0,
    FIRST_LINE_FIRST_END = 1,
    FIRST_LINE_SECOND_END = 2,
    FIRST_LINE_WHOLE = 3,
    SECOND_LINE_FIRST_END = 4,
    SECOND_LINE_SECOND_END = 5,
    SECOND_LINE_WHOLE = 6,
  };

  Angle_overlay(Image_view* view, Tagparse* config);
  ~Angle_overlay() override;

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int key_release(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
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
  int can_be_copied() override { return 0; }
  int can_be_rotated() override { return 0; }

 protected:
  int is_completely_created() const override;

 public:
  // Recomputes the angle and the label text: the results, a cache of the
  // two lines and the pipeline that the const save fills when it is empty.
  void calculate() const;
  // The angle in degrees from the last calculate() (the label shows it and
  // its supplement).
  double angle() const { return angle_m; }

  // The key held to make the second line start at the first line's end.
  static constexpr QK_KEY vertex_key = qk_key::modifier_2;

 protected:
  virtual int pick_test(int x, int y, Drag_state* ds);
  // The closing line between the two ends that do not form the vertex.
  QK_Line closing_line() const;

  // Construction state 0 to 4; complete in the last one.
  static constexpr int complete_state = 4;

  // The results of calculate() are mutable: they are a cache of the lines
  // and the pipeline, with calculate() their one writer. The label's
  // position is the overlay's own state; its text is the result.
  int create_state_m = 0;
  Drag_state drag_state_m = NOTHING;
  mutable Angle_position angle_position_m = ANGLE_POSITION_UNKNOWN;
  mutable double angle_m = 0.0;
  QK_Line first_line_m;
  QK_Line second_line_m;
  QK_Point grab_m;
  int result_offset_m = 20;
  mutable int man_calibrated_m = 0;
  int click_threshold_m = 20;
  int vertex_key_m = 0;
  int result_drag_m = 0;
  mutable QK_String result_string_m;
  QK_Point result_grab_m;

 private:
  QK_Line connector() const;
  // A release far enough from where the line being drawn started ends it.
  bool is_beyond_click(int x, int y, const QK_Point& start) const;
  // Moves what drag_state_m or the label drag names to the pointer.
  void move_dragged(int x, int y);
  void render(Draw_mode mode);
  void render_result(const Drawing_sink& sink);
};

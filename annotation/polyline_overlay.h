// Polyline_overlay: the open polyline annotation, a chain of segments in
// image pixels. Each click fixes a vertex and starts the next segment,
// which follows the pointer as a rubber band; a double click ends the
// chain. Afterwards a vertex drags both segments that meet there, a segment
// drags as a whole stretching its neighbours (Two_click_editing's drag and
// release steps), and the polyline can be deleted.
//
// Built from a list of segments, it is a fixed outline: shown, never hit,
// edited or deleted.
#pragma once

#include <string>
#include <vector>

#include "overlay/drawing_sink.h"
#include "overlay/two_click_editing.h"

class Polyline_overlay : public Two_click_editing<Polyline_overlay> {
 public:
  // What a drag moves of the current segment; the `where` values of the
  // line hit test.
  enum Drag_state { NOTHING = 0, FIRST_END = 1, SECOND_END = 2, WHOLE_SEGMENT = 3 };

  Polyline_overlay(Image_view* view, Tagparse* config);
  // A fixed outline of the given segments, in their order.
  Polyline_overlay(Image_view* view, std::vector<QK_Line> segments);

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int double_click(int x, int y, int button, int, unsigned int, void*) override;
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
  // The bounding box in device pixels at the last layout or complete drawing.
  virtual CRect get_hit_rect() const;
  // Stores the polyline in `record`, for owners that store it themselves.
  void save_state_ex(Pipe_overlay* record) { save_state(record); }

 protected:
  virtual int pick_test(int x, int y, Drag_state* ds);

  // The neighbours of segment i, or -1 where there is none.
  int index_next(int i) const;
  int index_prev(int i) const;
  // Grows bound_m by both ends of a segment about to be appended.
  void update_bound_rect(QK_Line segment);

  // Image pixels; (0, 0, -1, -1) while no segment was ever appended.
  struct Bound_box {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
  };

  int create_state_m = 0;
  Drag_state drag_state_m = NOTHING;
  QK_Point grab_m;
  // Segment i's second end is segment i + 1's first end.
  std::vector<QK_Line> segments_m;
  int segment_index_m = -1;  // the segment of the last hit
  // The degenerate segment that the completing double click leaves at the
  // end has been removed (or never existed).
  int trailing_removed_m = 0;
  int fixed_m = 0;
  CRect hit_rect_m;
  Bound_box bound_m;

 private:
  friend struct Editing_hooks;
  static constexpr int complete_state = 3;
  void follow_pointer(int x, int y);
  int grab(int x, int y);
  void move_dragged(int x, int y);

  void append_segment(const QK_Line& segment);
  void update_hit_rect();
  void render(Draw_mode mode);

  // The "nodes" of a record refused for its size, written back unchanged so
  // that storing the (empty) polyline does not lose them.
  std::string refused_nodes_m;
};

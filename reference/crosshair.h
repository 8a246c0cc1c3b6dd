// Crosshair_overlay: the 3D crosshair of one view, a small circle with four
// ticks over one of the displayed images, dragged or moved by a double
// click. Its centre is a point of the view's window and, through the
// pipeline of the image under it, a pixel of that image; the localizer lines
// give it its meaning in space and switch it on and off. Never stored.
#pragma once

#include "overlay/drawing_sink.h"
#include "overlay/overlay.h"
#include "reference/crosshair_position.h"

class Crosshair_overlay : public QK_Overlay {
 public:
  enum Drag_state { NOTHING = 0, CENTRE = 1 };

  explicit Crosshair_overlay(Image_view* view);
  ~Crosshair_overlay() override;

  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int double_click(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_move(int x, int y, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;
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
  virtual int pick_test(int x, int y, Drag_state* state);

  void set_displayed(int on) { visible_m = on; }
  int get_position(Crosshair_position& out);
  int set_position(const Crosshair_position& cp);
  void restore_position();
  // Called by the host after the view's images or layout changed.
  void handle_iv_update();

  QK_Point get_view_point() const { return view_point_m; }

 protected:
  void set_view_point(QK_Point p);
  int set_new_part_view_point();
  void output_crosshair(int immediate);
  void get_radius(int& radius, int& outer, int& inner) const;
  void schedule_view_update();

 private:
  // The centre may go where 0 <= x < viewport width and 0 <= y < height.
  bool in_usable_area(const QK_Point& p) const;
  // The view's image under the centre is looked for again when none was.
  bool find_position_if_none(const char* where);
  void render(const Drawing_sink& sink);

  QK_Point view_point_m;
  QK_Point grab_m;
  Crosshair_position position_m;
  int tile_rows_m = 1;
  int tile_columns_m = 1;
  Drag_state drag_state_m = NOTHING;
};

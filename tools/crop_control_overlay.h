// Crop_control_overlay: the interactive crop tool. The user spans a
// rectangle over the image with two clicks, drags its edges, its
// bottom-right corner or the whole of it, and confirms with Enter or a
// double click; the tool then sends the view a crop command for that part
// of the image (intersected with the image) and removes itself. Deletion
// keys and deactivation remove it without cropping. Nothing is stored.
#pragma once

#include "host/qk_types.h"
#include "overlay/interactive_overlay.h"
#include "overlay/never_stored.h"

class Crop_control_overlay : public Never_stored<Interactive_overlay> {
 public:
  enum State { no_rectangle = 0, first_corner = 1, complete = 2 };
  // What a drag changes: bits of the edges, the bottom-right corner, all.
  enum Drag_mask {
    nothing = 1,
    top_edge = 2,
    bottom_edge = 4,
    left_edge = 8,
    right_edge = 16,
    bottom_right = 20,
    whole = 32
  };
  // A press this close to the rectangle's device box moves it.
  static constexpr int move_margin = 4;

  Crop_control_overlay(Image_view* view, Tagparse* config);

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int double_click(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_move(int x, int y, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;
  int pick(int, int) override { return 1; }

 protected:
  int pick_test(int x, int y) override { return pick_test(x, y, nullptr); }

 public:
  void deactivate() override;
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  int is_completely_created() const override { return state_m == complete ? 1 : 0; }

  // Which parts of the rectangle (x, y) hits, into `mask` when given.
  virtual int pick_test(int x, int y, int* mask);
  void do_crop();

 public:
  int get_state() const { return state_m; }
  int get_drag_mask() const { return drag_mask_m; }
  const QK_Rectangle& get_rectangle() const { return rect_m; }

 private:
  // The rectangle follows the pointer by the drag mask (inside the viewport).
  void apply_mask(int x, int y);
  bool has_pipe(const char* where) const;

  int state_m = no_rectangle;
  int drag_mask_m = nothing;
  QK_Rectangle rect_m;
  QK_Point grab_m;
};

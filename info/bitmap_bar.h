// Bitmap_bar: a row of status icons in a corner of an image pane (zoomed,
// rotated, flipped, cropped, compressed, part of a stack ...). The icons,
// their pictures and sizes come from the "bitmap_bar" configuration (see
// bitmap_bar_config.h), read once for every bar of the process; at each
// drawing every icon shows its active or inactive picture by a condition
// the bar asks the view and the pane's pipeline. The information overlay
// places the bar: it asks for its corner and height and calls display()
// with the rectangle it kept for it. The bar takes no events and is never
// stored.
#pragma once

#include <set>
#include <string>

#include "info/bitmap_bar_config.h"
#include "overlay/overlay.h"

class Bitmap_bar : public QK_Overlay {
 public:
  enum POSITION { UPPER_LEFT = 0, UPPER_RIGHT = 1, LOWER_LEFT = 2, LOWER_RIGHT = 3, NONE = 4 };
  enum ALIGNMENT { EDGE = 0, CENTER = 1 };

  // `pane`: the displayed pipe of the view the bar describes.
  Bitmap_bar(Image_view* view, int pane, Tagparse* config);

  // QK_Overlay: the bar is laid out by its information overlay only.
  int pick(int x, int y) override;
  void draw() override {}
  void set(Image_display* /*surface*/, int /*x*/, int /*y*/, int /*width*/,
           int /*height*/) override {}

  // Reads the shared configuration on the first call of the process;
  // non-zero when at least one icon is defined.
  virtual int create();
  // Draws the bar into the rectangle with retained calls.
  virtual void display(Image_display* surface, int x, int y, int width, int height);

  // Height of the bar for a pane of `size` device pixels (width x height);
  // 0 with `only_if_visible` while no icon is active.
  void get_height(int size, int& height, int only_if_visible);
  void get_position(POSITION& position, ALIGNMENT& alignment) const;
  void set_dynamic_position(POSITION position) { dynamic_position_m = position; }
  POSITION get_dynamic_position() const { return dynamic_position_m; }

  // Forgets the shared configuration, so the next create() reads it again.
  // For hosts that reload their configuration while no bar is in use.
  static void forget_configuration_s();

 protected:
  int anyone_visible();
  int is_active(const Bitmap& icon);

  int pick_test(int /*x*/, int /*y*/) override { return 0; }
  void save_state(Pipe_overlay* /*record*/) const override {}
  void restore_state(Pipe_overlay* /*record*/) override {}
  int is_completely_created() const override { return 0; }

 private:
  int can_save_state() override { return 0; }
  // Logs a problem of this bar once, not at every drawing.
  void warn_once(const std::string& message);

  int pane_m;
  POSITION dynamic_position_m = NONE;
  int height_key_m = -1;
  int height_highres_m = 0;
  int icon_size_m = -1;
  std::set<std::string> reported_m;
};

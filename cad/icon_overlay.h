// Icon_overlay: a bitmap with a caption under it, centred in its viewport;
// the base of the reject badge and of the CAD finding marker. It never
// reacts to the pointer, is never stored by the common save path and draws
// whenever a layout gives it a surface, whatever the view's annotation
// switches say.
#pragma once

#include <string>

#include "overlay/overlay.h"

class Icon_overlay : public QK_Overlay {
 public:
  Icon_overlay(Image_view* view, std::string bitmap_file, std::string text);
  // For the type registry: the picture "bitmap" (under the icon folder) and
  // the caption "text" of a tool configuration, each absent by default.
  Icon_overlay(Image_view* view, Tagparse* config);

  void set_text(std::string text) { text_m = std::move(text); }
  const std::string& get_text() const { return text_m; }
  const std::string& get_bitmap_file() const { return bitmap_file_m; }

 protected:
  int pick_test(int x, int y) override;

 public:
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;
  int is_completely_created() const override;

 public:
  // Places the caption (baseline at text_y) and the bitmap (upper-left
  // corner) in a viewport of width x height; the outputs start at 0.
  virtual void get_positions(int width, int height, int bitmap_width, int bitmap_height,
                             int text_width, int ascent, int descent, int& text_x, int& text_y,
                             int& bitmap_x, int& bitmap_y);

 protected:
  std::string bitmap_file_m;  // "": nothing to draw
  std::string text_m;
};

// Where an overlay's picture goes: the retained list of a layout (set(),
// add_* calls) or the immediate list of the active overlay (draw(), draw_*
// calls). Each drawing sequence is written once against a Drawing_sink, so
// the two pictures of an overlay cannot drift apart.
//
//   render(Drawing_sink(*output_m, Draw_mode::retained));   // from set()
//   render(Drawing_sink(*output_m, Draw_mode::immediate));  // from draw()
#pragma once

#include <string>

#include "host/image_display.h"
#include "host/qk_types.h"

enum class Draw_mode { retained, immediate };

class Drawing_sink {
 public:
  Drawing_sink(Image_display& surface, Draw_mode mode) : surface_m(surface), mode_m(mode) {}

  Image_display& surface() const { return surface_m; }
  Draw_mode mode() const { return mode_m; }
  bool is_immediate() const { return mode_m == Draw_mode::immediate; }

  // Shapes: add_* or draw_* by the mode.
  void line(const QK_Line& line) const;
  void rectangle(const QK_Rectangle& rect, int filled) const;
  void ellipse(const QK_Ellipse& ellipse, int filled) const;
  void text(const QK_String& text, int mode, int option = 0) const;

  // Pen, colour and clip are the same calls for both lists.
  void set_color(const std::string& color) const { surface_m.set_color(color); }
  void set_line_width(int width) const { surface_m.set_line_width(width); }
  void set_line_style(int style) const { surface_m.set_line_style(style); }
  void set_clip_rect(const QK_Rectangle& rect) const { surface_m.set_clip_rect(rect); }
  void reset_clip() const { surface_m.reset_clip(); }

 private:
  Image_display& surface_m;
  Draw_mode mode_m;
};

// A figure drawn the way every annotation draws itself: the shadow squares
// of its handles, each part in black one pixel aside, then the parts in the
// overlay's colour and the coloured handle squares. A shape lists its parts
// and handles once and hands the same figure to its retained picture (no
// handles) and to its immediate one.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "host/qk_types.h"
#include "overlay/drawing_sink.h"

// One line or unfilled ellipse of a figure, in device pixels, with the
// offset of its shadow.
struct Figure_part {
  // A line with its shadow by the slope rule (down when more horizontal
  // than vertical, else right).
  explicit Figure_part(const QK_Line& line);
  Figure_part(const QK_Line& line, const QK_Point& shadow_offset);
  // An ellipse with its shadow one pixel down and right.
  explicit Figure_part(const QK_Ellipse& ellipse);

  std::variant<QK_Line, QK_Ellipse> shape;
  QK_Point shadow_offset;
};

// Starting in the current (black) colour and pen: the shadow squares of the
// handles, the parts moved by their shadow offsets, set_color(color), the
// parts, the handle squares. Handles belong to the active overlay's picture:
// they are drawn into the immediate list only.
void draw_shadowed_figure(const Drawing_sink& sink, std::span<const Figure_part> parts,
                          const std::string& color, std::span<const QK_Point> handles = {});

// The frame of most pictures: set_clip_rect(clip), set_color("#000000") and
// set_line_width(width) when it begins, reset_clip() when it ends.
class Shadow_frame {
 public:
  Shadow_frame(const Drawing_sink& sink, const QK_Rectangle& clip, int line_width);
  ~Shadow_frame();
  Shadow_frame(const Shadow_frame&) = delete;
  Shadow_frame& operator=(const Shadow_frame&) = delete;

 private:
  const Drawing_sink& sink_m;
};

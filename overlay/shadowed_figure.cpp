/*
 * Draws a figure in two passes over the same parts, first displaced as shadows, then in place in
 * the given colour. Each part carries its own shadow offset, fixed when it is constructed. The
 * first pass sets no colour itself, so the shadow colour must already be current, which a
 * Shadow_frame created beforehand on the same sink provides.
 */
#include "overlay/shadowed_figure.h"

#include "overlay/handles.h"
#include "overlay/overlay.h"
#include "overlay/shadowed_line.h"

namespace {

// Ellipses and the lines of fixed-size markers cast their shadow diagonally.
const QK_Point diagonal_shadow(1, 1);

void draw_part(const Drawing_sink& sink, const Figure_part& part, const QK_Point& offset) {
  if (const auto* line = std::get_if<QK_Line>(&part.shape)) {
    QK_Line moved = *line;
    moved += offset;
    sink.line(moved);
  } else if (const auto* ellipse = std::get_if<QK_Ellipse>(&part.shape)) {
    QK_Ellipse moved = *ellipse;
    moved.center_m += offset;
    sink.ellipse(moved, 0);
  }
}

}  // namespace

// The :: is needed because inside the constructor the plain name means the member, not the free
// function.
Figure_part::Figure_part(const QK_Line& line) : shape(line), shadow_offset(::shadow_offset(line)) {}

Figure_part::Figure_part(const QK_Line& line, const QK_Point& offset)
    : shape(line), shadow_offset(offset) {}

Figure_part::Figure_part(const QK_Ellipse& ellipse)
    : shape(ellipse), shadow_offset(diagonal_shadow) {}

void draw_shadowed_figure(const Drawing_sink& sink, std::span<const Figure_part> parts,
                          const std::string& color, std::span<const QK_Point> handles) {
  // Empties the local span, so both handle loops below do nothing for a sink that is not
  // immediate.
  if (!sink.is_immediate()) handles = {};
  for (const QK_Point& p : handles) draw_handle_shadow(sink, p);
  // All shadows precede the coloured parts, so where parts cross no shadow covers a coloured line.
  for (const Figure_part& part : parts) draw_part(sink, part, part.shadow_offset);
  sink.set_color(color);
  for (const Figure_part& part : parts) draw_part(sink, part, QK_Point());
  for (const QK_Point& p : handles) draw_handle(sink, p);
}

// Keeps a reference to the sink, which must outlive the frame because the destructor uses it.
Shadow_frame::Shadow_frame(const Drawing_sink& sink, const QK_Rectangle& clip, int line_width)
    : sink_m(sink) {
  sink_m.set_clip_rect(clip);
  sink_m.set_color(overlay_color::shadow);
  sink_m.set_line_width(line_width);
}

Shadow_frame::~Shadow_frame() { sink_m.reset_clip(); }

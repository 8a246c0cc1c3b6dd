// Drawing of Textedit_overlay: the immediate picture with the caret while
// the editor is active, the retained picture with the anchor mark otherwise.
#include "annotation/textedit_overlay.h"
#include "host/application.h"
#include "host/image_display.h"
#include "host/tagparse.h"
#include "overlay/drawing_sink.h"

namespace {

constexpr int default_anchor_style = 2;

}  // namespace

int textedit_anchor_style() {
  const char* style = qk_get_env("QKV4_ANCHOR_STYLE");
  return style != nullptr ? str2int(style) : default_anchor_style;
}

void Textedit_overlay::draw_lines(Image_display* surface, const QK_Point& offset, bool retained) {
  const Drawing_sink sink(*surface, retained ? Draw_mode::retained : Draw_mode::immediate);
  for (const auto& line : strings_m) {
    line->position_m += offset;
    sink.text(*line, 0);
    line->position_m -= offset;
  }
}

void Textedit_overlay::draw() {
  Image_display* surface = output_m;
  if (surface == nullptr || strings_m.empty()) return;
  surface->set_clip_rect(viewport_clip_rect());
  surface->set_color(overlay_color::shadow);
  surface->set_line_width(1);
  line_height_m = -1;
  layout();
  int caret_x = 0;
  int caret_y = 0;
  int top = 0;
  int bottom = 0;
  pos_to_xy(caret_x, caret_y, top, bottom);

  draw_lines(surface, QK_Point(1, 1), false);
  surface->draw_line(QK_Line(caret_x + 1, top - 2, caret_x + 1, bottom + 4));
  surface->set_color(color_m);
  draw_lines(surface, QK_Point(0, 0), false);
  surface->draw_line(QK_Line(caret_x, top - 3, caret_x, bottom + 3));
  surface->reset_clip();
}

void Textedit_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  store_layout(surface, x, y, width, height);
  if (surface == nullptr) {
    picked_m = 0;
    return;
  }
  // The active editor is drawn by draw() alone.
  if (picked_m != 0 || strings_m.empty()) return;

  surface->set_clip_rect(viewport_clip_rect());
  line_height_m = -1;
  layout();
  const QK_Point displacement = add_anchor_mark(surface);
  surface->set_color(overlay_color::shadow);
  surface->set_line_width(1);
  draw_lines(surface, displacement + QK_Point(1, 1), true);
  surface->set_color(color_m);
  draw_lines(surface, displacement, true);
  surface->reset_clip();
}

// Styles 0 and 1 mark the anchor with a cross of half-size L / 4, the others
// with a circle of radius L / 8 (L the line height); every style but 0 moves
// the text off the mark, up and to the right.
QK_Point Textedit_overlay::add_anchor_mark(Image_display* surface) {
  const int style = textedit_anchor_style();
  const int line_height = get_line_height();
  const QK_Point anchor = strings_m.front()->position_m;
  if (style == 0 || style == 1) {
    const int r = line_height / 4;
    const QK_Line horizontal(anchor.x_m - r, anchor.y_m, anchor.x_m + r, anchor.y_m);
    const QK_Line vertical(anchor.x_m, anchor.y_m - r, anchor.x_m, anchor.y_m + r);
    const QK_Point up_left(-1, -1);
    surface->set_color(overlay_color::shadow);
    surface->add_line(horizontal);
    surface->add_line(vertical);
    surface->set_color(color_m);
    surface->add_line(QK_Line(horizontal) += up_left);
    surface->add_line(QK_Line(vertical) += up_left);
  } else {
    QK_Arc circle;
    circle.center_m = anchor + QK_Point(1, 1);
    circle.radius_m = line_height / 8;
    circle.start_angle_m = 0.0;
    circle.end_angle_m = 360.0;
    surface->set_color(overlay_color::shadow);
    surface->add_arc(circle, 0);
    circle.center_m = anchor;
    surface->set_color(color_m);
    surface->add_arc(circle, 0);
  }
  return style == 0 ? QK_Point(0, 0) : QK_Point(2, -2);
}

/*
 * Places, draws, hit-tests and drags a text label tied by a connector to a measured shape. The
 * label's position is kept in image pixels and also tells whether it is placed, through an x below
 * a limit. Code that works on the screen maps copies through the pipeline; code that moves the
 * label inverts a device point and clamps the result before storing it. Drawing goes through
 * device_result_label, which also sets the font size that a later hit test measures with, and a
 * box hit yields the grab offset that dragging needs.
 */
#include "overlay/result_label.h"

#include <algorithm>
#include <climits>

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "info/fontsize.h"
#include "overlay/hit_test.h"
#include "overlay/overlay.h"
#include "overlay/record_keys.h"
#include "overlay/shadowed_line.h"
#include "overlay/shadowed_text.h"

namespace {

// A label stays within the bound of stored coordinates, so it is stored
// where it is drawn and restored where it was stored (a far rim or a far
// zoom would otherwise place it beyond what a record can hold).
QK_Point stored_label_position(const QK_Point& p) {
  return {clamp_coordinate(p.x_m), clamp_coordinate(p.y_m)};
}

// Just the starting size: device_result_label overwrites it each time it prepares the label for
// drawing.
constexpr int label_font_size = 14;
// Line style of the broken connector.
constexpr int connector_style = 1;

QK_Point mapped(const Image_pipeline& pipe, QK_Point p) {
  pipe.transform_point(p);
  return p;
}

// One tenth of a difference, rounded as trunc(0.1 * d + 0.5).
int tenth(int d) { return static_cast<int>(0.1 * d + 0.5); }

}  // namespace

QK_String make_result_label() {
  QK_String label;
  label.position_m = QK_Point(label_not_placed_x, 0);
  label.font_m = QK_Font{"helvetica", label_font_size, 0};
  return label;
}

// The limit itself counts as placed: x = -10000 is placed, x = -10001 is not.
bool is_label_placed(const QK_String& label) { return label.position_m.x_m >= label_placed_limit; }

// Each axis is decided separately. With a viewport at x 0 of width 512 the centre is 256, so an
// offset of 20 moves x = 100 to 120 and x = 300 to 280; x = 256 is not below the centre and moves
// to 236.
QK_Point toward_viewport_center(const QK_Point& p, int offset, const Viewport& vp) {
  const long long cx = vp.x + vp.width / 2;
  const long long cy = vp.y + vp.height / 2;
  const long long x =
      p.x_m < cx ? static_cast<long long>(p.x_m) + offset : static_cast<long long>(p.x_m) - offset;
  const long long y =
      p.y_m < cy ? static_cast<long long>(p.y_m) + offset : static_cast<long long>(p.y_m) - offset;
  // Saturating: a device point never comes near the limits, but the offset
  // is configuration.
  auto to_int = [](long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  };
  return {to_int(x), to_int(y)};
}

void place_result_label(QK_String& label, const QK_Point& anchor, int offset,
                        const Image_pipeline& pipe, const Viewport& vp) {
  // Keeps a position that was dragged or restored, so this can be called again on every
  // recalculation.
  if (is_label_placed(label)) return;
  // The offset is added in device pixels, between mapping and inverting, so the gap to the anchor
  // on the screen does not depend on the zoom at placement.
  QK_Point p = toward_viewport_center(mapped(pipe, anchor), offset, vp);
  pipe.invert_point(p);
  label.position_m = stored_label_position(p);
}

QK_Point connector_start(const QK_Point& first, const QK_Point& second) {
  // For first (100, 200) and second (200, 100) the start is (110, 191): the differences 100 and
  // -100 give trunc(10.5) = 10 and trunc(-9.5) = -9.
  return {first.x_m + tenth(second.x_m - first.x_m), first.y_m + tenth(second.y_m - first.y_m)};
}

QK_Line result_connector(const QK_Line& edge, const QK_String& label) {
  return {connector_start(edge.first_m, edge.second_m), label.position_m};
}

int result_label_font_size(const Viewport& vp, Image_display* surface) {
  return std::max(label_min_font_size, get_fontsize("medium", vp.area(), surface));
}

Device_result_label device_result_label(QK_String& label, const QK_Line& connector,
                                        const Image_pipeline& pipe, const Viewport& vp,
                                        Image_display* surface) {
  // Written to the caller's label before the copy is made, so the drawn text and a later
  // hit_result_label on the same label use one size.
  label.font_m.size_m = result_label_font_size(vp, surface);
  Device_result_label d{label, {mapped(pipe, connector.first_m), mapped(pipe, connector.second_m)}};
  d.label.position_m = mapped(pipe, label.position_m);
  return d;
}

void draw_result_label(const Drawing_sink& sink, const Device_result_label& d,
                       const std::string& color) {
  sink.set_color(overlay_color::shadow);
  sink.set_line_width(1);
  // Both shadows go down before anything coloured, so the connector's shadow cannot cover the
  // coloured text.
  sink.text(shadow_text(d.label), 0);
  sink.set_line_style(connector_style);
  sink.line(shadow_line(d.connector));
  sink.set_line_style(0);
  sink.set_color(color);
  sink.text(d.label, 0);
  sink.set_line_style(connector_style);
  sink.line(d.connector);
  sink.set_line_style(0);
}

// The right and bottom edges are exclusive: position (100, 50), width 40, ascent 12 and below 3
// accept x 100 to 139 and y 38 to 52. The sums are 64-bit so that a position near the int limits
// cannot overflow.
bool label_box_contains(const QK_Point& p, int width, int ascent, int below, int x, int y) {
  const long long px = p.x_m;
  const long long py = p.y_m;
  return x >= px && x < px + width && y >= py - ascent && y < py + below;
}

Label_hit hit_result_label(const QK_String& label, const QK_Line& connector,
                           const Image_pipeline& pipe, Image_display* surface, int x, int y,
                           QK_Point& grab, std::optional<int> box_bottom) {
  // A label that is not placed is not shown, so neither it nor its
  // connector (which would reach far outside the viewport) can be hit.
  if (!is_label_placed(label)) return Label_hit::none;
  // Without a surface the text cannot be measured, so just the connector is tested.
  if (surface != nullptr) {
    int ascent = 0;
    int descent = 0;
    int width = 0;
    surface->get_string_extent(label, ascent, descent, width);
    const QK_Point p = mapped(pipe, label.position_m);
    long long below = descent;
    // Turns the device y of the bottom into a distance below the label's position. For a label at
    // y 50 with descent 3, a bottom of 80 gives 30, while one of 51 leaves the descent of 3.
    if (box_bottom) below = std::max<long long>(below, static_cast<long long>(*box_bottom) - p.y_m);
    if (label_box_contains(p, width, ascent, static_cast<int>(std::min<long long>(below, INT_MAX)),
                           x, y)) {
      QK_Point point(x, y);
      pipe.invert_point(point);
      // Holds the distance from the label's position to the pressed point, which drag_result_label
      // subtracts again so the label does not jump under the pointer.
      grab = point - label.position_m;
      return Label_hit::box;
    }
  }
  int where = 0;
  if (check_line_point(connector, &pipe, x, y, where) != 0) {
    grab = QK_Point(0, 0);
    return Label_hit::connector;
  }
  return Label_hit::none;
}

bool drag_result_label(QK_String& label, const QK_Point& grab, const Image_pipeline& pipe,
                       const Viewport& vp, int x, int y) {
  // A point outside the allowed area leaves the label at its last accepted position.
  if (!vp.contains(x, y, label_drag_right_margin)) return false;
  QK_Point p(x, y);
  pipe.invert_point(p);
  label.position_m = stored_label_position(p - grab);
  return true;
}

bool label_tooltip_contains(const QK_String& label, const Image_pipeline& pipe, int width,
                            int ascent, int below, const CPoint& point) {
  QK_Point p = mapped(pipe, label.position_m);
  int origin_x = 0;
  int origin_y = 0;
  pipe.get_viewport_origin(origin_x, origin_y);
  // The tested point is in window pixels, so the viewport's origin is added to the mapped label
  // position before the two are compared.
  p += QK_Point(origin_x, origin_y);
  return label_box_contains(p, width, ascent, below, point.x, point.y);
}

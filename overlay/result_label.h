// The result label of a measurement (distance, angle, region, circle
// statistics): a text in image pixels, placed near the measured shape
// towards the centre of the viewport, joined to the shape by a broken
// connector line, dragged on its own, and hit by its text box or connector.
//
// The overlay keeps the label (a QK_String whose position is in image pixels
// and whose x below -10000 means "not placed yet") and its grab offset; these
// functions do the rest:
//
//   place_result_label(result_string_m, first_end, result_offset_m, *pipe_m, viewport());
//   const QK_Line connector = result_connector(line_m, result_string_m);
//   Device_result_label d = device_result_label(result_string_m, connector, *pipe_m,
//                                               viewport(), output_m);
//   sink.set_clip_rect(...); draw_result_label(sink, d, color_m); sink.reset_clip();
#pragma once

#include <optional>
#include <string>

#include "host/qk_types.h"
#include "overlay/drawing_sink.h"
#include "overlay/viewport.h"

class Image_display;
class Image_pipeline;

// The x of a label that has not been placed, and the limit below which an x
// counts as not placed (a stored record may hold either).
inline constexpr int label_not_placed_x = -50000;
inline constexpr int label_placed_limit = -10000;
// Labels never get smaller than this, whatever the viewport.
inline constexpr int label_min_font_size = 12;
// A dragged label must keep this many pixels from the viewport's right edge.
inline constexpr int label_drag_right_margin = 10;

// A new label: not placed, font "helvetica" 14 plain, no text.
QK_String make_result_label();
bool is_label_placed(const QK_String& label);

// A device point moved by `offset` towards the viewport centre on each axis:
// x + offset when x < viewport x + width / 2, else x - offset; y likewise.
QK_Point toward_viewport_center(const QK_Point& device_point, int offset, const Viewport& vp);

// Places a label that is not placed yet: the anchor (image pixels) in device
// pixels, moved towards the viewport centre, back in image pixels.
void place_result_label(QK_String& label, const QK_Point& anchor, int offset,
                        const Image_pipeline& pipe, const Viewport& vp);

// Start of the connector on the edge first-second (image pixels): one tenth
// of the way along, first + trunc(0.1 * (second - first) + 0.5) per axis.
QK_Point connector_start(const QK_Point& first, const QK_Point& second);
// The connector in image pixels, from connector_start of the edge to the label.
QK_Line result_connector(const QK_Line& edge, const QK_String& label);

// max(12, get_fontsize("medium", viewport area, surface)).
int result_label_font_size(const Viewport& vp, Image_display* surface);

// The label and the connector as they are drawn, in device pixels.
struct Device_result_label {
  QK_String label;
  QK_Line connector;
};
// Sets the label's font size (result_label_font_size) and maps copies of the
// label and of the connector (image pixels) to device pixels.
Device_result_label device_result_label(QK_String& label, const QK_Line& connector,
                                        const Image_pipeline& pipe, const Viewport& vp,
                                        Image_display* surface);

// The label and its connector with their shadows, in this order:
// set_color("#000000"), set_line_width(1), the label at (x + 1, y + 1) with
// mode 0, set_line_style(1), the connector's shadow, set_line_style(0),
// set_color(color), the label, set_line_style(1), the connector,
// set_line_style(0). Clipping is the caller's.
void draw_result_label(const Drawing_sink& sink, const Device_result_label& label,
                       const std::string& color);

// Text box at a device position: x in [P.x, P.x + width), y in
// [P.y - ascent, P.y + below).
bool label_box_contains(const QK_Point& device_position, int width, int ascent, int below, int x,
                        int y);

enum class Label_hit { none = 0, box = 1, connector = 2 };

// Hit test of a placed label: its text box (measured now, with a surface;
// the box reaches down to `box_bottom` when that lies lower), then the
// connector (image pixels) with check_line_point. A box hit sets `grab` to
// the point in image pixels minus the label position, a connector hit to
// (0, 0); a miss leaves it.
Label_hit hit_result_label(const QK_String& label, const QK_Line& connector,
                           const Image_pipeline& pipe, Image_display* surface, int x, int y,
                           QK_Point& grab, std::optional<int> box_bottom = std::nullopt);

// A label drag: when 0 <= x < viewport width - 10 and 0 <= y < viewport
// height, the label moves to the point in image pixels minus `grab`; returns
// whether it moved.
bool drag_result_label(QK_String& label, const QK_Point& grab, const Image_pipeline& pipe,
                       const Viewport& vp, int x, int y);

// The tooltip test: the label position in device pixels shifted by the
// pipeline's viewport origin (window pixels), and the box of the extent
// measured at the last calculation.
bool label_tooltip_contains(const QK_String& label, const Image_pipeline& pipe, int width,
                            int ascent, int below, const CPoint& point);

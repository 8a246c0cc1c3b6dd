/*
 * Draws point or ellipse markers and keeps the device rectangle they cover. Points stay in image
 * pixels, along with a bounding box that grows as each is added; set() transforms both for the
 * current layout. Saving writes the points and the drawing style, not the box, which restoring
 * rebuilds from the points.
 */
#include "cad/polypoint_overlay.h"

#include <algorithm>
#include <cstdlib>

#include "cad/polypoint_nodes.h"
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/pipe_overlay.h"
#include "host/qk_log.h"
#include "host/tagparse.h"
#include "overlay/drawing_sink.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"

namespace {

constexpr int dot_radius = 1;
constexpr std::string_view pipe_not_specified = "Pipe not specified.";

// Radii as stored: clamped like coordinates, so sums with a point stay in range.
int clamp_radius(int radius) { return clamp_coordinate(radius); }

}  // namespace

Polypoint_overlay::Polypoint_overlay(Image_view* view, const std::vector<QK_Point>& points)
    : QK_Overlay(view, nullptr),
      xradius_m(dot_radius),
      yradius_m(dot_radius),
      image_radii_m(0),
      filled_m(1) {
  // The box is updated before the point is added, because update_bound_rect() recognises the first
  // point by points_m still being empty. The radius mode must be set by then too, which the
  // initialisers ensure.
  for (const QK_Point& p : points) {
    update_bound_rect(p);
    points_m.push_back(p);
  }
}

// The radius mode and fill keep their defaults from the class: image pixels, unfilled.
Polypoint_overlay::Polypoint_overlay(Image_view* view, QK_Point centre, int xradius, int yradius)
    : QK_Overlay(view, nullptr),
      xradius_m(clamp_radius(xradius)),
      yradius_m(clamp_radius(yradius)) {
  update_bound_rect(centre);
  points_m.push_back(centre);
}

Polypoint_overlay::Polypoint_overlay(Image_view* view) : QK_Overlay(view, nullptr) {}

int Polypoint_overlay::pick_test(int, int) { return 0; }
// Nothing is drawn here; set() does all the drawing.
void Polypoint_overlay::draw() {}
int Polypoint_overlay::is_completely_created() const { return 0; }

void Polypoint_overlay::update_bound_rect(QK_Point p) {
  // A negative radius spans the same box as its magnitude.
  const int rx = image_radii_m != 0 ? std::abs(xradius_m) : 0;
  // Radii in device pixels have no fixed size in the image, so they are left out here and added in
  // update_hit_rect(). An ellipse at (50, 40) with image radii 10 and 5 gives the box (40, 35, 60,
  // 45).
  const int ry = image_radii_m != 0 ? std::abs(yradius_m) : 0;
  const Bound_box marker{p.x_m - rx, p.y_m - ry, p.x_m + rx, p.y_m + ry};
  if (points_m.empty()) {
    bound_m = marker;
    return;
  }
  bound_m = {std::min(bound_m.left, marker.left), std::min(bound_m.top, marker.top),
             std::max(bound_m.right, marker.right), std::max(bound_m.bottom, marker.bottom)};
}

// The order decides: a picked marker always shows, the presentation-state switch can hide even a
// structured-report marker, and only the remaining markers depend on the annotation switches and
// on who made them.
bool Polypoint_overlay::is_shown() const {
  if (im_view_m == nullptr || picked_m != 0) return true;
  if (ps_overlay_m != 0 && im_view_m->is_showing_ps_annotations() == 0) return false;
  if (sr_overlay_m != 0) return true;
  if (im_view_m->is_showing_annotations() == 0) return false;
  return im_view_m->is_showing_annotations_by_others() != 0 || im_view_m->get_user() == user_m;
}

void Polypoint_overlay::update_hit_rect() {
  if (points_m.empty()) {
    hit_rect_m = CRect(0, 0, -1, -1);  // holds no point
    return;
  }
  QK_Point a(bound_m.left, bound_m.top);
  QK_Point b(bound_m.right, bound_m.bottom);
  // Needs pipe_m, which set() has checked before calling. Dots at (10, 20) and (30, 40) under an
  // unchanged transform give (9, 19, 31, 41) with radius 1.
  pipe_m->transform_point(a);
  pipe_m->transform_point(b);
  // A rotated or mirrored view swaps the corners; dots of a device size
  // reach beyond their centres by their radii.
  const int rx = image_radii_m != 0 ? 0 : std::abs(xradius_m);
  const int ry = image_radii_m != 0 ? 0 : std::abs(yradius_m);
  hit_rect_m = CRect(std::min(a.x_m, b.x_m) - rx, std::min(a.y_m, b.y_m) - ry,
                     std::max(a.x_m, b.x_m) + rx, std::max(a.y_m, b.y_m) + ry);
}

void Polypoint_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  if (pipe_m == nullptr) {
    qk_log(qk_log_level::error, "Polypoint_overlay::set", pipe_not_specified);
    return;
  }
  if (picked_m != 0) visible_m = 1;
  // Returning here leaves the stored layout and hit_rect_m as they were after the last drawing.
  if (!is_shown() || surface == nullptr) return;
  store_layout(surface, x, y, width, height);
  const Drawing_sink sink(*surface, Draw_mode::retained);
  sink.set_clip_rect(viewport_clip_rect());
  sink.set_line_width(1);
  for (const QK_Point& p : points_m) {
    QK_Point c = p;
    pipe_m->transform_point(c);
    int rx = xradius_m;
    int ry = yradius_m;
    if (image_radii_m != 0) {
      // Transforming a rim point along with the centre makes the radii follow zoom and quarter
      // turns. At double size, radii 5 and 3 become 10 and 6; mirrored horizontally, the first
      // comes out as -10 and loses its sign below.
      QK_Point rim = p + QK_Point(xradius_m, yradius_m);
      pipe_m->transform_point(rim);
      rx = rim.x_m - c.x_m;
      ry = rim.y_m - c.y_m;
    }
    // Rotated or mirrored, the rim point lies left of or above the centre.
    rx = std::abs(rx);
    ry = std::abs(ry);
    // The shadow goes first, one pixel right and down, so that the coloured marker lies on top of
    // it.
    sink.set_color(overlay_color::shadow);
    sink.ellipse(QK_Ellipse(c + QK_Point(1, 1), rx, ry), filled_m);
    sink.set_color(color_m);
    sink.ellipse(QK_Ellipse(c, rx, ry), filled_m);
  }
  sink.reset_clip();
  update_hit_rect();
}

void Polypoint_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Polypoint_overlay::save_state")) return;
  record->put_value("type", "annotation_polypoint");
  record->put_value("xradius", int_text(xradius_m));
  record->put_value("yradius", int_text(yradius_m));
  // After an oversized text was refused, points_m is empty; writing it would erase the stored
  // points.
  record->put_value("nodes",
                    refused_nodes_m.empty() ? format_polypoint_nodes(points_m) : refused_nodes_m);
  // How the radii and the fill are drawn, so a restored marker looks the same.
  record->put_value("image_radii", int_text(image_radii_m));
  record->put_value("filled", int_text(filled_m));
}

void Polypoint_overlay::restore_state(Pipe_overlay* record) {
  constexpr std::string_view where = "Polypoint_overlay::restore_state";
  if (!record_to_restore(record, where)) return;
  // Radii and mode are read before the points because update_bound_rect() uses them to size the
  // box. An absent key keeps the current value.
  if (read_optional_int_key(*record, "xradius", xradius_m)) xradius_m = clamp_radius(xradius_m);
  if (read_optional_int_key(*record, "yradius", yradius_m)) yradius_m = clamp_radius(yradius_m);
  if (read_optional_int_key(*record, "image_radii", image_radii_m))
    image_radii_m = image_radii_m != 0 ? 1 : 0;
  if (read_optional_int_key(*record, "filled", filled_m)) filled_m = filled_m != 0 ? 1 : 0;
  points_m.clear();
  bound_m = Bound_box{};
  refused_nodes_m.clear();
  const char* text = record->get_value("nodes");
  // Without a "nodes" key the marker is left with no points and an empty box.
  if (text == nullptr) return;
  const Polypoint_nodes nodes = parse_polypoint_nodes(text);
  if (nodes.refused != 0) {
    // Refused pieces do not stop the restore: the good points are still used, and a later save
    // writes only those. The logged piece is encoded and cut to 64 characters.
    qk_logf(qk_log_level::warning, where, "%zu malformed node(s) refused, the first \"%s\".",
            nodes.refused, Tagparse::make_tp_secure_s(nodes.first_refused).substr(0, 64).c_str());
  }
  if (nodes.too_many) {
    refused_nodes_m = text;
    qk_logf(qk_log_level::warning, where, "Markers not restored: more than %zu points.",
            max_polypoint_points);
    return;
  }
  for (const QK_Point& p : nodes.points) {
    update_bound_rect(p);
    points_m.push_back(p);
  }
}

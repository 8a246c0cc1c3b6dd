/*
 * Converts between stored overlay records and figures, in both directions. The record's type
 * selects a table entry, whose kind then decides which keys are read or written and what each
 * point means. Reading fills a fresh figure step by step and stops with a reason at the first
 * missing key; writing is the mirror image and reports no failure. The key arrays are shared by
 * both directions, so a change to one affects reading and writing alike.
 */
#include "interop/figure_records.h"

#include <cstdlib>

#include "annotation/polyline_nodes.h"
#include "host/tagparse.h"
#include "measure/histogram.h"
#include "overlay/record_keys.h"

namespace {

// Several types share a kind, so the kind alone cannot give the type back; a figure therefore
// carries its type text too. Types and layers are each unique here, which lets both lookups stop
// at their first match.
constexpr Figure_type figure_types[] = {
    {"annotation_line", Figure_kind::line, "LINE", "lines"},
    {"annotation_arrow", Figure_kind::arrow, "ARROW", "arrows: shaft, then head"},
    {"annotation_circle", Figure_kind::circle, "CIRCLE", "circles"},
    {"annotation_ellipse", Figure_kind::ellipse, "ELLIPSE", "ellipses"},
    {"annotation_polyline", Figure_kind::polyline, "POLYLINE", "polylines"},
    {"annotation_point", Figure_kind::point, "POINT", "points"},
    {"annotation_text", Figure_kind::text, "TEXT", "text annotations"},
    {"annotation_mark", Figure_kind::text, "MARK", "annotation marks"},
    {"measure_distance", Figure_kind::distance, "DISTANCE", "distances and their lengths"},
    {"measure_angle", Figure_kind::angle, "ANGLE", "angles: two lines, then the angle"},
    {"measure_area", Figure_kind::region, "AREA", "regions and their areas"},
    {"measure_stat_area", Figure_kind::region, "STAT_AREA", "regions and their statistics"},
    {"measure_nm_stat_area", Figure_kind::region, "NM_STAT_AREA",
     "regions, their statistics and areas"},
    {"measure_hist_area", Figure_kind::region, "HIST_AREA", "regions and their histograms"},
    {"measure_stat_circ", Figure_kind::stat_circle, "STAT_CIRCLE", "circles and their statistics"},
    {"measure_nm_stat_circ", Figure_kind::stat_circle, "NM_STAT_CIRCLE",
     "circles and their statistics"},
    {"measure_hist_circ", Figure_kind::stat_circle, "HIST_CIRCLE", "circles and their histograms"},
};

struct Point_keys {
  const char* x;
  const char* y;
};
// The order of the pairs in these arrays is the order of the points in a figure: for an arrow the
// first pair is the tail and the second the tip.
constexpr Point_keys line_keys[] = {{"sx", "sy"}, {"ex", "ey"}};
constexpr Point_keys angle_keys[] = {
    {"s1x", "s1y"}, {"e1x", "e1y"}, {"s2x", "s2y"}, {"e2x", "e2y"}};
constexpr Point_keys centre_keys[] = {{"x", "y"}};
constexpr Point_keys origin_keys[] = {{"ox", "oy"}};
constexpr Point_keys label_keys = {"rx", "ry"};

// A label x below this means the label has not been placed yet.
constexpr int label_not_placed = -10000;

// Only a missing key is an error. strtoll gives 0 for text that does not start with a number and
// saturates on overflow, and the result is clamped before it becomes an int.
bool read_key(const Pipe_overlay& record, const char* key, int& value, std::string& why) {
  const char* text = record.get_value(key);
  if (text == nullptr) {
    why = std::string("the record has no \"") + key + "\"";
    return false;
  }
  value = clamp_coordinate(std::strtoll(text, nullptr, 10));
  return true;
}

// Appends one point per key pair, in array order. A missing key can leave earlier points in the
// figure, so a caller must not use the figure after false.
template <std::size_t N>
bool read_points(const Pipe_overlay& record, const Point_keys (&keys)[N], Figure& figure,
                 std::string& why) {
  for (const Point_keys& k : keys) {
    QK_Point p;
    if (!read_key(record, k.x, p.x_m, why) || !read_key(record, k.y, p.y_m, why)) return false;
    figure.points.push_back(p);
  }
  return true;
}

// Stops at the shorter of the two lists. A circle has two points but one key pair, so only its
// centre is written here and the rim point is left to the radius key.
template <std::size_t N>
void put_points(Pipe_overlay& record, const Point_keys (&keys)[N], const Figure& figure) {
  for (std::size_t i = 0; i < N && i < figure.points.size(); ++i) {
    record.put_value(keys[i].x, int_text(figure.points[i].x_m));
    record.put_value(keys[i].y, int_text(figure.points[i].y_m));
  }
}

// A rim point from the centre and a radius key.
bool read_radius(const Pipe_overlay& record, const char* key, int& radius, std::string& why) {
  if (!read_key(record, key, radius, why)) return false;
  // The sign of a stored radius is dropped, so that the rim point lies at or to the right of the
  // centre.
  if (radius < 0) radius = -radius;
  return true;
}

// Rebuilds the vertex list from the stored chain of segments, taking each segment's first end and
// adding the very last end where it is a vertex of its own.
bool read_vertices(const Pipe_overlay& record, Figure& figure, std::string& why) {
  const char* nodes = record.get_value("nodes");
  std::vector<QK_Line> segments;
  if (nodes == nullptr || !parse_polyline_nodes(nodes, segments)) {
    why = nodes == nullptr ? "the record has no \"nodes\"" : "the record has too many vertices";
    return false;
  }
  if (segments.empty()) {
    why = "the record holds no segment";
    return false;
  }
  // Segments A-B, B-C, C-A of a region give A, B, C, because the last end equals the first vertex.
  // The same segments in a polyline give A, B, C, A, so its closing edge is kept.
  for (const QK_Line& s : segments) figure.points.push_back(s.first_m);
  // A polygon's last edge returns to its first vertex; an open chain's
  // last vertex is its last segment's second end.
  if (figure.kind != Figure_kind::region || !(segments.back().second_m == segments.front().first_m))
    figure.points.push_back(segments.back().second_m);
  return true;
}

// Writes what read_vertices expects: a polyline as its segments, a region as a closed ring of
// points.
void put_vertices(Pipe_overlay& record, const Figure& figure) {
  if (figure.kind == Figure_kind::polyline) {
    std::vector<QK_Line> segments;
    for (std::size_t i = 1; i < figure.points.size(); ++i)
      segments.emplace_back(figure.points[i - 1], figure.points[i]);
    // A single vertex becomes a segment from the point to itself, as reading refuses a record
    // without segments.
    if (figure.points.size() == 1) segments.emplace_back(figure.points[0], figure.points[0]);
    record.put_value("nodes", format_polyline_nodes(segments));
    return;
  }
  // A region's nodes: every vertex once, then the first again.
  std::string nodes;
  // Vertices A, B, C are written as A;B;C;A. Without the repeated first vertex the closing edge
  // would be missing from the stored chain.
  for (const QK_Point& p : figure.points) {
    append_point_text(nodes, p);
    nodes += ';';
  }
  if (!figure.points.empty()) append_point_text(nodes, figure.points.front());
  record.put_value("nodes", nodes);
}

// Needs the kind to be set and the point list to be empty, since the circle and ellipse cases take
// points[0] as the centre just read.
bool read_geometry(const Pipe_overlay& record, Figure& figure, std::string& why) {
  int rx = 0;
  int ry = 0;
  switch (figure.kind) {
    case Figure_kind::line:
    case Figure_kind::arrow:
    case Figure_kind::distance:
      return read_points(record, line_keys, figure, why);
    case Figure_kind::angle:
      return read_points(record, angle_keys, figure, why);
    case Figure_kind::circle:
    case Figure_kind::stat_circle:
      if (!read_points(record, centre_keys, figure, why) || !read_radius(record, "radius", rx, why))
        return false;
      // Centre (100, 80) with radius 25 gives the rim point (125, 80).
      figure.points.push_back(figure.points[0] + QK_Point(rx, 0));
      return true;
    case Figure_kind::ellipse:
      if (!read_points(record, centre_keys, figure, why) ||
          !read_radius(record, "xradius", rx, why) || !read_radius(record, "yradius", ry, why))
        return false;
      // One point holds both radii: centre (100, 80) with radii 30 and 20 gives (130, 100), which
      // is a corner of the bounding box and not on the rim.
      figure.points.push_back(figure.points[0] + QK_Point(rx, ry));
      return true;
    case Figure_kind::point:
      return read_points(record, centre_keys, figure, why);
    case Figure_kind::text:
      if (!read_points(record, origin_keys, figure, why)) return false;
      // A text record without this key still counts as read and leaves the text empty; only the
      // anchor is required.
      if (const char* text = record.get_value("text"))
        figure.text = Tagparse::restore_tp_secure_s(text);
      return true;
    case Figure_kind::polyline:
    case Figure_kind::region:
      return read_vertices(record, figure, why);
  }
  return false;
}

}  // namespace

// The result points into the static table, so it stays valid for the whole run and must not be
// freed.
const Figure_type* figure_type_of(std::string_view type) {
  for (const Figure_type& t : figure_types)
    if (type == t.type) return &t;
  return nullptr;
}

const Figure_type* figure_type_of_layer(std::string_view layer) {
  for (const Figure_type& t : figure_types)
    if (layer == t.layer) return &t;
  return nullptr;
}

bool figure_of_record(const Pipe_overlay& record, Figure& figure, std::string& why) {
  // Starting from an empty figure keeps points, label or precision of an earlier use from leaking
  // into this one.
  figure = Figure{};
  const char* type = record.get_value("type");
  const Figure_type* entry = type != nullptr ? figure_type_of(type) : nullptr;
  if (entry == nullptr) {
    why = type != nullptr ? std::string("\"") + type + "\" has no DICOM form"
                          : std::string("the record has no \"type\"");
    return false;
  }
  figure.type = entry->type;
  figure.kind = entry->kind;
  if (!read_geometry(record, figure, why)) return false;
  if (is_measurement(figure.kind)) {
    // The result text is taken as stored, without the restoring step that an annotation's text
    // goes through.
    if (const char* res = record.get_value("res")) figure.text = res;
    // The label is optional: when a key is missing or x is below the limit, the figure is read
    // without one and the reason is dropped.
    QK_Point label;
    std::string ignored;
    if (read_key(record, label_keys.x, label.x_m, ignored) &&
        read_key(record, label_keys.y, label.y_m, ignored) && label.x_m >= label_not_placed)
      figure.label = label;
    int precision = 0;
    if (read_optional_int_key(record, "precision", precision)) figure.precision = precision;
  }
  return true;
}

// Points the figure lacks simply leave their keys out. A measurement's result text is not written
// to the record, while its label position is.
Pipe_overlay record_of_figure(const Figure& figure) {
  Pipe_overlay record;
  record.put_value("type", figure.type);
  const std::vector<QK_Point>& p = figure.points;
  switch (figure.kind) {
    case Figure_kind::line:
    case Figure_kind::arrow:
    case Figure_kind::distance:
      put_points(record, line_keys, figure);
      break;
    case Figure_kind::angle:
      put_points(record, angle_keys, figure);
      break;
    case Figure_kind::circle:
    case Figure_kind::stat_circle:
      put_points(record, centre_keys, figure);
      // The radius is the x distance alone, which holds because the rim point lies level with the
      // centre: 125 - 100 gives 25 again.
      if (p.size() >= 2) record.put_value("radius", int_text(p[1].x_m - p[0].x_m));
      break;
    case Figure_kind::ellipse:
      put_points(record, centre_keys, figure);
      if (p.size() >= 2) {
        record.put_value("xradius", int_text(p[1].x_m - p[0].x_m));
        record.put_value("yradius", int_text(p[1].y_m - p[0].y_m));
      }
      break;
    case Figure_kind::point:
      put_points(record, centre_keys, figure);
      break;
    case Figure_kind::text:
      put_points(record, origin_keys, figure);
      record.put_value("text", Tagparse::make_tp_secure_s(figure.text));
      break;
    case Figure_kind::polyline:
    case Figure_kind::region:
      put_vertices(record, figure);
      break;
  }
  if (is_measurement(figure.kind) && figure.label) {
    record.put_value(label_keys.x, int_text(figure.label->x_m));
    record.put_value(label_keys.y, int_text(figure.label->y_m));
  }
  // Reading accepts a precision for every measurement, but it is written back just for distances
  // and regions.
  if (figure.precision &&
      (figure.kind == Figure_kind::distance || figure.kind == Figure_kind::region))
    record.put_value("precision", int_text(*figure.precision));
  record.put_value("archived", "0");
  return record;
}

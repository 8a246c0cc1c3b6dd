/*
 * Turns the graphic and text objects read from a presentation state into figures in whole image
 * pixels, and these into stored records on an image of the view. import_gsps reads the file first
 * and passes its contents to import_gsps_contents, which has the figures built, writes one record
 * for each, lets the view restore them and then applies the display settings. The figures come
 * from one Figure_builder that keeps state between calls, because an arrow, an angle or a labelled
 * measurement is spread over several objects. So the objects must reach it in file order, an
 * item's graphics before its texts.
 */
#include "interop/gsps_import.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <optional>

#include "interop/figure_records.h"
#include "interop/view_presentation.h"
#include "overlay/record_keys.h"
#include "viewer/record_store.h"
#include "viewer/view_image.h"
#include "viewer/viewer_view.h"

namespace {

// Positions that agree this closely are the same (the coordinates are
// 32-bit floats).
constexpr double same_position = 1e-3;

// A coordinate limited, as every stored coordinate is, before it becomes an
// integer (a float of the file may lie far beyond any integer).
int limited(double v) {
  // Needs a finite v, because clamp hands a NaN through and its cast to int is undefined; the
  // reader keeps such points out.
  const double limit = stored_coordinate_limit;
  return static_cast<int>(std::clamp(v, -limit, limit));
}
// Floor rather than a bare cast, as pixel i covers [i, i + 1): 12.5 gives 12 and -0.5 gives -1,
// where a cast would give 0.
int pixel_index(double v) { return limited(std::floor(v)); }
QK_Point pixel_of(const Gsps_position& p) { return {pixel_index(p.x), pixel_index(p.y)}; }
int whole(double v) { return limited(std::round(v)); }

bool same(const Gsps_position& a, const Gsps_position& b) {
  return std::fabs(a.x - b.x) <= same_position && std::fabs(a.y - b.y) <= same_position;
}

std::vector<QK_Point> pixels_of(const std::vector<Gsps_position>& points) {
  std::vector<QK_Point> out;
  for (const Gsps_position& p : points) out.push_back(pixel_of(p));
  return out;
}

// The figure keeps the radius but not the direction of the rim point, which always lands to the
// right of the centre: centre (10.5, 20.5) and rim (13.5, 24.5) give r = 5 and the pixels (10, 20)
// and (15, 20).
std::optional<std::vector<QK_Point>> circle_points(const Gsps_graphic& g) {
  if (g.points.size() != 2) return std::nullopt;
  const QK_Point c = pixel_of(g.points[0]);
  const double r = std::hypot(g.points[1].x - g.points[0].x, g.points[1].y - g.points[0].y);
  return std::vector<QK_Point>{c, c + QK_Point(whole(r), 0)};
}

// An ellipse whose axes run along the image's rows and columns.
std::optional<std::vector<QK_Point>> ellipse_points(const Gsps_graphic& g) {
  if (g.points.size() != 4) return std::nullopt;
  const Gsps_position& a = g.points[0];
  const Gsps_position& b = g.points[1];
  const Gsps_position& c = g.points[2];
  const Gsps_position& d = g.points[3];
  const bool major_horizontal =
      std::fabs(a.y - b.y) <= same_position && std::fabs(c.x - d.x) <= same_position;
  const bool major_vertical =
      std::fabs(a.x - b.x) <= same_position && std::fabs(c.y - d.y) <= same_position;
  if (!major_horizontal && !major_vertical) return std::nullopt;
  const Gsps_position centre{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
  const double major = std::hypot(b.x - a.x, b.y - a.y) / 2.0;
  const double minor = std::hypot(d.x - c.x, d.y - c.y) / 2.0;
  const QK_Point p = pixel_of(centre);
  // The second point is a corner, offset from the centre by the horizontal and the vertical
  // radius, so a vertical major axis swaps the two. Ends (2.5, 10.5), (12.5, 10.5), (7.5, 7.5),
  // (7.5, 13.5) give the centre (7, 10), radii 5 and 3 and the corner (12, 13).
  const QK_Point radii = major_horizontal ? QK_Point(whole(major), whole(minor))
                                          : QK_Point(whole(minor), whole(major));
  return std::vector<QK_Point>{p, p + radii};
}

// The decimals of the value a length or area label shows before its unit
// ("19.5 mm" one, "1234.57 mm\xB2" two), so the label reads the same again.
std::optional<int> decimals_shown(const std::string& label) {
  const std::size_t unit = label.find(" mm");
  if (unit == std::string::npos) return std::nullopt;
  std::size_t begin = unit;
  // Walks back from the unit over digits and points, so words before the number do no harm. The
  // cast is needed because isdigit is undefined for negative char values, which Windows-1252
  // letters can be.
  while (begin > 0 && (std::isdigit(static_cast<unsigned char>(label[begin - 1])) != 0 ||
                       label[begin - 1] == '.'))
    --begin;
  // A value printed with an exponent has no fixed decimals.
  if (begin > 0 && (label[begin - 1] == '+' || label[begin - 1] == '-')) return std::nullopt;
  // Were the exponent of "1.2e+05 mm" not refused above, "05" would be taken here as a number
  // without decimals.
  const std::string number = label.substr(begin, unit - begin);
  if (number.empty() || std::isdigit(static_cast<unsigned char>(number.back())) == 0)
    return std::nullopt;
  // In "19.5 mm" the unit is at 4 and begin at 0, which leaves "19.5"; the point at 2 then gives 4
  // - 2 - 1 = 1 decimal.
  const std::size_t point = number.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(number.size() - point - 1);
}

// Collects figures over many calls until take() moves them out. Until then figures are only
// appended, so an index into figures_m stays right where a pointer would not.
class Figure_builder {
 public:
  explicit Figure_builder(std::vector<std::string>& messages) : messages_m(messages) {}

  void graphic(const Gsps_graphic& g) {
    if (g.filled) note(g, "filled; drawn as an outline");
    const Figure_type* type = figure_type_of_layer(g.layer);
    // An object that does not fit the shape of its layer's type is not lost: any_layer then judges
    // it by its graphic type alone.
    if (type != nullptr && own_layer(g, *type)) return;
    any_layer(g);
  }

  void text(const Gsps_text& t) {
    const Figure_type* type = figure_type_of_layer(t.layer);
    if (type != nullptr && is_measurement(type->kind)) {
      // The label of the first measurement of its layer without one.
      for (Figure& f : figures_m)
        if (f.type == type->type && !f.label) {
          // The text must have an anchor, which the reader sees to by storing none without. Of two
          // unlabelled distances the first text labels the first and the second text the other,
          // since a figure with a label is passed over.
          f.label = pixel_of(*t.anchor);
          f.precision = decimals_shown(t.text);
          return;
        }
      messages_m.push_back("text object " + std::to_string(t.number) + " on layer \"" + t.layer +
                           "\" labels no measurement; left out");
      return;
    }
    Figure f;
    f.type = type != nullptr && type->kind == Figure_kind::text ? type->type : "annotation_text";
    f.kind = Figure_kind::text;
    f.points = {pixel_of(*t.anchor)};
    f.text = t.text;
    figures_m.push_back(std::move(f));
  }

  std::vector<Figure> take() {
    if (pending_line_m) {
      add("annotation_line", Figure_kind::line, *pending_line_m);
      messages_m.push_back("an angle's first line has no second line; imported as a line");
      pending_line_m.reset();
    }
    return std::move(figures_m);
  }

 private:
  void note(const Gsps_graphic& g, const std::string& what) {
    messages_m.push_back("graphic object " + std::to_string(g.number) + " (" + g.type +
                         ") on layer \"" + g.layer + "\": " + what);
  }

  void add(const std::string& type, Figure_kind kind, std::vector<QK_Point> points) {
    Figure f;
    f.type = type;
    f.kind = kind;
    f.points = std::move(points);
    figures_m.push_back(std::move(f));
  }

  // False lets own_layer fail, after which any_layer tries the same points again and writes the
  // message.
  bool add_if(const Figure_type& t, std::optional<std::vector<QK_Point>> points) {
    if (points) add(t.type, t.kind, std::move(*points));
    return points.has_value();
  }

  // The objects of this system's own layers become the overlays they came
  // from; false when the object is not of its layer's shape.
  bool own_layer(const Gsps_graphic& g, const Figure_type& t) {
    const std::size_t n = g.points.size();
    const bool polyline = g.type == "POLYLINE";
    switch (t.kind) {
      case Figure_kind::line:
      case Figure_kind::distance:
        if (!polyline || n != 2) return false;
        add(t.type, t.kind, pixels_of(g.points));
        return true;
      case Figure_kind::arrow:
        // The shaft, then the head (a closed triangle) whose second point is
        // the tip.
        if (polyline && n == 4 && last_arrow_m && same(g.points[0], g.points[3])) {
          // The tip replaces the end of the shaft: a shaft (2.5, 5.5) to (9.5, 5.5) and a tip at
          // (12.5, 5.5) become one arrow from (2, 5) to (12, 5).
          figures_m[*last_arrow_m].points[1] = pixel_of(g.points[1]);
          last_arrow_m.reset();
          return true;
        }
        if (!polyline || n != 2) return false;
        add(t.type, t.kind, pixels_of(g.points));
        last_arrow_m = figures_m.size() - 1;
        return true;
      case Figure_kind::angle:
        if (!polyline || n != 2) return false;
        // Lines on an angle layer pair up in the order they come: the first is held back, the
        // second completes a figure of four points, two for each line.
        if (!pending_line_m) {
          pending_line_m = pixels_of(g.points);
        } else {
          std::vector<QK_Point> points = *pending_line_m;
          for (const QK_Point& p : pixels_of(g.points)) points.push_back(p);
          pending_line_m.reset();
          add(t.type, t.kind, std::move(points));
        }
        return true;
      case Figure_kind::region: {
        if (!polyline || n < 4 || !same(g.points.front(), g.points.back())) return false;
        // Drops the repeated first point, so a closed triangle of four points gives three
        // vertices.
        std::vector<Gsps_position> open(g.points.begin(), g.points.end() - 1);
        add(t.type, t.kind, pixels_of(open));
        return true;
      }
      case Figure_kind::circle:
      case Figure_kind::stat_circle:
        return g.type == "CIRCLE" && add_if(t, circle_points(g));
      case Figure_kind::ellipse:
        return g.type == "ELLIPSE" && add_if(t, ellipse_points(g));
      case Figure_kind::polyline:
        if (!polyline || n < 2) return false;
        add(t.type, t.kind, pixels_of(g.points));
        return true;
      case Figure_kind::point:
        if (g.type != "POINT" || n != 1) return false;
        add(t.type, t.kind, pixels_of(g.points));
        return true;
      case Figure_kind::text:
        return false;
    }
    return false;
  }

  void any_layer(const Gsps_graphic& g) {
    const std::size_t n = g.points.size();
    if (g.type == "POLYLINE") {
      if (n >= 2)
        add("annotation_polyline", Figure_kind::polyline, pixels_of(g.points));
      else
        note(g, "a polyline of one point; left out");
    } else if (g.type == "CIRCLE") {
      if (auto points = circle_points(g))
        add("annotation_circle", Figure_kind::circle, *points);
      else
        note(g, std::to_string(n) + " points, not the centre and a point of the rim; left out");
    } else if (g.type == "ELLIPSE") {
      if (auto points = ellipse_points(g))
        add("annotation_ellipse", Figure_kind::ellipse, *points);
      else
        note(g, n == 4 ? "an ellipse turned against the image's rows has no overlay type; left out"
                       : std::to_string(n) + " points, not the ends of two axes; left out");
    } else if (g.type == "POINT") {
      if (n >= 1) add("annotation_point", Figure_kind::point, {pixel_of(g.points[0])});
      if (n > 1) note(g, "more than one point; the first one is imported");
    } else if (g.type == "INTERPOLATED") {
      note(g, "an interpolated curve has no overlay type; left out");
    } else {
      note(g, "an unknown graphic type; left out");
    }
  }

  std::vector<std::string>& messages_m;
  std::vector<Figure> figures_m;
  std::optional<std::size_t> last_arrow_m;              // an arrow still without its head
  std::optional<std::vector<QK_Point>> pending_line_m;  // an angle's first line
};

Presentation_settings settings_of(const Gsps_contents& c, const View_image& image,
                                  std::vector<std::string>& messages) {
  Presentation_settings s;
  s.rotation = c.rotation;
  s.flip = c.flip;
  const int columns = image.facts().columns_m;
  const int rows = image.facts().rows_m;
  s.right = columns;
  s.bottom = rows;
  if (c.area) {
    // The corners as if the image were unturned, limited to the image.
    const auto limit = [](long v, int high) {
      return static_cast<int>(std::clamp<long>(v, 1, high));
    };
    // The two corners may come in either order, as they can for a turned or mirrored display:
    // columns 400 and 101 give left 101 and right 400.
    s.left = limit(std::min(c.area->tlhc_x, c.area->brhc_x), columns);
    s.right = limit(std::max(c.area->tlhc_x, c.area->brhc_x), columns);
    s.top = limit(std::min(c.area->tlhc_y, c.area->brhc_y), rows);
    s.bottom = limit(std::max(c.area->tlhc_y, c.area->brhc_y), rows);
    // Tests the corners as read, because the limited ones hide the case: columns 600 to 700 on an
    // image 512 wide have become 512 to 512, a strip one pixel wide.
    if (std::max(c.area->tlhc_x, c.area->brhc_x) < 1 ||
        std::min(c.area->tlhc_x, c.area->brhc_x) > columns ||
        std::max(c.area->tlhc_y, c.area->brhc_y) < 1 ||
        std::min(c.area->tlhc_y, c.area->brhc_y) > rows) {
      messages.push_back(
          "the displayed area lies outside the image; the view shows the whole image");
      s.left = s.top = 1;
      s.right = columns;
      s.bottom = rows;
    }
  }
  // Decided after the limiting, so an area reaching past all edges of the image counts as the
  // whole of it.
  s.whole_image = s.left == 1 && s.top == 1 && s.right == columns && s.bottom == rows;
  if (c.window_center && c.window_width) {
    s.has_window = true;
    s.window_center = *c.window_center;
    s.window_width = *c.window_width;
  }
  return s;
}

}  // namespace

std::vector<Figure> figures_of_gsps(const Gsps_contents& contents,
                                    std::vector<std::string>& messages) {
  // Item by item, as the file has them: within an item the graphics first,
  // so that a measurement's label finds its measurement.
  Figure_builder builder(messages);
  std::size_t g = 0;
  std::size_t t = 0;
  while (g < contents.graphics.size() || t < contents.texts.size()) {
    // The lowest item number still waiting in either list; INT_MAX stands for a list that is used
    // up. Graphics of items 1 and 3 with texts of items 1 and 2 are taken as 1, 2, 3.
    const int item = std::min(g < contents.graphics.size() ? contents.graphics[g].item : INT_MAX,
                              t < contents.texts.size() ? contents.texts[t].item : INT_MAX);
    for (; g < contents.graphics.size() && contents.graphics[g].item == item; ++g)
      builder.graphic(contents.graphics[g]);
    for (; t < contents.texts.size() && contents.texts[t].item == item; ++t)
      builder.text(contents.texts[t]);
  }
  return builder.take();
}

void import_gsps_contents(Viewer_view& view, int image_index, const Gsps_contents& contents,
                          Gsps_import_result& result) {
  const View_image* image = view.get_image(image_index);
  if (image == nullptr) return;
  result.messages.insert(result.messages.end(), contents.messages.begin(), contents.messages.end());
  Record_store& store = view.get_record_store();
  for (const Figure& figure : figures_of_gsps(contents, result.messages)) {
    const Pipe_overlay made = record_of_figure(figure);
    Pipe_overlay& record = store.create_record(image_index, store.allocate_id(image_index));
    for (const auto& [key, value] : made.entries()) record.put_value(key, value);
  }
  result.overlays = view.restore_records(image_index, &result.messages);
  apply_presentation(view, image_index, settings_of(contents, *image, result.messages),
                     result.messages);
}

bool import_gsps(Viewer_view& view, const std::string& path, Gsps_import_result& result,
                 std::string& error) {
  const int index = view.get_active_image();
  const View_image* image = view.get_image(index);
  if (image == nullptr) {
    error = "the view shows no image to import " + path + " onto";
    return false;
  }
  Gsps_contents contents;
  // Reading comes before any change to the view, so a refused file leaves the view as it was.
  if (!read_gsps_file(path, image_identity(*image), contents, error)) return false;
  import_gsps_contents(view, index, contents, result);
  return true;
}

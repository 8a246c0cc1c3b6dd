/*
 * Converts the real-valued coordinates of SR graphic items into integer pixel shapes for the
 * overlays. cad_outline checks the number of points and that they are finite before it looks at
 * the type, and the conversion helpers rely on those checks. An upright ellipse or a circle stays
 * an ellipse with radii, while a turned ellipse is sampled into short lines. middle() then works
 * on whichever shape was filled in.
 */
#include "viewer/cad_sr_graphics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "overlay/record_keys.h"

namespace {

// Segments of the polyline that stands for a turned ellipse.
constexpr int ellipse_segments = 36;
// Axes within this many pixels of horizontal and vertical count as upright.
constexpr double upright_tolerance = 0.5;

struct Real_point {
  double x;
  double y;
};

std::vector<Real_point> pairs(const std::vector<float>& data) {
  std::vector<Real_point> points;
  // The bound i + 1 drops an odd value at the end: five values give two points.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) points.push_back({data[i], data[i + 1]});
  return points;
}

// Rounds down, not towards zero, so 12.9 gives 12 and -0.5 gives -1, outside the image. The clamp
// must come before the cast, because converting an out-of-range double to an integer is undefined.
// NaN would pass the clamp, so callers check for finite values first.
QK_Point pixel_of(double x, double y) {
  return {clamp_coordinate(static_cast<long long>(std::floor(std::clamp(x, -1e9, 1e9)))),
          clamp_coordinate(static_cast<long long>(std::floor(std::clamp(y, -1e9, 1e9))))};
}

int rounded_length(double length) {
  // Only the upper end needs a limit, since the lengths come from hypot and are not negative.
  return clamp_coordinate(static_cast<long long>(std::lround(std::min(length, 1e9))));
}

// Needs exactly four finite points, which cad_outline ensures.
std::optional<Cad_outline> ellipse_outline(const std::vector<Real_point>& p, std::string& note) {
  // Major axis p0-p1, minor axis p2-p3.
  const Real_point centre{(p[0].x + p[1].x) / 2.0, (p[0].y + p[1].y) / 2.0};
  const double major = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) / 2.0;
  const double minor = std::hypot(p[3].x - p[2].x, p[3].y - p[2].y) / 2.0;
  const double angle = std::atan2(p[1].y - p[0].y, p[1].x - p[0].x);
  Cad_outline outline;
  // Both axes must lie along the pixel grid. Ends (10, 20), (50, 20), (30, 10), (30, 30) count as
  // horizontal and give centre (30, 20), xradius 20 and yradius 10. When the major axis is
  // vertical the radii swap.
  const bool horizontal = std::fabs(p[1].y - p[0].y) <= upright_tolerance &&
                          std::fabs(p[3].x - p[2].x) <= upright_tolerance;
  const bool vertical = std::fabs(p[1].x - p[0].x) <= upright_tolerance &&
                        std::fabs(p[3].y - p[2].y) <= upright_tolerance;
  if (horizontal || vertical) {
    outline.has_ellipse = true;
    outline.centre = pixel_of(centre.x, centre.y);
    outline.xradius = rounded_length(horizontal ? major : minor);
    outline.yradius = rounded_length(horizontal ? minor : major);
    return outline;
  }
  // The loop makes one point more than there are segments: point 0 only sets the start, and the
  // last one, at a full turn, closes the curve.
  QK_Point previous;
  for (int i = 0; i <= ellipse_segments; ++i) {
    const double t = 2.0 * std::numbers::pi * i / ellipse_segments;
    const double u = major * std::cos(t);
    const double v = minor * std::sin(t);
    // (u, v) lies on the unturned ellipse; it is rotated by the angle and then moved to the
    // centre. With t = 0 and 90 degrees this is the centre plus (0, major).
    const QK_Point point = pixel_of(centre.x + u * std::cos(angle) - v * std::sin(angle),
                                    centre.y + u * std::sin(angle) + v * std::cos(angle));
    if (i > 0) outline.lines.emplace_back(previous, point);
    previous = point;
  }
  note = "ELLIPSE turned by " + std::to_string(std::lround(angle * 180.0 / std::numbers::pi)) +
         " degrees, shown as a polyline along it";
  return outline;
}

}  // namespace

QK_Point Cad_outline::middle() const {
  if (has_ellipse) return centre;
  std::vector<QK_Point> all = points;
  for (const QK_Line& line : lines) {
    all.push_back(line.first_m);
    all.push_back(line.second_m);
  }
  if (all.empty()) return {};
  const auto [left, right] = std::minmax_element(
      all.begin(), all.end(), [](const QK_Point& a, const QK_Point& b) { return a.x_m < b.x_m; });
  const auto [top, bottom] = std::minmax_element(
      all.begin(), all.end(), [](const QK_Point& a, const QK_Point& b) { return a.y_m < b.y_m; });
  // The sum is formed in long long because two large int coordinates could overflow; an odd sum
  // such as 3 + 8 gives 5.
  return {static_cast<int>((static_cast<long long>(left->x_m) + right->x_m) / 2),
          static_cast<int>((static_cast<long long>(top->y_m) + bottom->y_m) / 2)};
}

std::optional<QK_Point> cad_pixel(float column, float row) {
  if (!std::isfinite(column) || !std::isfinite(row)) return std::nullopt;
  return pixel_of(column, row);
}

std::optional<Cad_outline> cad_outline(const std::string& graphic_type,
                                       const std::vector<float>& data, std::string& why,
                                       std::string& note) {
  const std::vector<Real_point> p = pairs(data);
  if (p.size() > max_cad_graphic_points) {
    why = graphic_type + " with " + std::to_string(p.size()) + " points (at most " +
          std::to_string(max_cad_graphic_points) + " are taken)";
    return std::nullopt;
  }
  for (const Real_point& point : p) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
      why = graphic_type + " with a coordinate that is not a number";
      return std::nullopt;
    }
  }
  // Sets why and hands back nullopt, so a branch can refuse in a single return.
  auto wrong_count = [&](const char* expected) {
    why = graphic_type + " with " + std::to_string(p.size()) + " points (" + expected + ")";
    return std::nullopt;
  };
  Cad_outline outline;
  if (graphic_type == "POINT" || graphic_type == "MULTIPOINT") {
    if (p.empty() || (graphic_type == "POINT" && p.size() != 1))
      return wrong_count(graphic_type == "POINT" ? "one" : "one or more");
    for (const Real_point& point : p) outline.points.push_back(pixel_of(point.x, point.y));
    return outline;
  }
  if (graphic_type == "POLYLINE") {
    if (p.size() < 2) return wrong_count("two or more");
    // Vertices in one pixel make one vertex; a line within one pixel is a dot.
    for (std::size_t i = 1; i < p.size(); ++i) {
      // Lines are compared after conversion to pixels: (1.2, 1.2), (1.8, 1.4), (5, 1) leaves one
      // line from (1, 1) to (5, 1), as the first two points share a pixel.
      const QK_Line line(pixel_of(p[i - 1].x, p[i - 1].y), pixel_of(p[i].x, p[i].y));
      if (line.first_m != line.second_m) outline.lines.push_back(line);
    }
    if (outline.lines.empty()) outline.points.push_back(pixel_of(p[0].x, p[0].y));
    return outline;
  }
  if (graphic_type == "CIRCLE") {
    if (p.size() != 2) return wrong_count("centre and a point of the rim");
    outline.has_ellipse = true;
    outline.centre = pixel_of(p[0].x, p[0].y);
    // The radius is the distance between the two points: centre (10, 10) and rim (13, 14) give 5.
    outline.xradius = outline.yradius =
        rounded_length(std::hypot(p[1].x - p[0].x, p[1].y - p[0].y));
    return outline;
  }
  if (graphic_type == "ELLIPSE") {
    if (p.size() != 4) return wrong_count("the ends of both axes");
    return ellipse_outline(p, note);
  }
  why = "graphic type \"" + graphic_type + "\", which this viewer does not show";
  return std::nullopt;
}

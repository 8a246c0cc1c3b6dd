// The graphic data of a CAD finding in image pixels: the marker point and
// one outline (a polyline, point markers or an axis-aligned ellipse). SR
// coordinates are column/row pairs of reals with 0.0\0.0 at the image's
// upper-left corner, so pixel (i, j) holds [i, i + 1) x [j, j + 1).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/qk_types.h"

// The most column/row pairs taken from one graphic item.
inline constexpr std::size_t max_cad_graphic_points = 10000;

struct Cad_outline {
  std::vector<QK_Line> lines;    // a polyline, or
  std::vector<QK_Point> points;  // point markers, or
  bool has_ellipse = false;      // one ellipse
  QK_Point centre;
  int xradius = 0;
  int yradius = 0;

  bool empty() const { return lines.empty() && points.empty() && !has_ellipse; }
  // The middle of the outline's bounding box.
  QK_Point middle() const;
};

// The pixel holding an SR coordinate pair; nullopt for non-finite values.
std::optional<QK_Point> cad_pixel(float column, float row);

// One graphic item as an outline. `data` holds column/row pairs. Returns
// nullopt with `why` set for a type it cannot show or a wrong number of
// points. A turned ellipse becomes a polyline along it, and `note` says so.
std::optional<Cad_outline> cad_outline(const std::string& graphic_type,
                                       const std::vector<float>& data, std::string& why,
                                       std::string& note);

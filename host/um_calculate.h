// Geometry in millimetres and degrees, from image pixels and the spacing of
// the image: the host utility functions behind the distance, angle and area
// measurements.
//
// Spacings come in the order a DICOM spacing source gives them: `a` is the
// distance between adjacent rows (along y), `b` between adjacent columns
// (along x), both in millimetres per pixel.
#pragma once

#include <iterator>
#include <vector>

#include "host/qk_types.h"

// Length in mm of the segment p1-p2 (image pixels).
double UM_calculate_distance(QK_Point p1, QK_Point p2, double a, double b);

// Which ends of two lines the closing line of an angle joins: the tens digit
// is the end of the first line (0 first end, 1 second end), the units digit
// the end of the second line. The other two ends form the vertex.
enum Angle_position : int {
  ANGLE_POSITION_UNKNOWN = -1,
  ANGLE_FIRST_FIRST = 0,    // first line first end - second line first end
  ANGLE_FIRST_SECOND = 1,   // first line first end - second line second end
  ANGLE_SECOND_FIRST = 10,  // first line second end - second line first end
  ANGLE_SECOND_SECOND = 11  // first line second end - second line second end
};

// The angle in degrees, in [0, 180], between two lines in image pixels, with
// y scaled by the pixel aspect ratio (vertical / horizontal pixel size; 1.0
// for square pixels, and taken as 1.0 when it is not a positive number).
//
// The vertex is where the lines meet: for lines that are not parallel, the
// end of each line nearer to the crossing of the two infinite lines (a line
// drawn from where the other ends shares its vertex); for parallel lines the
// two nearest ends, one of each line. The angle is the one between the
// directions from the vertex ends to the other ends, and `position` names
// those other ends. A line of zero length gives 0 degrees.
double UM_calculate_angle(const QK_Line& first, const QK_Line& second, double aspect,
                          Angle_position& position);

// Area in mm^2 of a closed polygon given by its vertices (image pixels).
double UM_calculate_area(const std::vector<QK_Point>& vertices, double a, double b);

// The same for a polygon given as its list of edges (edge i runs from vertex
// i to vertex i + 1). A last edge that does not end at the first vertex (a
// polygon still being drawn) is closed back to it.
template <class Edges>
double UM_calculate_area(const Edges& edges, double a, double b) {
  std::vector<QK_Point> vertices;
  vertices.reserve(static_cast<std::size_t>(std::distance(std::begin(edges), std::end(edges))) + 1);
  for (const QK_Line& edge : edges) vertices.push_back(edge.first_m);
  if (!vertices.empty()) {
    const QK_Point& last_end = std::prev(std::end(edges))->second_m;
    if (!(last_end == vertices.front())) vertices.push_back(last_end);
  }
  return UM_calculate_area(vertices, a, b);
}

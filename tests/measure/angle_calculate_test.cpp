// UM_calculate_angle, UM_calculate_distance and UM_calculate_area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>

#include "host/um_calculate.h"

namespace {

// Checks the angle together with the reported position. The position names the outer end of each
// line, those away from the vertex: when the first line's second end meets the second line's first
// end, the result is ANGLE_FIRST_SECOND. For lines that do not touch, the nearest pair of ends
// serves as the vertex.
TEST(Angle_calculation, VertexPositionAndDegrees) {
  struct Case {
    const char* name;
    QK_Line first;
    QK_Line second;
    double aspect;
    double degrees;
    Angle_position position;
  };
  // As the aspect ratio scales y, a line towards (100, 100) becomes one towards (100, 57.7), and
  // its 45 degrees turn into 30.
  const double tan30 = std::tan(30.0 * 3.14159265358979323846 / 180.0);
  // In the first "apart" case the nearest ends are (40, 0) and (60, -30). Seen from there the
  // lines run along (-40, 0) and (70, -70), whose cosine is -0.707, so 135 degrees.
  const Case cases[] = {
      {"shared vertex, right angle",
       {100, 100, 200, 100},
       {200, 100, 200, 0},
       1.0,
       90.0,
       ANGLE_FIRST_SECOND},
      {"shared vertex, 45 degrees",
       {100, 0, 0, 0},
       {0, 0, 100, 100},
       1.0,
       45.0,
       ANGLE_FIRST_SECOND},
      {"non-square pixels scale y",
       {100, 0, 0, 0},
       {0, 0, 100, 100},
       tan30,
       30.0,
       ANGLE_FIRST_SECOND},
      {"apart, vertex at the first line's second end",
       {0, 0, 40, 0},
       {60, -30, 130, -100},
       1.0,
       135.0,
       ANGLE_FIRST_SECOND},
      {"apart, vertex at both first ends",
       {100, 0, 200, 0},
       {90, 10, 50, 50},
       1.0,
       135.0,
       ANGLE_SECOND_SECOND},
      {"apart, vertex at both second ends",
       {200, 0, 100, 0},
       {50, 50, 90, 10},
       1.0,
       135.0,
       ANGLE_FIRST_FIRST},
      {"apart, vertex at the first's first end and the second's second end",
       {100, 0, 200, 0},
       {50, 50, 90, 10},
       1.0,
       135.0,
       ANGLE_SECOND_FIRST},
      {"parallel lines: the nearest ends",
       {0, 0, 100, 0},
       {0, 10, 100, 10},
       1.0,
       0.0,
       ANGLE_SECOND_SECOND},
      // The cosine of these comes out as 1.0000000000000002 before the clamp.
      {"collinear, cosine rounded beyond 1",
       {0, 0, 1, 5},
       {0, 0, 2, 10},
       1.0,
       0.0,
       ANGLE_SECOND_SECOND},
      {"a zero-length line", {5, 5, 5, 5}, {0, 0, 10, 0}, 1.0, 0.0, ANGLE_FIRST_SECOND},
      {"an unusable aspect counts as square",
       {100, 0, 0, 0},
       {0, 0, 100, 100},
       std::numeric_limits<double>::quiet_NaN(),
       45.0,
       ANGLE_FIRST_SECOND},
      {"a negative aspect counts as square",
       {100, 0, 0, 0},
       {0, 0, 100, 100},
       -2.0,
       45.0,
       ANGLE_FIRST_SECOND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from the unknown position shows that the call really sets it, even for a line of
    // zero length.
    Angle_position position = ANGLE_POSITION_UNKNOWN;
    const double degrees = UM_calculate_angle(c.first, c.second, c.aspect, position);
    // A cosine just above 1 passed to acos, or a division by a zero length, would end as NaN.
    ASSERT_FALSE(std::isnan(degrees));
    EXPECT_NEAR(degrees, c.degrees, 1e-9);
    EXPECT_EQ(position, c.position);
  }
}

// The first spacing applies to y and the second to x: 10 pixels down at 0.5 give 5, and 10 pixels
// across at 0.1 give 1. In the last check the ends lie 4294967295 apart, more than an int holds,
// so the difference must not be taken in int.
TEST(Distance_calculation, SpacingsAreRowsThenColumns) {
  EXPECT_DOUBLE_EQ(UM_calculate_distance({0, 0}, {3, 4}, 1.0, 1.0), 5.0);
  EXPECT_DOUBLE_EQ(UM_calculate_distance({0, 0}, {0, 10}, 0.5, 0.1), 5.0);
  EXPECT_DOUBLE_EQ(UM_calculate_distance({0, 0}, {10, 0}, 0.5, 0.1), 1.0);
  // Far ends do not overflow.
  EXPECT_GT(UM_calculate_distance({-2147483647 - 1, 0}, {2147483647, 0}, 1.0, 1.0), 4e9);
}

// Ten by ten pixels at 0.5 and 0.2 give 5 * 2 = 10, and reversing the points must not make the
// area negative. Two edges that leave a gap are treated as closed: (0, 0), (10, 0), (0, 10) is a
// triangle of 50. Two points enclose nothing and give 0.
TEST(Area_calculation, ClosedPolygonsInEitherOrientation) {
  const std::vector<QK_Point> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_DOUBLE_EQ(UM_calculate_area(square, 0.5, 0.2), 10.0);
  const std::vector<QK_Point> reversed(square.rbegin(), square.rend());
  EXPECT_DOUBLE_EQ(UM_calculate_area(reversed, 0.5, 0.2), 10.0);
  // Edges, closed or not, give the same area.
  const std::list<QK_Line> edges{{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}};
  EXPECT_DOUBLE_EQ(UM_calculate_area(edges, 1.0, 1.0), 100.0);
  const std::vector<QK_Line> open{{0, 0, 10, 0}, {10, 0, 0, 10}};
  EXPECT_DOUBLE_EQ(UM_calculate_area(open, 1.0, 1.0), 50.0);
  EXPECT_DOUBLE_EQ(UM_calculate_area(std::vector<QK_Point>{{1, 1}, {5, 5}}, 1.0, 1.0), 0.0);
}

}  // namespace

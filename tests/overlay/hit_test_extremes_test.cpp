// Hit tests on shapes at the ends of the int range, as damaged or hostile
// stored records give them: the answers stay sound and no arithmetic
// overflows (the test build traps signed overflow).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "overlay/hit_test.h"
#include "tests/support/test_host.h"

namespace {

constexpr int lo = INT_MIN;
constexpr int hi = INT_MAX;

TEST(Hit_test_extremes, TriangleSpanningTheIntRange) {
  int where = -1;
  // The press at the origin lies inside; the edge products need 66 bits.
  EXPECT_EQ(win_check_triangle_point({lo, lo}, {hi, lo}, {0, hi}, 0, 0, where), 1);
  EXPECT_EQ(where, 2);
  EXPECT_EQ(win_check_triangle_point({lo, lo}, {hi, lo}, {0, hi}, lo, hi, where), 0);
  EXPECT_EQ(where, 0);
  // A point on the bottom edge.
  EXPECT_EQ(win_check_triangle_point({lo, lo}, {hi, lo}, {0, hi}, 5, lo, where), 1);
  EXPECT_EQ(where, 1);
}

TEST(Hit_test_extremes, LinesAndPointsAtTheEnds) {
  int where = -1;
  EXPECT_EQ(win_check_line_point({{lo, lo}, {hi, hi}}, 0, 0, where), 1);
  EXPECT_EQ(where, 3);
  EXPECT_EQ(win_check_line_point({{lo, lo}, {hi, hi}}, lo + 2, lo, where), 1);
  EXPECT_EQ(where, 1);
  EXPECT_EQ(win_check_line_point({{hi, 0}, {hi, 0}}, hi, 0, where), 1);
  EXPECT_EQ(win_check_line_point({{lo, lo}, {hi, hi}}, 100, -100, where), 0);
  EXPECT_TRUE(within_tolerance({lo, hi}, lo, hi));
  EXPECT_FALSE(within_tolerance({lo, hi}, hi, lo));
  EXPECT_DOUBLE_EQ(dist2_line_point({{lo, 0}, {hi, 0}}, 0, 3), 9.0);
  EXPECT_EQ(manhattan_dist_point_point({lo, lo}, {hi, hi}), INT_MAX);
  EXPECT_DOUBLE_EQ(dist_point_point({lo, 0}, {hi, 0}), 4294967295.0);
}

TEST(Hit_test_extremes, CirclesAndEllipsesWithHugeRadii) {
  Test_pipeline pipe;  // identity mapping
  int where = -1;
  EXPECT_EQ(check_circle_point({{hi, 0}, hi, hi}, &pipe, hi, 0, where), 1);
  EXPECT_EQ(where, 1);
  EXPECT_EQ(check_circle_interior({{0, 0}, hi, hi}, &pipe, lo, 0), 0);
  EXPECT_EQ(check_ellipse_point({{0, 0}, lo, lo}, &pipe, 0, 0, where), 1);
  EXPECT_EQ(where, 1);
  // Radii of INT_MAX and |INT_MIN| from the lowest corner: the far corner
  // lands at (-1, 0), next to the press.
  EXPECT_EQ(check_ellipse_point({{lo, lo}, hi, lo}, &pipe, 0, 0, where), 1);
  EXPECT_EQ(where, 2);
  EXPECT_EQ(check_ellipse_point({{lo, lo}, hi, lo}, &pipe, hi, hi, where), 0);
}

}  // namespace

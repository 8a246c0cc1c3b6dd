// The outline geometry: crossings, the centre, quarter turns and mirroring.
#include <gtest/gtest.h>

#include <vector>

#include "measure/area_overlay.h"
#include "measure/base_area_geometry.h"
#include "tests/measure/stat_test_host.h"

namespace {

// Checks the outline functions on small hand-computed figures, then the same turns and mirrorings
// through the overlay. closed() builds an edge list from points, the function under test changes
// it in place, and vertices() reads the corners back for comparison. The turning and mirroring
// functions take the doubled centre, which keeps half-pixel centres in whole numbers.
struct Crossing_case {
  const char* name;
  QK_Line a;
  QK_Line b;
  bool crosses;
};

class Crossing_table : public testing::TestWithParam<Crossing_case> {};

TEST_P(Crossing_table, FollowsTheSegmentRule) {
  const Crossing_case& c = GetParam();
  EXPECT_EQ(lines_cross(c.a, c.b), c.crosses);
  // The answer must not depend on which segment comes first.
  EXPECT_EQ(lines_cross(c.b, c.a), c.crosses);
}

// In would_cross_if_longer the lines would meet at (5, 5), past the end (4, 4). In far_coordinates
// the ends lie 4000000000 apart, more than a 32-bit int holds, so the differences need a wider
// type.
INSTANTIATE_TEST_SUITE_P(
    Segments, Crossing_table,
    testing::Values(Crossing_case{"x_shape", {0, 0, 10, 10}, {0, 10, 10, 0}, true},
                    Crossing_case{"apart", {0, 0, 10, 0}, {0, 5, 10, 5}, false},
                    Crossing_case{"would_cross_if_longer", {0, 0, 4, 4}, {0, 10, 10, 0}, false},
                    // Touching at a single point counts as crossing.
                    Crossing_case{"t_junction", {0, 0, 10, 0}, {5, 0, 5, 8}, true},
                    Crossing_case{"shared_end", {0, 0, 10, 0}, {10, 0, 10, 10}, true},
                    // Collinear overlapping edges do not.
                    Crossing_case{"collinear_overlap", {0, 0, 10, 0}, {5, 0, 15, 0}, false},
                    Crossing_case{"parallel", {0, 0, 10, 10}, {0, 1, 10, 11}, false},
                    Crossing_case{"far_coordinates",
                                  {-2000000000, 0, 2000000000, 0},
                                  {0, -2000000000, 0, 2000000000},
                                  true}),
    [](const testing::TestParamInfo<Crossing_case>& info) { return std::string(info.param.name); });

// The modulo joins the last point to the first, so three points give three edges. No points give
// no edges.
std::vector<QK_Line> closed(const std::vector<QK_Point>& points) {
  std::vector<QK_Line> edges;
  for (std::size_t i = 0; i < points.size(); ++i)
    edges.emplace_back(points[i], points[(i + 1) % points.size()]);
  return edges;
}

// Reads first ends only, so a gap between two edges would not show here.
std::vector<QK_Point> vertices(const std::vector<QK_Line>& edges) {
  std::vector<QK_Point> v;
  for (const QK_Line& e : edges) v.push_back(e.first_m);
  return v;
}

TEST(Outline_center, EvensTheParitiesOfTheBox) {
  // 10 wide and 5 high: widened to 11, so the doubled centre is (11, 5).
  const std::vector<QK_Line> edges = closed({{0, 0}, {10, 0}, {10, 5}});
  EXPECT_EQ(outline_center(edges, false), QK_Point(11, 5));
  // The halves are cut to whole pixels: (11, 5) gives (5, 2).
  EXPECT_EQ(outline_center(edges, true), QK_Point(5, 2));
  EXPECT_EQ(outline_center(closed({{-3, -3}, {-1, -3}, {-1, -1}}), true), QK_Point(-2, -2));
  EXPECT_EQ(outline_center({}, true), QK_Point(0, 0));
}

TEST(Outline_turns, AQuarterTurnKeepsEveryVertexOnAWholePixel) {
  std::vector<QK_Line> edges = closed({{0, 0}, {10, 0}, {10, 5}});
  const QK_Point doubled = outline_center(edges, false);
  turn_outline(edges, doubled, 1);
  // About (5.5, 2.5), clockwise on screen: (x, y) -> (8 - y, x - 3).
  EXPECT_EQ(vertices(edges), (std::vector<QK_Point>{{8, -3}, {8, 7}, {3, 7}}));
  // The turn must move both ends of an edge alike, or the outline would open here.
  EXPECT_EQ(edges.back().second_m, edges.front().first_m);
  // Four turns about the same centre give the outline back.
  turn_outline(edges, doubled, 3);
  EXPECT_EQ(vertices(edges), (std::vector<QK_Point>{{0, 0}, {10, 0}, {10, 5}}));
}

TEST(Outline_turns, MirrorsAboutTheCentre) {
  std::vector<QK_Line> edges = closed({{0, 0}, {10, 0}, {10, 6}});
  // The box is 10 by 6, so the doubled centre is (10, 6) and true turns y into 6 - y.
  mirror_outline(edges, outline_center(edges, false), true);
  EXPECT_EQ(vertices(edges), (std::vector<QK_Point>{{0, 6}, {10, 6}, {10, 0}}));
  // With false, x becomes 10 - x and y stays.
  mirror_outline(edges, outline_center(edges, false), false);
  EXPECT_EQ(vertices(edges), (std::vector<QK_Point>{{10, 6}, {0, 6}, {0, 0}}));
}

class Area_turns : public Stat_fixture<Area_overlay> {
 protected:
  void SetUp() override {
    Pipe_overlay record(id);
    // The first node is repeated at the end: four nodes make three edges.
    record.put_value("nodes", "0:0;10:0;10:5;0:0");
    overlay->restore_state_ex(&record);
  }
};

TEST_F(Area_turns, RotateTakesOnlyMultiplesOfNinety) {
  overlay->rotate(45);
  EXPECT_EQ(vertices(overlay->edges()), (std::vector<QK_Point>{{0, 0}, {10, 0}, {10, 5}}));
  // Being a multiple of ninety is not enough: a negative angle changes nothing either.
  overlay->rotate(-90);
  EXPECT_EQ(vertices(overlay->edges()), (std::vector<QK_Point>{{0, 0}, {10, 0}, {10, 5}}));
  overlay->rotate(180);
  // Twice a quarter turn about (5.5, 2.5).
  EXPECT_EQ(vertices(overlay->edges()), (std::vector<QK_Point>{{11, 5}, {1, 5}, {1, 0}}));
  // The box now spans x 1 to 11 and y 0 to 5, so y becomes 5 - y.
  overlay->flip(1);
  EXPECT_EQ(vertices(overlay->edges()), (std::vector<QK_Point>{{11, 0}, {1, 0}, {1, 5}}));
  EXPECT_EQ(overlay->can_be_rotated(), 1);
}

}  // namespace

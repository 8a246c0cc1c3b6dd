// Hit tests on shapes in image pixels, mapped by a pipeline with
// device = image * 2 + (10, 20), and their device-pixel variants.
#include "overlay/hit_test.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_host.h"

namespace {

// No hit test here reports 7; the codes in use are 0 to 3. A result still equal to 7 therefore
// proves that the function left the argument alone, and did not merely write a zero.
constexpr int untouched = 7;  // the caller's value of `where`

// The two axes have different offsets, so a mix-up of x and y shows in the results. Image point
// (20,20) becomes (2*20+10, 2*20+20) = (50,60), the centre of most round shapes below. The
// pipeline is a member that each test gets afresh, so a test may change a scale without affecting
// the others.
class Hit_test : public testing::Test {
 protected:
  Hit_test() {
    pipe_m.scale_x_m = 2.0;
    pipe_m.scale_y_m = 2.0;
    pipe_m.offset_x_m = 10.0;
    pipe_m.offset_y_m = 20.0;
  }
  // transform_point() rewrites its argument, so the point is taken by value and the caller's image
  // point stays as it was. For example, (20,0) comes back as (50,20).
  QK_Point device(QK_Point p) const {
    pipe_m.transform_point(p);
    return p;
  }
  Test_pipeline pipe_m;
};

// One row serves both variants: the line is mapped before use, but the press is in device pixels
// already. On a miss the row expects `untouched` in where; on a hit it expects 1 for the first
// end, 2 for the second end and 3 for the stretch between.
struct Line_case {
  const char* name;
  QK_Line line;  // image pixels
  int x;         // device pixels
  int y;
  int result;
  int where;
};

class Line_hit : public Hit_test, public testing::WithParamInterface<Line_case> {};

// The first call maps the line through the pipeline itself, while the second is handed a line that
// the fixture has already mapped. Both must give the same result and the same where, so a change
// to the tolerance or to the order of the checks has to reach both functions.
TEST_P(Line_hit, ImageAndDeviceVariantsAgree) {
  const Line_case& c = GetParam();
  int where = untouched;
  EXPECT_EQ(check_line_point(c.line, &pipe_m, c.x, c.y, where), c.result);
  EXPECT_EQ(where, c.where);
  where = untouched;
  // where was set back to 7 just before this, otherwise a value left by the first call could
  // satisfy the check on the second.
  const QK_Line on_device(device(c.line.first_m), device(c.line.second_m));
  EXPECT_EQ(win_check_line_point(on_device, c.x, c.y, where), c.result);
  EXPECT_EQ(where, c.where);
}

// Horizontal: device (10,20)-(110,20). Vertical: (50,20)-(50,80).
// Diagonal: (10,20)-(50,60). Zero length: (20,30).
const QK_Line horizontal(0, 0, 50, 0);
// Presses beside this line differ only in x, so they check the tolerance on the other axis.
const QK_Line vertical(20, 0, 20, 30);
// The slope makes the squared distance fractional for some presses, which an integer calculation
// would round.
const QK_Line diagonal(0, 0, 20, 20);
// Both ends map to the same device point, so there is no direction to measure against and the
// distance to that point decides.
const QK_Line zero_length(5, 5, 5, 5);

// A squared distance of 16 still hits and 17 misses. On the diagonal, (33,38) is off by 23 and 18
// from the first end: (23-18)^2/2 = 12.5 hits, while (33,37) gives 6^2/2 = 18 and misses. Near an
// end, a box of 4 pixels each way sets where: (14,24) reports 1, (15,20) reports 3. The box also
// limits the reach past the ends, so (5,20) misses although it lies on the extended line. For a
// zero-length line the box is not enough: (24,31) is inside it, but 4^2+1^2 = 17 misses.
INSTANTIATE_TEST_SUITE_P(
    Points, Line_hit,
    testing::Values(Line_case{"Middle", horizontal, 60, 20, 1, 3},
                    Line_case{"Perpendicular4Below", horizontal, 60, 24, 1, 3},
                    Line_case{"Perpendicular4Above", horizontal, 60, 16, 1, 3},
                    Line_case{"Perpendicular5Below", horizontal, 60, 25, 0, untouched},
                    Line_case{"Perpendicular5Above", horizontal, 60, 15, 0, untouched},
                    Line_case{"FirstEnd", horizontal, 10, 20, 1, 1},
                    Line_case{"FirstEndBoxCorner", horizontal, 14, 24, 1, 1},
                    Line_case{"PastFirstEndBox", horizontal, 15, 20, 1, 3},
                    Line_case{"SecondEndBox", horizontal, 106, 20, 1, 2},
                    Line_case{"PastSecondEndBox", horizontal, 105, 20, 1, 3},
                    Line_case{"Cap4BeforeFirst", horizontal, 6, 20, 1, 1},
                    Line_case{"Cap5BeforeFirst", horizontal, 5, 20, 0, untouched},
                    Line_case{"Cap4BeyondSecond", horizontal, 114, 20, 1, 2},
                    Line_case{"Cap5BeyondSecond", horizontal, 115, 20, 0, untouched},
                    Line_case{"CapCorner", horizontal, 6, 24, 1, 1},
                    Line_case{"CapCornerOut", horizontal, 6, 25, 0, untouched},
                    Line_case{"Vertical4Aside", vertical, 54, 50, 1, 3},
                    Line_case{"Vertical5Aside", vertical, 55, 50, 0, untouched},
                    Line_case{"VerticalCap4", vertical, 50, 84, 1, 2},
                    Line_case{"VerticalCap5", vertical, 50, 85, 0, untouched},
                    Line_case{"DiagonalSquared8", diagonal, 32, 38, 1, 3},
                    Line_case{"DiagonalSquared12_5", diagonal, 33, 38, 1, 3},
                    Line_case{"DiagonalSquared18", diagonal, 33, 37, 0, untouched},
                    Line_case{"BothEndsNearFirstWins", QK_Line(0, 0, 2, 0), 12, 20, 1, 1},
                    Line_case{"ZeroLengthOnIt", zero_length, 20, 30, 1, 1},
                    Line_case{"ZeroLengthSquared16", zero_length, 24, 30, 1, 1},
                    Line_case{"ZeroLengthSquared10", zero_length, 21, 33, 1, 1},
                    Line_case{"ZeroLengthSquared17", zero_length, 24, 31, 0, untouched},
                    Line_case{"Far", horizontal, 300, 300, 0, untouched}),
    [](const auto& info) { return std::string(info.param.name); });

// A triangle miss writes 0 to where instead of leaving it alone, so no row expects `untouched`. An
// edge or a vertex gives 1 and the inside gives 2.
struct Triangle_case {
  const char* name;
  int x;  // device pixels
  int y;
  int result;
  int where;
};

class Triangle_hit : public Hit_test, public testing::WithParamInterface<Triangle_case> {};

// Image (0,0), (20,0), (0,20): device a = (10,20), b = (50,20), c = (10,60).
TEST_P(Triangle_hit, EdgesVerticesInsideOutsideInEitherOrientation) {
  const Triangle_case& c = GetParam();
  // The corner called c in the note above is d here, because c already names the case.
  const QK_Point a(0, 0), b(20, 0), d(0, 20);
  // Swapping the second and third corner reverses the winding, which flips the sign of every edge
  // product. The answers must not change, so the code under test may not assume one orientation.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "clockwise" : "counter-clockwise");
    const QK_Point& second = reversed ? d : b;
    const QK_Point& third = reversed ? b : d;
    int where = untouched;
    EXPECT_EQ(check_triangle_point(a, second, third, &pipe_m, c.x, c.y, where), c.result);
    EXPECT_EQ(where, c.where);
    where = untouched;
    // The corners are mapped one by one in the same order as above, so this call sees the same
    // winding as the pipeline variant.
    EXPECT_EQ(win_check_triangle_point(device(a), device(second), device(third), c.x, c.y, where),
              c.result);
    EXPECT_EQ(where, c.where);
  }
}

// There is no tolerance here, unlike for lines. The slanted edge runs from (50,20) to (10,60),
// where x + y = 70: (30,40) is on it, (29,40) sums to 69 and is inside, and (31,40) sums to 71 and
// is outside. The press (55,20) is in line with edge AB but past B, so a zero product for one edge
// must not count as a hit unless the other edges agree.
INSTANTIATE_TEST_SUITE_P(
    Points, Triangle_hit,
    testing::Values(Triangle_case{"Inside", 15, 25, 1, 2},
                    Triangle_case{"InsideNearHypotenuse", 29, 40, 1, 2},
                    Triangle_case{"EdgeAB", 30, 20, 1, 1}, Triangle_case{"EdgeBC", 30, 40, 1, 1},
                    Triangle_case{"EdgeCA", 10, 40, 1, 1}, Triangle_case{"VertexA", 10, 20, 1, 1},
                    Triangle_case{"VertexB", 50, 20, 1, 1}, Triangle_case{"VertexC", 10, 60, 1, 1},
                    Triangle_case{"OnePixelAboveAB", 30, 19, 0, 0},
                    Triangle_case{"OnePixelBeyondBC", 31, 40, 0, 0},
                    Triangle_case{"OnePixelLeftOfCA", 9, 40, 0, 0},
                    Triangle_case{"OnTheLineBeyondB", 55, 20, 0, 0},
                    Triangle_case{"Far", 200, 200, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Circles and ellipses share this row type, but where does not mean the same for both: a rim hit
// gives 2 on a circle and 0 on an ellipse, where 2 stands for a corner of the box.
struct Round_case {
  const char* name;
  QK_Ellipse shape;  // centre in image pixels
  int x;             // device pixels
  int y;
  int result;
  int where;
};

class Circle_hit : public Hit_test, public testing::WithParamInterface<Round_case> {};

// A circle reports 1 near its centre and 2 near its rim. The space between belongs to neither, so
// a press there is a miss that leaves where unchanged.
TEST_P(Circle_hit, CentreAndRimBand) {
  const Round_case& c = GetParam();
  int where = untouched;
  EXPECT_EQ(check_circle_point(c.shape, &pipe_m, c.x, c.y, where), c.result);
  EXPECT_EQ(where, c.where);
}

// Centre (20,20) and radius 10 in image pixels: device centre (50,60), radius 20.
const QK_Ellipse circle({20, 20}, 10, 10);
// The rim lies within 4 pixels of the centre, so the centre box and the rim band overlap and the
// order of the two checks becomes visible.
const QK_Ellipse small_circle({20, 20}, 1, 1);  // device radius 2

// With radius 20 the rim band runs from 16 to 24 pixels, both included, so 15 and 25 miss. (64,74)
// is sqrt(14^2+14^2), about 19.8, from the centre and hits. (55,60) is just outside the centre box
// and 15 short of the rim. On the small circle, (52,60) lies exactly on the rim yet reports 1,
// because the centre is checked first. (55,60) is 3 past that rim and reports 2, and (57,60) is 5
// past it and misses.
INSTANTIATE_TEST_SUITE_P(Points, Circle_hit,
                         testing::Values(Round_case{"Centre", circle, 50, 60, 1, 1},
                                         Round_case{"CentreBox", circle, 54, 64, 1, 1},
                                         Round_case{"Right16", circle, 66, 60, 1, 2},
                                         Round_case{"Right24", circle, 74, 60, 1, 2},
                                         Round_case{"Right15", circle, 65, 60, 0, untouched},
                                         Round_case{"Right25", circle, 75, 60, 0, untouched},
                                         Round_case{"Left16", circle, 34, 60, 1, 2},
                                         Round_case{"Left24", circle, 26, 60, 1, 2},
                                         Round_case{"Left15", circle, 35, 60, 0, untouched},
                                         Round_case{"Left25", circle, 25, 60, 0, untouched},
                                         Round_case{"Below24", circle, 50, 84, 1, 2},
                                         Round_case{"Below25", circle, 50, 85, 0, untouched},
                                         Round_case{"DiagonalOnRim", circle, 64, 74, 1, 2},
                                         Round_case{"Interior", circle, 55, 60, 0, untouched},
                                         Round_case{"SmallCentre", small_circle, 50, 60, 1, 1},
                                         Round_case{"SmallCentreBox", small_circle, 52, 60, 1, 1},
                                         Round_case{"SmallRim", small_circle, 55, 60, 1, 2},
                                         Round_case{"SmallOutOfBox", small_circle, 57, 60, 0,
                                                    untouched}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hit_test, CircleRadiusIsMappedAlongX) {
  // Mapped along y, the radius would be 30, and the press 24 pixels below the centre would fall 6
  // short of the rim and miss. The hit at 104 and the miss at 105 thus pin the radius to the x
  // scale.
  pipe_m.scale_y_m = 3.0;  // centre (50,80), device radius still 20
  int where = untouched;
  EXPECT_EQ(check_circle_point(circle, &pipe_m, 50, 104, where), 1);
  EXPECT_EQ(where, 2);
  where = untouched;
  EXPECT_EQ(check_circle_point(circle, &pipe_m, 50, 105, where), 0);
  EXPECT_EQ(where, untouched);
}

// There is no where column, because check_circle_interior() gives back nothing but its result.
struct Interior_case {
  const char* name;
  int x;
  int y;
  int result;
};

class Circle_interior : public Hit_test, public testing::WithParamInterface<Interior_case> {};

// Centre (20,20) in image pixels is device (50,60); the radius 20 is device pixels.
TEST_P(Circle_interior, RadiusIsTakenInDevicePixels) {
  const QK_Ellipse shape({20, 20}, 20, 20);
  EXPECT_EQ(check_circle_interior(shape, &pipe_m, GetParam().x, GetParam().y), GetParam().result);
}

// The rim itself is outside: 19 pixels away hits and 20 misses. (64,74) gives 14^2+14^2 = 392,
// below 20^2 = 400, while (65,75) gives 450. The last press is 30 pixels away, which a radius
// doubled to 40 by the pipeline would take in.
INSTANTIATE_TEST_SUITE_P(
    Points, Circle_interior,
    testing::Values(Interior_case{"Centre", 50, 60, 1}, Interior_case{"Inside19", 69, 60, 1},
                    Interior_case{"OnRim", 70, 60, 0}, Interior_case{"Below19", 50, 79, 1},
                    Interior_case{"Below20", 50, 80, 0}, Interior_case{"Diagonal19_8", 64, 74, 1},
                    Interior_case{"Diagonal21_2", 65, 75, 0},
                    Interior_case{"InsideAMappedRadius", 80, 60, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class Ellipse_hit : public Hit_test, public testing::WithParamInterface<Round_case> {};

// An ellipse reports 1 at the centre, 2 at a corner of its box and 0 on the rim. A where of 0 can
// therefore come with a hit, and a caller has to look at the result to tell hit from miss.
TEST_P(Ellipse_hit, CentreCornersAndRimBand) {
  const Round_case& c = GetParam();
  int where = untouched;
  EXPECT_EQ(check_ellipse_point(c.shape, &pipe_m, c.x, c.y, where), c.result);
  EXPECT_EQ(where, c.where);
}

// Centre (20,20), radii 10 and 5 in image pixels: device centre (50,60),
// half-axes 20 and 10, box x 30..70, y 50..70.
const QK_Ellipse ellipse({20, 20}, 10, 5);
// The sign of a radius must not matter: the rim and the corners are the same as for 10 and 5.
const QK_Ellipse negative_radii({20, 20}, -10, -5);
// The half-axes are 2 device pixels, so each corner of the box also falls within the centre's box.
const QK_Ellipse tiny_ellipse({20, 20}, 1, 1);
// The vertical half-axis is 0, so the rim formula would divide by zero. The centre and the
// corners, which lie at (30,60) and (70,60), still work, but there is no rim to hit.
const QK_Ellipse flat_ellipse({20, 20}, 10, 0);

// The rim band is far narrower than the circle's. Along x, the squared ratio to the half-axis is
// (19/20)^2 = 0.9025 at x = 69, a hit, but 0.81 at 68 and 1.1025 at 71, both misses. The corners
// keep a box of 4 pixels: (74,74) hits and (75,74) misses. The order is centre, corner, rim:
// (66,66) gives 0.64 + 0.36 = 1, exactly on the rim, yet reports corner 2.
INSTANTIATE_TEST_SUITE_P(
    Points, Ellipse_hit,
    testing::Values(
        Round_case{"Centre", ellipse, 50, 60, 1, 1}, Round_case{"CentreBox", ellipse, 54, 64, 1, 1},
        Round_case{"CornerRightBottom", ellipse, 70, 70, 1, 2},
        Round_case{"CornerBoxEdge", ellipse, 74, 74, 1, 2},
        Round_case{"CornerRightTop", ellipse, 66, 46, 1, 2},
        Round_case{"CornerLeftBottom", ellipse, 30, 70, 1, 2},
        Round_case{"CornerLeftTop", ellipse, 26, 46, 1, 2},
        Round_case{"CornerBeatsRim", ellipse, 66, 66, 1, 2},
        Round_case{"OutOfBox", ellipse, 75, 74, 0, untouched},
        Round_case{"RimRight", ellipse, 70, 60, 1, 0}, Round_case{"RimLeft", ellipse, 30, 60, 1, 0},
        Round_case{"RimBottom", ellipse, 50, 70, 1, 0}, Round_case{"RimTop", ellipse, 50, 50, 1, 0},
        Round_case{"RimBandInside", ellipse, 69, 60, 1, 0},
        Round_case{"BelowRimBand", ellipse, 68, 60, 0, untouched},
        Round_case{"AboveRimBand", ellipse, 71, 60, 0, untouched},
        Round_case{"Interior", ellipse, 55, 60, 0, untouched},
        Round_case{"NegativeRadiiRim", negative_radii, 70, 60, 1, 0},
        Round_case{"NegativeRadiiCorner", negative_radii, 26, 46, 1, 2},
        Round_case{"CentreBeatsCorner", tiny_ellipse, 52, 62, 1, 1},
        Round_case{"FlatCentre", flat_ellipse, 50, 60, 1, 1},
        Round_case{"FlatCorner", flat_ellipse, 70, 60, 1, 2},
        Round_case{"FlatElsewhere", flat_ellipse, 60, 60, 0, untouched}),
    [](const auto& info) { return std::string(info.param.name); });

// Each press would hit its shape if the coordinates were taken unmapped, so the zeros can only
// come from the null pipeline. One where passes through all four calls that take it. Even the
// triangle test must leave it at 7, although its ordinary miss writes 0.
TEST(Hit_test_null_pipeline, ReturnsZeroAndLeavesWhere) {
  int where = untouched;
  EXPECT_EQ(check_line_point(QK_Line(0, 0, 10, 0), nullptr, 5, 0, where), 0);
  EXPECT_EQ(check_triangle_point({0, 0}, {10, 0}, {0, 10}, nullptr, 1, 1, where), 0);
  EXPECT_EQ(check_circle_point(QK_Ellipse({0, 0}, 10, 10), nullptr, 0, 0, where), 0);
  EXPECT_EQ(check_circle_interior(QK_Ellipse({0, 0}, 10, 10), nullptr, 0, 0), 0);
  EXPECT_EQ(check_ellipse_point(QK_Ellipse({0, 0}, 10, 5), nullptr, 0, 0, where), 0);
  EXPECT_EQ(where, untouched);
}

struct Dist2_case {
  const char* name;
  QK_Line line;
  int x;
  int y;
  double expected;
};

class Dist2_line_point : public testing::TestWithParam<Dist2_case> {};

// The ends of the line do not limit the distance, so a caller that wants a segment has to check
// the ends separately.
TEST_P(Dist2_line_point, IsTheSquaredDistanceToTheInfiniteLine) {
  EXPECT_DOUBLE_EQ(dist2_line_point(GetParam().line, GetParam().x, GetParam().y),
                   GetParam().expected);
}

// (20,2) is 10 past the end, yet gives 2^2 = 4 and not 104. A zero-length line falls back to the
// distance to its point: 3^2 + 4^2 = 25. In the last row t = (1*3 + 2*1)/10 = 0.5, so the foot is
// (1.5, 0.5) and the result is 0.25 + 2.25 = 2.5. With integer division t would be 0 and the
// result 5.
INSTANTIATE_TEST_SUITE_P(Lines, Dist2_line_point,
                         testing::Values(Dist2_case{"Perpendicular", {0, 0, 10, 0}, 5, 3, 9.0},
                                         Dist2_case{"BeyondTheEnd", {0, 0, 10, 0}, 20, 2, 4.0},
                                         Dist2_case{"OnTheLineBeyond", {0, 0, 10, 0}, -30, 0, 0.0},
                                         Dist2_case{"ZeroLength", {2, 2, 2, 2}, 5, 6, 25.0},
                                         Dist2_case{"Diagonal", {0, 0, 4, 4}, 4, 0, 8.0},
                                         Dist2_case{"FractionalT", {0, 0, 3, 1}, 1, 2, 2.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The differences are negative in some pairs, so the signs must drop out. The Manhattan distance
// is |1+3| + |2-5| = 4 + 3 = 7, the same in both directions.
TEST(Point_distances, EuclideanAndManhattan) {
  EXPECT_DOUBLE_EQ(dist_point_point({0, 0}, {3, 4}), 5.0);
  EXPECT_DOUBLE_EQ(dist_point_point({-1, -1}, {2, 3}), 5.0);
  EXPECT_DOUBLE_EQ(dist_point_point({7, 7}, {7, 7}), 0.0);
  EXPECT_EQ(manhattan_dist_point_point({1, 2}, {-3, 5}), 7);
  EXPECT_EQ(manhattan_dist_point_point({-3, 5}, {1, 2}), 7);
}

}  // namespace

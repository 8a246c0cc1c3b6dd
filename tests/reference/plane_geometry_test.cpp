// The plane geometry against values worked out by hand.
#include "reference/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double eps = 1e-9;

Image_plane plane(Vector p, Vector r, Vector c, double row_spacing, double column_spacing,
                  int w = 100, int h = 100) {
  return {p, r, c, row_spacing, column_spacing, w, h};
}

// Axial 100 x 100 at the origin, 1 mm pixels: N = +z.
const Image_plane axial = plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0, 1.0);
// Coronal at y = 30, 2 mm between rows and 0.5 mm between columns, 200 x 100.
const Image_plane coronal = plane({0, 30, 0}, {1, 0, 0}, {0, 0, -1}, 2.0, 0.5, 200, 100);

// An axial plane tilted by `degrees` about the x axis, at z = z0.
Image_plane tilted(double degrees, double z0, int size = 100) {
  const double a = degrees * pi / 180.0;
  return plane({0, 0, z0}, {1, 0, 0}, {0, std::cos(a), std::sin(a)}, 1.0, 1.0, size, size);
}

void expect_point(const Pixel_point& got, double x, double y) {
  EXPECT_NEAR(got.x, x, 1e-6);
  EXPECT_NEAR(got.y, y, 1e-6);
}

TEST(Plane_geometry, pixel_and_patient_coordinates_use_row_spacing_for_y) {
  // Pixel (20, 10) of the coronal plane: x steps 0.5 mm along +x, y steps
  // 2 mm along -z.
  const Vector p = pixel_to_patient(coronal, {20, 10});
  EXPECT_NEAR(p[0], 10.0, eps);
  EXPECT_NEAR(p[1], 30.0, eps);
  EXPECT_NEAR(p[2], -20.0, eps);
  expect_point(patient_to_pixel(coronal, {10, 30, -20}), 20, 10);
  // A point off the plane maps to its foot on it.
  expect_point(patient_to_pixel(coronal, {10, 99, -20}), 20, 10);
  EXPECT_NEAR(signed_distance(coronal, {10, 99, -20}), 69.0, eps);
  const Vector n = plane_normal(coronal);
  EXPECT_NEAR(n[1], 1.0, eps);
}

TEST(Plane_geometry, plane_cut_table) {
  struct Case {
    const char* name;
    Image_plane target;
    Image_plane slice;
    Pixel_point first;
    Pixel_point second;
  };
  const double y20 = 10.0 / std::tan(20.0 * pi / 180.0);  // 27.4747...
  const double d = std::sqrt(0.5);
  const std::vector<Case> cases = {
      // Sagittal at x = 50 (rows along +y, columns along -z) cuts the axial
      // plane along x = 50; the steep axis is the column direction.
      {"sagittal on axial",
       axial,
       plane({50, 0, -50}, {0, 1, 0}, {0, 0, -1}, 1, 1),
       {50, 0},
       {50, 100}},
      // An axial slice at z = -20 on the coronal plane at y = 30: row 10 of
      // the coronal image (20 mm down at 2 mm a row), x from 10 mm and 74 mm
      // at 0.5 mm a column.
      {"axial on coronal, non-square pixels",
       coronal,
       plane({10, 0, -20}, {1, 0, 0}, {0, 1, 0}, 1, 1, 64, 64),
       {20, 10},
       {148, 10}},
      // 20 degrees oblique through z = -10: it reaches z = 0 at y = 10 / tan 20.
      {"oblique 20 degrees on axial", axial, tilted(20, -10), {0, y20}, {100, y20}},
      // Both axes equally steep: the row direction carries the edges.
      {"equal steepness takes the row direction",
       axial,
       plane({0, 0, -10}, {d, 0, d}, {-d, 0, d}, 1, 1, 10, 10),
       {10, 0},
       {10 - 20 * d, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cut = plane_cut(c.target, c.slice);
    ASSERT_TRUE(cut.has_value());
    expect_point(cut->first, c.first.x, c.first.y);
    expect_point(cut->second, c.second.x, c.second.y);
  }
}

TEST(Plane_geometry, parallel_planes_share_one_tolerance) {
  struct Case {
    double degrees;
    bool parallel;
  };
  // sin(0.0005 deg) = 8.7e-6 is below the tolerance, sin(0.001 deg) = 1.7e-5 above.
  for (const Case c : {Case{0.0, true}, Case{0.0005, true}, Case{0.001, false}, Case{1.0, false},
                       Case{180.0, true}}) {
    SCOPED_TRACE(c.degrees);
    const Image_plane slice = tilted(c.degrees, -10);
    EXPECT_EQ(planes_parallel(axial, slice), c.parallel);
    EXPECT_EQ(plane_cut(axial, slice).has_value(), !c.parallel);
    EXPECT_EQ(slice_point_on_cut(axial, slice, {1, 1}).has_value(), !c.parallel);
  }
}

TEST(Plane_geometry, nearly_parallel_cut_is_far_away_but_clips_to_nothing) {
  // 0.001 degrees from parallel, 10 mm below: the cut lies some 570 m away.
  const auto cut = plane_cut(axial, tilted(0.001, -10));
  ASSERT_TRUE(cut.has_value());
  EXPECT_GT(std::fabs(cut->first.y), 1e5);
  EXPECT_FALSE(clip_to_image(*cut, axial.width, axial.height).has_value());
  // Through the image itself, the same tilt clips to a line across it.
  const auto through = plane_cut(axial, tilted(0.001, 0));
  ASSERT_TRUE(through.has_value());
  const auto clipped = clip_to_image(*through, 100, 100);
  ASSERT_TRUE(clipped.has_value());
  expect_point(clipped->first, 0, 0);
  expect_point(clipped->second, 99, 0);
}

TEST(Plane_geometry, slice_point_on_cut_keeps_only_the_coordinate_along_the_line) {
  // Sagittal slice: the row direction (+y) runs along the cut, so the slice
  // point (30, 70) lands at y = 30 mm whatever its row.
  const Image_plane sagittal = plane({50, 0, -50}, {0, 1, 0}, {0, 0, -1}, 1, 1);
  const auto dot = slice_point_on_cut(axial, sagittal, {30, 70});
  ASSERT_TRUE(dot.has_value());
  expect_point(*dot, 50, 30);
  // Axial slice on the coronal plane with 0.5 mm columns: x 5 -> 10 + 5 mm.
  const auto on_coronal =
      slice_point_on_cut(coronal, plane({10, 0, -20}, {1, 0, 0}, {0, 1, 0}, 1, 1, 64, 64), {5, 40});
  ASSERT_TRUE(on_coronal.has_value());
  expect_point(*on_coronal, 30, 10);
}

TEST(Plane_geometry, clip_segment_table) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Pixel_segment in;
    bool kept;
    Pixel_segment out;
  };
  const std::vector<Case> cases = {
      {"inside stays", {{10, 20}, {30, 40}}, true, {{10, 20}, {30, 40}}},
      {"across both sides", {{-10, 50}, {110, 50}}, true, {{0, 50}, {99, 50}}},
      {"ends keep their order", {{110, 50}, {-10, 50}}, true, {{99, 50}, {0, 50}}},
      {"10^9 pixels diagonal", {{-1e9, -1e9}, {1e9, 1e9}}, true, {{0, 0}, {99, 99}}},
      {"vertical on the edge", {{0, -5}, {0, 200}}, true, {{0, 0}, {0, 99}}},
      {"entering near a corner",
       {{-10, 110}, {10, 89}},
       true,
       {{20.0 * 11 / 21 - 10, 99}, {10, 89}}},
      {"outside to the left", {{-10, 0}, {-1, 99}}, false, {}},
      {"passing by a corner", {{-10, 5}, {5, -10}}, false, {}},
      {"a point inside", {{5, 5}, {5, 5}}, true, {{5, 5}, {5, 5}}},
      {"a point outside", {{-5, 5}, {-5, 5}}, false, {}},
      {"infinite end", {{0, 0}, {inf, 0}}, false, {}},
      {"not a number", {{nan, 0}, {1, 1}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = clip_to_image(c.in, 100, 100);
    ASSERT_EQ(got.has_value(), c.kept);
    if (!got) continue;
    expect_point(got->first, c.out.first.x, c.out.first.y);
    expect_point(got->second, c.out.second.x, c.out.second.y);
  }
  EXPECT_FALSE(clip_to_image({{1, 1}, {2, 2}}, 0, 100).has_value());
}

TEST(Plane_geometry, rounding_to_pixels) {
  struct Case {
    Pixel_point in;
    QK_Point out;
    bool inside_100;
  };
  const std::vector<Case> cases = {
      {{2.5, 2.49}, {3, 2}, true},
      {{-0.4, 0.0}, {0, 0}, true},
      {{-0.5, 0.0}, {0, 0}, true},
      {{99.49, 0.0}, {99, 0}, true},
      {{99.5, 0.0}, {100, 0}, false},
      {{-0.6, 0.0}, {0, 0}, false},  // trunc(-0.1) is 0, but the point lies outside
      {{1e12, -1e12}, {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y);
    EXPECT_EQ(to_pixel(c.in), c.out);
    EXPECT_EQ(rounds_inside(c.in, 100, 100), c.inside_100);
  }
}

TEST(Plane_geometry, usable_planes) {
  struct Case {
    const char* name;
    Image_plane plane;
    bool usable;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"axial", axial, true},
      {"zero row spacing", plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.0, 1.0), false},
      {"negative column spacing", plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0, -1.0), false},
      {"directions not at right angles",
       plane({0, 0, 0}, {1, 0, 0}, {std::sqrt(0.5), std::sqrt(0.5), 0}, 1, 1), false},
      {"direction not unit", plane({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 1, 1), false},
      {"position not a number", plane({nan, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_usable_plane(c.plane), c.usable);
  }
}

TEST(Plane_geometry, nearest_plane_of_a_stack) {
  // 20 axial planes 2.5 mm apart from z = 0, and one unusable in the middle.
  std::vector<Image_plane> stack;
  for (int i = 0; i < 20; ++i) stack.push_back(tilted(0, 2.5 * i));
  stack[10].row_spacing = 0.0;
  auto plane_of = [&](int i) { return std::optional<Image_plane>(stack[i]); };
  struct Case {
    const char* name;
    double z;
    int start;
    int nearest;
  };
  const std::vector<Case> cases = {
      {"between 1 and 2, nearer 1", 3.7, 0, 1},
      {"tie keeps the one nearer the start (low)", 3.75, 0, 1},
      {"tie keeps the one nearer the start (high)", 3.75, 19, 2},
      {"below the stack", -40.0, 5, 0},
      {"above the stack", 400.0, 5, 19},
      {"on the unusable plane takes a neighbour", 25.0, 10, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nearest_plane(20, Vector(7, 8, c.z), c.start, plane_of), c.nearest);
  }
  EXPECT_EQ(nearest_plane(0, Vector(), 0, plane_of), -1);
}

}  // namespace

// Scan conversion of polygons and discs into pixel runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "measure/disc_spans.h"
#include "measure/polygon_spans.h"

namespace {

// Joins each point to the next and, through the modulo, the last back to the first, so n points
// give n edges in a closed ring. Two equal neighbours give an edge of length zero, which the
// repeated-vertex case relies on. No points give no edges.
std::vector<QK_Line> outline(const std::vector<QK_Point>& points) {
  std::vector<QK_Line> edges;
  for (std::size_t i = 0; i < points.size(); ++i)
    edges.emplace_back(points[i], points[(i + 1) % points.size()]);
  return edges;
}

using Pixel_set = std::set<std::pair<int, int>>;  // (y, x)

// Expands the runs into single pixels, x_end included. A set drops duplicates, so overlapping runs
// would go unnoticed here; expect_well_formed is the check that finds them.
Pixel_set pixels_of(const Pixel_span_list& spans) {
  Pixel_set set;
  for (const Pixel_span& s : spans)
    for (int x = s.x_begin; x <= s.x_end; ++x) set.insert({s.y, x});
  return set;
}

// Spans must be ordered, disjoint and inside the grid.
void expect_well_formed(const Pixel_span_list& spans, int width, int height) {
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Pixel_span& s = spans[i];
    ASSERT_GE(s.y, 0);
    ASSERT_LT(s.y, height);
    ASSERT_GE(s.x_begin, 0);
    ASSERT_LE(s.x_begin, s.x_end);
    ASSERT_LT(s.x_end, width);
    if (i == 0) continue;
    ASSERT_GE(s.y, spans[i - 1].y);
    if (spans[i - 1].y == s.y) {
      // The + 1 also rules out runs that merely touch: after 0 .. 4 on a row, a run starting at 5
      // fails and one starting at 6 passes. A failing ASSERT leaves this helper but not the test
      // that called it.
      ASSERT_GT(s.x_begin, spans[i - 1].x_end + 1);
    }
  }
}

// An outline, the grid it is clipped to and the number of pixels expected inside, the outline's
// own pixels included.
struct Polygon_case {
  const char* name;
  std::vector<QK_Point> points;
  int width;
  int height;
  std::int64_t pixels;
};

class Polygon_table : public testing::TestWithParam<Polygon_case> {};

TEST_P(Polygon_table, CountsThePixelsInside) {
  const Polygon_case& c = GetParam();
  Polygon_scanner scanner;
  Pixel_span_list spans;
  ASSERT_EQ(scanner.scan(outline(c.points), c.width, c.height, spans), Polygon_scan_result::ok);
  expect_well_formed(spans, c.width, c.height);
  EXPECT_EQ(span_pixel_count(spans), c.pixels);
}

// The outline belongs to the shape, so columns and rows 10 .. 20 give 11 * 11 = 121. The notch
// adds up as 2 + (4 + 6 + 8 + 10) + 11 + 5 * 11 = 96. In far_outside_coordinates an edge spans
// 4000000000, more than a 32-bit int holds, so the differences need a wider type. A shape wholly
// outside still scans as ok, with 0 pixels.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Polygon_table,
    testing::Values(
        // Both ends of every row and the top and bottom rows once each.
        Polygon_case{"rectangle_11_by_11", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 64, 64, 121},
        Polygon_case{
            "rectangle_counter_clockwise", {{10, 10}, {10, 20}, {20, 20}, {20, 10}}, 64, 64, 121},
        Polygon_case{"rectangle_with_repeated_vertex",
                     {{10, 10}, {20, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 20}},
                     64,
                     64,
                     121},
        // Clipped to rows and columns 0 .. 4.
        Polygon_case{"partly_outside", {{-5, -5}, {4, -5}, {4, 4}, {-5, 4}}, 10, 10, 25},
        Polygon_case{"covering_the_image",
                     {{-100, -100}, {1000, -100}, {1000, 1000}, {-100, 1000}},
                     20,
                     30,
                     600},
        Polygon_case{"far_outside_coordinates",
                     {{-2000000000, -2000000000},
                      {2000000000, -2000000000},
                      {2000000000, 2000000000},
                      {-2000000000, 2000000000}},
                     20,
                     30,
                     600},
        Polygon_case{"wholly_outside", {{100, 100}, {120, 100}, {120, 120}}, 20, 30, 0},
        Polygon_case{"wholly_left", {{-50, 0}, {-10, 0}, {-10, 10}}, 20, 30, 0},
        // Row 0 has the two corner pixels; rows 1..4 two runs of y + 1;
        // the notch row 5 one run of 11 (its vertex once); rows 6..10 full.
        Polygon_case{
            "notch_vertex_counted_once", {{0, 0}, {5, 5}, {10, 0}, {10, 10}, {0, 10}}, 64, 64, 96}),
    [](const testing::TestParamInfo<Polygon_case>& info) { return std::string(info.param.name); });

TEST(Polygon_spans, ApexAtALocalExtremeGivesOnePixel) {
  Polygon_scanner scanner;
  Pixel_span_list spans;
  // Apex at the top (smallest y).
  ASSERT_EQ(scanner.scan(outline({{5, 0}, {10, 10}, {0, 10}}), 32, 32, spans),
            Polygon_scan_result::ok);
  ASSERT_FALSE(spans.empty());
  // Two edges meet at the apex and both must count there, giving the pair 5, 5 and so a run of one
  // pixel. Counted once, the apex would leave an odd number of crossings on the row.
  EXPECT_EQ(spans.front(), (Pixel_span{0, 5, 5}));
  // Apex at the bottom.
  ASSERT_EQ(scanner.scan(outline({{0, 0}, {10, 0}, {5, 10}}), 32, 32, spans),
            Polygon_scan_result::ok);
  EXPECT_EQ(spans.back(), (Pixel_span{10, 5, 5}));
}

TEST(Polygon_spans, AVertexPassedThroughIsMetOnce) {
  // A diamond: the left and right vertices are passed through in y, so
  // their rows have one run, not an odd number of crossings.
  Polygon_scanner scanner;
  Pixel_span_list spans;
  ASSERT_EQ(scanner.scan(outline({{10, 0}, {20, 10}, {10, 20}, {0, 10}}), 32, 32, spans),
            Polygon_scan_result::ok);
  const auto row10 = std::find_if(spans.begin(), spans.end(), [](auto& s) { return s.y == 10; });
  ASSERT_NE(row10, spans.end());
  // If the side vertices were met twice, the crossings 0, 0, 20, 20 would pair into two single
  // pixels instead of one run from 0 to 20.
  EXPECT_EQ(*row10, (Pixel_span{10, 0, 20}));
}

TEST(Polygon_spans, DegenerateOutlinesHaveNotEnoughEdges) {
  Polygon_scanner scanner;
  // The list starts with a stale run, so the test sees that a refused scan also empties it.
  Pixel_span_list spans{{1, 1, 1}};
  EXPECT_EQ(scanner.scan(outline({{0, 5}, {10, 5}, {20, 5}}), 32, 32, spans),
            Polygon_scan_result::not_enough_edges);
  EXPECT_TRUE(spans.empty());
  EXPECT_EQ(scanner.scan({}, 32, 32, spans), Polygon_scan_result::not_enough_edges);
}

// The per-row crossings as the plain algorithm finds them: every prepared
// edge tested on every row.
Pixel_set plain_scan(const std::vector<Poly_edge>& edges, int width, int height, bool& odd) {
  Pixel_set set;
  odd = false;
  // Needs at least one edge because of front(); the caller skips outlines with not_enough_edges
  // before it gets here.
  int y_min = edges.front().start_m.y_m;
  int y_max = y_min;
  for (const Poly_edge& e : edges) {
    y_min = std::min({y_min, e.start_m.y_m, e.end_m.y_m});
    y_max = std::max({y_max, e.start_m.y_m, e.end_m.y_m});
  }
  for (int y = std::max(y_min, 0); y <= std::min(y_max, height - 1); ++y) {
    std::vector<long long> xs;
    for (const Poly_edge& e : edges) {
      if (y < std::min(e.start_m.y_m, e.end_m.y_m) || y > std::max(e.start_m.y_m, e.end_m.y_m))
        continue;
      // The crossing is solved from y = slope * x + intercept and rounded to a pixel. A result
      // beyond the edge's own x range is dropped below, so the edge adds nothing to that row.
      const double x = std::round((y - e.intercept_m) / e.slope_m);
      if (x < std::min(e.start_m.x_m, e.end_m.x_m) || x > std::max(e.start_m.x_m, e.end_m.x_m))
        continue;
      xs.push_back(static_cast<long long>(x));
    }
    std::sort(xs.begin(), xs.end());
    // Crossings are paired as entry and exit, so one row with an odd number spoils the whole
    // shape. The empty set and the flag correspond to the scanner's odd_intersections result. Rows
    // clipped away above or below the grid are not looked at.
    if (xs.size() % 2 != 0) {
      odd = true;
      return {};
    }
    for (std::size_t i = 0; i < xs.size(); i += 2)
      for (long long x = std::max(xs[i], 0LL); x <= std::min<long long>(xs[i + 1], width - 1); ++x)
        set.insert({y, static_cast<int>(x)});
  }
  return set;
}

TEST(Polygon_spans, ActiveEdgeScanEqualsThePlainScanOnRandomPolygons) {
  // mt19937 gives the same sequence for a seed on every platform, so a failing round number can be
  // run again.
  std::mt19937 random(7);
  Polygon_scanner scanner;
  Pixel_span_list spans;
  int compared = 0;
  for (int round = 0; round < 300; ++round) {
    const int n = 3 + static_cast<int>(random() % 40);
    std::vector<QK_Point> points;
    // Star-like outlines around a centre, partly outside the 80 x 60 grid.
    const double cx = static_cast<int>(random() % 100) - 10;
    const double cy = static_cast<int>(random() % 80) - 10;
    for (int i = 0; i < n; ++i) {
      const double angle = 6.283185307179586 * i / n;
      const double r = 5 + static_cast<int>(random() % 40);
      points.emplace_back(static_cast<int>(cx + r * std::cos(angle)),
                          static_cast<int>(cy + r * std::sin(angle)));
    }
    const Polygon_scan_result result = scanner.scan(outline(points), 80, 60, spans);
    if (result == Polygon_scan_result::not_enough_edges) continue;
    bool odd = false;
    // The reference works on the edges the scanner has just prepared, so a difference here comes
    // from the walk over the rows and not from how the edges were prepared. poly_edges must be
    // read before the next scan.
    const Pixel_set expected = plain_scan(scanner.poly_edges(), 80, 60, odd);
    ASSERT_EQ(result == Polygon_scan_result::odd_intersections, odd) << "round " << round;
    if (odd) continue;
    expect_well_formed(spans, 80, 60);
    ASSERT_EQ(pixels_of(spans), expected) << "round " << round;
    ++compared;
  }
  // Rounds can be skipped, so this keeps the test from passing with few or no comparisons.
  EXPECT_GT(compared, 250);
}

// Far from the origin a crossing is found from the edge's inverse slope and
// checked against the quotient only next to a half; the spans must be those
// of the quotient rounded on every row.
TEST(Polygon_spans, CrossingsOfLongEdgesRoundAsTheQuotient) {
  std::mt19937 random(13);
  Polygon_scanner scanner;
  Pixel_span_list spans;
  const int width = 1 << 21;
  const int height = 3000;
  for (int round = 0; round < 40; ++round) {
    std::vector<QK_Point> points;
    for (int i = 0; i < 3 + round % 3; ++i)
      points.emplace_back(static_cast<int>(random() % (1 << 20)) + (1 << 19),
                          static_cast<int>(random() % height));
    if (scanner.scan(outline(points), width, height, spans) != Polygon_scan_result::ok) continue;
    Pixel_span_list expected;
    const std::vector<Poly_edge>& edges = scanner.poly_edges();
    for (int y = 0; y < height; ++y) {
      std::vector<long long> xs;
      for (const Poly_edge& e : edges) {
        if (y < std::min(e.start_m.y_m, e.end_m.y_m) || y > std::max(e.start_m.y_m, e.end_m.y_m))
          continue;
        // A vertical edge has no finite slope to divide by, so its own x is the crossing.
        const double x = e.start_m.x_m == e.end_m.x_m ? e.start_m.x_m
                                                      : std::round((y - e.intercept_m) / e.slope_m);
        if (x >= std::min(e.start_m.x_m, e.end_m.x_m) && x <= std::max(e.start_m.x_m, e.end_m.x_m))
          xs.push_back(static_cast<long long>(x));
      }
      std::sort(xs.begin(), xs.end());
      // The scan returned ok, so the reference must find an even number of crossings on each row
      // too; otherwise xs[i + 1] below would read past the end.
      ASSERT_EQ(xs.size() % 2, 0U) << "round " << round << " row " << y;
      for (std::size_t i = 0; i < xs.size(); i += 2)
        append_span(expected, y, xs[i], xs[i + 1], width);
    }
    ASSERT_EQ(spans, expected) << "round " << round;
  }
}

TEST(Polygon_spans, ThousandsOfVerticesAreScanned) {
  std::vector<QK_Point> points;
  const int n = 5000;
  for (int i = 0; i < n; ++i) {
    const double angle = 6.283185307179586 * i / n;
    // 5000 vertices share a circumference of about 2513 pixels, so many neighbours truncate to the
    // same point and make edges of length zero.
    points.emplace_back(static_cast<int>(500 + 400 * std::cos(angle)),
                        static_cast<int>(500 + 400 * std::sin(angle)));
  }
  Polygon_scanner scanner;
  Pixel_span_list spans;
  ASSERT_EQ(scanner.scan(outline(points), 1000, 1000, spans), Polygon_scan_result::ok);
  expect_well_formed(spans, 1000, 1000);
  // The area is about 502654, and the tolerance of 3000, some 0.6 percent, leaves room for the
  // truncated vertices and for outline pixels, which count as inside.
  EXPECT_NEAR(static_cast<double>(span_pixel_count(spans)), 3.14159 * 400 * 400, 3000);
}

TEST(Polygon_spans, AnEdgeOfOneRowKeepsItsStepInX) {
  // Down the left side, one row across to x = 20, down again, back up at 30.
  Polygon_scanner scanner;
  Pixel_span_list spans;
  ASSERT_EQ(scanner.scan(outline({{0, 0}, {0, 10}, {20, 11}, {20, 21}, {30, 21}, {30, 0}}), 64, 64,
                         spans),
            Polygon_scan_result::ok);
  // Returns the first run on the row. It dereferences the result of the search unchecked, so the
  // row must have a run.
  const auto at = [&](int y) {
    return *std::find_if(spans.begin(), spans.end(), [y](auto& s) { return s.y == y; });
  };
  // The edge from (0, 10) to (20, 11) crosses row 10 at x = 0 and row 11 at x = 20. The left end
  // of the run must therefore jump by 20 between the two rows.
  EXPECT_EQ(at(10), (Pixel_span{10, 0, 30}));
  EXPECT_EQ(at(11), (Pixel_span{11, 20, 30}));
  EXPECT_EQ(at(12), (Pixel_span{12, 20, 30}));
}

struct Disc_case {
  const char* name;
  QK_Point centre;
  QK_Point rim;
  int width;
  int height;
  std::int64_t pixels;
};

class Disc_table : public testing::TestWithParam<Disc_case> {};

TEST_P(Disc_table, CountsThePixelsWithinTheRadius) {
  const Disc_case& c = GetParam();
  Pixel_span_list spans;
  disc_spans(disc_through(c.centre, c.rim), c.width, c.height, spans);
  expect_well_formed(spans, c.width, c.height);
  EXPECT_EQ(span_pixel_count(spans), c.pixels);
}

// Radius 2 has rows of 1, 3, 5, 3 and 1 pixels, 13 in total. far_coordinates has a radius of
// 4000000000, whose square, 1.6e19, is too large for a signed 64-bit integer but fits an unsigned
// one.
INSTANTIATE_TEST_SUITE_P(
    Discs, Disc_table,
    testing::Values(Disc_case{"radius_0_is_the_centre", {10, 10}, {10, 10}, 32, 32, 1},
                    Disc_case{"radius_1", {10, 10}, {11, 10}, 32, 32, 5},
                    Disc_case{"radius_2", {10, 10}, {12, 10}, 32, 32, 13},
                    // A quarter of the radius-2 disc plus its axes: rows and
                    // columns 0..2 with x^2 + y^2 <= 4.
                    Disc_case{"clipped_at_the_corner", {0, 0}, {2, 0}, 32, 32, 6},
                    Disc_case{"wholly_outside", {-100, -100}, {-90, -100}, 32, 32, 0},
                    Disc_case{"covering_the_image", {16, 16}, {1016, 16}, 32, 20, 640},
                    Disc_case{"far_coordinates", {-2000000000, 10}, {2000000000, 10}, 32, 20, 640}),
    [](const testing::TestParamInfo<Disc_case>& info) { return std::string(info.param.name); });

TEST(Disc_spans, MatchesTheInsideTestPixelByPixel) {
  std::mt19937 random(11);
  Pixel_span_list spans;
  for (int round = 0; round < 100; ++round) {
    const QK_Point centre(static_cast<int>(random() % 60) - 10,
                          static_cast<int>(random() % 50) - 10);
    const QK_Point rim(centre.x_m + static_cast<int>(random() % 25),
                       centre.y_m + static_cast<int>(random() % 25));
    const Disc disc = disc_through(centre, rim);
    disc_spans(disc, 40, 30, spans);
    Pixel_set expected;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const long long dx = x - centre.x_m;
        const long long dy = y - centre.y_m;
        // The rim is at most 24 away in x and y, so the squared radius is at most 1152 and the
        // cast loses nothing.
        if (dx * dx + dy * dy <= static_cast<long long>(disc.radius2_m)) expected.insert({y, x});
      }
    ASSERT_EQ(pixels_of(spans), expected) << "round " << round;
  }
}

// Large discs carry the half-width from row to row; on every row it must be
// the largest h with h^2 <= r2 - dy^2, also when the first rows are clipped.
TEST(Disc_spans, LargeDiscsHaveTheExactHalfWidthOnEveryRow) {
  // The first disc, of radius 1400, lies wholly inside the grid. The others begin above row 0, so
  // their first visible row is not the disc's top; the third starts 2000 rows below its centre.
  const struct {
    QK_Point centre;
    QK_Point rim;
  } discs[] = {{{2000, 1500}, {2000, 100}},
               {{500, 400}, {1500, 400}},
               {{100, -2000}, {2100, 1731}},
               {{0, 0}, {40000, 17}}};
  Pixel_span_list spans;
  for (const auto& d : discs) {
    const Disc disc = disc_through(d.centre, d.rim);
    disc_spans(disc, 4000, 3000, spans);
    std::size_t k = 0;
    for (int y = 0; y < 3000; ++y) {
      const long long dy = y - d.centre.y_m;
      const long long rest = static_cast<long long>(disc.radius2_m) - dy * dy;
      if (rest < 0) continue;
      // The floating-point root is a first guess. The two loops below correct it in integers until
      // h * h <= rest < (h + 1) * (h + 1), so rounding in sqrt cannot reach the expected value.
      auto h = static_cast<long long>(std::sqrt(static_cast<long double>(rest)));
      while ((h + 1) * (h + 1) <= rest) ++h;
      while (h * h > rest) --h;
      h = std::min<long long>(h, disc.box_half_m);
      const long long x0 = std::max(d.centre.x_m - h, 0LL);
      const long long x1 = std::min(d.centre.x_m + h, 3999LL);
      if (x0 > x1) continue;
      ASSERT_LT(k, spans.size());
      EXPECT_EQ(spans[k], (Pixel_span{y, static_cast<int>(x0), static_cast<int>(x1)})) << y;
      ++k;
    }
    // A row has at most one run, and k counts the rows the disc meets inside the grid. Equality
    // here shows that the list holds no further runs.
    EXPECT_EQ(k, spans.size());
  }
}

}  // namespace

// The corrections of the player's SVG at the boundary, element by element
// under the transforms around it.
#include "viewer/svg_strokes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A uniform scale with no offset, so one user unit covers s device pixels.
cairo_matrix_t scale(double s) {
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, s, s);
  return m;
}

// Widths are judged in device pixels, after the base scale and the enclosing groups. A width of 1
// at scale 0.25 covers a quarter pixel, so it becomes 4; inside the group the matrix doubles
// lengths, so a zero width becomes 0.5, and after the group closes it is 1 again.
TEST(Svg_strokes, StrokesAndTextsGetTheSizesTheSurfaceDraws) {
  // The dashes dropped would repeat every 30 units along a side of 1426915346, some 47 million
  // times. Scaling shrinks dash and side alike, so 1.0e-7 leaves that count unchanged.
  const struct {
    const char* name;
    double base;
    const char* svg;
    const char* expected;
  } cases[] = {
      {"a cosmetic pen: one device pixel", 4.0, "<path d=\"M 0,0 L 9,0\" stroke-width=\"0.0000\"/>",
       "<path d=\"M 0,0 L 9,0\" stroke-width=\"0.250000\"/>"},
      {"a pen thinner than a pixel", 0.25, "<path d=\"M 0,0\" stroke-width=\"1.0000\"/>",
       "<path d=\"M 0,0\" stroke-width=\"4.000000\"/>"},
      {"a pen that is wide enough stays", 2.0, "<path d=\"M 0,0\" stroke-width=\"3.0000\"/>",
       "<path d=\"M 0,0\" stroke-width=\"3.0000\"/>"},
      {"inside a group's transform", 1.0,
       "<g transform=\"matrix(0 2 -2 0 5 5)\"><path stroke-width=\"0\"/></g><path "
       "stroke-width=\"0\"/>",
       "<g transform=\"matrix(0 2 -2 0 5 5)\"><path stroke-width=\"0.500000\"/></g><path "
       "stroke-width=\"1.000000\"/>"},
      {"a pen wider than any pane", 1.0, "<rect stroke-width=\"100000\"/>",
       "<rect stroke-width=\"256.000000\"/>"},
      {"a text taller than any pane", 2.0, "<text font-size=\"5000\">a</text>",
       "<text font-size=\"512.000000\">a</text>"},
      {"dashes that would be counted in millions are drawn solid", 1.0,
       "<rect width=\"1426915346\" height=\"9\" stroke-width=\"1\" stroke-dasharray=\"15,15\"/>",
       "<rect width=\"1426915346\" height=\"9\" stroke-width=\"1\" />"},
      {"tiny dashes are as many at any scale", 1.0e-7,
       "<rect width=\"1426915346\" stroke-width=\"1e7\" stroke-dasharray=\"15,15\"/>",
       "<rect width=\"1426915346\" stroke-width=\"1e7\" />"},
      {"dashes near the pane stay", 1.0,
       "<rect width=\"300\" height=\"9\" stroke-width=\"1\" stroke-dasharray=\"15,15\"/>",
       "<rect width=\"300\" height=\"9\" stroke-width=\"1\" stroke-dasharray=\"15,15\"/>"},
      {"text content is never touched", 1.0,
       "<text stroke-width=\"0\"><![CDATA[stroke-width=\"0\" <g>]]></text>",
       "<text stroke-width=\"1.000000\"><![CDATA[stroke-width=\"0\" <g>]]></text>"},
      {"the root draws crisp edges", 1.0, "<svg width=\"10\"></svg>",
       "<svg shape-rendering=\"crispEdges\" width=\"10\"></svg>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole text is compared, so a value left alone must keep its own digits ("3.0000"), while
    // a corrected one is written with six decimals.
    EXPECT_EQ(correct_svg_for_surface(c.svg, scale(c.base)), c.expected);
  }
}

// The rightmost entry of the list acts on the point first and the outer matrix last: (1, 1) scales
// to (3, 3), shifts to (13, 3) and doubles to (26, 6). An unknown function name or an incomplete
// matrix is refused.
TEST(Svg_strokes, TransformListsComposeFromTheOutside) {
  cairo_matrix_t outer = scale(2.0);
  cairo_matrix_t m;
  ASSERT_TRUE(apply_svg_transform("translate(10, 0) scale(3)", outer, m));
  double x = 1.0;
  double y = 1.0;
  cairo_matrix_transform_point(&m, &x, &y);
  EXPECT_DOUBLE_EQ(x, 2.0 * (10.0 + 3.0));
  EXPECT_DOUBLE_EQ(y, 2.0 * 3.0);
  EXPECT_FALSE(apply_svg_transform("skewQ(3)", outer, m));
  EXPECT_FALSE(apply_svg_transform("matrix(1 2", outer, m));
}

}  // namespace

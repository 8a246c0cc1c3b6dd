// The graphic data of SR findings in image pixels: which pixel holds a
// coordinate, each graphic type as an outline, and the kinds and library
// names taken from a document.
#include "viewer/cad_sr_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cad/cad_bitmap_files.h"
#include "viewer/cad_sr_reader.h"

namespace {

// Coordinates are rounded down, not towards zero: -0.5 lies in pixel -1, where a plain cast would
// give 0. Finite values far outside are limited to 1 << 20 either way, as 3e9 would not fit an
// int.
TEST(Cad_sr_graphics, ACoordinateLiesInThePixelThatHoldsIt) {
  struct Case {
    float column, row;
    QK_Point pixel;
  };
  const Case cases[] = {{0.0F, 0.0F, {0, 0}},         {0.5F, 0.99F, {0, 0}},
                        {1.0F, 2.5F, {1, 2}},         {-0.5F, -1.0F, {-1, -1}},
                        {430.5F, 560.5F, {430, 560}}, {3e9F, -3e9F, {1 << 20, -(1 << 20)}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
    EXPECT_EQ(cad_pixel(c.column, c.row), c.pixel);
  }
  // Values that are not finite give no pixel at all; infinity is not limited as 3e9 is.
  EXPECT_FALSE(cad_pixel(std::nanf(""), 1.0F));
  EXPECT_FALSE(cad_pixel(1.0F, std::numeric_limits<float>::infinity()));
}

// The data are a flat list of column and row pairs. The same note string goes through all calls,
// so the check that it is empty covers every shape before the turned ellipse.
TEST(Cad_sr_graphics, EachGraphicTypeBecomesAnOutline) {
  std::string why;
  std::string note;
  const auto points = cad_outline("MULTIPOINT", {1.5F, 2.5F, 10.2F, 20.7F}, why, note);
  ASSERT_TRUE(points);
  EXPECT_EQ(points->points, (std::vector<QK_Point>{{1, 2}, {10, 20}}));

  const auto polyline = cad_outline("POLYLINE", {0.5F, 0.5F, 10.5F, 0.5F, 10.5F, 5.5F}, why, note);
  ASSERT_TRUE(polyline);
  EXPECT_EQ(polyline->lines, (std::vector<QK_Line>{{0, 0, 10, 0}, {10, 0, 10, 5}}));
  // The extent is 0 to 10 by 0 to 5, and its half in whole pixels is (5, 2).
  EXPECT_EQ(polyline->middle(), QK_Point(5, 2));
  // Vertices in one pixel are one vertex (a stored polyline keeps no
  // segment of length 0); a polyline within one pixel is a dot.
  const auto repeated =
      cad_outline("POLYLINE", {0.5F, 0.5F, 0.9F, 0.1F, 10.5F, 0.5F, 10.5F, 0.5F}, why, note);
  ASSERT_TRUE(repeated);
  // The four vertices fall into pixels (0, 0), (0, 0), (10, 0) and (10, 0), which leaves one
  // segment.
  EXPECT_EQ(repeated->lines, (std::vector<QK_Line>{{0, 0, 10, 0}}));
  const auto dot = cad_outline("POLYLINE", {3.5F, 4.5F, 3.2F, 4.9F}, why, note);
  ASSERT_TRUE(dot);
  EXPECT_TRUE(dot->lines.empty());
  EXPECT_EQ(dot->points, (std::vector<QK_Point>{{3, 4}}));

  // The first point is the centre, the second lies on the rim: 3 columns and 4 rows away gives a
  // radius of 5.
  const auto circle = cad_outline("CIRCLE", {100.5F, 50.5F, 103.5F, 54.5F}, why, note);
  ASSERT_TRUE(circle);
  EXPECT_TRUE(circle->has_ellipse);
  EXPECT_EQ(circle->centre, QK_Point(100, 50));
  EXPECT_EQ(circle->xradius, 5);
  EXPECT_EQ(circle->yradius, 5);

  // Major axis along the columns, then along the rows.
  const auto wide = cad_outline(
      "ELLIPSE", {60.5F, 50.5F, 140.5F, 50.5F, 100.5F, 30.5F, 100.5F, 70.5F}, why, note);
  ASSERT_TRUE(wide && wide->has_ellipse);
  EXPECT_EQ(wide->centre, QK_Point(100, 50));
  // The axis ends lie 140 - 60 = 80 columns and 70 - 30 = 40 rows apart, and the radii are half of
  // that.
  EXPECT_EQ(std::make_pair(wide->xradius, wide->yradius), std::make_pair(40, 20));
  const auto tall = cad_outline(
      "ELLIPSE", {100.5F, 10.5F, 100.5F, 90.5F, 80.5F, 50.5F, 120.5F, 50.5F}, why, note);
  ASSERT_TRUE(tall && tall->has_ellipse);
  // The radii go by direction, not by length: here the first, longer axis runs along the rows and
  // becomes the y radius.
  EXPECT_EQ(std::make_pair(tall->xradius, tall->yradius), std::make_pair(20, 40));
  EXPECT_TRUE(note.empty());

  // Turned by 45 degrees: a closed polyline through the axis ends.
  const auto turned =
      cad_outline("ELLIPSE", {0.0F, 0.0F, 40.0F, 40.0F, 30.0F, 10.0F, 10.0F, 30.0F}, why, note);
  // Two radii along columns and rows cannot express a tilt, so the shape becomes segments. They
  // start and end at (40, 40), the second end of the major axis, and the note tells the user of
  // the change.
  ASSERT_TRUE(turned);
  EXPECT_FALSE(turned->has_ellipse);
  ASSERT_FALSE(turned->lines.empty());
  EXPECT_EQ(turned->lines.front().first_m, QK_Point(40, 40));
  EXPECT_EQ(turned->lines.back().second_m, QK_Point(40, 40));
  EXPECT_NE(note.find("turned by 45 degrees"), std::string::npos);
}

// The reason has to name the type and the number of points found. The polyline with a NaN has
// enough points, so its reason concerns the coordinate.
TEST(Cad_sr_graphics, WhatCannotBeShownSaysWhy) {
  struct Case {
    const char* type;
    std::vector<float> data;
    const char* why;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"POINT", {1, 2, 3, 4}, "POINT with 2 points (one)"},
      {"MULTIPOINT", {}, "MULTIPOINT with 0 points"},
      {"POLYLINE", {1, 2}, "POLYLINE with 1 points (two or more)"},
      {"CIRCLE", {1, 2, 3, 4, 5, 6}, "CIRCLE with 3 points"},
      {"ELLIPSE", {1, 2, 3, 4}, "ELLIPSE with 2 points"},
      {"POLYGON", {1, 2, 3, 4, 5, 6}, "graphic type \"POLYGON\""},
      {"POLYLINE", {1, 2, nan, 4}, "not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::string why;
    std::string note;
    EXPECT_FALSE(cad_outline(c.type, c.data, why, note));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  std::string why;
  std::string note;
  // One point more than the limit, two floats for each. All of them are valid coordinates, so the
  // count is the sole ground for refusal.
  EXPECT_FALSE(cad_outline("MULTIPOINT", std::vector<float>(2 * (max_cad_graphic_points + 1), 1.0F),
                           why, note));
}

TEST(Cad_sr_reader, KindsAndLibraryNamesOfADocument) {
  struct Kind {
    const char* value;
    const char* scheme;
    const char* meaning;
    Mammo_cad_icon_overlay_type type;
  };
  // The 99LOCAL rows depend on the wording of the meaning. "Cluster of calcifications" contains
  // both ideas and must become a cluster, not a single calcification. A finding that matches no
  // kind gets the undefined type instead of being refused.
  const Kind kinds[] = {
      {"4147007", "SCT", "Mass", MAMMO_CAD_DENSITY},
      {"F-01775", "SRT", "Calcification Cluster", MAMMO_CAD_CALCIFICATION_CLUSTER},
      {"129770007", "SCT", "Individual Calcification", MAMMO_CAD_CALCIFICATION},
      {"X1", "99LOCAL", "Suspicious density", MAMMO_CAD_DENSITY},
      {"X2", "99LOCAL", "Cluster of calcifications", MAMMO_CAD_CALCIFICATION_CLUSTER},
      {"X4", "99LOCAL", "Calcification", MAMMO_CAD_CALCIFICATION},
      {"X3", "99LOCAL", "Architectural distortion", MAMMO_CAD_UNDEFINED},
  };
  for (const Kind& k : kinds)
    EXPECT_EQ(cad_finding_type(k.value, k.scheme, k.meaning), k.type) << k.meaning;

  EXPECT_EQ(cad_library_of_manufacturer("liboverlay-example-cad"), "liboverlay-example-cad");
  // The comma and the blank are replaced one by one, hence two underscores, while the dot stays.
  EXPECT_EQ(cad_library_of_manufacturer("Acme Medical, Inc."), "Acme_Medical__Inc.");
  EXPECT_EQ(cad_library_of_manufacturer(""), "");
  // Whatever a document gives as manufacturer, path parts included, must end as a valid library
  // name. The last literal is split because a hex escape takes all hex digits that follow, and the
  // 'c' would become part of it.
  for (const std::string manufacturer : {"../../etc", "..", ".", "a/b\\c",
                                         "\xC3\xA9"
                                         "cole"}) {
    const std::string library = cad_library_of_manufacturer(manufacturer);
    EXPECT_TRUE(is_valid_cad_library_name(library)) << manufacturer << " -> " << library;
  }
}

}  // namespace

// Rulers, orientation letters, the axilla blocks, the icon bar's corner and
// the flipping of the blocks, on a 512 x 512 pane of the recording surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/info/im_info_test_host.h"

namespace {

// The fixture's modality has no section of its own here, so `body` is reached through the default
// section. The switch must still be present, because without it the overlay shows nothing.
std::string section(const std::string& body) {
  return "<Modality_switch>[8,60,CS]</Modality_switch><default>" + body + "</default>";
}

// A bar of one icon, shown while the image is zoomed, in `corner`.
std::string zoom_icon_bar(const std::string& corner) {
  // The bitmap name is put together from the icon name and the size, so the inactive icon of this
  // bar is "zoom_off_16.xpm", the name that tests register with the display.
  return "<bitmap_bar><bitmaps>zoomed</bitmaps><position>" + corner +
         "</position><zoomed><sizes>16</sizes><active>zoom</active>"
         "<inactive>zoom_off</inactive></zoomed></bitmap_bar>";
}

const std::string one_line_ul = "<UL><Elements><1><Format>ul</Format></1></Elements></UL>";

// The retained lines drawn in the overlay's colour, in order.
std::vector<std::string> white_lines(const Recording_display& display) {
  // The number 9 is the length of "add_line ". From `add_line 506,156 506,356 #FFFFFF ...` this
  // keeps `506,156 506,356`; the black shadow lines are left out by their colour.
  std::vector<std::string> out;
  for (const std::string& item : display.retained())
    if (item.rfind("add_line ", 0) == 0 && item.find("#FFFFFF") != std::string::npos)
      out.push_back(item.substr(9, item.find(" #") - 9));
  return out;
}

class Calipers : public Im_info_fixture {
 protected:
  // Row spacing `sy` and column spacing `sx`, mm per image pixel.
  void spacing(double sx, double sy, double zoom) {
    // The setter takes the row spacing first, the reverse of this helper's parameter order.
    // Swapping the two would go unnoticed with square pixels and fail in the tests with different
    // spacings.
    pipe.spacing_m.pixel_spacing_m.set(sy, sx);
    pipe.state_m.zoom_m = zoom;
  }
};

// At zoom 0.5 a device pixel covers 0.1 / 0.5 = 0.2 mm, so 40 mm take 200 pixels, centred on 256
// from 156 to 356. There is a tick each centimetre, 50 pixels apart, and the ruler itself is drawn
// after its ticks.
TEST_F(Calipers, FourCentimetresAtATenthOfAMillimetreAndHalfZoomAre200PixelsWithTheirTicks) {
  spacing(0.1, 0.1, 0.5);
  make(section(one_line_ul + "<Calipers><Right></Right><Length>4</Length></Calipers>"));
  lay_out();
  EXPECT_EQ(white_lines(display),
            (std::vector<std::string>{"502,156 506,156", "502,206 506,206", "502,256 506,256",
                                      "502,306 506,306", "502,356 506,356", "506,156 506,356"}));
  // The shadow pass comes first, one pixel down and right, in black.
  EXPECT_EQ(display.retained().front(), "add_line 503,157 507,157 #000000 w2 s0 clip 0,0 511,511");
}

// Each tick is a fraction of the whole length: 100 / 3 = 33, 200 / 3 = 66 and 300 / 3 = 100.
// Adding up a rounded step of 33 would end at 99 and leave the last tick one pixel short of the
// ruler's end.
TEST_F(Calipers, ThreeCentimetreTicksFallAtIntegerThirds) {
  spacing(0.1, 0.1, 1.0 / 3.0);
  make(section(one_line_ul + "<Calipers><Top></Top><Length>3</Length></Calipers>"));
  lay_out();
  // n = trunc(30 / 0.3 + 0.5) = 100 across the top, ticks at 0, 33, 66, 100.
  EXPECT_EQ(white_lines(display),
            (std::vector<std::string>{"206,9 206,5", "239,9 239,5", "272,9 272,5", "306,9 306,5",
                                      "206,5 306,5"}));
}

// The configuration gives no length, and the expected values correspond to 4 cm. Rows 0.2 mm apart
// at zoom 0.5 give 0.4 mm a pixel, so 40 / 0.4 = 100; columns give 0.2 mm a pixel, so 200. In
// orientations 4, 5 and 7 the image axes are exchanged, and a vertical ruler measures along the
// columns' spacing.
struct Axis_case {
  std::string name;
  int orientation;
  std::string side;
  int expected_length;  // device pixels
};

// GoogleTest finds this function by argument lookup and uses it to print the parameter. Without it
// the struct would be printed as raw bytes, so it must stay in the same namespace as the type.
void PrintTo(const Axis_case& c, std::ostream* os) { *os << c.name; }

class Caliper_axis : public Calipers, public ::testing::WithParamInterface<Axis_case> {};

// Non-square pixels: 0.1 mm between columns, 0.2 mm between rows, zoom 0.5.
TEST_P(Caliper_axis, EachRulerUsesTheSpacingOfTheAxisItMeasures) {
  const Axis_case& c = GetParam();
  spacing(0.1, 0.2, 0.5);
  pipe.state_m.orientation_m = c.orientation;
  make(section(one_line_ul + "<Calipers><" + c.side + "></" + c.side + "></Calipers>"));
  lay_out();
  const std::vector<std::string> lines = white_lines(display);
  // This has to stop the test, because back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The ruler is the last white line, after its ticks. It is parallel to an axis, so one of the
  // two differences is 0 and their sum is the length whichever way the ruler runs.
  ASSERT_EQ(std::sscanf(lines.back().c_str(), "%d,%d %d,%d", &x0, &y0, &x1, &y1), 4);
  EXPECT_EQ((x1 - x0) + (y1 - y0), c.expected_length);
}

INSTANTIATE_TEST_SUITE_P(Cases, Caliper_axis,
                         ::testing::Values(Axis_case{"upright_vertical", 0, "Right", 100},
                                           Axis_case{"upright_horizontal", 0, "Bottom", 200},
                                           Axis_case{"mirrored_vertical", 3, "Left", 100},
                                           Axis_case{"turned_vertical", 4, "Right", 200},
                                           Axis_case{"turned_horizontal", 5, "Top", 100},
                                           Axis_case{"turned_mirrored_vertical", 7, "Left", 200}),
                         [](const ::testing::TestParamInfo<Axis_case>& info) {
                           return info.param.name;
                         });

// An unusable length is a configuration error and is warned about. Unusable spacing or zoom
// belongs to the image or its view, and suppresses the rulers without a word about the length.
struct Degenerate_case {
  std::string name;
  double spacing;
  double zoom;
  std::string length;
  bool warns;
};

void PrintTo(const Degenerate_case& c, std::ostream* os) { *os << c.name; }

class Caliper_degenerate : public Calipers,
                           public ::testing::WithParamInterface<Degenerate_case> {};

// Two rulers are configured so that both axes meet the degenerate value. The margin stays at 6
// pixels although nothing is drawn, because the band depends on a ruler being configured and not
// on its being visible.
TEST_P(Caliper_degenerate, DrawsNoRulerAndDividesByNothing) {
  const Degenerate_case& c = GetParam();
  spacing(c.spacing, c.spacing, c.zoom);
  Log_capture log;
  make(section(one_line_ul + "<Calipers><Right></Right><Bottom></Bottom><Length>" + c.length +
               "</Length></Calipers>"));
  lay_out();
  EXPECT_TRUE(white_lines(display).empty());
  bool warned = false;
  for (const std::string& line : log.texts())
    warned = warned || line.find("Caliper length") != std::string::npos;
  EXPECT_EQ(warned, c.warns);
  int top = 0, bottom = 0, left = 0, right = 0;
  overlay->get_size_info(&display, 0, 0, pane, pane, top, bottom, left, right);
  EXPECT_EQ(right, 6);
}

// The huge length no longer fits a 32-bit integer once converted to millimetres. In the last case
// the ruler would be 40 / (1e-9 / 1e9) = 4e19 pixels, beyond even a 64-bit integer, so it has to
// be rejected while still a floating-point number.
INSTANTIATE_TEST_SUITE_P(
    Cases, Caliper_degenerate,
    ::testing::Values(Degenerate_case{"zero_spacing", 0.0, 1.0, "4", false},
                      Degenerate_case{"negative_spacing", -0.1, 1.0, "4", false},
                      Degenerate_case{"zero_zoom", 0.1, 0.0, "4", false},
                      Degenerate_case{"zero_length", 0.1, 1.0, "0", true},
                      Degenerate_case{"negative_length", 0.1, 1.0, "-3", true},
                      Degenerate_case{"huge_length", 0.1, 1.0, "2000000000", true},
                      Degenerate_case{"ruler_beyond_any_pane", 1e-9, 1e9, "4", false}),
    [](const ::testing::TestParamInfo<Degenerate_case>& info) { return info.param.name; });

TEST_F(Calipers, HigherThanTheDisplayLevelTheyAreNotDrawn) {
  spacing(0.1, 0.1, 0.5);
  make(section("<Default_display_level>3</Default_display_level>" + one_line_ul +
               "<Calipers><Right></Right><Level>5</Level></Calipers>"));
  lay_out();
  EXPECT_TRUE(white_lines(display).empty());
}

class Orientation_labels : public Im_info_fixture {
 protected:
  // The first value is the direction along a row and labels the right edge; the second is the
  // direction down a column and labels the bottom edge.
  Orientation_labels() { image.set(0x20, 0x20, {"A", "FR"}); }
};

// Both shadows are drawn before either white label, so no shadow can cover a letter. The indexes
// below rely on that order.
TEST_F(Orientation_labels, RightAndBottomLettersWithTheirShadowsAndMargins) {
  make(section(one_line_ul + "<Show_orientation>[20,20,CS]</Show_orientation>"));
  lay_out();
  // Medium on the whole pane: size 12, 6 pixels a letter; no rulers, so the
  // labels keep the 6-pixel band from the edge.
  const std::vector<std::string>& r = display.retained();
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(r[0], "add_string 504,257 \"A\" helvetica 12 0 m2 o0 #000000 w1 s0 clip 0,0 511,511");
  EXPECT_EQ(r[1], "add_string 257,501 \"FR\" helvetica 12 0 m1 o0 #000000 w1 s0 clip 0,0 511,511");
  EXPECT_EQ(r[2], "add_string 503,256 \"A\" helvetica 12 0 m2 o0 #FFFFFF w1 s0 clip 0,0 511,511");
  EXPECT_EQ(r[3], "add_string 256,500 \"FR\" helvetica 12 0 m1 o0 #FFFFFF w1 s0 clip 0,0 511,511");
  int top = 0, bottom = 0, left = 0, right = 0;
  overlay->get_size_info(&display, 0, 0, pane, pane, top, bottom, left, right);
  // Margins are measured without the band when no ruler is configured.
  EXPECT_EQ(right, 9);    // 512 - 510 + 6 + 1
  EXPECT_EQ(bottom, 15);  // 512 - 507 + 9 + 1
  // This equals the line's baseline of 15 plus the descent of 3 and the gap of 4.
  EXPECT_EQ(top, 22);     // the UL line
  EXPECT_EQ(left, 0);
}

// Mirroring left to right swaps the ends of the rows, so the right edge shows P, the opposite of
// A, while the bottom letter stays. The first two entries are the shadows, which carry the same
// text as the labels.
TEST_F(Orientation_labels, TurnedAndMirroredImagesShowTheDisplayedDirections) {
  pipe.state_m.orientation_m = 1;  // mirrored horizontally
  make(section(one_line_ul + "<Show_orientation>[20,20,CS]</Show_orientation>"));
  lay_out();
  EXPECT_NE(display.retained()[0].find("\"P\""), std::string::npos) << display.retained()[0];
  EXPECT_NE(display.retained()[1].find("\"FR\""), std::string::npos) << display.retained()[1];
}

TEST_F(Orientation_labels, AboveTheLevelOrWithoutAnUpperLeftBlockThereAreNone) {
  // The first body lowers the display level to 4, which is below that of labels that state no
  // level; the second has no upper left block. The explicit std::string gives both list elements
  // one type, which the loop over a braced list needs.
  for (const std::string& body : {"<Default_display_level>4</Default_display_level>" + one_line_ul +
                                      "<Show_orientation>[20,20,CS]</Show_orientation>",
                                  std::string("<Show_orientation>[20,20,CS]</Show_orientation>")}) {
    make(section(body));
    display.clear();
    lay_out();
    EXPECT_TRUE(std::none_of(display.retained().begin(), display.retained().end(),
                             [](const std::string& s) { return s.find("\"FR\"") != s.npos; }))
        << body;
  }
}

// Every corner with a line of its own (the right ones right-aligned) and
// the two axilla blocks.
const std::string four_corners_and_axilla =
    "<UL><Elements><1><Format>ul</Format></1></Elements></UL>"
    "<UR><Alignment>right</Alignment><Elements><1><Format>ur</Format></1></Elements></UR>"
    "<LL><Elements><1><Format>ll</Format></1></Elements></LL>"
    "<LR><Alignment>right</Alignment><Elements><1><Format>lr</Format></1></Elements></LR>"
    "<OPPOSITE_AXILLA><Elements><1><Format>opposite</Format></1></Elements></OPPOSITE_AXILLA>"
    "<DIAGONAL_AXILLA><Elements><1><Format>diagonal</Format></1></Elements></DIAGONAL_AXILLA>"
    "<Show_orientation>[20,20,CS]<Level>0</Level></Show_orientation>";

// Where a text was drawn: its position, mode and clip.
std::string placement_of(const Recording_display& display, const std::string& text) {
  // The first entry with this text that is not black wins, so a display used for several layouts
  // must be cleared in between. The mode is found by the first " m" after the start of the entry,
  // so the texts looked up must not contain that sequence themselves.
  for (const std::string& item : display.retained()) {
    if (item.find("\"" + text + "\"") == std::string::npos || item.find("#000000") != item.npos)
      continue;
    const std::size_t at = item.find(' ') + 1;
    const std::size_t mode = item.find(" m");
    return item.substr(at, item.find(' ', at) - at) + item.substr(mode, 3) +
           item.substr(item.find(" clip"));
  }
  return "not drawn";
}

// Text positions count from the corner of the block's region, while clips are in pane coordinates.
// The opposite block shares its corner with the bar, so its region loses 24 rows: at the top it
// starts at 24, at the bottom it ends at 487. Its line comes second there, after the corner's own.
struct Axilla_case {
  std::string name;
  std::vector<std::string> patient_orientation;
  std::string laterality;  // (0020,0062)
  std::string opposite;    // where the opposite block's line goes
  std::string diagonal;
  std::string bar_icon;  // the icon's rectangle, which follows the opposite corner
};

void PrintTo(const Axilla_case& c, std::ostream* os) { *os << c.name; }

class Axilla_placement : public Im_info_fixture,
                         public ::testing::WithParamInterface<Axilla_case> {};

// These begin with a blank because placement_of() appends the clip, blank included, right after
// the mode.
constexpr const char* upper = " clip 0,0 511,255";
constexpr const char* lower = " clip 0,256 511,511";

// The bar is configured for the lower left, but the position "OA" in the overlay's section
// overrides that, so the icon has to appear in the corner of the opposite block. The laterality is
// set both in the image and in the pipe, 2 for left and 1 for right, to keep the two consistent.
TEST_P(Axilla_placement, BlocksAndIconBarFollowTheAxillaSide) {
  const Axilla_case& c = GetParam();
  image.set(0x20, 0x20, c.patient_orientation);
  image.set(0x20, 0x62, {c.laterality});
  pipe.laterality_m = c.laterality == "L" ? 2 : 1;
  make_bar(zoom_icon_bar("ll"));
  display.add_known_bitmap("zoom_off_16.xpm", 16, 16);
  make(section(four_corners_and_axilla + "<Bitmap_bar_position>OA</Bitmap_bar_position>"));
  lay_out();
  EXPECT_EQ(placement_of(display, "opposite"), c.opposite);
  EXPECT_EQ(placement_of(display, "diagonal"), c.diagonal);
  std::string icon = "none";
  // The number 11 is the length of "add_bitmap ", so the bitmap name and its rectangle remain. The
  // bar has one icon; the name "none" survives if it was not drawn.
  for (const std::string& item : display.retained())
    if (item.rfind("add_bitmap", 0) == 0) icon = item.substr(11, item.find(" #") - 11);
  EXPECT_EQ(icon, c.bar_icon);
}

INSTANTIATE_TEST_SUITE_P(Cases, Axilla_placement,
                         ::testing::Values(
                             // Anterior to the right, feet up: the axilla is at the top.
                             // The bar's corner keeps 232 pixels for its lines: text of 14 there.
                             Axilla_case{"mlo_a_fr",
                                         {"A", "FR"},
                                         "R",
                                         "510,31 m2 clip 0,24 511,255",
                                         "510,230 m2" + std::string(lower),
                                         "zoom_off_16.xpm 492,4 508,20"},
                             Axilla_case{"mlo_p_fl",
                                         {"P", "FL"},
                                         "L",
                                         "2,31 m0 clip 0,24 511,255",
                                         "2,230 m0" + std::string(lower),
                                         "zoom_off_16.xpm 4,4 20,20"},
                             // Head down: the axilla at the bottom.
                             Axilla_case{"head_down",
                                         {"P", "H"},
                                         "R",
                                         "2,207 m0 clip 0,256 511,487",
                                         "2,33 m0" + std::string(upper),
                                         "zoom_off_16.xpm 4,4 20,20"}),
                         [](const ::testing::TestParamInfo<Axilla_case>& info) {
                           return info.param.name;
                         });

// "AL" contains an A but is not the single letter, so it does not count as anterior and laterality
// 2 puts the blocks on the right. In the mlo_p_fl case the same laterality ends on the left,
// because there the letter P decides. With no bar in the corner the text keeps its full size, and
// the second line is at 15 + 18 = 33.
TEST_F(Im_info_fixture, WithoutAnteriorOrPosteriorTheLateralityDecidesWithAWarning) {
  image.set(0x20, 0x20, {"AL", "F"});
  pipe.laterality_m = 2;
  Log_capture log;
  make(section(four_corners_and_axilla));
  lay_out();
  EXPECT_EQ(placement_of(display, "opposite"), "510,33 m2" + std::string(upper));
  EXPECT_EQ(placement_of(display, "diagonal"), "510,230 m2" + std::string(lower));
  bool warned = false;
  for (const std::string& line : log.texts())
    warned = warned || line.find("No indication of Posterior or Anterior in image") != line.npos;
  EXPECT_TRUE(warned);
}

// The bar goes to the side where the configured letter A points: right for a row direction of A,
// left for P, whose opposite end is A. "AF" is not a match for the single letter, and the icon
// stays at the left, which is also the bar's own "ul" corner.
struct Letter_rule_case {
  std::string name;
  std::vector<std::string> patient_orientation;
  std::string icon;
};

void PrintTo(const Letter_rule_case& c, std::ostream* os) { *os << c.name; }

class Bar_letter_rule : public Im_info_fixture,
                        public ::testing::WithParamInterface<Letter_rule_case> {};

TEST_P(Bar_letter_rule, TheConfiguredDirectionChoosesTheSideOfTheBar) {
  const Letter_rule_case& c = GetParam();
  image.set(0x20, 0x20, c.patient_orientation);
  make_bar(zoom_icon_bar("ul"));
  display.add_known_bitmap("zoom_off_16.xpm", 16, 16);
  make(section(one_line_ul + "<Show_orientation>[20,20,CS]</Show_orientation>"
                             "<Bitmap_bar_position>A</Bitmap_bar_position>"));
  lay_out();
  std::string icon;
  for (const std::string& item : display.retained())
    if (item.rfind("add_bitmap", 0) == 0) icon = item.substr(27, item.find(" #") - 27);
  EXPECT_EQ(icon, c.icon);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bar_letter_rule,
    ::testing::Values(Letter_rule_case{"anterior_right", {"A", "F"}, "492,4 508,20"},
                      Letter_rule_case{"posterior_right", {"P", "F"}, "4,4 20,20"},
                      Letter_rule_case{"two_letters", {"AF", "L"}, "4,4 20,20"}),
    [](const ::testing::TestParamInfo<Letter_rule_case>& info) { return info.param.name; });

class Icon_bar_room : public Im_info_fixture {
 protected:
  Icon_bar_room() { make_bar(zoom_icon_bar("ul")); }
};

TEST_F(Icon_bar_room, TheUpperLeftBlockStartsBelowTheBar) {
  make(section(one_line_ul));
  lay_out();
  // Large text on the pane is 13: icons of 16, a bar of 24.
  // The region is 232 high: medium text of 14 there.
  EXPECT_EQ(placement_of(display, "ul"), "2,14 m0 clip 0,24 511,255");
  int top = 0, bottom = 0, left = 0, right = 0;
  overlay->get_size_info(&display, 0, 0, pane, pane, top, bottom, left, right);
  EXPECT_EQ(top, 22);  // no icon is active: the bar is no margin then
  // These two values together make the image count as zoomed: it is not fitted and half its width
  // is visible. No layout follows, so get_size_info() has to read the current state to add the
  // bar's 24 pixels.
  pipe.state_m.fit_m = 0;
  pipe.state_m.visible_fraction_x_m = 0.5;
  overlay->get_size_info(&display, 0, 0, pane, pane, top, bottom, left, right);
  EXPECT_EQ(top, 22 + 24);
}

TEST_F(Icon_bar_room, ABarTallerThanHalfThePaneGetsHalfThePane) {
  make(section(one_line_ul));
  // 40 pixels high: half is 20, less than the bar's 24.
  overlay->set(&display, 0, 0, pane, 40);
  // The bar is recognised by its clip, limited to 20 rows. The upper half of the pane ends at row
  // 19, so nothing is left for the text block and its line must not be drawn at all.
  bool bar_drawn = false;
  for (const std::string& call : display.calls()) {
    EXPECT_NE(call, "set_clip_rect 0,24 511,19");  // the negative region of old
    bar_drawn = bar_drawn || call == "set_clip_rect 0,0 512,20";
  }
  EXPECT_TRUE(bar_drawn);
  EXPECT_EQ(placement_of(display, "ul"), "not drawn");
}

// The fixture's modality is MG. A longer value and a mere beginning both fail to match, so the
// comparison is for equality. A match moves the block to the other side: x goes from 2 to 510 and
// the alignment from left to right, while the baseline stays at 15.
TEST_F(Im_info_fixture, AFlipSwitchWhoseValueMatchesExactlyMirrorsTheBlocks) {
  for (const auto& [value, expected] :
       std::vector<std::pair<std::string, std::string>>{{"MG", "510,15 m2 clip 0,0 511,255"},
                                                        {"MGX", "2,15 m0 clip 0,0 511,255"},
                                                        {"M", "2,15 m0 clip 0,0 511,255"}}) {
    make(section(one_line_ul +
                 "<Block_flip_lr_switch>[8,60,CS]</Block_flip_lr_switch>"
                 "<Block_flip_lr_value>" +
                 value + "</Block_flip_lr_value>"));
    // placement_of() returns the first match, so without clearing it would report the placement of
    // the previous round.
    display.clear();
    lay_out();
    EXPECT_EQ(placement_of(display, "ul"), expected) << value;
  }
  // A switch may list several attributes. The first, (0008,0061), has no value here, so the second
  // supplies MG. The upside-down flip moves the block to the lower region, where its first line
  // sits at 255 - 7 = 248.
  make(section(one_line_ul +
               "<Block_flip_ud_switch><1>[8,61,CS]</1><2>[8,60,CS]</2>"
               "</Block_flip_ud_switch><Block_flip_ud_value>MG</Block_flip_ud_value>"));
  display.clear();
  lay_out();
  EXPECT_EQ(placement_of(display, "ul"), "2,248 m0 clip 0,256 511,511");
}

TEST_F(Im_info_fixture, ReconfigurationDropsTheAxillaTargetsWithTheirBlocks) {
  image.set(0x20, 0x20, {"A", "FR"});
  make(section(four_corners_and_axilla));
  lay_out();
  // The same overlay is given a new configuration here instead of being made again, after a layout
  // that has already placed the axilla blocks. Targets left from that layout would refer to blocks
  // that no longer exist; "ul" must return to the first line at 15.
  configure(section(one_line_ul));
  overlay->update_config(config.get(), 0);
  display.clear();
  lay_out();
  EXPECT_EQ(placement_of(display, "ul"), "2,15 m0 clip 0,0 511,255");
  EXPECT_EQ(placement_of(display, "opposite"), "not drawn");
}

}  // namespace

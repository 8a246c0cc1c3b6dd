// The status icon bar: its shared configuration, refused picture names and
// sizes, the size chosen for the text size, the row of icons, and the
// conditions that switch each icon on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "info/bitmap_bar_config.h"
#include "tests/info/im_info_test_host.h"

namespace {

std::string bar_text(const std::string& body) { return "<bitmap_bar>" + body + "</bitmap_bar>"; }

// Sizes are a colon-separated list such as "16:24". An empty inactive name still writes its
// element, which the bar treats differently from a missing one.
std::string icon(const std::string& name, const std::string& sizes, const std::string& active,
                 const std::string& inactive) {
  return "<" + name + "><sizes>" + sizes + "</sizes><active>" + active + "</active><inactive>" +
         inactive + "</inactive></" + name + ">";
}

// The bitmaps drawn, "file x1,y1 x2,y2" each.
std::vector<std::string> bitmaps(const Recording_display& display) {
  std::vector<std::string> out;
  // The prefix "add_bitmap " is 11 characters long, so the copy starts at the file name and stops
  // before " #", leaving the name and the two corners.
  for (const std::string& item : display.retained())
    if (item.rfind("add_bitmap ", 0) == 0) out.push_back(item.substr(11, item.find(" #") - 11));
  return out;
}

class Icon_bar : public Im_info_fixture {};

// The second bar gets an empty bitmap list, which would make create return 0 if it were read. It
// returns 1 and draws the first bar's icon, so the configuration belongs to the bars together and
// not to one object.
TEST_F(Icon_bar, TheConfigurationIsReadOnceForEveryBar) {
  make_bar(bar_text("<bitmaps>zoomed</bitmaps>" + icon("zoomed", "16", "zoom", "zoom_off")));
  Tagparse other;
  ASSERT_TRUE(other.parse(bar_text("<bitmaps></bitmaps>")));
  Bitmap_bar second(&view, 0, &other);
  EXPECT_EQ(second.create(), 1);  // the first bar's answer
  int height = 0;
  // get_height comes before display throughout, and its result is passed on as the height of the
  // bar.
  second.get_height(pane * pane, height, 0);
  second.display(&display, 0, 0, pane, height);
  // No corner configured: the icons run from the right.
  EXPECT_EQ(bitmaps(display), std::vector<std::string>{"zoom_off_16.xpm 492,4 508,20"});
}

// The warnings are listed in the order they must be logged, without the prefix that the test adds.
// The body is the complete configuration text, so a case can also leave out the bar itself.
struct Definition_case {
  std::string name;
  std::string body;
  std::vector<std::string> warnings;
  int created;
};

void PrintTo(const Definition_case& c, std::ostream* os) { *os << c.name; }

class Icon_definitions : public Im_info_fixture,
                         public ::testing::WithParamInterface<Definition_case> {};

TEST_P(Icon_definitions, BadDefinitionsDropTheirIconWithAWarning) {
  const Definition_case& c = GetParam();
  // The capture has to exist before create runs, since that is where the warnings are logged. Each
  // case also needs a configuration that has not been read yet, or create would repeat an earlier
  // bar's answer.
  Log_capture log;
  Tagparse tree;
  ASSERT_TRUE(tree.parse(c.body));
  Bitmap_bar bar(&view, 0, &tree);
  EXPECT_EQ(bar.create(), c.created);
  std::vector<std::string> expected;
  for (const std::string& w : c.warnings) expected.push_back("Bitmap_bar::create - WARNING - " + w);
  EXPECT_EQ(log.texts(), expected);
}

// One usable icon is enough for create to return 1. In "incomplete", a has no sizes, b has an
// empty size list and c has no inactive element, but d is accepted because its inactive element is
// present though empty. Sizes 0, -16, 513 and 100000 are all refused, which leaves icon a with
// none. In the last case the name "a.b" must not be followed as a path to the b nested inside a.
INSTANTIATE_TEST_SUITE_P(
    Cases, Icon_definitions,
    ::testing::Values(
        Definition_case{"no_bar", "<other></other>", {"Bitmap bar not defined"}, 0},
        Definition_case{"no_list", bar_text(""), {"No bitmap bar bitmaps defined"}, 0},
        Definition_case{
            "incomplete",
            bar_text("<bitmaps>a:b:c:d</bitmaps><a><active>x</active></a>" +
                     icon("b", "", "x", "") + "<c><sizes>16</sizes><active>x</active></c>" +
                     icon("d", "16", "x", "")),
            {"Definition incomplete for bitmap a", "Definition incomplete for bitmap b",
             "Definition incomplete for bitmap c"},
            1},
        Definition_case{"sizes_out_of_bounds",
                        bar_text("<bitmaps>a:b</bitmaps>" + icon("a", "0:-16:513:100000", "x", "") +
                                 icon("b", "abc", "x", "")),
                        {"Invalid size for bitmap a", "Invalid size for bitmap b"},
                        0},
        Definition_case{"paths_refused",
                        bar_text("<bitmaps>a:b:c:d:e:f</bitmaps>" +
                                 icon("a", "16", "../secret", "") + icon("b", "16", "x", "sub/x") +
                                 icon("c", "16", "/etc/passwd", "") + icon("d", "16", "x", "..") +
                                 icon("e", "16", "dir\\x", "") + icon("f", "16", "x&#10;y", "")),
                        {"Picture names of bitmap a must be file names in the icon folder",
                         "Picture names of bitmap b must be file names in the icon folder",
                         "Picture names of bitmap c must be file names in the icon folder",
                         "Picture names of bitmap d must be file names in the icon folder",
                         "Picture names of bitmap e must be file names in the icon folder",
                         "Picture names of bitmap f must be file names in the icon folder"},
                        0},
        Definition_case{"dotted_name_is_no_path",
                        bar_text("<bitmaps>a.b</bitmaps><a>" + icon("b", "16", "ab", "") + "</a>"),
                        {"Definition incomplete for bitmap a.b"},
                        0}),
    [](const ::testing::TestParamInfo<Definition_case>& info) { return info.param.name; });

// Size 20 lies 4 away from both 16 and 24, so the larger wins; 19 is 3 from 16 and 5 from 24, so
// 16 wins. Values outside the list take the nearest end, as 40 takes 32.
TEST(Icon_sizes, TheNearestSizeWinsAndATieTakesTheLarger) {
  const std::vector<int> sizes = {16, 24, 32};
  for (const auto& [font, expected] :
       std::vector<std::pair<int, int>>{{20, 24}, {19, 16}, {40, 32}, {10, 16}, {28, 32}}) {
    EXPECT_EQ(nearest_icon_size(sizes, font), expected) << font;
  }
  // With no sizes to choose from the answer is 0, which callers can tell from a real size.
  EXPECT_EQ(nearest_icon_size({}, 12), 0);
}

// A folder with or without a final slash gives the same path, and an empty folder gives the bare
// file name with no leading slash.
TEST(Icon_files, StemsStayInsideTheFolder) {
  EXPECT_EQ(icon_file_name("icons", "zoom", 16), "icons/zoom_16.xpm");
  EXPECT_EQ(icon_file_name("icons/", "zoom", 16), "icons/zoom_16.xpm");
  EXPECT_EQ(icon_file_name("", "zoom", 24), "zoom_24.xpm");
  // Two dots in a row are refused even inside a name, as in "x..y", and so are both kinds of slash
  // and control characters such as a tab. A single dot is allowed, and so is the empty stem, which
  // stands for an icon without a picture in that state.
  for (const char* stem : {"a/b", "..", "x..y", "\\x", "a\tb"})
    EXPECT_FALSE(is_safe_icon_stem(stem));
  for (const char* stem : {"zoom_on", "", "a.b", "crop-warning"})
    EXPECT_TRUE(is_safe_icon_stem(stem));
}

// From the left, the first icon covers 4 to 20 and the next starts 4 pixels on, at 24. From the
// right, the first covers 492 to 508 and the next ends at 488, which puts its left edge at 476.
// The inactive crop_warning has no picture and takes no room between them. The unknown position
// "middle" behaves like "lr".
TEST_F(Icon_bar, IconsRunFromTheirCornerAndInactiveOnesWithoutPictureLeaveNoGap) {
  const std::string icons =
      "<folder>icons</folder><bitmaps>zoomed:crop_warning:rotate_90</bitmaps>" +
      icon("zoomed", "16:24", "zoom", "zoom_off") + icon("crop_warning", "16", "crop", "") +
      icon("rotate_90", "16", "rot", "rot_off");
  // These pictures are not square, which shows that the drawn box follows the picture's own size:
  // a height of 14 starting at 4 ends at 18, although the chosen icon size is 16.
  display.add_known_bitmap("icons/zoom_off_16.xpm", 16, 14);
  display.add_known_bitmap("icons/rot_off_16.xpm", 12, 16);
  display.add_known_bitmap("icons/rot_16.xpm", 12, 16);
  for (const auto& [position, expected] :
       std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"ul", {"icons/zoom_off_16.xpm 4,4 20,18", "icons/rot_off_16.xpm 24,4 36,20"}},
           {"lr", {"icons/zoom_off_16.xpm 492,4 508,18", "icons/rot_off_16.xpm 476,4 488,20"}},
           {"middle",
            {"icons/zoom_off_16.xpm 492,4 508,18", "icons/rot_off_16.xpm 476,4 488,20"}}}) {
    // The configuration outlives a bar, so it must be dropped before the next one is made;
    // otherwise every round would keep the first position, "ul".
    Bitmap_bar::forget_configuration_s();
    make_bar(bar_text("<position>" + position + "</position>" + icons));
    display.clear();
    int height = 0;
    bar->get_height(pane * pane, height, 0);
    // The height is the icon size plus 4 pixels above and 4 below, so 16 gives 24, even where the
    // picture itself is lower.
    EXPECT_EQ(height, 24);  // large text of 13 picks 16
    bar->display(&display, 0, 0, pane, height);
    EXPECT_EQ(bitmaps(display), expected) << position;
  }
}

// No picture size is registered here, so the box falls back to the configured 16 by 16. Drawing
// twice must repeat the bitmap but not the warning, because display runs again and again.
TEST_F(Icon_bar, AMissingPictureIsDrawnAtItsSizeAndLoggedOnce) {
  make_bar(bar_text("<bitmaps>zoomed</bitmaps>" + icon("zoomed", "16", "zoom", "zoom_off")));
  Log_capture log;
  int height = 0;
  bar->get_height(pane * pane, height, 0);
  bar->display(&display, 0, 0, pane, height);
  bar->display(&display, 0, 0, pane, height);
  EXPECT_EQ(bitmaps(display), (std::vector<std::string>{"zoom_off_16.xpm 492,4 508,20",
                                                        "zoom_off_16.xpm 492,4 508,20"}));
  EXPECT_EQ(log.texts(),
            std::vector<std::string>{
                "Bitmap_bar::display - WARNING - Failed to load bitmap: zoom_off_16.xpm"});
}

TEST_F(Icon_bar, HeightIsZeroWhileNoIconIsActiveWhenAskedSo) {
  make_bar(bar_text("<bitmaps>zoomed</bitmaps>" + icon("zoomed", "16:32", "zoom", "zoom_off")));
  // The start value of -1 shows that get_height really writes the 0.
  int height = -1;
  // A last argument of 1 asks for no height while no icon is active; with 0 the room is kept
  // whatever the state. Here the zoomed icon is still inactive.
  bar->get_height(pane * pane, height, 1);
  EXPECT_EQ(height, 0);
  bar->get_height(1000 * 1000, height, 0);
  // Text size 23 is 7 away from 16 and 9 away from 32.
  EXPECT_EQ(height, 16 + 8);  // large text of 23 is nearer to 16
  bar->get_height(2000 * 2000, height, 0);
  EXPECT_EQ(height, 32 + 8);  // 40, the largest text, beyond every size
  // With fitting off and less than the full height visible, the zoomed icon becomes active, so the
  // same request as at the start now returns a height. The case table further on does this with
  // the width, so either direction is enough.
  pipe.state_m.fit_m = 0;
  pipe.state_m.visible_fraction_y_m = 0.9;
  bar->get_height(pane * pane, height, 1);
  EXPECT_EQ(height, 16 + 8);
}

// The set_up member is a plain function pointer, so the lambdas in the table cannot capture
// anything and reach the view and the pipeline through their arguments.
struct Condition_case {
  std::string name;
  std::string icon;
  void (*set_up)(Im_info_view&, Im_info_pipeline&);
};

void PrintTo(const Condition_case& c, std::ostream* os) { *os << c.name; }

class Icon_conditions : public Im_info_fixture,
                        public ::testing::WithParamInterface<Condition_case> {};

// One bar is drawn before and after the change, so the condition has to be worked out again at
// each display and not when the bar is created.
TEST_P(Icon_conditions, TheIconIsActiveExactlyWhenItsConditionHolds) {
  const Condition_case& c = GetParam();
  make_bar(bar_text("<bitmaps>" + c.icon + "</bitmaps>" + icon(c.icon, "16", "on", "off")));
  auto shown = [&] {
    // Bitmaps from the earlier call would otherwise be counted too, and the result would be "?".
    display.clear();
    int height = 0;
    bar->get_height(pane * pane, height, 0);
    bar->display(&display, 0, 0, pane, height);
    const std::vector<std::string> drawn = bitmaps(display);
    // The picture name is cut at its first underscore, so "off_16.xpm" gives "off". Anything but
    // exactly one bitmap gives "?", which matches neither expected answer.
    return drawn.size() == 1 ? drawn[0].substr(0, drawn[0].find('_')) : std::string("?");
  };
  EXPECT_EQ(shown(), "off");
  c.set_up(view, pipe);
  EXPECT_EQ(shown(), "on");
}

// Each case changes just what its icon depends on and leaves the rest of the fixture's state
// alone. Zoomed needs two settings, because a visible fraction below 1 is combined with fitting
// switched off.
INSTANTIATE_TEST_SUITE_P(
    Cases, Icon_conditions,
    ::testing::Values(
        Condition_case{"zoomed", "zoomed",
                       [](Im_info_view&, Im_info_pipeline& p) {
                         p.state_m.fit_m = 0;
                         p.state_m.visible_fraction_x_m = 0.5;
                       }},
        Condition_case{"rotated_90", "rotate_90",
                       [](Im_info_view&, Im_info_pipeline& p) { p.rotation_m = 90; }},
        Condition_case{"rotated_270", "rotate_270",
                       [](Im_info_view&, Im_info_pipeline& p) { p.rotation_m = 270; }},
        Condition_case{"flipped", "flip_horizontal",
                       [](Im_info_view&, Im_info_pipeline& p) { p.flipped_m = 1; }},
        Condition_case{"cropped", "crop_warning",
                       [](Im_info_view&, Im_info_pipeline& p) { p.cropped_m = 1; }},
        Condition_case{"stack", "stack", [](Im_info_view& v, Im_info_pipeline&) { v.stack_m = 1; }},
        Condition_case{"virtual_3d", "virtual_3d",
                       [](Im_info_view&, Im_info_pipeline& p) { p.virtual_3d_m = 1; }},
        Condition_case{"quality", "quality2",
                       [](Im_info_view& v, Im_info_pipeline&) { v.quality_m = 2; }},
        Condition_case{"synchronised", "synch",
                       [](Im_info_view& v, Im_info_pipeline&) { v.sync_group_m = 1; }},
        Condition_case{"slabs", "slabs",
                       [](Im_info_view& v, Im_info_pipeline&) { v.slab_mode_m = 2; }}),
    [](const ::testing::TestParamInfo<Condition_case>& info) { return info.param.name; });

// A set stack_m switches the stack icon on in the table above; here virtual 3D is set as well and
// must win. The unknown type "sparkle" has a complete definition, so it is reported while drawing
// and not refused as incomplete.
TEST_F(Icon_bar, AStackIconStaysOffInVirtual3DAndUnknownTypesAreReportedOnce) {
  make_bar(bar_text("<bitmaps>stack:sparkle</bitmaps>" + icon("stack", "16", "on", "off") +
                    icon("sparkle", "16", "on", "off")));
  view.stack_m = 1;
  pipe.virtual_3d_m = 1;
  Log_capture log;
  int height = 0;
  bar->get_height(pane * pane, height, 0);
  bar->display(&display, 0, 0, pane, height);
  bar->display(&display, 0, 0, pane, height);
  for (const std::string& drawn : bitmaps(display)) EXPECT_EQ(drawn.substr(0, 4), "off_");
  // Other warnings, such as those for pictures that fail to load, go to the same log, so the lines
  // are filtered by text before they are counted.
  int unknown = 0;
  for (const std::string& line : log.texts())
    unknown += line.find("Bitmap type not supported: sparkle") != std::string::npos ? 1 : 0;
  EXPECT_EQ(unknown, 1);
}

}  // namespace

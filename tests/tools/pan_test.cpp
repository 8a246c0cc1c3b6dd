// The pan tool on the tool host: configuration, panning the image and the
// mini viewport marker, walking the stack, the virtual-3D turn, and the
// display-level message.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/key_state.h"
#include "overlay/display_level.h"
#include "overlay/display_level_message.h"
#include "tests/support/log_capture.h"
#include "tests/tools/tool_test_host.h"
#include "tools/mini_viewport.h"
#include "tools/pan_overlay.h"
#include "tools/virtual_3d.h"
#include "viewer/recording_display.h"

namespace {

using tool_test::Tool_host;

// An increment from 1 to 100 is kept and one outside falls back to 10. The level accepts 0 to 10;
// a value outside gives 10 on either side, so "-1" is not clamped to 0, while an absent level
// gives 0.
TEST(Pan_config, IncrementAndLevelLimits) {
  struct Case {
    const char* increment;  // null: absent
    const char* level;
    int expected_increment;
    int expected_level;
  };
  const Case cases[] = {{nullptr, nullptr, 10, 0}, {"0", "11", 10, 10},    {"101", "-1", 10, 10},
                        {"1", "0", 1, 0},          {"100", "10", 100, 10}, {"25", "7", 25, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.increment != nullptr ? c.increment : "absent");
    // A new host for each case keeps the settings of one case out of the next.
    Tool_host host;
    if (c.increment != nullptr) host.app.config_m["pan_overlay.stack_increment"] = c.increment;
    if (c.level != nullptr) host.app.config_m["pan_overlay.level"] = c.level;
    Pan_overlay pan(&host.view, nullptr);
    EXPECT_EQ(pan.get_stack_increment(), c.expected_increment);
    EXPECT_EQ(pan.get_display_level(), c.expected_level);
  }
}

TEST(Pan_config, WithoutApplicationTheDefaultsAndNoSubscription) {
  Log_capture log;
  Test_view view;  // no application
  {
    Pan_overlay pan(&view, nullptr);
    EXPECT_EQ(pan.get_stack_increment(), 10);
    EXPECT_EQ(pan.get_display_level(), 10);
  }
  // Read after the tool's scope has closed, so that the destructor's message is among them.
  const auto texts = log.texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Pan_overlay::Pan_overlay - ERROR - Application not accessible.");
  EXPECT_EQ(texts[1], "Pan_overlay::~Pan_overlay - ERROR - Application not accessible.");
}

TEST(Display_level_message, SetsTheSharedLevelClampedAndIgnoresOtherPayloads) {
  // The level is shared by the whole process and a tool only sets it from the configuration when
  // none is there yet, so one left by an earlier test has to go first.
  global_display_level.drop();
  Tool_host host;
  host.app.config_m["Image_info.*.Default_display_level"] = "4";
  {
    Pan_overlay pan(&host.view, nullptr);
    EXPECT_EQ(global_display_level.get_or(-1), 4);
    EXPECT_EQ(host.app.router_m.subscriber_count(display_level_message_name), 1);
    struct Case {
      bool packed;
      const char* text;  // the packed text, or the level of a payload
      int level;
    };
    // Levels out of range are clamped in both forms, 42 to 10 and -3 to 0. The last case ends at
    // 0, which the check after the loop relies on.
    const Case cases[] = {{false, "7", 7}, {false, "42", 10},       {false, "-3", 0},
                          {true, "5", 5},  {true, "99", 10},        {true, "5x", 10},
                          {true, "", 10},  {true, "-2147483648", 0}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      // Each message must ask for exactly one update, also when the level does not change.
      const std::size_t updates = host.view.updates_m.size();
      if (c.packed) {
        Message message(display_level_message_name, std::string(c.text));
        host.app.router_m.send(&message);
      } else {
        Display_level level(std::stoi(c.text));
        Message message(display_level_message_name, &level);
        host.app.router_m.send(&message);
      }
      EXPECT_EQ(global_display_level.get_or(-1), c.level);
      EXPECT_EQ(host.view.updates_m.size(), updates + 1);
    }
    // A payload of a foreign type under the right message name must leave the level at the 0 of
    // the last case.
    struct Other : Message_data {
    } other;
    Message message(display_level_message_name, &other);
    host.app.router_m.send(&message);
    EXPECT_EQ(global_display_level.get_or(-1), 0);
  }
  // The destructor has ended the subscription, so the router holds no pointer to the tool that is
  // gone.
  EXPECT_EQ(host.app.router_m.subscriber_count(display_level_message_name), 0);
  // A later construction leaves the level as it is.
  Pan_overlay again(&host.view, nullptr);
  // The configuration still says 4, but the shared level is already set and wins.
  EXPECT_EQ(global_display_level.get_or(-1), 0);
  global_display_level.drop();
}

TEST(Display_level_message, PackedLevelsRoundTrip) {
  Display_level level(7);
  std::string text;
  level.pack_data(text);
  EXPECT_EQ(text, "7");
  Display_level read(0);
  EXPECT_EQ(read.extract_data(text), 1);
  EXPECT_EQ(read.get_level(), 7);
  // The whole text has to be one integer that fits: trailing characters, a fraction and an
  // overflow are all refused with 0, and the old level stays.
  for (const char* bad : {"", " ", "x", "7x", "99999999999999999999", "1.5"}) {
    Display_level unchanged(3);
    EXPECT_EQ(unchanged.extract_data(bad), 0) << bad;
    EXPECT_EQ(unchanged.get_level(), 3);
  }
}

// A 1000 x 800 image at zoom 1 in the 400 x 300 pane: 40 % of the width and
// 37.5 % of the height are visible.
class Pan_fixture : public testing::Test {
 protected:
  // The key state outlives a single test, so a Shift left held would lock the axis in the next
  // one; it is released here and again in the destructor. Both pipes get the same visible
  // fractions, so that a synchronised step has the same size in either.
  Pan_fixture() {
    qk_get_key_state().release_all();
    host.view.mode_m = Pan_overlay::pan_mode;
    host.view.sync_pipe_m = &host.sync_pipe;
    for (auto* p : {&host.pipe, &host.sync_pipe}) {
      p->state_m.visible_fraction_x_m = 0.4;
      p->state_m.visible_fraction_y_m = 0.375;
    }
  }
  ~Pan_fixture() override { qk_get_key_state().release_all(); }
  double cx() const { return host.pipe.state_m.pan_center_x_m; }
  double cy() const { return host.pipe.state_m.pan_center_y_m; }
  // A press only reaches the tool after a successful pick; 0 means that the pick or the press
  // itself was refused.
  int press(int x, int y) {
    if (pan.pick(x, y) == 0) return 0;
    return pan.button_press(x, y, 1, 0, 0, nullptr);
  }
  int drag(int x, int y) { return pan.pointer_drag(x, y, 1, 0, 0, nullptr); }
  int release(int x, int y) { return pan.button_release(x, y, 1, 0, 0, nullptr); }

  Tool_host host;
  Recording_display surface{400, 300};
  Pan_overlay pan{&host.view, nullptr};
};

TEST_F(Pan_fixture, DraggingTheImageMovesItWithThePointer) {
  ASSERT_EQ(press(200, 150), 1);
  EXPECT_EQ(pan.get_drag_mode(), Pan_overlay::image_drag);
  // Each step is measured from the previous pointer position: 30 pixels move the centre by 30 /
  // 400 * 0.4 = 0.03, the next 20 by 0.02.
  EXPECT_EQ(drag(230, 150), 1);
  EXPECT_EQ(drag(250, 150), 1);
  EXPECT_EQ(release(250, 150), 1);
  // 50 pixels right: -50 / 400 of the pane, times the 40 % shown.
  EXPECT_NEAR(cx(), 0.5 - 0.05, 1e-12);
  EXPECT_NEAR(cy(), 0.5, 1e-12);
  EXPECT_NEAR(host.sync_pipe.state_m.pan_center_x_m, 0.45, 1e-12);
  EXPECT_EQ(host.view.synced_m.size(), 3u);  // every step (release included) follows
  EXPECT_EQ(pan.picked(), 0);
  // Three steps were synchronised, but the drag as a whole is one change.
  EXPECT_EQ(host.dirty.count(), 1);
}

TEST_F(Pan_fixture, ShiftLocksToTheAxisOfTheFirstStep) {
  qk_get_key_state().set_held(VK_SHIFT, true);
  press(200, 150);
  // 10 pixels across against 4 down choose the horizontal axis, which then stays locked while
  // Shift is held.
  drag(210, 154);  // more horizontal
  drag(210, 200);  // vertical motion is ignored
  EXPECT_EQ(pan.get_axis_lock(), 1);
  EXPECT_NEAR(cy(), 0.5, 1e-12);
  EXPECT_NEAR(cx(), 0.5 - 0.01, 1e-12);
  qk_get_key_state().set_held(VK_SHIFT, false);
  // Without Shift the lock is lifted. Only the 40 pixels from 200 to 240 count; the vertical way
  // ignored during the lock is not made up for.
  drag(210, 240);
  EXPECT_EQ(pan.get_axis_lock(), 0);
  EXPECT_NEAR(cy(), 0.5 - 40.0 / 300 * 0.375, 1e-12);
}

TEST_F(Pan_fixture, TheMiniViewportShowsTheVisiblePartAndItsMarkerDrags) {
  host.pipe.state_m.pan_center_x_m = 0.3;
  press(10, 10);
  release(10, 10);
  ASSERT_EQ(pan.pick(0, 0), 1);
  pan.set(&surface, 0, 0, 400, 300);
  // The frame is 130 pixels square and sits in the lower right corner of the pane.
  EXPECT_EQ(pan.get_mini_frame(), QK_Rectangle(270, 170, 400, 300));
  // Horizontally 128 * (0.3 - 0.2) = 12.8 and 127 * 0.4 + 0.5 = 51 pixels;
  // vertically 128 * (0.5 - 0.1875) = 40 and 127 * 0.375 + 0.5 = 48 pixels.
  EXPECT_EQ(pan.get_mini_marker(), QK_Rectangle(270 + 12, 170 + 40, 270 + 62, 170 + 87));
  const std::vector<std::string>& drawn = surface.retained();
  ASSERT_EQ(drawn.size(), 4u);
  // The first shape is the marker in black, moved one pixel right and down from (282, 210) - (332,
  // 257).
  EXPECT_NE(drawn[0].find("283,211 333,258"), std::string::npos) << drawn[0];
  EXPECT_NE(drawn[0].find("#000000"), std::string::npos) << drawn[0];
  EXPECT_NE(drawn[3].find("268,168 398,298"), std::string::npos) << drawn[3];

  // Slow motion on the marker: one pixel at a time still pans.
  ASSERT_EQ(pan.button_press(300, 230, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(pan.get_drag_mode(), Pan_overlay::marker_drag);
  for (int x = 301; x <= 313; ++x) drag(x, 230);
  // On the marker a pixel is worth 1 / 130 of the image and the centre moves with the pointer, not
  // against it: 13 steps add 0.1.
  EXPECT_NEAR(host.pipe.state_m.pan_center_x_m, 0.3 + 13.0 / 130, 1e-12);
}

TEST_F(Pan_fixture, AFittedPaneNeitherPansNorShowsTheMiniViewport) {
  host.pipe.state_m.fit_m = 1;
  // The pick is refused while the image is fitted to the pane, so no drag begins.
  EXPECT_EQ(press(200, 150), 0);
  EXPECT_EQ(pan.is_mini_viewport_shown(), 0);
  pan.set(&surface, 0, 0, 400, 300);
  EXPECT_TRUE(surface.retained().empty());
  EXPECT_EQ(drag(250, 150), 1);  // taken, without effect
  EXPECT_NEAR(cx(), 0.5, 1e-12);
  EXPECT_TRUE(host.view.synced_m.empty());
}

TEST_F(Pan_fixture, APaneWithoutSizeGivesNoStep) {
  press(200, 150);
  host.pipe.state_m.pane_width_m = 0;
  // The step would be divided by the pane's width. With a width of 0 the vertical part is dropped
  // too, although the height is still valid, and the centre keeps its exact value.
  EXPECT_EQ(drag(250, 170), 1);
  EXPECT_EQ(cx(), 0.5);
  EXPECT_EQ(cy(), 0.5);
  EXPECT_TRUE(host.view.synced_m.empty());
}

// With the default increment of 10 pixels per image, the remainder of each step is carried into
// the next; without that, the slow motion of one pixel at a time would never turn a page.
TEST_F(Pan_fixture, WalkingPagesThroughTheStackAndKeepsTheRest) {
  host.view.mode_m = Pan_overlay::walk_mode;
  host.view.n_images_m = 20;
  press(100, 100);
  drag(100, 125);  // 2 images, 5 pixels left over
  EXPECT_EQ(host.view.first_image_m, 2);
  drag(100, 130);  // the 5 pixels and 5 more make the third
  EXPECT_EQ(host.view.first_image_m, 3);
  for (int y = 131; y <= 140; ++y) drag(100, y);  // slow motion walks too
  EXPECT_EQ(host.view.first_image_m, 4);
  // 860 pixels would be 86 images; the stack of 20 ends at index 19.
  drag(100, 1000);
  EXPECT_EQ(host.view.first_image_m, 19);  // stops at the last
  drag(100, -5000);
  EXPECT_EQ(host.view.first_image_m, 0);
  EXPECT_EQ(release(100, -5000), 1);
  EXPECT_EQ(pan.picked(), 0);
}

TEST_F(Pan_fixture, WalkingEverySliceStepsOneByOneAndNoFurtherThanTheStack) {
  host.view.mode_m = Pan_overlay::walk_mode;
  host.view.n_images_m = 5;
  // Every slice is now visited by a call for the next or previous image rather than by a jump to
  // an index.
  pan.force_every_slice(1);
  press(100, 100);
  drag(100, 130);
  EXPECT_EQ(host.view.next_calls_m, 3);
  // Nearly 100000 images' worth of motion is cut to the 5 images of the stack, which bounds the
  // number of calls for one step.
  drag(100, 1000000);
  EXPECT_EQ(host.view.next_calls_m, 3 + 5);
  // Ten pixels back from there are one image back at once; the motion that was cut off does not
  // have to be undone first.
  drag(100, 999990);
  EXPECT_EQ(host.view.previous_calls_m, 1);
}

TEST(Mini_viewport, TheMarkerTurnsWithTheOrientation) {
  Internal_pipe_state state;
  state.visible_fraction_x_m = 0.5;   // u range 0 .. 63 at pan centre 0.25
  state.visible_fraction_y_m = 0.25;  // w range 64 .. 95 at pan centre 0.625
  state.pan_center_x_m = 0.25;
  state.pan_center_y_m = 0.625;
  struct Case {
    int orientation;
    QK_Rectangle marker;  // offsets in the frame
  };
  // Orientation 0 gives u 0 to 63 across and w 64 to 95 down. Orientation 1 mirrors u, 127 - 63 =
  // 64 to 127, orientation 2 mirrors w, 127 - 95 = 32 to 63, and 3 does both. From 4 on the axes
  // are swapped, w running across and u down, with the same mirrorings in other combinations.
  const Case cases[] = {{0, {0, 64, 63, 95}},   {1, {64, 64, 127, 95}}, {2, {0, 32, 63, 63}},
                        {3, {64, 32, 127, 63}}, {4, {64, 0, 95, 63}},   {5, {32, 0, 63, 63}},
                        {6, {64, 64, 95, 127}}, {7, {32, 64, 63, 127}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    state.orientation_m = c.orientation;
    const Mini_viewport mv = layout_mini_viewport(130, 130, state);
    EXPECT_EQ(mv.frame, QK_Rectangle(0, 0, 130, 130));
    EXPECT_EQ(mv.marker, c.marker);
  }
  state.orientation_m = 0;
  // A fraction above 1 is held to the full 0 to 127, and a centre that is not a number on the
  // other axis does not disturb it.
  state.visible_fraction_x_m = 1.5;  // whole width
  state.pan_center_y_m = std::numeric_limits<double>::quiet_NaN();
  const Mini_viewport whole = layout_mini_viewport(130, 130, state);
  EXPECT_EQ(whole.marker.ul_m.x_m, 0);
  EXPECT_EQ(whole.marker.lr_m.x_m, 127);
}

TEST(Virtual_3d, TablesAreCheckedBeforeTheyAreRead) {
  struct Case {
    const char* name;
    std::vector<float> values;
    bool usable;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A table holds the number of images, the current index and then two angles for each image, so
  // two images need 2 + 2 * 2 = 6 values and three need 8. The huge values are finite but do not
  // fit an int, so they have to be refused before any conversion.
  const Case cases[] = {
      {"two images", {2, 1, 0, 0, 10, 0}, true},
      {"fewer than six values", {1, 0, 0, 0}, false},
      {"no images", {0, 0, 0, 0, 0, 0}, false},
      {"count beyond the values", {3, 0, 0, 0, 10, 0}, false},
      {"current index too large", {2, 2, 0, 0, 10, 0}, false},
      {"negative current index", {2, -1, 0, 0, 10, 0}, false},
      {"angle not a number", {2, 0, 0, nan, 10, 0}, false},
      {"huge count", {1e30F, 0, 0, 0, 10, 0}, false},
      {"huge angle", {2, 0, 0, 0, 1e20F, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table =
        read_virtual_3d_table(c.values.data(), static_cast<unsigned>(c.values.size()));
    EXPECT_EQ(table.has_value(), c.usable);
  }
}

TEST(Virtual_3d, TheNearestImageByTheUnroundedDistance) {
  Virtual_3d_table table;
  table.angles = {{180, 0}, {10, 0}, {100, 0}};
  // 350 degrees finds the image at 10 through the +360 candidate.
  EXPECT_EQ(nearest_virtual_3d_image(table, QK_Point(350, 0)), 1);
  // Distances 16.12 (image 0) and 16.03 (image 1): rounding the first to
  // 16 would keep it.
  table.angles = {{2, 16}, {32, 1}};
  // The horizontal difference weighs less the larger it is: sqrt(4 + 256) = 16.12 against
  // sqrt(0.25 * 1024 + 1) = 16.03.
  EXPECT_EQ(nearest_virtual_3d_image(table, QK_Point(0, 0)), 1);
  table.angles = {{5, 0}, {-5, 0}};
  EXPECT_EQ(nearest_virtual_3d_image(table, QK_Point(0, 0)), 0);  // ties keep the earlier
  // An empty table gives -1, which must not be used as an index.
  EXPECT_EQ(nearest_virtual_3d_image(Virtual_3d_table{}, QK_Point(0, 0)), -1);
  EXPECT_NEAR(virtual_3d_distance({0, 0}, {40, 3}), std::sqrt(0.25 * 1600 + 9), 1e-12);
  // At 100 degrees the weight of the horizontal part is down to 0.1, from 0.25 at 40.
  EXPECT_NEAR(virtual_3d_distance({0, 0}, {100, 0}), std::sqrt(1000.0), 1e-12);
  // The horizontal angle wraps, 350 + 20 becoming 10 and 5 - 20 becoming 345, while the vertical
  // one stops at 90 and -90.
  EXPECT_EQ(virtual_3d_target({350, 80}, 39, 39), QK_Point(10, 90));
  EXPECT_EQ(virtual_3d_target({5, -80}, -41, -41), QK_Point(345, -90));
}

TEST_F(Pan_fixture, AVirtual3dDragTurnsToTheNearestImage) {
  host.view.mode_m = Pan_overlay::virtual_3d_mode;
  host.view.n_images_m = 3;
  host.pipe.virtual_3d_m = 1;
  // Three images, the current one at index 0, at the horizontal angles 0, 20 and 40.
  host.image.positions_m = {3, 0, 0, 0, 20, 0, 40, 0};
  ASSERT_EQ(press(100, 100), 1);
  EXPECT_EQ(pan.get_drag_mode(), Pan_overlay::virtual_3d_drag);
  EXPECT_EQ(drag(102, 100), 1);  // 1.5 degrees: too little
  EXPECT_TRUE(host.view.first_image_calls_m.empty());
  EXPECT_EQ(drag(137, 100), 1);  // 18 degrees: the image at 20
  ASSERT_EQ(host.view.first_image_calls_m.size(), 1u);
  EXPECT_EQ(host.view.first_image_calls_m[0], 1);
  // The table is exchanged in the middle of the drag: the next step has to notice, return 0 and
  // leave the image as it is, while the release still ends the drag.
  host.image.positions_m = {3, 0, 0, 0, 20};  // damaged: too short for three images
  Log_capture log;
  EXPECT_EQ(drag(200, 100), 0);
  EXPECT_EQ(host.view.first_image_calls_m.size(), 1u);
  EXPECT_EQ(release(200, 100), 1);
  // A walk right after it walks.
  host.view.mode_m = Pan_overlay::walk_mode;
  // Starting again from image 0, 20 pixels make exactly 2 images, so nothing of the turn may be
  // left in the walk's remainder.
  host.view.first_image_m = 0;
  press(100, 100);
  drag(100, 120);
  EXPECT_EQ(host.view.first_image_m, 2);
}

}  // namespace

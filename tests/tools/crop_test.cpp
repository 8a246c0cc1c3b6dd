// The crop tool and the crop marker on the tool host.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/log_capture.h"
#include "tests/tools/tool_test_host.h"
#include "tools/crop_control_overlay.h"
#include "tools/crop_display_overlay.h"
#include "tools/crop_window.h"
#include "viewer/recording_display.h"

namespace {

using tool_test::Tool_host;

// The rectangle's corners are image coordinates, so a width is the plain difference of the two: 20
// to 60 on 100 columns gives 40 / 100 = 0.4, centred at 40 / 100. A side without extent is widened
// by one pixel towards the origin, 30 becoming 29 to 30 with its centre at 0.295. At 0 there is no
// room for that, and it becomes 0 to 1.
TEST(Crop_window, FractionsOfTheImageIntersectedWithIt) {
  struct Case {
    const char* name;
    QK_Rectangle rect;
    bool usable;
    // Centre and size as fractions of the image's width and height; the zeros of the unusable
    // cases are never compared.
    double cx, cy, w, h;
  };
  // A 100 x 80 image.
  const Case cases[] = {
      {"inside", {20, 10, 60, 50}, true, 0.4, 0.375, 0.4, 0.5},
      {"corners in either order", {60, 50, 20, 10}, true, 0.4, 0.375, 0.4, 0.5},
      {"one point: widened towards the origin",
       {30, 20, 30, 20},
       true,
       0.295,
       0.24375,
       0.01,
       0.0125},
      {"one point on row and column 0", {0, 0, 0, 0}, true, 0.005, 0.00625, 0.01, 0.0125},
      {"reaching outside", {-50, -10, 50, 200}, true, 0.25, 0.5, 0.5, 1.0},
      {"wholly outside", {120, 10, 150, 50}, false, 0, 0, 0, 0},
      {"left of the image", {-30, 10, -10, 50}, false, 0, 0, 0, 0},
      {"a line at the edge", {100, 10, 100, 50}, true, 0.995, 0.375, 0.01, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto window = crop_window(c.rect, 100, 80);
    // A mismatch here ends the whole test, so the window is not dereferenced on a wrong answer.
    ASSERT_EQ(window.has_value(), c.usable);
    if (!window) continue;
    EXPECT_NEAR(window->center_x, c.cx, 1e-12);
    EXPECT_NEAR(window->center_y, c.cy, 1e-12);
    EXPECT_NEAR(window->width, c.w, 1e-12);
    EXPECT_NEAR(window->height, c.h, 1e-12);
  }
  // An image without columns gives no window, as there is no width to divide by.
  EXPECT_FALSE(crop_window(QK_Rectangle(0, 0, 5, 5), 0, 80));
}

// The tool on a 100 x 80 image shown at zoom 2 in a 400 x 300 pane.
class Crop_fixture : public testing::Test {
 protected:
  // At zoom 2 an image coordinate is half the device coordinate. The pipeline is not handed to the
  // tool here, so each test that needs one calls set_pipe itself and one test can do without.
  Crop_fixture() {
    host.pipe.scale_x_m = 2.0;
    host.pipe.scale_y_m = 2.0;
    tool->set(&surface, 0, 0, 400, 300);
  }
  // Press and release at the same point set one corner; a second click sets the opposite one.
  void click(int x, int y) {
    tool->button_press(x, y, 1, 0, 0, nullptr);
    tool->button_release(x, y, 1, 0, 0, nullptr);
  }
  // Enter arrives as a character key with code 13.
  int enter() { return tool->key_press(0, 0, qk_key::character, 13, 0, 0, 0, 0, nullptr); }
  const Internal_pipe_state& state() const { return host.pipe.state_m; }

  // The tool keeps company with the view and the surface by pointer, so both are declared before
  // it and outlive it.
  Tool_host host;
  Recording_display surface{400, 300};
  std::unique_ptr<Crop_control_overlay> tool =
      std::make_unique<Crop_control_overlay>(&host.view, nullptr);
};

TEST_F(Crop_fixture, TwoClicksAndEnterCropAndRemoveTheTool) {
  EXPECT_EQ(tool->picked(), 1);
  tool->set_pipe(&host.pipe);
  click(40, 20);
  // Between the clicks the free corner follows the pointer without a button: (100, 80) on the pane
  // is (50, 40) in the image.
  tool->pointer_move(100, 80, 0, 0, nullptr);
  EXPECT_EQ(tool->get_rectangle(), QK_Rectangle(20, 10, 50, 40));
  click(120, 100);
  EXPECT_EQ(tool->get_state(), Crop_control_overlay::complete);
  EXPECT_FALSE(surface.immediate().empty());
  EXPECT_EQ(enter(), 1);
  // The rectangle is now (20, 10) - (60, 50), the same as the "inside" case of crop_window, hence
  // the same four fractions.
  EXPECT_NEAR(state().crop_center_x_m, 0.4, 1e-12);
  EXPECT_NEAR(state().crop_center_y_m, 0.375, 1e-12);
  EXPECT_NEAR(state().crop_width_m, 0.4, 1e-12);
  EXPECT_NEAR(state().crop_height_m, 0.5, 1e-12);
  // The test view only records the removal, so the tool is still alive for the call to picked()
  // below.
  EXPECT_EQ(host.view.removed_m, std::vector<QK_Overlay*>{tool.get()});
  EXPECT_EQ(tool->picked(), 0);
  // The whole crop counts as one change, however many clicks led to it.
  EXPECT_EQ(host.dirty.count(), 1);
}

TEST_F(Crop_fixture, EdgesCornerAndTheWholeRectangleDrag) {
  tool->set_pipe(&host.pipe);
  click(40, 20);
  click(120, 100);  // (20, 10) - (60, 50)
  struct Case {
    const char* name;
    QK_Point press;
    QK_Point to;
    QK_Rectangle rect;
  };
  // The cases build on each other: each starts from the rectangle the one before left, so their
  // order matters. The inside drag moves by (10, 10) on the pane, which is (5, 5) in the image,
  // and takes all four edges along. The last one presses inside the rectangle but moves to x 500
  // in a pane 400 wide, and that step is ignored.
  const Case cases[] = {
      {"top edge", {80, 20}, {80, 40}, {20, 20, 60, 50}},
      {"right edge", {120, 70}, {160, 70}, {20, 20, 80, 50}},
      {"bottom-right corner", {160, 100}, {180, 120}, {20, 20, 90, 60}},
      {"inside: the whole", {100, 80}, {110, 90}, {25, 25, 95, 65}},
      {"outside the viewport: stays", {60, 60}, {500, 90}, {25, 25, 95, 65}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(tool->button_press(c.press.x_m, c.press.y_m, 1, 0, 0, nullptr), 1);
    tool->pointer_drag(c.to.x_m, c.to.y_m, 1, 0, 0, nullptr);
    tool->button_release(c.to.x_m, c.to.y_m, 1, 0, 0, nullptr);
    EXPECT_EQ(tool->get_rectangle(), c.rect);
    // The release ends the drag even when it happens outside the viewport.
    EXPECT_EQ(tool->get_drag_mask(), Crop_control_overlay::nothing);
  }
}

TEST_F(Crop_fixture, ARectangleOutsideTheImageCropsNothing) {
  tool->set_pipe(&host.pipe);
  host.pipe.offset_x_m = -400;  // image x = device x / 2 + 200
  // The clicks land on columns 205 and 250 of an image 100 wide.
  click(10, 10);
  click(100, 100);
  Log_capture log;
  // Enter is taken although nothing is cropped; the width of 1.0 below is the whole image.
  EXPECT_EQ(enter(), 1);
  EXPECT_DOUBLE_EQ(state().crop_width_m, 1.0);
  EXPECT_EQ(host.dirty.count(), 0);
  ASSERT_EQ(log.texts().size(), 1u);
  EXPECT_EQ(log.texts()[0],
            "Crop_control_overlay::do_crop - WARNING - The crop rectangle does not overlap the "
            "image; nothing is cropped.");
  EXPECT_EQ(host.view.removed_m.size(), 1u);  // the tool is gone all the same
}

TEST_F(Crop_fixture, DeletionAndDeactivationRemoveWithoutCropping) {
  tool->set_pipe(&host.pipe);
  click(40, 20);
  click(120, 100);
  EXPECT_EQ(tool->key_press(0, 0, qk_key::delete_key, 0, 0, 0, 0, 0, nullptr), 1);
  tool->deactivate();
  // The delete key and the deactivation each ask for removal, which makes two records of the same
  // tool.
  EXPECT_EQ(host.view.removed_m.size(), 2u);
  EXPECT_DOUBLE_EQ(state().crop_width_m, 1.0);
}

TEST_F(Crop_fixture, WithoutPipelineNothingIsTaken) {
  Log_capture log;
  EXPECT_EQ(tool->button_press(10, 10, 1, 0, 0, nullptr), 0);
  // The refused press returns 0 and reports why.
  EXPECT_EQ(log.texts().at(0), "Crop_control_overlay::button_press - ERROR - No pipe specified.");
}

TEST(Crop_display, AFrameWhileCroppedInTheConfiguredGrey) {
  Tool_host host;
  host.app.config_m["crop_display_overlay.color"] = "300";  // clamped to 255
  Crop_display_overlay marker(&host.view, nullptr);
  EXPECT_EQ(marker.get_color(), "#FFFFFF");
  host.app.config_m["crop_display_overlay.color"] = "128";
  // A second marker is built after the setting changed, to pick up the new value; 128 is 80 in
  // hexadecimal.
  Crop_display_overlay grey(&host.view, nullptr);
  EXPECT_EQ(grey.get_color(), "#808080");
  grey.set_pipe(&host.pipe);
  Recording_display surface(400, 300);
  grey.set(&surface, 0, 0, 400, 300);
  EXPECT_EQ(grey.is_cropped(), 0);
  EXPECT_TRUE(surface.retained().empty());
  // Half the width is enough to count as cropped, but the frame is only drawn by the next call of
  // set().
  host.pipe.state_m.crop_width_m = 0.5;
  grey.set(&surface, 0, 0, 400, 300);
  EXPECT_EQ(grey.is_cropped(), 1);
  // A black rectangle one pixel down and right comes first, the grey one over it, so the frame
  // stands out on bright and dark images.
  ASSERT_EQ(surface.retained().size(), 2u);
  EXPECT_NE(surface.retained()[0].find("add_rectangle 1,1 398,298 f0 #000000 w1 s2"),
            std::string::npos)
      << surface.retained()[0];
  EXPECT_NE(surface.retained()[1].find("add_rectangle 0,0 397,297 f0 #808080 w1 s2"),
            std::string::npos)
      << surface.retained()[1];
  // The marker refuses the pick, so it does not take the pointer.
  EXPECT_EQ(grey.pick(10, 10), 0);
  EXPECT_EQ(grey.picked(), 0);
}

}  // namespace

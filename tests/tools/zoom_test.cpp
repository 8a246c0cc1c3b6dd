// The zoom tool on the tool host: drag and wheel steps, the sensitivity
// from the display size, and the end of the interaction.
#include <gtest/gtest.h>

#include "tests/tools/tool_test_host.h"
#include "tools/zoom_overlay.h"

namespace {

using tool_test::Tool_host;

// Drives Zoom_overlay on a Tool_host set to zoom mode for the buttons and the wheel, and reads the
// zoom from both pipelines. A drag runs through pick, button_press, pointer_drag and
// button_release, with pick asking the view for reduced quality and the release ending it. A wheel
// step works alone, without either. The partner pipeline follows during the drag and does not wait
// for the release.
class Zoom_fixture : public testing::Test {
 protected:
  Zoom_fixture() {
    host.view.mode_m = Zoom_overlay::interaction_mode;
    host.view.wheel_mode_m = Zoom_overlay::interaction_mode;
    host.view.sync_pipe_m = &host.sync_pipe;
  }
  double zoom() const { return host.pipe.state_m.zoom_m; }
  Tool_host host;
};

TEST_F(Zoom_fixture, EachDragEventZoomsByItsVerticalMotion) {
  Zoom_overlay zoom_tool(&host.view, nullptr);
  ASSERT_EQ(zoom_tool.pick(10, 300), 1);
  EXPECT_EQ(host.view.reduced_calls_m, std::vector<int>{1});
  ASSERT_EQ(zoom_tool.button_press(10, 300, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(zoom_tool.pointer_drag(40, 250, 1, 0, 0, nullptr), 1);  // 50 up
  EXPECT_EQ(zoom_tool.pointer_drag(90, 200, 1, 0, 0, nullptr), 1);  // 50 more
  // Each event is measured from the one before, so two steps of 1 + 50 / 500 = 1.1 multiply to
  // 1.21. One motion of 100 pixels would give 1.2.
  EXPECT_NEAR(zoom(), 1.1 * 1.1, 1e-12);
  EXPECT_NEAR(host.sync_pipe.state_m.zoom_m, 1.21, 1e-12);
  EXPECT_EQ(zoom_tool.pointer_drag(0, 300, 1, 0, 0, nullptr), 1);  // 100 down
  EXPECT_NEAR(zoom(), 1.21 / 1.2, 1e-12);
  EXPECT_EQ(zoom_tool.button_release(0, 300, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(zoom_tool.picked(), 0);
  EXPECT_EQ(host.view.reduced_calls_m, (std::vector<int>{1, 0}));
  EXPECT_EQ(host.view.deactivated_m.back(), &zoom_tool);
}

TEST_F(Zoom_fixture, AWheelStepNeedsNoPick) {
  Zoom_overlay zoom_tool(&host.view, nullptr);
  EXPECT_EQ(zoom_tool.mouse_wheel(0, 0, 0, 120, 0, 0, nullptr), 1);
  EXPECT_NEAR(zoom(), 1.24, 1e-12);
  EXPECT_EQ(zoom_tool.mouse_wheel(0, 0, 0, -120, 0, 0, nullptr), 1);
  EXPECT_NEAR(zoom(), 1.0, 1e-12);
  EXPECT_TRUE(host.view.reduced_calls_m.empty());
  host.view.wheel_mode_m = 1;
  EXPECT_EQ(zoom_tool.mouse_wheel(0, 0, 0, 120, 0, 0, nullptr), 0);
  EXPECT_NEAR(zoom(), 1.0, 1e-12);
}

TEST_F(Zoom_fixture, SensitivityFollowsTheDisplaySize) {
  struct Case {
    bool has_info;
    int size;
    double sensitivity;
  };
  const Case cases[] = {{false, 0, 500.0},
                        {true, 0, 500.0},
                        {true, -30, 500.0},
                        {true, 1500, 500.0},
                        {true, 2400, 800.0}};
  // The sensitivity is a third of the display size but at least 500: 2400 gives 800 and 1500 just
  // reaches 500. An unknown, zero or negative size ends at 500 as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    host.window.has_info_m = c.has_info;
    host.window.info_m.display_size_m = c.size;
    const Zoom_overlay zoom_tool(&host.view, nullptr);
    EXPECT_NEAR(zoom_tool.get_sensitivity(), c.sensitivity, 1e-9);
  }
  host.view.window_m = nullptr;
  EXPECT_EQ(Zoom_overlay(&host.view, nullptr).get_sensitivity(), 500.0);
}

TEST_F(Zoom_fixture, OutsideZoomModeTheInteractionEnds) {
  Zoom_overlay zoom_tool(&host.view, nullptr);
  host.view.reduced_answer_m = 0;
  EXPECT_EQ(zoom_tool.pick(0, 0), 0);  // the view could not switch quality
  host.view.reduced_answer_m = 1;
  ASSERT_EQ(zoom_tool.pick(0, 0), 1);
  zoom_tool.button_press(0, 100, 1, 0, 0, nullptr);
  host.view.mode_m = 1;
  // The drag itself finds that the mode has changed: it leaves the zoom alone, drops the pick and
  // restores full quality without waiting for a release.
  EXPECT_EQ(zoom_tool.pointer_drag(0, 0, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(zoom_tool.picked(), 0);
  EXPECT_EQ(host.view.reduced_calls_m.back(), 0);
  EXPECT_EQ(zoom(), 1.0);
}

}  // namespace

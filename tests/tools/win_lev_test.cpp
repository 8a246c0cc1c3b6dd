// The window/level tool on the tool host: configuration, the mapping of
// pointer motion to window values with the modifier keys, and the commands
// for this view and the synchronised ones.
#include <gtest/gtest.h>

#include <string>

#include "host/key_state.h"
#include "host/tagparse.h"
#include "host/view_config_manager.h"
#include "tests/support/log_capture.h"
#include "tests/tools/tool_test_host.h"
#include "tools/win_lev_config.h"
#include "tools/win_lev_overlay.h"

namespace {

using tool_test::Tool_host;

// Releases every modifier when a test ends.
struct Keys {
  // The key state is reached through a global accessor and outlives a test, so it is cleared on
  // entry too, in case something left a key held.
  Keys() { qk_get_key_state().release_all(); }
  ~Keys() { qk_get_key_state().release_all(); }
  void hold(int key, bool held = true) { qk_get_key_state().set_held(key, held); }
};

Tagparse parse(const std::string& text) {
  Tagparse config;
  std::string error;
  // EXPECT is used because a gtest ASSERT returns without a value, which a function returning a
  // Tagparse does not allow. A bad text therefore fails the test but still yields a config.
  EXPECT_TRUE(config.parse(text, &error)) << error;
  return config;
}

TEST(Win_lev_config, SensitivityAndMultiplierLimits) {
  struct Case {
    const char* sensitivity;
    const char* multiplier;  // null: absent
    double expected_sensitivity;
    double expected_multiplier;
  };
  // Zero, negative or unreadable numbers fall back to 100 and 0.2, and large ones are cut to 5000.
  // "inf" counts as too large but "nan" as unreadable, and "12.5x" keeps its leading 12.5.
  const Case cases[] = {{"250", "0.5", 250, 0.5},     {"0", "0", 100, 0.2},
                        {"-5", "-1", 100, 0.2},       {"5001", "9000", 5000, 5000},
                        {"abc", nullptr, 100, 0.2},   {"nan", "inf", 100, 5000},
                        {"12.5x", "0.25", 12.5, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensitivity);
    // The modality switch is present but empty, so the values come from the default section.
    // Without the switch element the reader would stop early, as the next test shows.
    std::string text = "<Window_level><Modality_switch></Modality_switch><default><Sensitivity>" +
                       std::string(c.sensitivity) + "</Sensitivity>";
    if (c.multiplier != nullptr)
      text += "<Shift_sensitivity_multiplier>" + std::string(c.multiplier) +
              "</Shift_sensitivity_multiplier>";
    text += "</default></Window_level>";
    Tagparse config = parse(text);
    const Win_lev_config read = read_win_lev_config(&config, nullptr, "test");
    EXPECT_DOUBLE_EQ(read.sensitivity, c.expected_sensitivity);
    EXPECT_DOUBLE_EQ(read.fine_multiplier, c.expected_multiplier);
  }
}

TEST(Win_lev_config, MissingPartsLogAndKeepTheDefaults) {
  struct Case {
    const char* text;  // null: no configuration at all
    const char* message;
    int force_absolute;
  };
  const Case cases[] = {
      {nullptr, "test - WARNING - Parameter config has illegal NULL pointer value.", 0},
      {"<Other>1</Other>", "test - WARNING - No window level definition found", 0},
      {"<Window_level><Force_absolute_values>1</Force_absolute_values></Window_level>",
       "test - WARNING - No modality switch definition found", 0},
      // No section for the modality and no "default": the defaults, but the
      // absolute mode is read.
      {"<Window_level><Modality_switch></Modality_switch>"
       "<Force_absolute_values>1</Force_absolute_values></Window_level>",
       nullptr, 1},
      {"<Window_level><Modality_switch></Modality_switch>"
       "<Force_absolute_values>1 </Force_absolute_values></Window_level>",
       nullptr, 0},
  };
  // In the third case the absolute flag is 1 in the text but reads as 0, because a missing
  // modality switch ends the reading first. In the last case the trailing blank keeps "1 " from
  // counting as 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "null");
    Log_capture log;
    Tagparse config = c.text != nullptr ? parse(c.text) : Tagparse();
    const Win_lev_config read =
        read_win_lev_config(c.text != nullptr ? &config : nullptr, nullptr, "test");
    EXPECT_DOUBLE_EQ(read.sensitivity, 100.0);
    EXPECT_DOUBLE_EQ(read.fine_multiplier, 0.2);
    EXPECT_EQ(read.force_absolute, c.force_absolute);
    // Only the first message is compared. Cases without an expected message do not check that the
    // log stayed empty.
    if (c.message != nullptr) {
      ASSERT_FALSE(log.texts().empty());
      EXPECT_EQ(log.texts().front(), c.message);
    }
  }
}

TEST(Win_lev_config, DepthScaleIsComputedForOneToThirtyTwoBitsOnly) {
  // The scale is 2 to the power of depth - 10: 12 bits give 4, 8 bits give 1/4 and 32 bits give
  // 2^22 = 4194304. Depths outside 1 to 32 give 1, so they leave the rate unscaled.
  EXPECT_DOUBLE_EQ(wl_depth_scale(12), 4.0);
  EXPECT_DOUBLE_EQ(wl_depth_scale(8), 0.25);
  EXPECT_DOUBLE_EQ(wl_depth_scale(1), 1.0 / 512);
  EXPECT_DOUBLE_EQ(wl_depth_scale(32), 4194304.0);
  for (const unsigned depth : {0u, 33u, 64u, 65535u}) EXPECT_DOUBLE_EQ(wl_depth_scale(depth), 1.0);
}

TEST(Win_lev_config, AxisRemappingTable) {
  // Two different sizes, both positive, make a swap and a sign change visible separately. Odd
  // settings swap the axes, and 8 lies past the table and returns the motion as it came.
  const Wl_motion m{3, 5};
  const Wl_motion expected[] = {{3, 5},   {-5, 3}, {-3, -5}, {5, -3}, {3, -5},
                                {-5, -3}, {-3, 5}, {5, 3},   {3, 5}};
  for (int config = 0; config <= 8; ++config) {
    SCOPED_TRACE(config);
    const Wl_motion r = remap_wl_motion(config, m);
    EXPECT_EQ(r.h, expected[config].h);
    EXPECT_EQ(r.v, expected[config].v);
  }
}

// The tool on a 12-bit CT in window/level mode with the window 40 / 400.
class Win_lev_fixture : public testing::Test {
 protected:
  Win_lev_fixture() {
    host.view.mode_m = Win_lev_overlay::interaction_mode;
    host.view.sync_pipe_m = &host.sync_pipe;
    for (auto* p : {&host.pipe, &host.sync_pipe}) {
      p->state_m.window_center_m = 40.0;
      p->state_m.window_width_m = 400.0;
    }
    // The partner's centre starts 1000 higher, so a test can tell a command that adds the change
    // from one that copies the value: a drag ending at 440 here has to leave 1440 there.
    host.sync_pipe.state_m.window_center_m = 1040.0;
  }
  double center() const { return host.pipe.state_m.window_center_m; }
  double width() const { return host.pipe.state_m.window_width_m; }
  // The press point becomes the anchor: later drags are measured from it, not from the previous
  // drag.
  void press(int x, int y) {
    tool.pick(x, y);
    EXPECT_EQ(tool.button_press(x, y, 1, 0, 0, nullptr), 1);
  }
  int drag(int x, int y) { return tool.pointer_drag(x, y, 1, 0, 0, nullptr); }
  int release(int x, int y) { return tool.button_release(x, y, 1, 0, 0, nullptr); }

  Keys keys;
  Tool_host host;
  // Declared last because it is built on host.view, and so it is also destroyed before the host.
  Win_lev_overlay tool{&host.view, nullptr};
};

TEST_F(Win_lev_fixture, DragChangesCentreAndWidthByTenAPixel) {
  press(100, 100);
  EXPECT_EQ(drag(120, 90), 1);  // part of the way: 20 right, 10 up
  // A pixel is worth sensitivity 100 * 0.025 * depth scale 4 = 10. So 20 right gives 40 + 200 =
  // 240, and 10 up gives 400 - 100 = 300.
  EXPECT_DOUBLE_EQ(center(), 240.0);
  EXPECT_DOUBLE_EQ(width(), 300.0);
  EXPECT_EQ(drag(140, 70), 1);  // 40 right and 30 up from the press
  EXPECT_DOUBLE_EQ(center(), 440.0);
  EXPECT_DOUBLE_EQ(width(), 100.0);
  EXPECT_EQ(host.view.window_level_updates_m, 2);
  EXPECT_TRUE(host.view.synced_m.empty());  // the synchronised views wait for the release
  // The release answers 0 although it completes the drag, unlike the press and the drags, which
  // answer 1.
  EXPECT_EQ(release(140, 70), 0);
  // One command for the whole drag moved the partner's window as much.
  ASSERT_EQ(host.view.synced_m.size(), 1u);
  EXPECT_DOUBLE_EQ(host.sync_pipe.state_m.window_center_m, 1440.0);
  EXPECT_DOUBLE_EQ(host.sync_pipe.state_m.window_width_m, 100.0);
  EXPECT_EQ(tool.picked(), 0);
  EXPECT_EQ(host.view.deactivated_m.back(), &tool);
  EXPECT_EQ(host.dirty.count(), 1);
}

TEST_F(Win_lev_fixture, WidthNeverDropsBelowOne) {
  press(100, 100);
  drag(100, 0);  // 100 up: 400 - 1000
  EXPECT_DOUBLE_EQ(width(), 1.0);
  drag(100, 150);  // 50 down from the press: wider again
  // Worked out from the width at the press, 400 + 50 * 10. Going on from the clamped width of 1
  // would give 1 + 150 * 10 = 1501 instead.
  EXPECT_DOUBLE_EQ(width(), 900.0);
  drag(100, -1000);
  release(100, -1000);
  EXPECT_DOUBLE_EQ(width(), 1.0);
  EXPECT_DOUBLE_EQ(host.sync_pipe.state_m.window_width_m, 1.0);
}

TEST_F(Win_lev_fixture, ModifiersGiveTheFineModeAndTheAxisLock) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    double center;
    double width;
  };
  // 40 right and 30 up with the keys held from before the press.
  const Case cases[] = {{"none", {}, 440, 100},
                        {"ctrl: fine, both axes", {VK_CONTROL}, 120, 340},
                        {"shift: horizontal lock", {VK_SHIFT}, 440, 400},
                        {"alt: fine and locked", {VK_MENU}, 120, 400},
                        {"ctrl+shift", {VK_CONTROL, VK_SHIFT}, 120, 400}};
  // The fine rate is 10 * 0.2 = 2 a pixel, so 40 right gives 40 + 80 = 120 and 30 up gives 400 -
  // 60 = 340. Under the lock both axes pass ten pixels in the same drag, and here the horizontal
  // one wins.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tool and its host live through all the cases, so the window and the keys are put back
    // before each.
    host.pipe.state_m.window_center_m = 40.0;
    host.pipe.state_m.window_width_m = 400.0;
    qk_get_key_state().release_all();
    for (const int key : c.keys) keys.hold(key);
    press(100, 100);
    drag(140, 70);
    EXPECT_DOUBLE_EQ(center(), c.center);
    EXPECT_DOUBLE_EQ(width(), c.width);
    release(140, 70);
  }
}

TEST_F(Win_lev_fixture, TheFirstAxisBeyondTenPixelsKeepsWorking) {
  keys.hold(VK_SHIFT);
  press(100, 100);
  drag(100, 80);  // 20 up first: vertical wins
  // The horizontal motion is now the larger one, but the axis was settled by the drag before: only
  // the 30 pixels up count, 400 - 300 = 100.
  drag(140, 70);
  EXPECT_DOUBLE_EQ(center(), 40.0);
  EXPECT_DOUBLE_EQ(width(), 100.0);
}

TEST_F(Win_lev_fixture, ChangingTheKeysStartsANewSegmentFromTheValuesReached) {
  press(100, 100);
  drag(120, 100);  // +200 centre
  EXPECT_DOUBLE_EQ(center(), 240.0);
  keys.hold(VK_CONTROL);
  // The first drag that meets a changed key only moves the anchor to 130, so the way from 120 to
  // 130 is dropped. Applying it would make the picture jump at a rate the user had just switched
  // away from.
  drag(130, 100);  // re-anchored here: no change
  EXPECT_DOUBLE_EQ(center(), 240.0);
  drag(140, 100);  // 10 more at the fine rate
  EXPECT_DOUBLE_EQ(center(), 260.0);
  keys.hold(VK_CONTROL, false);
  // Letting the key go is a change as well: 140 to 150 is dropped, and 150 to 160 adds 100 at the
  // full rate. The whole drag makes 200 + 20 + 100 = 320.
  drag(150, 100);
  EXPECT_DOUBLE_EQ(center(), 260.0);
  drag(160, 100);
  EXPECT_DOUBLE_EQ(center(), 360.0);
  release(160, 100);
  // The synchronised view gets the change of the whole drag, not of the
  // last segment.
  EXPECT_DOUBLE_EQ(host.sync_pipe.state_m.window_center_m, 1040.0 + 320.0);
}

TEST_F(Win_lev_fixture, InvertedImagesAndRemappedAxes) {
  host.pipe.photometric_m = 1;  // MONOCHROME1
  press(100, 100);
  drag(140, 100);
  // For MONOCHROME1 the centre runs the other way, 40 - 400, and it is not stopped at 0.
  EXPECT_DOUBLE_EQ(center(), -360.0);
  release(140, 100);

  struct Manager : View_config_manager {
    int get_wl_overlay_config() const override { return 7; }  // h and v swapped
  } manager;
  View_config_manager* saved = view_config_manager_g;
  view_config_manager_g = &manager;
  host.pipe.photometric_m = 2;
  host.pipe.state_m.window_center_m = 40.0;
  host.pipe.state_m.window_width_m = 400.0;
  press(100, 100);
  drag(110, 80);  // 10 right, 20 up: centre +200, width -100
  // Put back before the checks, because the pointer is global and the manager lives only as long
  // as this test.
  view_config_manager_g = saved;
  EXPECT_DOUBLE_EQ(center(), 240.0);
  EXPECT_DOUBLE_EQ(width(), 300.0);
}

TEST_F(Win_lev_fixture, ForcedAbsoluteValuesAndConfiguredSensitivity) {
  Tagparse config = parse(
      "<Window_level><Modality_switch></Modality_switch><default><Sensitivity>50</Sensitivity>"
      "</default><Force_absolute_values>1</Force_absolute_values></Window_level>");
  Win_lev_overlay absolute(&host.view, &config);
  absolute.pick(0, 0);
  absolute.button_press(0, 0, 1, 0, 0, nullptr);
  absolute.pointer_drag(10, 0, 1, 0, 0, nullptr);
  // Ten pixels at 5 each move the centre from 40 to 90.
  EXPECT_DOUBLE_EQ(center(), 90.0);  // 50 * 0.025 * 4 a pixel
  EXPECT_EQ(absolute.get_config().force_absolute, 1);
}

TEST_F(Win_lev_fixture, OutsideItsModeOrWithoutImageNothingHappens) {
  host.view.mode_m = 1;
  tool.pick(100, 100);
  // In another mode the pick still holds but the press is refused, and the release does not drop
  // the pick.
  EXPECT_EQ(tool.button_press(100, 100, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(release(100, 100), 0);
  EXPECT_EQ(tool.picked(), 1);

  host.view.mode_m = Win_lev_overlay::interaction_mode;
  press(100, 100);
  host.view.first_image_m = 1;  // past the only image
  // With the first image past the count the view shows nothing, so the drag and the release both
  // answer 0, no command is sent, and the release skips its usual deactivation.
  EXPECT_EQ(drag(140, 70), 0);
  EXPECT_EQ(release(140, 70), 0);
  EXPECT_DOUBLE_EQ(center(), 40.0);
  EXPECT_TRUE(host.view.synced_m.empty());
  EXPECT_EQ(tool.picked(), 1);  // left active

  host.view.first_image_m = 0;
  host.view.pipe_m = nullptr;
  // The mode is right again here, so it is the missing pipeline that refuses the press.
  EXPECT_EQ(tool.button_press(100, 100, 1, 0, 0, nullptr), 0);
}

// An inset overlay with a pipeline of its own, hit everywhere.
class Inset : public QK_Overlay {
 public:
  using QK_Overlay::QK_Overlay;
  int pick(int, int) override { return 1; }
  // Only counts and does not call the base class, so the test sees that the tool asked for it.
  void deactivate() override { ++deactivations_m; }
  int pick_test(int, int) override { return 1; }
  void draw() override {}
  void set(Image_display*, int, int, int, int) override {}
  void save_state(Pipe_overlay*) const override {}
  void restore_state(Pipe_overlay*) override {}
  int is_completely_created() const override { return 1; }
  int deactivations_m = 0;
};

TEST_F(Win_lev_fixture, APressOnTheInsetWorksOnItsPipelineAlone) {
  tool_test::Tool_pipeline inset_pipe;
  inset_pipe.state_m.window_center_m = 0.0;
  inset_pipe.state_m.window_width_m = 100.0;
  Inset inset(&host.view, nullptr);
  inset.set_pipe(&inset_pipe);
  host.view.inset_m = &inset;
  press(10, 10);
  EXPECT_EQ(tool.is_inset_mode(), 1);
  EXPECT_EQ(inset.deactivations_m, 1);
  drag(20, 10);
  // The inset's pipeline has the same default depth of 12 bits, so ten pixels again make 100. The
  // tool flushes that pipeline itself, and at the release nothing goes to the synchronised views.
  EXPECT_DOUBLE_EQ(inset_pipe.state_m.window_center_m, 100.0);
  EXPECT_EQ(inset_pipe.flushes_m, 1);
  EXPECT_DOUBLE_EQ(center(), 40.0);
  release(20, 10);
  EXPECT_TRUE(host.view.synced_m.empty());
}

}  // namespace

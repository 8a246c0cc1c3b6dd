// Every view tool and the calibration overlays are registered, and none of
// them ever leaves a record with the image, however far it was used.
#include <gtest/gtest.h>

#include <string>

#include "overlay/overlay.h"
#include "overlay/overlay_registry.h"
#include "tests/tools/tool_test_host.h"
#include "viewer/recording_display.h"

namespace {

TEST(Tool_types, AreRegisteredAndNeverStored) {
  const char* types[] = {"window_level",       "pan", "zoom", "crop", "crop_display", "calibration",
                         "calibration_display"};
  for (const char* type : types) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(is_registered_overlay_type(type));
    tool_test::Tool_host host;
    host.pipe.has_original_size_m = true;
    host.pipe.original_x_m = 0.1;
    host.pipe.original_y_m = 0.1;
    host.calibrations.set_calibration(0.05, 0.05);
    host.view.mode_m = std::string(type) == "zoom" ? 2 : 5;
    Recording_display surface(400, 300);
    auto overlay = make_overlay(type, &host.view, nullptr);
    ASSERT_NE(overlay, nullptr);
    overlay->set_pipe(&host.pipe);
    overlay->set_id(1);
    overlay->set_picked();
    overlay->set(&surface, 0, 0, 400, 300);
    // Used as far as two clicks take it: complete for the crop and the line.
    for (const int x : {100, 300}) {
      overlay->pick(x, 100);
      overlay->button_press(x, 100, 1, 0, 0, nullptr);
      overlay->button_release(x, 100, 1, 0, 0, nullptr);
    }
    overlay->set(&surface, 0, 0, 400, 300);
    EXPECT_EQ(overlay->host_can_save_state(), 0);
    host.store.add_record(0, 1);
    overlay->save_state();
    // Whatever the frame wrote, the host never asks for it: no "type".
    EXPECT_EQ(host.store.records_m.at({0, 1}).get_value("type"), nullptr);
  }
}

}  // namespace

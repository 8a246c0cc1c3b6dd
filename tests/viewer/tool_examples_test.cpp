// The example scripts of the view tools and the calibration do what their
// comments say: on the built-in mammogram (window/level, pan, zoom, crop,
// calibration, and the default script's window change and calibration),
// and on stacks made for them (walk, virtual 3D).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "overlay/overlay.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_reader.h"
#include "viewer/dicom_writer.h"
#include "viewer/interaction_script.h"
#include "viewer/script_runner.h"
#include "viewer/series_scan.h"
#include "viewer/synthetic_mammogram.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

std::string example(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "examples" / name).string();
}

class Tool_examples : public testing::Test {
 protected:
  Tool_examples() : display_(640, 800), view_(&app_) { view_.set_display(&display_); }

  void show_mammogram() {
    std::string error;
    const std::string file = dir_.file("mammogram.dcm");
    ASSERT_TRUE(write_dicom_file(make_synthetic_mammogram(), file, error)) << error;
    auto image = read_dicom_image(file, error);
    ASSERT_NE(image, nullptr) << error;
    view_.add_image(std::move(image));
  }
  void run(const std::string& name) {
    Interaction_script script;
    std::string error;
    ASSERT_TRUE(read_interaction_script(example(name), script, error)) << error;
    Script_runner runner(view_, out_, dir_.file("records.txt"));
    ASSERT_TRUE(runner.run(script, error)) << error << "\n" << out_.str();
    view_.process_updates();
  }
  Internal_pipe_state state() const {
    Internal_pipe_state s;
    view_.get_pipeline(view_.get_active_image())->get_state(s);
    return s;
  }
  double calibration() const {
    double a = 0.0;
    double b = 0.0;
    return view_.get_pipeline(0)->get_pixel_calibration(a, b) != 0 && a == b ? a : -1.0;
  }

  Temp_dir dir_;
  Viewer_application app_;
  Cairo_display display_;
  Viewer_view view_;
  std::ostringstream out_;
};

TEST_F(Tool_examples, WindowLevel) {
  show_mammogram();
  run("window_level.script");
  // 1900 / 2000, then +400 / -300, the fine +80 / -60, Shift's +400.
  EXPECT_DOUBLE_EQ(state().window_center_m, 2780.0);
  EXPECT_DOUBLE_EQ(state().window_width_m, 1640.0);
}

TEST_F(Tool_examples, PanShowsTheMiniViewportWhileDragging) {
  show_mammogram();
  run("pan.script");
  // 62.5 % of each axis in view: 50 px right and 20 down of 640 x 800.
  EXPECT_NEAR(state().pan_center_x_m, 0.5 - 50.0 / 640 * 0.625, 1e-9);
  EXPECT_NEAR(state().pan_center_y_m, 0.5 - 20.0 / 800 * 0.625, 1e-9);
  EXPECT_EQ(view_.get_view_tool()->picked(), 1);
}

TEST_F(Tool_examples, Zoom) {
  show_mammogram();
  const double fitted = state().zoom_m;
  run("zoom.script");
  // A third of the 800-pixel display stands for a factor of 2: two steps of
  // 50 pixels up and a notch of the wheel.
  const double s = 800.0 / 3.0;
  EXPECT_NEAR(state().zoom_m, fitted * (1 + 50 / s) * (1 + 50 / s) * (1 + 120 / s), 1e-9);
}

TEST_F(Tool_examples, Crop) {
  show_mammogram();
  run("crop.script");
  EXPECT_LT(state().crop_width_m, 0.5);
  EXPECT_LT(state().crop_height_m, 0.5);
  EXPECT_EQ(view_.overlay_count(0), 0u);
}

TEST_F(Tool_examples, CalibrationAndItsDistance) {
  show_mammogram();
  run("calibration.script");
  EXPECT_DOUBLE_EQ(calibration(), 0.0625);
  EXPECT_NE(out_.str().find("res=25.0 mm precision=1 man_calibrated=1"), std::string::npos)
      << out_.str();
}

TEST_F(Tool_examples, TheDefaultScriptChangesTheWindowAndCalibrates) {
  show_mammogram();
  run("default.script");
  // The tool's drags were taken (the script sets another window at its end).
  const std::string printed = out_.str();
  const std::size_t tool = printed.find("tool window_level -> view tool, mode window_level");
  ASSERT_NE(tool, std::string::npos) << printed;
  EXPECT_NE(printed.find("drag 360 370 1 -> taken", tool), std::string::npos) << printed;
  EXPECT_DOUBLE_EQ(calibration(), 0.0625);
  EXPECT_NE(out_.str().find("man_calibrated=1"), std::string::npos) << out_.str();
}

TEST_F(Tool_examples, WalkOnASeries) {
  auto stack = std::make_shared<Viewer_stack>();
  for (int i = 0; i < 20; ++i) stack->add_image(gradient_image(64, 64));
  view_.set_stack(stack);
  run("walk.script");
  EXPECT_EQ(view_.get_first_image(), 3);
}

TEST_F(Tool_examples, VirtualThreeDOnImagesTakenAroundThePatient) {
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) {
    Dicom_file_contents contents;
    contents.pixels = gradient_pixels(32, 32);
    contents.attributes_m = {{make_dicom_tag(0x0020, 0x000E), "1.2.3.5"},
                             {make_dicom_tag(0x0020, 0x0013), std::to_string(i + 1)},
                             {make_dicom_tag(0x0018, 0x1510), std::to_string(10 * i)},
                             {make_dicom_tag(0x0018, 0x1511), "0"}};
    files.push_back(dir_.file("v" + std::to_string(i) + ".dcm"));
    std::string error;
    ASSERT_TRUE(write_dicom_file(contents, files.back(), error)) << error;
  }
  Series_scan scan;
  std::string error;
  ASSERT_TRUE(stack_of_files(files, scan, error)) << error;
  view_.set_stack(scan.stacks.at(0));
  run("virtual_3d.script");
  // 20 pixels turn to 10 degrees, 17 more to 20.
  EXPECT_EQ(view_.get_first_image(), 2);
}

}  // namespace

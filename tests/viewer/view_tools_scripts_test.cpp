// The view tools and the manual calibration through overlay-viewer scripts
// on the reference host: window/level on a 12-bit CT with the modifier keys
// and a synchronised second view, pan with the mini viewport, walking a
// 20-slice series, the virtual-3D turn, zoom by drag and wheel, crop with
// its frame, and a calibration whose distances survive save and reload.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "host/pipe_overlay.h"
#include "overlay/overlay.h"
#include "tests/support/log_capture.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/dicom_writer.h"
#include "viewer/interaction_script.h"
#include "viewer/script_runner.h"
#include "viewer/series_scan.h"
#include "viewer/view_grid.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

// A 12-bit CT of 200 x 200 pixels (values x + 100 y) with the window 40 / 400.
std::unique_ptr<Dicom_image> ct_image() {
  Dicom_image_facts facts;
  facts.bits_stored_m = 12;
  facts.has_window_m = true;
  facts.window_center_m = 40.0;
  facts.window_width_m = 400.0;
  return gradient_image(200, 200, facts);
}

// Two views side by side of 400 x 400 pixels, each on a stack of its own.
class Tool_scripts : public testing::Test {
 protected:
  Tool_scripts() : grid_(&app_, 1, 2, 800, 400) {}

  void show(int view, std::shared_ptr<Viewer_stack> stack) {
    grid_.view(view).set_stack(std::move(stack));
    grid_.view(view).update();
  }
  void show(int view, std::unique_ptr<Dicom_image> image) {
    auto stack = std::make_shared<Viewer_stack>();
    stack->add_image(std::move(image));
    show(view, stack);
  }
  void run(const std::string& text) {
    Interaction_script script;
    std::string error;
    ASSERT_TRUE(parse_interaction_script(text, "test.script", script, error)) << error;
    Script_runner runner(grid_.views(), out_, dir_.file("records.txt"));
    ASSERT_TRUE(runner.run(script, error)) << error << "\n" << out_.str();
    for (Viewer_view* view : grid_.views()) view->process_updates();
  }
  Internal_pipe_state state(int view, int image = -1) {
    Viewer_view& v = grid_.view(view);
    Internal_pipe_state s;
    v.get_pipeline(image < 0 ? v.get_active_image() : image)->get_state(s);
    return s;
  }
  // The picture's grey values, read back from its PNG.
  struct Picture {
    explicit Picture(const std::string& png)
        : surface(cairo_image_surface_create_from_png(png.c_str())) {}
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() { cairo_surface_destroy(surface); }
    cairo_surface_t* surface;
    int grey(int x, int y) const {
      const unsigned char* data = cairo_image_surface_get_data(surface);
      return data[y * cairo_image_surface_get_stride(surface) + x * 4];
    }
  };
  std::unique_ptr<Picture> picture() {
    std::string error;
    const std::string png = dir_.file("picture.png");
    EXPECT_TRUE(grid_.write_png(png, error)) << error;
    auto p = std::make_unique<Picture>(png);
    EXPECT_EQ(cairo_surface_status(p->surface), CAIRO_STATUS_SUCCESS);
    return p;
  }

  Temp_dir dir_;
  Viewer_application app_;
  View_grid grid_;
  std::ostringstream out_;
};

TEST_F(Tool_scripts, WindowLevelOnACtAndItsSynchronisedView) {
  show(0, ct_image());
  show(1, ct_image());
  // 40 px right and 30 px up: +10 a pixel on the centre, -10 a pixel on
  // the width (sensitivity 100, 12 bits).
  run("sync 1\nview 2\nsync 1\nview 1\n"
      "tool window_level\npress 100 100\ndrag 120 90\ndrag 140 70\nrelease 140 70\n");
  for (const int view : {0, 1}) {
    SCOPED_TRACE(view);
    EXPECT_DOUBLE_EQ(state(view).window_center_m, 440.0);
    EXPECT_DOUBLE_EQ(state(view).window_width_m, 100.0);
  }
  // The synchronised view shows the same window: the two halves of the
  // picture are the same.
  const auto p = picture();
  int differences = 0;
  int shades = 0;
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 400; x += 7) {
      differences += p->grey(x, y) != p->grey(x + 400, y) ? 1 : 0;
      shades += p->grey(x, y) > 0 && p->grey(x, y) < 255 ? 1 : 0;
    }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(shades, 0);  // the window shows some values in between

  // With Ctrl the fine multiplier (0.2), with Shift only the first axis.
  run("hold ctrl\npress 100 100\ndrag 140 70\nrelease 140 70\nrelease ctrl\n");
  EXPECT_DOUBLE_EQ(state(0).window_center_m, 440.0 + 80.0);
  EXPECT_DOUBLE_EQ(state(0).window_width_m, 100.0 - 60.0);
  run("hold shift\npress 100 100\ndrag 140 70\nrelease 140 70\nrelease shift\n");
  EXPECT_DOUBLE_EQ(state(0).window_center_m, 520.0 + 400.0);
  EXPECT_DOUBLE_EQ(state(0).window_width_m, 40.0);
  // Far up: the window stays at least 1 wide, here and in the other view.
  run("press 100 300\ndrag 100 0\nrelease 100 0\n");
  EXPECT_DOUBLE_EQ(state(0).window_width_m, 1.0);
  EXPECT_DOUBLE_EQ(state(1).window_width_m, 1.0);
}

TEST_F(Tool_scripts, PanMovesTheCentreAndShowsTheMiniViewport) {
  show(0, gradient_image(1000, 800));
  // A window that shows the whole image black, so the frame stands out.
  run("window 100000 10\nzoom 1\ntool pan\npress 200 150\ndrag 230 150\ndrag 250 150\n");
  // 50 px of a 400 px pane that shows 40 % of the image's width.
  EXPECT_NEAR(state(0).pan_center_x_m, 0.5 - 0.05, 1e-9);
  EXPECT_NEAR(state(0).pan_center_y_m, 0.5, 1e-9);
  const auto p = picture();
  // The frame of the mini viewport (130 px, lower right) in the tool's colour.
  int frame = 0;
  for (int x = 270; x < 398; ++x) frame += p->grey(x, 268) > 200 ? 1 : 0;
  EXPECT_GT(frame, 100);
  EXPECT_EQ(p->grey(100, 100), 0);
  run("release 250 150\n");
  const auto after = picture();
  EXPECT_EQ(after->grey(300, 268), 0);  // drawn only while the tool is active
}

TEST_F(Tool_scripts, AMirroredPartnerPansTheOtherWay) {
  // A left and a right breast side by side, synchronised with mirrored sync.
  app_.set_config_value("viewer.mirrored_sync", "1");
  for (const int view : {0, 1}) {
    Dicom_image_facts facts;
    facts.laterality_m = view == 0 ? "L" : "R";
    show(view, gradient_image(1000, 800, facts));
  }
  run("sync 1\nview 2\nsync 1\nview 1\nzoom 1\ntool pan\npress 200 150\ndrag 240 170\n"
      "release 240 170\n");
  EXPECT_NEAR(state(0).pan_center_x_m, 0.5 - 0.04, 1e-9);
  EXPECT_NEAR(state(1).pan_center_x_m, 0.5 + 0.04, 1e-9);
  EXPECT_NEAR(state(0).pan_center_y_m, state(1).pan_center_y_m, 1e-12);
  // Without mirrored sync both pan the same way.
  app_.set_config_value("viewer.mirrored_sync", "0");
  run("press 240 170\ndrag 200 150\nrelease 200 150\n");
  EXPECT_NEAR(state(0).pan_center_x_m, 0.5, 1e-9);
  EXPECT_NEAR(state(1).pan_center_x_m, 0.5 + 0.08, 1e-9);
}

TEST_F(Tool_scripts, WalkingATwentySliceSeries) {
  auto stack = std::make_shared<Viewer_stack>();
  for (int i = 0; i < 20; ++i) stack->add_image(gradient_image(50, 50));
  show(0, stack);
  // 10 pixels an image: 25 pixels walk two images, the 5 left count on.
  run("tool pan\nmode walk\npress 100 100\ndrag 100 125\n");
  EXPECT_EQ(grid_.view(0).get_first_image(), 2);
  run("drag 100 130\ndrag 100 390\nrelease 100 390\n");
  EXPECT_EQ(grid_.view(0).get_first_image(), 19);
  EXPECT_NE(out_.str().find("line 2: mode walk"), std::string::npos) << out_.str();
}

TEST_F(Tool_scripts, AVirtual3dDragTurnsToTheNearestImage) {
  // Five images taken at 0, 10, 20, 30 and 40 degrees around the patient.
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) {
    Dicom_file_contents contents;
    contents.pixels = gradient_pixels(40, 40);
    contents.attributes_m = {{make_dicom_tag(0x0008, 0x0060), "XA"},
                             {make_dicom_tag(0x0020, 0x000E), "1.2.3.4"},
                             {make_dicom_tag(0x0020, 0x0013), std::to_string(i + 1)},
                             {make_dicom_tag(0x0018, 0x1510), std::to_string(10 * i)},
                             {make_dicom_tag(0x0018, 0x1511), "0"}};
    files.push_back(dir_.file("xa" + std::to_string(i) + ".dcm"));
    std::string error;
    ASSERT_TRUE(write_dicom_file(contents, files.back(), error)) << error;
  }
  Series_scan scan;
  std::string error;
  ASSERT_TRUE(stack_of_files(files, scan, error)) << error;
  ASSERT_EQ(scan.stacks.size(), 1u);
  show(0, scan.stacks[0]);
  ASSERT_EQ(grid_.view(0).get_pipeline(0)->is_virtual_3d(), 1);
  // Half a degree a pixel: 37 pixels right ask for 19 degrees.
  run("tool pan\nmode virtual_3d\npress 100 100\ndrag 102 100\n");
  EXPECT_EQ(grid_.view(0).get_first_image(), 0);  // 1.5 degrees: too little
  run("drag 137 100\nrelease 137 100\n");
  EXPECT_EQ(grid_.view(0).get_first_image(), 2);
}

TEST_F(Tool_scripts, ZoomByADragAndAWheelStep) {
  show(0, gradient_image(100, 100));
  // The host's display is the view's height: a third of its 400 pixels of
  // motion stand for a factor of 2.
  const double sensitivity = 400.0 / 3.0;
  run("zoom 2\ntool zoom\npress 100 300\ndrag 100 200\nrelease 100 200\n");
  const double dragged = 2.0 * (1.0 + 100.0 / sensitivity);
  EXPECT_NEAR(state(0).zoom_m, dragged, 1e-9);
  EXPECT_EQ(state(0).fit_m, 0);
  EXPECT_EQ(grid_.view(0).get_reduced_image_quality(), 0);  // restored by the release
  run("wheel 100 100 120\n");
  EXPECT_NEAR(state(0).zoom_m, dragged * (1.0 + 120.0 / sensitivity), 1e-9);
  run("wheel 100 100 -120\n");
  EXPECT_NEAR(state(0).zoom_m, dragged, 1e-9);
}

TEST_F(Tool_scripts, CropByTwoClicksAndEnterWithItsFrame) {
  show(0, gradient_image(100, 100));
  // At zoom 4 the pane's pixel (x, y) shows the image's pixel around
  // ((x - 200) / 4 + 50, (y - 200) / 4 + 50).
  run("zoom 4\ntool crop\nclick 120 120\nmove 260 250\nclick 280 280\nkey enter\n");
  const Internal_pipe_state s = state(0);
  EXPECT_NEAR(s.crop_center_x_m, 0.5, 1e-9);
  EXPECT_NEAR(s.crop_center_y_m, 0.5, 1e-9);
  EXPECT_NEAR(s.crop_width_m, 0.4, 1e-9);
  EXPECT_NEAR(s.crop_height_m, 0.4, 1e-9);
  EXPECT_EQ(grid_.view(0).overlay_count(0), 0u);  // the tool removed itself
  // The broken frame along the pane's left edge.
  const auto p = picture();
  int lit = 0;
  int dark = 0;
  for (int y = 10; y < 390; ++y) (p->grey(0, y) > 200 ? lit : dark) += 1;
  EXPECT_GT(lit, 50);
  EXPECT_GT(dark, 50);
}

TEST_F(Tool_scripts, CalibrationSetsTheSpacingAndDistancesKeepItThroughAReload) {
  show(0, gradient_image(1000, 800));
  {
    Log_capture log;
    for (const char* refused : {"0", "abc", "1.2.3"}) {
      SCOPED_TRACE(refused);
      run(std::string("zoom 1\ntool calibration\nmove 40 100\nclick 50 100\nmove 300 100\n"
                      "click 300 100\ntype ") +
          refused + "\nkey enter\n");
      double a = 0.0;
      double b = 0.0;
      EXPECT_EQ(grid_.view(0).get_pipeline(0)->get_pixel_calibration(a, b), 0);
    }
  }
  // 250 image pixels measure 12.5 mm.
  run("tool calibration\nmove 40 100\nclick 50 100\nmove 300 100\nclick 300 100\n"
      "type 12.5\nkey enter\n"
      "tool measure_distance\nclick 50 200\nclick 150 200\n"
      "tool measure_area\nclick 50 250\nclick 150 250\nclick 150 350\ndouble_click 50 350\n"
      "save\nreload\nsave\n");
  double a = 0.0;
  double b = 0.0;
  ASSERT_EQ(grid_.view(0).get_pipeline(0)->get_pixel_calibration(a, b), 1);
  EXPECT_DOUBLE_EQ(a, 0.05);
  EXPECT_DOUBLE_EQ(b, 0.05);
  // The distance, rebuilt from its record, measures with the calibration.
  const std::vector<const Pipe_overlay*> records = grid_.view(0).get_record_store().get_records(0);
  ASSERT_EQ(records.size(), 2u);
  // 100 x 100 pixels of 0.05 mm: 25 square millimetres.
  EXPECT_STREQ(records[1]->get_value("type"), "measure_area");
  EXPECT_EQ(std::string(records[1]->get_value("res")).rfind("25", 0), 0u)
      << records[1]->get_value("res");
  EXPECT_STREQ(records[0]->get_value("type"), "measure_distance");
  EXPECT_STREQ(records[0]->get_value("res"), "5.00 mm");  // two decimals at 0.05 mm a pixel
  EXPECT_STREQ(records[0]->get_value("man_calibrated"), "1");
  EXPECT_NE(out_.str().find("measure_distance"), std::string::npos) << out_.str();
  // The warning is shown.
  const QK_Overlay* warning = grid_.view(0).get_calibration_warning();
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->is_visible(), 1);
}

}  // namespace

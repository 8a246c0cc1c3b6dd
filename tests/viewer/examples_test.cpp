// The shipped examples stay usable: the configuration and catalog parse,
// and the default script runs on the built-in image and stores records.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/viewer/viewer_test_support.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_reader.h"
#include "viewer/interaction_script.h"
#include "viewer/script_runner.h"
#include "viewer/synthetic_mammogram.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

// Two groups of checks work on the examples directory, which is found from the path the compiler
// recorded for this source, so the source tree must still be there when the tests run. The first
// loads the configuration and the catalog into one application. The second shares a DICOM file
// that the suite writes once, and each test reads it into an image of its own. The script run
// connects application, display, view and runner, and is judged mainly by the text the runner
// prints.
std::string example(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "examples" / name).string();
}

TEST(Examples, ConfigurationAndCatalogParse) {
  Viewer_application app;
  std::string error;
  ASSERT_TRUE(app.load_config(example("overlay-viewer.conf"), error)) << error;
  EXPECT_STREQ(app.get_config_value("overlay.result_offset"), "20");
  ASSERT_NE(app.get_tool_configurations(), nullptr);
  EXPECT_STREQ(app.get_config_value("tools.annotation_text.DEF_PREDEF_ANNOT_CONF.0.text"), "Mass");
  ASSERT_TRUE(app.load_catalog(example("catalog-de.txt"), error)) << error;
  EXPECT_EQ(app.localize("Not calibrated"), "Nicht kalibriert");
}

// The built-in image, written and read back once for the tests below.
class Default_image : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new Temp_dir;
    std::string error;
    file_ = dir_->file("mammogram.dcm");
    ASSERT_TRUE(write_dicom_file(make_synthetic_mammogram(), file_, error)) << error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Each call decodes the shared file again, so a test may change its image without affecting the
  // others. A failed read is reported here but still returns null, so a caller that dereferences
  // the result needs its own check.
  static std::unique_ptr<Dicom_image> read() {
    std::string error;
    auto image = read_dicom_image(file_, error);
    EXPECT_NE(image, nullptr) << error;
    return image;
  }
  // Static because SetUpTestSuite() runs without a fixture object and googletest builds a new
  // fixture for each test; only static members last from one test to the next.
  static Temp_dir* dir_;
  static std::string file_;
};

Temp_dir* Default_image::dir_ = nullptr;
std::string Default_image::file_;

TEST_F(Default_image, IsARealDicomFileWithItsSpacing) {
  const auto image = read();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->get_width(), Synthetic_mammogram::width);
  EXPECT_EQ(image->get_height(), Synthetic_mammogram::height);
  EXPECT_EQ(image->facts().bits_stored_m, Synthetic_mammogram::bits_stored);
  EXPECT_EQ(image->get_pixel_storage()->get_data_type(), Pixel_storage::unsigned_16);
  EXPECT_EQ(image->pixels().value(1000, 10), Synthetic_mammogram::background);
  EXPECT_GT(image->pixels().value(Synthetic_mammogram::blob_x, Synthetic_mammogram::blob_y), 3500);
  EXPECT_EQ(image->laterality_code(), 2);
  double a = 0.0;
  double b = 0.0;
  EXPECT_EQ(image->facts().spacing_m.imager_pixel_spacing_m.get_pixel_spacing(a, b), 1);
  EXPECT_DOUBLE_EQ(a, Synthetic_mammogram::spacing_mm);
  EXPECT_EQ(image->facts().spacing_m.pixel_spacing_m.get_pixel_spacing(a, b), 1);
  EXPECT_EQ(image->get_attribute_text(make_dicom_tag(0x0008, 0x0060), 0, 0), "MG");
}

TEST_F(Default_image, TheDefaultScriptRunsOnItAndStoresItsOverlays) {
  Interaction_script script;
  std::string error;
  ASSERT_TRUE(read_interaction_script(example("default.script"), script, error)) << error;
  // The view is given the addresses of the application and the display, and the runner refers to
  // the view. Locals are destroyed in reverse order, so each of them outlives what points to it.
  Viewer_application app;
  Cairo_display display(640, 800);
  Viewer_view view(&app);
  view.set_display(&display);
  view.add_image(read());
  std::ostringstream out;
  Script_runner runner(view, out, dir_->file("records.txt"));
  ASSERT_TRUE(runner.run(script, error)) << error << "\n" << out.str();
  // Saves explicitly, so the count below does not depend on whether the script ends with a save of
  // its own.
  view.save_records();
  EXPECT_GT(view.get_record_store().size(), 0u);
  // The measurements show their results: the histogram region's statistics,
  // the distance in millimetres and the angle in degrees (byte 0xB0).
  const std::string shown = out.str();
  // The names may occur anywhere in the output, so taking one of these nine tools out of the
  // default script, or no longer printing its record, can fail the test.
  for (const char* type : {"measure_hist_area", "measure_distance", "measure_angle",
                           "annotation_text", "annotation_arrow", "annotation_circle",
                           "annotation_ellipse", "annotation_polyline", "annotation_point"})
    EXPECT_NE(shown.find(type), std::string::npos) << type;
  EXPECT_NE(shown.find("Mean: "), std::string::npos);
  EXPECT_NE(shown.find(" mm"), std::string::npos);
  EXPECT_TRUE(display.write_png(dir_->file("default.png"), error)) << error;
}

}  // namespace

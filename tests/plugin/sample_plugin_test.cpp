// The sample plug-in, loaded from its shared object through the example
// configuration into the reference host's plug-in pane: a click draws its
// cross, the record holds the plug-in keys, a reload without the plug-in
// shows the stored picture within one pixel of the plug-in's own drawing,
// and its window/level and viewport requests move the view.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/plugin_overlay.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_image.h"
#include "viewer/interaction_script.h"
#include "viewer/plugin_pane_view.h"
#include "viewer/plugin_registry.h"
#include "viewer/script_runner.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"

namespace {

const std::string examples = SAMPLE_EXAMPLES_FOLDER;

// An image of the built-in mammogram's size: 1024 x 1280, a ramp.
std::unique_ptr<Dicom_image> mammogram_sized_image() {
  Pixel_buffer pixels(1024, 1280, Pixel_storage::unsigned_16);
  for (int y = 0; y < 1280; ++y)
    for (int x = 0; x < 1024; ++x) pixels.set_value(x, y, (x + y) % 4096);
  Dicom_image_facts facts;
  facts.bits_stored_m = 12;
  facts.has_window_m = true;
  facts.window_center_m = 2048.0;
  facts.window_width_m = 4096.0;
  return std::make_unique<Dicom_image>(std::move(pixels), facts);
}

// A view with the example configuration's plug-ins, and the script runner
// of one run (one records file for all its saves and reloads).
class Sample_run {
 public:
  explicit Sample_run(int width = 640, int height = 800) : display(width, height) {
    std::string error;
    EXPECT_TRUE(app.load_config(examples + "/sample-plugin.conf", error)) << error;
    registry.read(app.get_config().find_tag("plugins"), examples);
    view.set_display(&display);
    view.add_image(mammogram_sized_image());
  }
  // Runs the lines; false (with the failure added) when they do not run.
  void run(const std::string& lines) {
    Interaction_script script;
    std::string error;
    ASSERT_TRUE(parse_interaction_script(lines, "test.script", script, error)) << error;
    ASSERT_TRUE(runner.run(script, error)) << error << "\n" << out.str();
  }
  // The picture as the surface renders it now, 0x00rrggbb a pixel.
  std::vector<std::uint32_t> picture() {
    view.process_updates();
    cairo_surface_t* surface = display.render();
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xffffff);
    return pixels;
  }
  const Pipe_overlay* record() {
    const std::vector<const Pipe_overlay*> records = view.get_record_store().get_records(0);
    return records.size() == 1 ? records[0] : nullptr;
  }
  Viewer_pipeline& pipe() { return *view.get_pipeline(0); }

  Viewer_application app;
  Plugin_registry registry;
  Cairo_display display;
  Plugin_pane_view view{&app, &registry};
  Temp_dir dir;
  std::ostringstream out;
  Script_runner runner{view, out, dir.file("records.txt")};
};

constexpr std::uint32_t yellow = 0xffff00;

int yellow_pixels_near(const std::vector<std::uint32_t>& picture, int width, int cx, int cy,
                       int reach) {
  int n = 0;
  for (int y = cy - reach; y <= cy + reach; ++y)
    for (int x = cx - reach; x <= cx + reach; ++x)
      n += picture[static_cast<std::size_t>(y) * width + x] == yellow ? 1 : 0;
  return n;
}

// Every pixel of `a` has its colour in `b` within one pixel, and back.
bool within_one_pixel(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                      int width, int height, std::string& where) {
  const auto near = [&](const std::vector<std::uint32_t>& p, const std::vector<std::uint32_t>& q,
                        int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx;
        const int ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
            q[static_cast<std::size_t>(ny) * width + nx] ==
                p[static_cast<std::size_t>(y) * width + x])
          return true;
      }
    return false;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (!near(a, b, x, y) || !near(b, a, x, y)) {
        where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return false;
      }
  return true;
}

TEST(Sample_plugin, TheExampleScriptRunsWithAndWithoutThePlugin) {
  Sample_run run;
  Interaction_script script;
  std::string error;
  ASSERT_TRUE(read_interaction_script(examples + "/sample-plugin.script", script, error)) << error;
  Log_capture log;
  ASSERT_TRUE(run.runner.run(script, error)) << error;
  const std::string shown = run.out.str();
  for (const char* line :
       {"plugin 1 -> overlay 0 (Cross)", "click 269 350 1 -> press taken, release taken",
        "plugins off -> plug-ins not available", "double click taken"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
}

TEST(Sample_plugin, AClickDrawsTheCrossAndTheRecordHoldsThePluginKeys) {
  Sample_run run;
  const std::vector<std::uint32_t> before = run.picture();
  EXPECT_EQ(yellow_pixels_near(before, 640, 269, 350, 12), 0);
  run.run("plugin 1\nclick 269 350\nsave\n");
  const std::vector<std::uint32_t> after = run.picture();
  // Both arms of the cross through the point clicked.
  for (const auto& [x, y] :
       {std::pair{269 - 6, 350}, {269 + 6, 350}, {269, 350 - 6}, {269, 350 + 6}})
    EXPECT_EQ(yellow_pixels_near(after, 640, x, y, 1), 3) << x << "," << y;

  const Pipe_overlay* record = run.record();
  ASSERT_NE(record, nullptr);
  std::vector<std::string> keys;
  for (const auto& [key, value] : record->entries()) keys.push_back(key);
  const std::vector<std::string> expected{"type", "guid", "mid", "bin", "len", "emf", "archived"};
  EXPECT_EQ(keys, expected);
  EXPECT_STREQ(record->get_value("type"), "overlay_plugin_restore");
  EXPECT_STREQ(record->get_value("guid"), "{3C7D2B1E-5A4F-4E21-9C0B-6D2E8F1A7B90}");
  EXPECT_STREQ(record->get_value("mid"), "1");
  // The image point under the click, as the host maps it, and the sizes
  // of the zoom then (0.625).
  QK_Point point(269, 350);
  run.pipe().invert_point(point);
  EXPECT_EQ(std::string(record->get_value("bin")),
            std::to_string(point.x_m) + " " + std::to_string(point.y_m) + " 19 22");
  EXPECT_GT(std::atoi(record->get_value("len")), 0) << "a metafile compresses";
  EXPECT_GT(std::string(record->get_value("emf")).size(), 100u);
}

TEST(Sample_plugin, WithoutThePluginTheStoredPictureShowsWithinOnePixel) {
  Sample_run run;
  run.run("plugin 1\nclick 269 350\nwheel 269 350 120\nclick 600 100\nsave\n");
  const std::vector<std::uint32_t> drawn = run.picture();
  ASSERT_GT(yellow_pixels_near(drawn, 640, 269, 350, 12), 20);
  run.run("plugins off\nreload\n");
  ASSERT_EQ(run.view.overlay_count(0), 1u);
  std::vector<QK_Overlay*> overlays;
  run.view.get_overlays(0, overlays);
  ASSERT_EQ(dynamic_cast<Plugin_overlay&>(*overlays[0]).get_overlay_plugin_if(), nullptr);
  const std::vector<std::uint32_t> stored = run.picture();
  std::string where;
  EXPECT_TRUE(within_one_pixel(drawn, stored, 640, 800, where)) << where;
  // And with the plug-in back, it draws itself the same.
  run.run("plugins on\nreload\n");
  EXPECT_TRUE(within_one_pixel(drawn, run.picture(), 640, 800, where)) << where;
}

TEST(Sample_plugin, ItsWindowAndViewportRequestsMoveTheView) {
  // A pane wider than the fitted image: the whole image is shown, with room
  // to spare across (a visible fraction above 1).
  Sample_run run(700, 800);
  run.run("plugin 1\nclick 299 350\n");
  Internal_pipe_state s;
  run.pipe().get_state(s);
  ASSERT_GT(s.visible_fraction_x_m, 1.0);
  const double width = s.window_width_m;
  run.run("wheel 299 350 120\n");
  run.pipe().get_state(s);
  EXPECT_DOUBLE_EQ(s.window_width_m, width * 1.25);
  run.run("wheel 299 350 -120\nwheel 299 350 -120\n");
  run.pipe().get_state(s);
  EXPECT_DOUBLE_EQ(s.window_width_m, width / 1.25);

  const double zoom = run.pipe().get_zoom();
  QK_Point cross(299, 350);
  run.pipe().invert_point(cross);
  run.run("double_click 299 350\n");
  EXPECT_DOUBLE_EQ(run.pipe().get_zoom(), 2.0 * zoom);
  run.pipe().transform_point(cross);
  EXPECT_LE(std::abs(cross.x_m - 350), 1) << cross.x_m;
  EXPECT_LE(std::abs(cross.y_m - 400), 1) << cross.y_m;
}

TEST(Sample_plugin, ChoosingThePluginAgainOnTheImageHandsThePressToTheOneThere) {
  Sample_run run;
  run.run(
      "plugin 1\nclick 269 350\nclick 600 100\nplugin 1\npress 269 350\ndrag 300 380\n"
      "release 300 380\nsave\n");
  EXPECT_EQ(run.view.overlay_count(0), 1u);
  ASSERT_NE(run.record(), nullptr);
  // The cross moved with the drag.
  QK_Point point(300, 380);
  run.pipe().invert_point(point);
  EXPECT_EQ(std::string(run.record()->get_value("bin")),
            std::to_string(point.x_m) + " " + std::to_string(point.y_m) + " 19 22");
}

}  // namespace

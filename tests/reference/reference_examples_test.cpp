// The reference-line examples: the shipped series are the ones the tests
// describe (examples/reference-series, written by write_reference_series
// with reference_series(32)), and each example script does what its
// comment says on the layout its comment names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "reference/localizer_overlay.h"
#include "tests/reference/reference_series.h"
#include "tests/support/temp_dir.h"
#include "viewer/interaction_script.h"
#include "viewer/script_runner.h"
#include "viewer/series_scan.h"
#include "viewer/view_grid.h"
#include "viewer/view_image.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_reference.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

namespace fs = std::filesystem;
const fs::path examples = fs::path(__FILE__).parent_path() / ".." / ".." / "examples";

std::vector<std::shared_ptr<Viewer_stack>> shipped_stacks() {
  Series_scan scan;
  std::string error;
  EXPECT_TRUE(scan_series_folder((examples / "reference-series").string(), scan, error)) << error;
  return scan.stacks;
}

TEST(Reference_examples, shipped_series_are_the_described_ones) {
  const std::vector<Series_spec> specs = reference_series(32);
  const auto stacks = shipped_stacks();
  ASSERT_EQ(stacks.size(), specs.size());
  for (std::size_t s = 0; s < specs.size(); ++s) {
    SCOPED_TRACE(specs[s].name);
    ASSERT_EQ(stacks[s]->num_images(), static_cast<int>(specs[s].planes.size()));
    // The scan orders a series along its normal: each image is matched to
    // the described plane at its position.
    for (int i = 0; i < stacks[s]->num_images(); ++i) {
      const View_image& image = *stacks[s]->image(i);
      Vector p, r, c;
      ASSERT_EQ(image.get_position(p), 1);
      ASSERT_EQ(image.get_orientation(r, c), 1);
      const Image_plane* want = nullptr;
      for (const Image_plane& plane : specs[s].planes)
        if ((p - plane.position).length() < 1e-6) want = &plane;
      ASSERT_NE(want, nullptr) << i;
      EXPECT_LT((r - want->row).length(), 1e-6);
      EXPECT_LT((c - want->column).length(), 1e-6);
      EXPECT_EQ(image.get_width(), want->width);
      std::string frame;
      image.get_frame_of_reference(frame);
      EXPECT_EQ(frame, specs[s].frame);
    }
  }
  // The localizer is the scanogram of every stack of its frame but its own.
  EXPECT_EQ(stacks[0]->has_scanogram(), 1);
  EXPECT_EQ(stacks[4]->has_scanogram(), 0);
  EXPECT_EQ(stacks[5]->has_scanogram(), 0);
}

// Runs an example on the shipped series the way its comment says.
class Example_run {
 public:
  Example_run(const std::string& name, int columns, int width)
      : grid_m(&app_m, 1, columns, width, 400) {
    const auto stacks = shipped_stacks();
    for (int v = 0; v < columns; ++v) {
      grid_m.view(v).set_stack(stacks[static_cast<std::size_t>(v)]);
      grid_m.view(v).update();
    }
    Interaction_script script;
    std::string error;
    EXPECT_TRUE(read_interaction_script((examples / name).string(), script, error)) << error;
    std::ostringstream out;
    Script_runner runner(grid_m.views(), out, dir_m.file("records.txt"));
    EXPECT_TRUE(runner.run(script, error)) << error << "\n" << out.str();
    EXPECT_TRUE(grid_m.write_png(dir_m.file("example.png"), error)) << error;
  }
  ~Example_run() { Localizer_overlay::cmd_show_all_overlays_s(0); }
  Viewer_view& view(int v) { return grid_m.view(v); }
  // The index of the view's image whose position has `value` on `axis`.
  int image_at(int v, int axis, double value) {
    for (int i = 0; i < view(v).get_n_images(); ++i) {
      Vector p;
      view(v).get_image(i)->get_position(p);
      if (std::fabs(p[axis] - value) < 1e-6) return i;
    }
    return -1;
  }

 private:
  Temp_dir dir_m;
  Viewer_application app_m;
  View_grid grid_m;
};

TEST(Reference_examples, localizer_lines) {
  Example_run run("localizer_lines.script", 3, 1200);
  for (int v : {1, 2}) {
    const Localizer_overlay* target = run.view(v).reference_lines().localizer();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->is_displayed(), 1);
    EXPECT_EQ(target->get_ref_first(), 9);  // slice 8 and two steps on
    EXPECT_EQ(target->get_lines().size(), 20u);
  }
}

TEST(Reference_examples, crosshair) {
  // The double click took the coronal view to y = -10 and the sagittal one
  // to x = 20; the drag to (-18, 30) mm then took them to y = 30 and x = -20.
  Example_run run("crosshair.script", 3, 1200);
  EXPECT_EQ(run.view(1).get_first_image(), run.image_at(1, 1, 20.0));
  EXPECT_EQ(run.view(2).get_first_image(), run.image_at(2, 0, -20.0));
}

TEST(Reference_examples, scout_lines) {
  Example_run run("scout_lines.script", 2, 800);
  EXPECT_EQ(run.view(0).get_first_image(), 13);  // slice 14
}

}  // namespace

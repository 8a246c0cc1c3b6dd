// The reference lines in the reference host, on series written through
// DCMTK: a 20-slice axial CT stack at 2.5 mm, coronal, sagittal and 20
// degree oblique series and a CT localizer in its frame of reference, an
// axial series of another frame and one without any. The views of one
// layout run a script: localizer lines, the crosshair's navigation and a
// jump from the scout window.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "reference/crosshair.h"
#include "reference/localizer_overlay.h"
#include "reference/scout_ovl.h"
#include "tests/reference/independent_cut.h"
#include "tests/reference/reference_series.h"
#include "tests/support/temp_dir.h"
#include "viewer/interaction_script.h"
#include "viewer/script_runner.h"
#include "viewer/series_scan.h"
#include "viewer/view_grid.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_reference.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

// The device point of an image point (view coordinates, before rounding).
Pixel_point device_of(const Viewer_pipeline& pipe, const Pixel_point& p) {
  // The pipeline maps integer pixels; the ends compared are rounded first.
  QK_Point q(static_cast<int>(std::floor(p.x + 0.5)), static_cast<int>(std::floor(p.y + 0.5)));
  pipe.transform_point(q);
  return {static_cast<double>(q.x_m), static_cast<double>(q.y_m)};
}

class Reference_viewer_test : public ::testing::Test {
 protected:
  Reference_viewer_test() : grid(&app, 2, 4, 1600, 800) {
    series = reference_series();
    std::string error;
    EXPECT_TRUE(write_reference_series(dir.path().string(), series, error)) << error;
    Series_scan scan;
    EXPECT_TRUE(scan_series_folder(dir.path().string(), scan, error)) << error;
    EXPECT_EQ(scan.stacks.size(), series.size());
    stacks = scan.stacks;
    for (std::size_t i = 0; i < stacks.size() && i < 8; ++i) {
      grid.view(static_cast<int>(i)).set_stack(stacks[i]);
      grid.view(static_cast<int>(i)).update();
    }
  }
  ~Reference_viewer_test() override { Localizer_overlay::cmd_show_all_overlays_s(0); }

  std::string run(const std::string& text) {
    Interaction_script script;
    std::string error;
    EXPECT_TRUE(parse_interaction_script(text, "test.script", script, error)) << error;
    std::ostringstream out;
    Script_runner runner(grid.views(), out, dir.file("records.txt"));
    EXPECT_TRUE(runner.run(script, error)) << error << "\n" << out.str();
    return out.str();
  }
  Localizer_overlay* localizer(int view) { return grid.view(view).reference_lines().localizer(); }
  Viewer_view& view(int i) { return grid.view(i); }

  Temp_dir dir;
  Viewer_application app;
  std::vector<Series_spec> series;
  std::vector<std::shared_ptr<Viewer_stack>> stacks;
  View_grid grid;
};

TEST_F(Reference_viewer_test, localizer_lines_agree_with_the_planes_written) {
  ASSERT_EQ(stacks.front()->has_scanogram(), 1);  // the CT localizer
  run("localizer on\nview 1\nlocalizer source\nslice 8\n");
  ASSERT_NE(localizer(0), nullptr);
  EXPECT_EQ(localizer(0)->is_active(), 1);
  struct Target {
    const char* name;
    int view;
    int lines;
  };
  // Every axial slice crosses the coronal and sagittal images and the
  // localizer; the oblique image only slices 12 to 19.
  for (const Target t : {Target{"coronal", 1, 20}, Target{"sagittal", 2, 20},
                         Target{"oblique", 3, 8}, Target{"localizer", 6, 20}}) {
    SCOPED_TRACE(t.name);
    Localizer_overlay* target = localizer(t.view);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->is_displayed(), 1);
    EXPECT_EQ(target->get_ref_first(), 7);
    EXPECT_EQ(target->get_ref_last(), 7);
    const auto& lines = target->get_lines();
    ASSERT_EQ(lines.size(), 20u);
    const Image_plane& on = series[static_cast<std::size_t>(t.view)].planes.front();
    const Viewer_pipeline& pipe = *view(t.view).get_pipeline(0);
    int drawn = 0;
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(i);
      const auto cut = independent_cut(on, series[0].planes[static_cast<std::size_t>(i)]);
      ASSERT_EQ(lines[static_cast<std::size_t>(i)].has_value(), cut.has_value());
      if (!cut) continue;
      const auto& [a, b] = *cut;
      ++drawn;
      QK_Line got = lines[static_cast<std::size_t>(i)]->get_line();
      pipe.transform_point(got.first_m);
      pipe.transform_point(got.second_m);
      // Within one device pixel of the exact ends, mapped the same way.
      const double zoom = pipe.get_zoom();
      QK_Point origin_pixel(0, 0);
      pipe.transform_point(origin_pixel);
      for (const auto& [end, want] : {std::pair{got.first_m, a}, std::pair{got.second_m, b}}) {
        EXPECT_LE(std::fabs(end.x_m - (origin_pixel.x_m + want.x * zoom)), zoom * 0.5 + 1.0);
        EXPECT_LE(std::fabs(end.y_m - (origin_pixel.y_m + want.y * zoom)), zoom * 0.5 + 1.0);
        const Pixel_point rounded = device_of(pipe, want);
        EXPECT_LE(std::fabs(end.x_m - rounded.x), 1.0);
        EXPECT_LE(std::fabs(end.y_m - rounded.y), 1.0);
      }
    }
    EXPECT_EQ(drawn, t.lines);
  }
  // No lines across frames of reference, none without one.
  for (int v : {4, 5}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(localizer(v)->is_displayed(), 0);
    EXPECT_TRUE(localizer(v)->get_lines().empty());
  }
}

TEST_F(Reference_viewer_test, the_highlighted_line_is_drawn_in_the_picture) {
  run("localizer on\nview 1\nlocalizer source\nslice 8\n");
  // Slice 8 (z = -2.5) on the coronal image: row (40 + 2.5) / 1.5 = 28.3.
  const Localizer_overlay* target = localizer(1);
  ASSERT_TRUE(target->get_lines()[7].has_value());
  QK_Line line = target->get_lines()[7]->get_line();
  const Viewer_pipeline& pipe = *view(1).get_pipeline(0);
  pipe.transform_point(line.first_m);
  pipe.transform_point(line.second_m);
  cairo_surface_t* picture = grid.display(1).render();
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  const int x = (line.first_m.x_m + line.second_m.x_m) / 2;
  const int y = line.first_m.y_m;
  const auto pixel = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xffffffu;
  EXPECT_EQ(pixel, 0xffffffu) << std::hex << pixel;
  // A grey line of another slice: slice 0 at the bottom of the stack.
  QK_Line grey = target->get_lines()[0]->get_line();
  pipe.transform_point(grey.first_m);
  const auto grey_pixel =
      reinterpret_cast<const std::uint32_t*>(data + grey.first_m.y_m * stride)[grey.first_m.x_m] &
      0xffffffu;
  EXPECT_EQ(grey_pixel, 0x737373u) << std::hex << grey_pixel;
}

TEST_F(Reference_viewer_test, walking_moves_the_highlight_and_the_crosshair_moves_the_others) {
  run("localizer on\nview 1\nlocalizer source\nslice 8\n");
  const int calculations = localizer(1)->get_full_calculations();
  run("view 1\nnext\nnext\n");
  EXPECT_EQ(localizer(1)->get_ref_first(), 9);
  EXPECT_EQ(localizer(1)->get_full_calculations(), calculations);

  // A double click on the axial image at pixel (32, 25): the point (0,
  // -10.5, 2.5) mm. The coronal view goes to its image at y = -10, the
  // sagittal one to its image at x = 0.
  const Viewer_pipeline& pipe = *view(0).get_pipeline(view(0).get_first_image());
  QK_Point at(32, 25);
  pipe.transform_point(at);
  int ox = 0, oy = 0;
  pipe.get_viewport_origin(ox, oy);
  run("view 1\ndouble_click " + std::to_string(at.x_m + ox) + " " + std::to_string(at.y_m + oy) +
      "\n");
  ASSERT_NE(view(0).get_crosshair_overlay(), nullptr);
  Crosshair_position cp;
  ASSERT_EQ(view(0).get_crosshair_overlay()->get_position(cp), 1);
  EXPECT_EQ(cp.point_m, QK_Point(32, 25));
  auto index_at = [&](int v, int axis, double value) {
    for (int i = 0; i < view(v).get_n_images(); ++i) {
      Vector p;
      view(v).get_image(i)->get_position(p);
      if (std::fabs(p[axis] - value) < 1e-6) return i;
    }
    return -1;
  };
  EXPECT_NE(index_at(1, 1, -10.0), 0);  // the view had to move
  EXPECT_EQ(view(1).get_first_image(), index_at(1, 1, -10.0));
  EXPECT_EQ(view(2).get_first_image(), index_at(2, 0, 0.0));
}

TEST_F(Reference_viewer_test, a_click_on_a_scout_line_jumps_to_its_slice) {
  run("view 1\nscout corner\n");
  Scout_overlay* scout = view(0).reference_lines().scout();
  ASSERT_NE(scout, nullptr);
  ASSERT_EQ(scout->get_lines().size(), 20u);
  ASSERT_TRUE(scout->get_lines()[13].has_value());
  QK_Line line = scout->get_lines()[13]->get_line();
  const Image_pipeline* pipe = scout->get_pipe();
  pipe->transform_point(line.first_m);
  pipe->transform_point(line.second_m);
  int ox = 0, oy = 0;
  pipe->get_viewport_origin(ox, oy);
  const int x = ox + (line.first_m.x_m + line.second_m.x_m) / 2;
  const int y = oy + line.first_m.y_m;
  run("view 1\nclick " + std::to_string(x) + " " + std::to_string(y) + "\n");
  EXPECT_EQ(view(0).get_first_image(), 13);
}

}  // namespace

// Localizer lines across views of one frame of reference: where the lines
// go (checked against a computation of our own), which are highlighted,
// which views take part, and what happens to the stack they are drawn from.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/reference/independent_cut.h"
#include "tests/reference/localizer_world.h"
#include "tests/support/log_capture.h"

namespace {

using test_planes::axial;
using test_planes::coronal;
using test_planes::oblique;
using test_planes::sagittal;

void expect_near_device(const QK_Point& got, const Pixel_point& want, double zoom) {
  EXPECT_LE(std::fabs(got.x_m - want.x * zoom), 1.0 + 1e-9) << got.x_m << " vs " << want.x * zoom;
  EXPECT_LE(std::fabs(got.y_m - want.y * zoom), 1.0 + 1e-9) << got.y_m << " vs " << want.y * zoom;
}

class Localizer_test : public Localizer_world {};

TEST_F(Localizer_test, lines_on_each_target_agree_with_the_reference_computation) {
  Series& source = add_axial_stack();
  struct Target {
    const char* name;
    Series* series;
    int expected_lines;
  };
  const std::vector<Target> targets = {
      {"coronal", &add({coronal(50)}), 20},
      {"sagittal", &add({sagittal(30)}), 20},
      // (z - 4) / sin 20 lands inside 100 rows for z from 4 to 37.8 mm.
      {"oblique 20 degrees", &add({oblique(20, 4)}), 14},
  };
  source.overlay->set_active(1);
  source.walk_to(8);
  refresh(source);

  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    const Image_plane& target = t.series->plane(0);
    const auto& lines = t.series->overlay->get_lines();
    ASSERT_EQ(lines.size(), 20u);
    int drawn = 0;
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(i);
      const auto want = independent_cut(target, source.plane(i));
      ASSERT_EQ(lines[i].has_value(), want.has_value());
      if (!want) continue;
      ++drawn;
      QK_Line device = lines[i]->get_line();
      t.series->view->pipe(0).transform_point(device.first_m);
      t.series->view->pipe(0).transform_point(device.second_m);
      expect_near_device(device.first_m, want->first, 2.0);
      expect_near_device(device.second_m, want->second, 2.0);
    }
    EXPECT_EQ(drawn, t.expected_lines);
    // The displayed slice's line, and only that one, is drawn in the colour.
    const auto highlighted = t.series->surface.in_color(highlight_color);
    ASSERT_EQ(highlighted.size(), 1u);
    const auto want = independent_cut(target, source.plane(8));
    expect_near_device(highlighted[0].line.first_m, want->first, 2.0);
    expect_near_device(highlighted[0].line.second_m, want->second, 2.0);
  }
}

TEST_F(Localizer_test, no_lines_across_frames_of_reference) {
  struct Case {
    const char* name;
    std::string source_frame;
    std::string target_frame;
  };
  const std::vector<Case> cases = {
      {"different frames", ct_frame, "1.2.3.4"},
      {"target without a frame", ct_frame, ""},
      {"neither has a frame", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    series_m.clear();
    Series& source = add_axial_stack(c.source_frame);
    Series& target = add({coronal(50)}, c.target_frame);
    source.overlay->set_active(1);
    refresh(source);
    EXPECT_EQ(target.overlay->is_displayed(), 0);
    EXPECT_TRUE(target.overlay->get_lines().empty());
    EXPECT_TRUE(target.surface.lines_m.empty());
  }
}

TEST_F(Localizer_test, parallel_and_nearly_parallel_planes_give_no_line) {
  // sin(0.0005 deg) lies below the parallel tolerance; at 0.01 degrees the
  // cut lies metres away and is clipped to nothing; at 0.05 degrees through
  // a slice plane it crosses the image.
  struct Case {
    double degrees;
    double z;
    int lines;
  };
  for (const Case c :
       {Case{0.0, 10.3, 0}, Case{0.0005, 10.3, 0}, Case{0.01, 11.0, 0}, Case{0.05, 10.0, 1}}) {
    SCOPED_TRACE(c.degrees);
    series_m.clear();
    Series& source = add_axial_stack();
    Series& target = add({oblique(c.degrees, c.z)});
    source.overlay->set_active(1);
    refresh(source);
    int lines = 0;
    for (const auto& line : target.overlay->get_lines()) lines += line.has_value() ? 1 : 0;
    EXPECT_EQ(target.overlay->get_lines().size(), 20u);  // indices keep their places
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(Localizer_test, walking_the_source_moves_the_highlight_without_recomputing) {
  Series& source = add_axial_stack();
  Series& target = add({coronal(50)});
  source.overlay->set_active(1);
  refresh(source);
  const int calculations = target.overlay->get_full_calculations();
  for (int k : {1, 2, 7, 19}) {
    SCOPED_TRACE(k);
    source.walk_to(k);
    refresh(source);
    EXPECT_EQ(target.overlay->get_ref_first(), k);
    const auto highlighted = target.surface.in_color(highlight_color);
    ASSERT_EQ(highlighted.size(), 1u);
    // Row 80 - z of the coronal image, at zoom 2.
    EXPECT_EQ(highlighted[0].line.first_m.y_m, 2 * static_cast<int>(80 - 2.5 * k + 0.5));
  }
  EXPECT_EQ(target.overlay->get_full_calculations(), calculations);
  EXPECT_EQ(target.overlay->get_line_recalculations(), 0);
}

TEST_F(Localizer_test, a_new_image_under_the_target_computes_its_lines_again) {
  Series& source = add_axial_stack();
  // Two sagittal images 20 mm apart in height: the same slice lies 20 rows lower.
  Image_plane lower = sagittal(30);
  lower.position[2] = 60;
  Series& target = add({sagittal(30), lower});
  source.overlay->set_active(1);
  refresh(source);
  const int row = target.overlay->get_lines()[4]->get_line().first_m.y_m;
  target.walk_to(1);
  target.overlay->update(0);
  EXPECT_EQ(target.overlay->get_lines()[4]->get_line().first_m.y_m, row - 20);
}

TEST_F(Localizer_test, slab_views_keep_stack_indices) {
  // The source shows two stack images per displayed image: displayed image
  // 3 is stack images 6 and 7, and those two lines are highlighted.
  Series& source = add_axial_stack();
  source.view->slab_m = 2;
  Series& target = add({coronal(50)});
  source.overlay->set_active(1);
  source.walk_to(3);
  refresh(source);
  EXPECT_EQ(target.overlay->get_ref_first(), 6);
  EXPECT_EQ(target.overlay->get_ref_last(), 7);
  std::vector<int> rows;
  for (const Captured_line& l : target.surface.in_color(highlight_color))
    rows.push_back(l.line.first_m.y_m);
  EXPECT_EQ(rows, (std::vector<int>{2 * 65, 2 * 63}));  // 80 - 15 and 80 - 17.5, rounded
}

TEST_F(Localizer_test, grey_pass_thins_dense_lines_and_numbers_the_ends) {
  // Slices at z = 0, 1, 2, 10, 11 on a coronal image at zoom 1: rows 80,
  // 79, 78, 70, 69. Rows 79 and 78 lie within sqrt(5) pixels of row 80 and
  // are left out; row 70 gets two stubs; the first and last are whole.
  Series& source = add({axial(0), axial(1), axial(2), axial(10), axial(11)});
  Series& target = add({coronal(50)}, ct_frame, 1.0);
  source.overlay->set_active(1);
  source.walk_to(3);
  refresh(source);
  const std::vector<std::string> expected = {
      "set_clip_rect 0,0 199,199",
      "set_color #737373",
      "set_line_width 1",
      "add_line 0,80 99,80",
      "add_line 0,70 10,70",
      "add_line 89,70 99,70",
      "add_line 0,69 99,69",
      "set_color #ffffff",
      "set_line_style 0",
      "add_line 0,70 99,70",
      "set_color #000000",
      "add_string 12,80 \"1\" helvetica 12 0 m1 o0",
      "set_color #ffffff",
      "add_string 11,79 \"1\" helvetica 12 0 m1 o0",
      "set_color #000000",
      "add_string 12,69 \"5\" helvetica 12 0 m1 o0",
      "set_color #ffffff",
      "add_string 11,68 \"5\" helvetica 12 0 m1 o0",
      "reset_clip",
      "set_line_width 2",
  };
  EXPECT_EQ(target.surface.calls(), expected);
}

TEST_F(Localizer_test, labels_need_more_than_one_slice_and_a_line) {
  Series& source = add({axial(10)});
  Series& target = add({coronal(50)});
  source.overlay->set_active(1);
  refresh(source);
  EXPECT_EQ(target.surface.lines_m.size(), 2u);  // grey and highlighted
  for (const std::string& call : target.surface.calls())
    EXPECT_EQ(call.find("add_string"), std::string::npos) << call;
}

TEST_F(Localizer_test, crosshair_double_click_brings_the_other_views_to_the_nearest_slice) {
  Series& source = add_axial_stack();
  source.add_crosshair();
  Series& coronals = add({coronal(20), coronal(30), coronal(40), coronal(50), coronal(60)});
  Series& sagittals = add({sagittal(10), sagittal(20), sagittal(30), sagittal(40)});
  source.overlay->set_active(1);
  source.walk_to(4);  // z = 10
  EXPECT_EQ(source.crosshair->is_visible(), 1);
  // Pixel (31, 41) of the axial image at zoom 2: the point (31, 41, 10) mm.
  source.crosshair->set(&source.surface, 0, 0, 200, 200);
  source.crosshair->double_click(62, 82, 1, 0, 0, nullptr);
  refresh(source);
  EXPECT_EQ(coronals.view->get_first_image(), 2);   // y = 40
  EXPECT_EQ(sagittals.view->get_first_image(), 2);  // x = 30
  EXPECT_GE(coronals.view->notified_m, 1);
  // The crosshair's slice carries a tick at x = 31 on the coronal image.
  coronals.follow_view();
  coronals.overlay->update(0);
  coronals.layout();
  const auto ticks = coronals.surface.in_color(highlight_color, 2);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].line.first_m.x_m, 62);
  EXPECT_EQ(ticks[0].line.second_m.x_m, 62);
  // Moving the crosshair recomputes the marks of two slices, not all lines.
  const int full = coronals.overlay->get_full_calculations();
  source.crosshair->double_click(100, 82, 1, 0, 0, nullptr);
  refresh(source);
  EXPECT_EQ(coronals.overlay->get_full_calculations(), full);
  EXPECT_EQ(coronals.overlay->get_line_recalculations(), 1);
  EXPECT_EQ(coronals.surface.in_color(highlight_color, 2).at(0).line.first_m.x_m, 100);
}

TEST_F(Localizer_test, navigation_off_leaves_the_other_views_alone) {
  Series& source = add_axial_stack();
  source.add_crosshair();
  source.overlay->set_crosshair_navigation_state(0);
  Series& coronals = add({coronal(20), coronal(30), coronal(40)});
  source.overlay->set_active(1);
  source.crosshair->set(&source.surface, 0, 0, 200, 200);
  source.crosshair->double_click(62, 82, 1, 0, 0, nullptr);
  refresh(source);
  EXPECT_EQ(coronals.view->get_first_image(), 0);
  EXPECT_EQ(coronals.view->set_first_calls_m, 0);
}

TEST_F(Localizer_test, a_line_drawn_as_a_point_gets_no_tick) {
  Series& source = add_axial_stack();
  source.add_crosshair();
  Series& target = add({coronal(50)}, ct_frame, 0.001);  // every pixel at device (0, 0)
  source.overlay->set_active(1);
  source.crosshair->set(&source.surface, 0, 0, 200, 200);
  source.crosshair->double_click(62, 82, 1, 0, 0, nullptr);
  refresh(source);
  EXPECT_TRUE(target.surface.in_color(highlight_color, 2).empty());
  EXPECT_EQ(target.surface.in_color(highlight_color).size(), 1u);
}

TEST_F(Localizer_test, a_withdrawn_stack_leaves_nothing_behind) {
  Series& source = add_axial_stack();
  Series& target = add({coronal(50)});
  source.overlay->set_active(1);
  refresh(source);
  ASSERT_FALSE(target.overlay->get_lines().empty());

  // The source view gets other images: its provider withdraws the stack
  // from every user, and the old images are gone for good.
  auto replacement = std::make_unique<Plane_stack>();
  for (int i = 0; i < 3; ++i) replacement->add_image(axial(30.0 + i), ct_frame);
  source.view->replace_stack(replacement.get());
  source.follow_view();
  EXPECT_TRUE(target.overlay->get_lines().empty());
  EXPECT_EQ(target.overlay->get_ref_first(), 0);
  source.stack.images_m.clear();

  target.layout();
  EXPECT_TRUE(target.surface.lines_m.empty());
  refresh(source);
  ASSERT_EQ(target.overlay->get_lines().size(), 3u);
  EXPECT_EQ(target.overlay->get_lines()[0]->get_line().first_m.y_m, 50);
  series_m.clear();  // before the replacement stack goes
}

TEST_F(Localizer_test, the_source_decides_who_shows_lines) {
  Series& source = add_axial_stack();
  source.add_crosshair();
  Series& same = add({coronal(50)});
  Series& other = add({coronal(50)}, "9.8.7");
  other.overlay->set_active(0);  // a source of its own frame
  source.overlay->set_active(1);
  EXPECT_EQ(source.overlay->is_active(), 1);
  EXPECT_EQ(source.overlay->is_displayed(), 0);
  EXPECT_EQ(same.overlay->is_displayed(), 1);
  EXPECT_EQ(other.overlay->is_displayed(), 0);
  EXPECT_EQ(other.overlay->is_active(), 0);
  EXPECT_EQ(source.crosshair->is_visible(), 1);

  // Without a source in its frame an overlay hides every overlay of it.
  source.overlay->set_inactive();
  EXPECT_EQ(source.crosshair->is_visible(), 0);
  same.overlay->update(0);
  EXPECT_EQ(same.overlay->is_displayed(), 0);
}

TEST_F(Localizer_test, a_hidden_target_pipe_keeps_its_lines) {
  Series& source = add_axial_stack();
  Series& target = add({coronal(50), coronal(60)});
  source.overlay->set_active(1);
  refresh(source);
  const auto before = target.overlay->get_full_calculations();
  target.view->set_first_image(1);  // the overlay's pipe is no longer shown
  source.walk_to(5);
  refresh(source);
  EXPECT_EQ(target.overlay->get_full_calculations(), before);
  EXPECT_EQ(target.overlay->get_ref_first(), 0);
}

TEST_F(Localizer_test, lines_hidden_library_wide) {
  Series& source = add_axial_stack();
  Series& target = add({coronal(50)});
  source.overlay->set_active(1);
  refresh(source);
  const std::size_t updates = target.view->updates_m.size();
  Localizer_overlay::cmd_show_all_overlays_s(0);
  EXPECT_EQ(Localizer_overlay::is_shown_s(), 0);
  EXPECT_GT(target.view->updates_m.size(), updates);
  source.walk_to(3);
  refresh(source);
  EXPECT_TRUE(target.surface.lines_m.empty());
  EXPECT_EQ(target.overlay->get_ref_first(), 0);  // update did nothing meanwhile
}

TEST_F(Localizer_test, target_without_geometry_logs_and_draws_nothing) {
  Series& source = add_axial_stack();
  Series& target = add({coronal(50)});
  target.stack.image(0).has_spacing_m = false;
  source.overlay->set_active(1);
  Log_capture log;
  refresh(source);
  EXPECT_TRUE(target.overlay->get_lines().empty());
  EXPECT_EQ(log.texts(), (std::vector<std::string>{
                             "Localizer_overlay::calculate_localizer_lines - WARNING - No pixel "
                             "size for ref image"}));
}

}  // namespace

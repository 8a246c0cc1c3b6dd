// Scout lines on a scanogram: which lines, which highlighted or broken,
// paging through scanograms and jumping to a slice from the corner window.
#include "reference/scout_ovl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/tagparse.h"
#include "overlay/display_level.h"
#include "tests/reference/line_capture.h"
#include "tests/reference/reference_host.h"
#include "tests/support/log_capture.h"

namespace {

constexpr const char* frame = "1.2.826.0.1.3680043.2.1125.7";
constexpr const char* clip = " clip 299,299 399,399";
const Dicom_tag modality = make_dicom_tag(0x8, 0x60);

class Configured_application : public Test_application {
 public:
  Tagparse* get_configuration() override { return configuration_m.get(); }
  std::unique_ptr<Tagparse> configuration_m;
};

// A 20-slice axial stack at 2.5 mm from z = 0 with a coronal scanogram at
// y = 50 (100 x 100, 1 mm): slice i crosses row 80 - 2.5 i from column 0 to
// 99. The pane is 400 x 400: in the corner the window is 100 x 100 at
// (299, 299), and the made pipeline maps scanogram pixels 1:1 into it.
class Scout_test : public ::testing::Test {
 protected:
  Scout_test() : view(&app, &stack, 400, 1), surface(400, 400) {
    for (int i = 0; i < 20; ++i) stack.add_image(test_planes::axial(2.5 * i), frame);
    stack.add_scanogram(test_planes::coronal(50), frame).attributes_m[modality] = {"CT"};
    main_window.app_m = &app;
    view.main_window_m = &main_window;
    app.configuration_m = std::make_unique<Tagparse>();
    app.configuration_m->parse(
        "<Image_info><Modality_switch>[8,60,CS]</Modality_switch><CT></CT></Image_info>");
  }
  void make(int fill = 0) {
    scout = std::make_unique<Scout_overlay>(&view, nullptr, &stack, 1, fill);
    layout();
  }
  void layout() {
    surface.forget();
    scout->set(&surface, 0, 0, 400, 400);
  }
  void click(int x, int y) {
    scout->pick(x, y);
    scout->button_press(x, y, 1, 0, 0, nullptr);
    scout->button_release(x, y, 1, 0, 0, nullptr);
  }
  std::vector<std::string> lines_in(const std::string& color) const {
    std::vector<std::string> out;
    for (const std::string& call : surface.retained())
      if (call.rfind("add_line", 0) == 0 && call.find(" " + color + " ") != std::string::npos)
        out.push_back(call);
    return out;
  }
  static int row(int slice) { return static_cast<int>(80 - 2.5 * slice + 0.5); }

  Configured_application app;
  Plane_stack stack;
  Reference_view view;
  Plane_main_window main_window;
  Line_capture surface;
  std::unique_ptr<Scout_overlay> scout;
};

TEST_F(Scout_test, every_slice_crosses_the_scanogram_and_the_shown_one_is_highlighted) {
  make();
  ASSERT_EQ(scout->get_lines().size(), 20u);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(scout->get_lines()[i].has_value());
    EXPECT_EQ(scout->get_lines()[i]->get_line(), QK_Line(0, row(i), 99, row(i)));
    EXPECT_EQ(scout->get_lines()[i]->is_valid(), 1);
  }
  view.set_first_image(4);
  layout();
  EXPECT_EQ(lines_in("#ffffff"),
            (std::vector<std::string>{"add_line 0,70 99,70 #ffffff w1 s0" + std::string(clip)}));
  // The window's picture, then its frame in pane coordinates before the clip.
  EXPECT_EQ(view.last_made_m->outputs_m.back(), "299,299 98,98");
  EXPECT_EQ(view.last_made_m->get_id(), 1000000);
  const std::vector<std::string> frame_calls(surface.calls().begin(), surface.calls().begin() + 6);
  EXPECT_EQ(frame_calls, (std::vector<std::string>{
                             "set_line_width 1", "set_color #000000",
                             "add_rectangle 300,300 399,399 f0", "set_color #ffffff",
                             "add_rectangle 299,299 398,398 f0", "set_clip_rect 299,299 399,399"}));
}

TEST_F(Scout_test, a_stack_without_scanograms_shows_nothing) {
  stack.scanograms_m.clear();
  make();
  EXPECT_EQ(scout->get_scanogram(), nullptr);
  EXPECT_EQ(view.made_m, 0);
  for (const auto& line : scout->get_lines()) EXPECT_FALSE(line.has_value());
  EXPECT_TRUE(surface.calls().empty());
  for (int index : {-1, 0, 1}) {
    scout->set_current_scout(index);
    EXPECT_EQ(scout->get_current_scout(), 0);
    EXPECT_EQ(scout->get_scanogram(), nullptr);
  }
}

TEST_F(Scout_test, slices_of_another_frame_are_broken_and_cross_the_window_out) {
  stack.image(4).frame_m = "9.9.9";
  stack.image(5).frame_m = "";
  struct Case {
    const char* name;
    int first;
    std::set<int> vouched;
    bool broken;
  };
  const std::vector<Case> cases = {
      {"same frame", 3, {}, false},
      {"another frame", 4, {}, true},
      {"no frame never matches", 5, {}, true},
      {"the host vouches for it", 4, {4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.provider_m.scout_slices_m = c.vouched;
    make();
    view.set_first_image(c.first);
    layout();
    const std::string style = c.broken ? " s2" : " s0";
    EXPECT_EQ(lines_in("#ffffff").at(0).find(style) != std::string::npos, true)
        << lines_in("#ffffff").at(0);
    // Crossed out: four white lines over the whole window after the slice.
    const std::vector<std::string> white = lines_in("#ffffff");
    EXPECT_EQ(white.size(), c.broken ? 5u : 1u);
    if (c.broken) {
      EXPECT_EQ(white[1], "add_line 0,0 99,99 #ffffff w1 s0" + std::string(clip));
    }
  }
}

TEST_F(Scout_test, slices_along_the_scanogram_give_no_line_and_keep_their_place) {
  // Slice 3 lies in a coronal plane (exactly along the scanogram), slice 4
  // 0.0005 degrees from it, slice 5 0.05 degrees from it 20 mm away: its
  // cut lies some 23 m off the scanogram.
  const double a = 0.0005 * 3.14159265358979323846 / 180.0;
  const double b = 0.05 * 3.14159265358979323846 / 180.0;
  stack.image(3).plane_m = test_planes::coronal(40);
  stack.image(4).plane_m.position = Vector(0, 40, 80);
  stack.image(4).plane_m.row = Vector(1, 0, 0);
  stack.image(4).plane_m.column = Vector(0, std::sin(a), -std::cos(a));
  stack.image(5).plane_m.position = Vector(0, 30, 80);
  stack.image(5).plane_m.row = Vector(1, 0, 0);
  stack.image(5).plane_m.column = Vector(0, std::sin(b), -std::cos(b));
  make();
  for (int i : {3, 4, 5}) EXPECT_FALSE(scout->get_lines()[i].has_value()) << i;
  EXPECT_EQ(scout->get_lines()[6]->get_line(), QK_Line(0, row(6), 99, row(6)));
}

TEST_F(Scout_test, stepping_through_scanograms_wraps_round) {
  stack.add_scanogram(test_planes::sagittal(30), frame);
  stack.add_scanogram(test_planes::coronal(60), frame);
  make();
  // The step label " -  +": 30 x (9 + 3) pixels at (303, 303); its left half
  // steps back, its right half forward.
  struct Case {
    int x;
    int y;
    int expected;
  };
  const std::vector<Case> cases = {
      {310, 305, 2},                 // back from the first: the last
      {320, 305, 0},                 // forward from the last: the first
      {320, 305, 1}, {340, 305, 1},  // beside the label: no step
      {310, 303, 1},                 // on its top edge: no step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    click(c.x, c.y);
    EXPECT_EQ(scout->get_current_scout(), c.expected);
    EXPECT_EQ(scout->get_scanogram(), stack.scanogram(c.expected));
  }
  // The lines follow the sagittal scanogram: slice i at row 80 - z too,
  // across its 100 columns.
  EXPECT_EQ(scout->get_lines()[4]->get_line(), QK_Line(0, 70, 99, 70));
  EXPECT_EQ(view.last_made_m->get_id(), 1000001);
  EXPECT_EQ(view.last_made_m->restores_m, 1);
  layout();
  EXPECT_NE(surface.calls().end(),
            std::find(surface.calls().begin(), surface.calls().end(),
                      "add_string 3,12 \" -  +  2(3)\" helvetica 12 0 m0 o0"));
}

TEST_F(Scout_test, one_scanogram_and_one_image_show_no_labels) {
  make();
  for (const std::string& call : surface.calls())
    EXPECT_EQ(call.find("-  +"), std::string::npos) << call;
  Plane_stack single;
  single.add_image(test_planes::axial(10), frame);
  single.add_scanogram(test_planes::coronal(50), frame);
  Reference_view single_view(&app, &single, 400, 1);
  single_view.main_window_m = &main_window;
  Scout_overlay overlay(&single_view, nullptr, &single, 1, 0);
  surface.forget();
  overlay.set(&surface, 0, 0, 400, 400);
  EXPECT_EQ(surface.lines_m.size(), 2u);  // grey and highlighted
  for (const std::string& call : surface.calls())
    EXPECT_EQ(call.find("add_string"), std::string::npos) << call;
}

TEST_F(Scout_test, a_click_in_the_corner_jumps_to_the_nearest_slice) {
  // Two stack images a displayed image: the line of stack slice 9 (row 57)
  // takes the view to displayed image 4.
  view.slab_m = 2;
  make();
  click(299 + 40, 299 + 58);
  EXPECT_EQ(view.get_first_image(), 4);
  EXPECT_EQ(scout->picked(), 0);
  // A drag finds lines within a squared distance of 100000 only.
  scout->set_picked();
  EXPECT_EQ(scout->pointer_drag(299 + 40, 299 + 58 - 7, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(view.get_first_image(), 6);  // row 50 (slice 12) is nearer than 53 (slice 11)
  const int calls = view.set_first_calls_m;
  scout->set_picked();
  EXPECT_EQ(scout->pointer_drag(299 + 40, 299 + 58 - 7, 2, 0, 0, nullptr), 0);
  EXPECT_EQ(view.set_first_calls_m, calls);
}

TEST_F(Scout_test, fill_mode_takes_the_pane_and_no_jumps) {
  make(1);
  EXPECT_EQ(surface.calls().front(), "reset_area 0,0 0,0");
  EXPECT_EQ(view.last_made_m->outputs_m.back(), "0,0 400,400");
  EXPECT_EQ(scout->get_window_width(), 400);
  click(40, 57);
  EXPECT_EQ(view.set_first_calls_m, 0);
  EXPECT_EQ(scout->pointer_drag(40, 57, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(view.set_first_calls_m, 0);
}

TEST_F(Scout_test, construction_without_its_host_logs_why) {
  struct Case {
    const char* name;
    bool main_window;
    bool application;
    bool configuration;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no main window", false, true, true, "ERROR - Main window not specified."},
      {"no application", true, false, true, "ERROR - Application not specified."},
      {"no configuration", true, true, false, "ERROR - Configuration not specified."},
      {"no image information", true, true, true, "WARNING - No modality switch definition found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.main_window_m = c.main_window ? &main_window : nullptr;
    main_window.app_m = c.application ? &app : nullptr;
    app.configuration_m = c.configuration ? std::make_unique<Tagparse>() : nullptr;
    Log_capture log;
    make();
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{"Scout_overlay::Scout_overlay - " + c.message}));
    EXPECT_EQ(scout->get_lines().size(), 20u);  // the lines do not depend on it
  }
  Log_capture log;
  Scout_overlay no_stack(&view, nullptr, nullptr, 1, 0);
  EXPECT_EQ(
      log.texts(),
      (std::vector<std::string>{"Scout_overlay::Scout_overlay - ERROR - Stack not specified."}));
}

TEST_F(Scout_test, orientation_labels_follow_the_display_level) {
  app.configuration_m = std::make_unique<Tagparse>();
  ASSERT_TRUE(app.configuration_m->parse(
      "<Image_info><Modality_switch>[8,60,CS]</Modality_switch>"
      "<CT><Show_orientation><Level>3</Level></Show_orientation></CT></Image_info>"));
  stack.scanograms_m.front()->image_m->attributes_m[make_dicom_tag(0x20, 0x37)] = {"1", "0", "0",
                                                                                   "0", "0", "-1"};
  global_display_level.set(2);
  make();
  for (const std::string& call : surface.calls())
    EXPECT_EQ(call.find("\"L\""), std::string::npos) << call;
  global_display_level.set(3);
  layout();
  // The right edge (+x, "L") and the bottom edge (-z, "F") of the window.
  const auto has = [&](const std::string& call) {
    return std::find(surface.calls().begin(), surface.calls().end(), call) != surface.calls().end();
  };
  EXPECT_TRUE(has("add_string 88,50 \"L\" helvetica 12 0 m0 o0"));
  EXPECT_TRUE(has("add_string 87,49 \"L\" helvetica 12 0 m2 o0"));
  EXPECT_TRUE(has("add_string 50,88 \"F\" helvetica 12 0 m0 o0"));
  EXPECT_TRUE(has("add_string 49,87 \"F\" helvetica 12 0 m1 o0"));
  global_display_level.drop();
}

}  // namespace

// The 3D crosshair: where it starts, how it is placed, dragged and drawn,
// and how its window point and image position follow each other.
#include "reference/crosshair.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/reference/reference_host.h"
#include "tests/support/log_capture.h"
#include "viewer/recording_display.h"

namespace {

// Two tiles of 100 x 100 side by side showing images 0 and 1 of a stack of
// three, at zoom 1: window point (x, y) is pixel (x mod 100, y) of image
// first + x / 100. Radius 6 for a 200 x 100 viewport ("small": trunc(0.0088 *
// sqrt(20000) + 5.53)), ticks from 4 to 10 pixels out.
class Crosshair_test : public ::testing::Test {
 protected:
  Crosshair_test() : view(&app, &stack, 100, 2), surface(200, 100) {
    for (int i = 0; i < 3; ++i) stack.add_image(test_planes::axial(i), "1.2");
    for (int i = 0; i < 3; ++i) view.pipe(i);  // pipelines and their origins
    crosshair = std::make_unique<Crosshair_overlay>(&view);
    crosshair->set_displayed(1);
    layout();
  }
  void layout() { crosshair->set(&surface, 0, 0, 200, 100); }
  int press(int x, int y) {
    if (crosshair->pick(x, y) == 0) return 0;
    return crosshair->button_press(x, y, 1, 0, 0, nullptr);
  }
  Crosshair_position position() {
    Crosshair_position cp;
    crosshair->get_position(cp);
    return cp;
  }

  Test_application app;
  Plane_stack stack;
  Reference_view view;
  Recording_display surface;
  std::unique_ptr<Crosshair_overlay> crosshair;
};

TEST_F(Crosshair_test, starts_hidden_in_the_middle_of_the_window) {
  Reference_view big(&app, &stack, 512, 1);
  const Crosshair_overlay with_view(&big);
  EXPECT_EQ(with_view.get_view_point(), QK_Point(256, 256));
  EXPECT_EQ(with_view.is_visible(), 0);
  Log_capture log;
  const Crosshair_overlay without_view(nullptr);
  EXPECT_EQ(without_view.get_view_point(), QK_Point(50, 50));
  EXPECT_EQ(without_view.is_visible(), 0);
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{
                "Crosshair_overlay::set_view_point - ERROR - No image view available"}));
}

TEST_F(Crosshair_test, window_point_and_image_position_follow_each_other) {
  // The start point (100, 50) lies on the second tile: pixel (0, 50) of image 1.
  EXPECT_EQ(position(), Crosshair_position(1, QK_Point(0, 50)));
  ASSERT_EQ(crosshair->set_position(Crosshair_position(0, QK_Point(30, 40))), 1);
  EXPECT_EQ(crosshair->get_view_point(), QK_Point(30, 40));
  ASSERT_EQ(crosshair->set_position(Crosshair_position(1, QK_Point(30, 40))), 1);
  EXPECT_EQ(crosshair->get_view_point(), QK_Point(130, 40));

  struct Refused {
    const char* name;
    Crosshair_position cp;
  };
  for (const Refused& r : {Refused{"outside the viewport", {0, QK_Point(100, 10)}},
                           Refused{"negative pixel", {1, QK_Point(-1, 10)}}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(crosshair->set_position(r.cp), 0);
    EXPECT_EQ(crosshair->get_view_point(), QK_Point(130, 40));
  }
  Log_capture log;
  EXPECT_EQ(crosshair->set_position(Crosshair_position(2, QK_Point(1, 1))), 0);  // not shown
  EXPECT_EQ(
      log.texts(),
      (std::vector<std::string>{"Crosshair_overlay::set_position - ERROR - No pipe available."}));
}

TEST_F(Crosshair_test, double_click_moves_it_without_picking) {
  const std::size_t updates = view.updates_m.size();
  EXPECT_EQ(crosshair->double_click(20, 30, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(crosshair->get_view_point(), QK_Point(20, 30));
  EXPECT_EQ(crosshair->picked(), 0);
  EXPECT_EQ(position(), Crosshair_position(0, QK_Point(20, 30)));
  // Outside the view it only asks for the repaint.
  EXPECT_EQ(crosshair->double_click(250, 30, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(crosshair->get_view_point(), QK_Point(20, 30));
  EXPECT_EQ(view.updates_m.size(), updates + 2);
  EXPECT_EQ(crosshair->double_click(20, 30, 2, 0, 0, nullptr), 0);
}

TEST_F(Crosshair_test, presses_on_the_circle_or_a_tick_start_a_drag) {
  struct Case {
    const char* name;
    int dx;
    int dy;
    bool hit;
  };
  const std::vector<Case> cases = {
      {"centre", 0, 0, true},           {"on the circle", 6, 0, true},
      {"inside, diagonal", 4, 4, true}, {"tick end above", 0, -10, true},
      {"beyond a tick", 0, -15, false}, {"outside, between ticks", 8, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crosshair->double_click(50, 50, 1, 0, 0, nullptr);
    view.deactivated_m.clear();
    EXPECT_EQ(press(50 + c.dx, 50 + c.dy), c.hit ? 1 : 0);
    EXPECT_EQ(crosshair->picked(), c.hit ? 1 : 0);
    if (c.hit) {
      crosshair->button_release(50 + c.dx, 50 + c.dy, 1, 0, 0, nullptr);
      crosshair->deactivate();
    }
  }
  // A picked crosshair pressed outside deactivates itself.
  crosshair->set_picked();
  view.deactivated_m.clear();
  EXPECT_EQ(crosshair->button_press(90, 90, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(crosshair->picked(), 0);
  EXPECT_EQ(view.deactivated_m.size(), 1u);
}

TEST_F(Crosshair_test, a_drag_stays_inside_the_view) {
  crosshair->double_click(50, 50, 1, 0, 0, nullptr);
  ASSERT_EQ(press(52, 51), 1);  // grabbed 2 right and 1 below the centre
  EXPECT_EQ(crosshair->pointer_drag(152, 61, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(crosshair->get_view_point(), QK_Point(150, 60));
  EXPECT_EQ(position(), Crosshair_position(1, QK_Point(50, 60)));
  crosshair->pointer_drag(252, 61, 1, 0, 0, nullptr);  // outside: stays
  EXPECT_EQ(crosshair->get_view_point(), QK_Point(150, 60));
  EXPECT_EQ(crosshair->button_release(252, 61, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(crosshair->get_view_point(), QK_Point(150, 60));
  // The drag is over: further drags are not taken.
  EXPECT_EQ(crosshair->pointer_drag(60, 60, 1, 0, 0, nullptr), 0);
  // Without the first button a drag is not taken either.
  ASSERT_EQ(press(150, 60), 1);
  EXPECT_EQ(crosshair->pointer_drag(60, 60, 2, 0, 0, nullptr), 0);
  // A move while the drag state is held ends it.
  EXPECT_EQ(crosshair->pointer_move(60, 60, 0, 0, nullptr), 1);
  EXPECT_EQ(crosshair->picked(), 0);
}

TEST_F(Crosshair_test, a_new_tiling_keeps_the_image_pixel_when_it_is_on_screen) {
  crosshair->set_position(Crosshair_position(1, QK_Point(30, 40)));  // window (130, 40)
  // One tile now, still from image 0: image 1 is gone from the screen, and
  // pixel (30, 40) of the first image shown takes the crosshair.
  view.columns_m = 1;
  crosshair->handle_iv_update();
  EXPECT_EQ(crosshair->get_view_point(), QK_Point(30, 40));
  EXPECT_EQ(position(), Crosshair_position(0, QK_Point(30, 40)));
  // Same tiling, the image under the centre changed: the centre stays.
  view.set_first_image(2);
  view.pipe(2);
  crosshair->handle_iv_update();
  EXPECT_EQ(crosshair->get_view_point(), QK_Point(30, 40));
  EXPECT_EQ(position().index_m, 2);
}

TEST_F(Crosshair_test, immediate_picture_has_handles_the_retained_one_none) {
  crosshair->double_click(50, 50, 1, 0, 0, nullptr);
  surface.clear();
  layout();
  const std::vector<std::string> retained = {
      "set_clip_rect 0,0 199,99",
      "set_line_width 1",
      "set_color #000000",
      "add_line 51,41 51,47",
      "add_line 51,61 51,55",
      "add_line 41,51 47,51",
      "add_line 61,51 55,51",
      "add_ellipse 51,51 r6,6 f0",
      "set_color #ffffff",
      "add_line 50,40 50,46",
      "add_line 50,60 50,54",
      "add_line 40,50 46,50",
      "add_line 60,50 54,50",
      "add_ellipse 50,50 r6,6 f0",
      "set_line_width 2",
      "set_color #ffffff",
      "reset_clip",
  };
  EXPECT_EQ(surface.calls(), retained);

  crosshair->set_picked();
  surface.clear();
  crosshair->draw();
  std::vector<std::string> handles;
  for (const std::string& call : surface.immediate())
    if (call.rfind("draw_rectangle", 0) == 0) handles.push_back(call);
  const std::vector<std::string> expected = {
      "draw_rectangle 49,39 53,43 f1 #000000 w1 s0 clip 0,0 199,99",
      "draw_rectangle 49,59 53,63 f1 #000000 w1 s0 clip 0,0 199,99",
      "draw_rectangle 39,49 43,53 f1 #000000 w1 s0 clip 0,0 199,99",
      "draw_rectangle 59,49 63,53 f1 #000000 w1 s0 clip 0,0 199,99",
      "draw_rectangle 48,38 52,42 f1 #ffffff w1 s0 clip 0,0 199,99",
      "draw_rectangle 48,58 52,62 f1 #ffffff w1 s0 clip 0,0 199,99",
      "draw_rectangle 38,48 42,52 f1 #ffffff w1 s0 clip 0,0 199,99",
      "draw_rectangle 58,48 62,52 f1 #ffffff w1 s0 clip 0,0 199,99",
  };
  EXPECT_EQ(handles, expected);
}

TEST_F(Crosshair_test, hidden_it_draws_nothing_and_is_never_picked) {
  crosshair->set_displayed(0);
  surface.clear();
  layout();
  EXPECT_TRUE(surface.calls().empty());
  EXPECT_EQ(crosshair->pick(100, 50), 0);
  EXPECT_EQ(crosshair->picked(), 0);
}

}  // namespace

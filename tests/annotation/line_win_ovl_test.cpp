// Line_win_ovl: the line held in device pixels of the pane.
#include "annotation/line_win_ovl.h"

#include <gtest/gtest.h>

#include "host/pipe_overlay.h"
#include "tests/annotation/line_test_host.h"

namespace {

using line_test::Overlay_fixture;

// Checks a line whose ends are kept in device pixels, so zooming or panning the image leaves it in
// place on the screen. The pipeline's scale and offset matter only when the ends are converted for
// a record and back; construction, dragging and drawing also work with none set.
class Open_win_line : public Line_win_ovl {
 public:
  using Line_win_ovl::create_state_m;
  using Line_win_ovl::drag_state_m;
  using Line_win_ovl::line_m;
  using Line_win_ovl::Line_win_ovl;
  using Line_win_ovl::restore_state;
  using Line_win_ovl::save_state;
};

class Line_win_ovl_test : public Overlay_fixture<Open_win_line> {
 protected:
  void build() {
    click(100, 100);
    press(200, 120);
    release(200, 120);
  }
};

TEST_F(Line_win_ovl_test, KeepsItsScreenPositionWhenTheImageIsZoomedOrPanned) {
  host.pipe.scale_x_m = host.pipe.scale_y_m = 3.0;
  host.pipe.offset_x_m = 40.0;
  build();
  EXPECT_EQ(overlay->line_m, QK_Line(100, 100, 200, 120));
  base().deactivate();
  // The line is deactivated beforehand so that it lays out a retained picture. The search at the
  // end makes sure the two equal lists really contain the line.
  const std::vector<std::string> before = calls_of_set();
  host.pipe.scale_x_m = host.pipe.scale_y_m = 0.5;
  host.pipe.offset_y_m = -70.0;
  EXPECT_EQ(calls_of_set(), before);
  EXPECT_NE(std::find(before.begin(), before.end(), "add_line 100,100 200,120"), before.end());
}

// The record holds image pixels, as every reader of "annotation_line"
// expects; restoring it maps the ends back onto the screen.
TEST_F(Line_win_ovl_test, ItsRecordHoldsTheEndsInImagePixels) {
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  host.pipe.offset_x_m = 10.0;
  build();
  Pipe_overlay record(id);
  overlay->save_state(&record);
  // Saving subtracts the offset and divides by the scale: (100 - 10) / 2 = 45 and 100 / 2 = 50,
  // then (200 - 10) / 2 = 95 and 120 / 2 = 60. Restoring under the same scale and offset reverses
  // it: 45 * 2 + 10 = 100.
  EXPECT_EQ(
      record.entries(),
      (std::vector<Pipe_overlay::Entry>{
          {"type", "annotation_line"}, {"sx", "45"}, {"sy", "50"}, {"ex", "95"}, {"ey", "60"}}));
  recreate();
  overlay->restore_state(&record);
  EXPECT_EQ(overlay->line_m, QK_Line(100, 100, 200, 120));
}

TEST_F(Line_win_ovl_test, NeedsNoPipeline) {
  overlay->set_pipe(nullptr);
  build();
  EXPECT_EQ(overlay->create_state_m, 2);
  // (150, 110) is the midpoint of the line, so the press takes the body, and the drag by (10, 10)
  // shifts both ends.
  ASSERT_EQ(press(150, 110), 1);
  EXPECT_EQ(overlay->drag_state_m, Line_overlay::WHOLE_LINE);
  EXPECT_EQ(drag(160, 120), 1);
  EXPECT_EQ(release(160, 120), 1);
  EXPECT_EQ(overlay->line_m, QK_Line(110, 110, 210, 130));
  EXPECT_FALSE(calls_of_draw().empty());
}

TEST_F(Line_win_ovl_test, FirstPressSchedulesARepaint) {
  click(100, 100);
  EXPECT_EQ(host.view.updates_m, std::vector<int>{0});
  press(200, 120);
  // Still a single entry: the second press asks for no further update.
  EXPECT_EQ(host.view.updates_m, std::vector<int>{0});
}

// Differs from Line_overlay, which returns 1 for other buttons while under construction.
TEST_F(Line_win_ovl_test, OtherButtonsAreRefusedEvenUnderConstruction) {
  pick(100, 100);
  EXPECT_EQ(press(100, 100, 3), 0);
  EXPECT_EQ(release(100, 100, 2), 0);
  EXPECT_EQ(overlay->create_state_m, 0);
}

TEST_F(Line_win_ovl_test, LosingTheSurfaceWhilePickedDeactivates) {
  build();
  // A null surface makes a picked line give up its pick, and the view is told once.
  overlay->set(nullptr, 0, 0, line_test::pane, line_test::pane);
  EXPECT_EQ(base().picked(), 0);
  EXPECT_EQ(host.view.deactivated_m.size(), 1u);
}

}  // namespace

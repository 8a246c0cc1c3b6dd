/*
 * Checks that a refresh empties the list of immediate drawing calls while the retained entries,
 * the drawing state and the call history remain.
 */
#include "viewer/recording_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Recording_display, RefreshClearsTheImmediateListAndKeepsTheRetainedOne) {
  Recording_display surface;
  surface.set_clip_rect({10, 20, 109, 219});
  surface.set_color("#000000");
  surface.add_line({1, 2, 3, 4});
  surface.set_color("#ffffff");
  surface.set_line_width(2);
  surface.draw_line({5, 6, 7, 8});
  surface.draw_rectangle({0, 0, 4, 4}, 1);
  surface.reset_clip();
  ASSERT_EQ(surface.immediate().size(), 2u);

  surface.refresh();
  EXPECT_TRUE(surface.immediate().empty());
  // The entry keeps the colour, width and clip in force when it was added; the later white and
  // width 2 do not change it.
  EXPECT_EQ(surface.retained(),
            std::vector<std::string>{"add_line 1,2 3,4 #000000 w1 s0 clip 10,20 109,219"});
  EXPECT_EQ(surface.refresh_count(), 1);
  EXPECT_EQ(surface.calls().back(), "refresh");

  surface.draw_line({9, 9, 9, 9});
  // Colour and width outlive the refresh. The clip is missing because reset_clip removed it.
  EXPECT_EQ(surface.immediate(), std::vector<std::string>{"draw_line 9,9 9,9 #ffffff w2 s0"});
}

}  // namespace

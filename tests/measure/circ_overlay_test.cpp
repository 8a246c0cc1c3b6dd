// The circle statistics: construction, editing limits, the disc's pixels,
// the three variants' labels and their stored records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "measure/stat_circ_overlay.h"
#include "tests/measure/stat_test_host.h"
#include "tests/support/log_capture.h"

namespace {

// Checks the circle statistics by two routes: pointer events that draw and edit the circle, and
// stored records that put it in place directly. From there calculate() reads the disc's pixels and
// words the label, which the tests compare as text, while layout() and the pointer events also
// leave drawing calls on the surface. This class opens the protected members the tests need. The
// variant is held in two flags, one for NM and one for the histogram, and restoring a record sets
// the NM flag again from its type.
class Open_circ : public Stat_circ_overlay {
 public:
  Open_circ(Image_view* view, Tagparse* config) : Stat_circ_overlay(view, config, 1, 0) {}
  using Stat_circ_overlay::calculate;
  using Stat_circ_overlay::drag_state_m;
  using Stat_circ_overlay::histogram_mode_m;
  using Stat_circ_overlay::nm_mode_m;
  using Stat_circ_overlay::save_state;
  std::string label() const { return result_label().text_m; }
};

class Circle : public Stat_fixture<Open_circ> {
 protected:
  // Restoring a record avoids the limits on drawing by hand, so a test can have radius 0 or a
  // centre outside the image. The default type selects the NM variant.
  void circle(int x, int y, int radius, const char* type = "measure_nm_stat_circ") {
    Pipe_overlay record(id);
    record.put_value("type", type);
    record.put_value("x", std::to_string(x));
    record.put_value("y", std::to_string(y));
    record.put_value("radius", std::to_string(radius));
    record.put_value("rx", "-50000");
    record.put_value("ry", "0");
    overlay->restore_state_ex(&record);
  }
  // The NM flag set here lasts only until the next circle(), which reads it from the record's
  // type.
  void variant(int nm, int histogram) {
    overlay->nm_mode_m = nm;
    overlay->histogram_mode_m = histogram;
  }
  Stat_test_storage& pixels() { return image.storage_m; }
};

TEST_F(Circle, APressPlacesTheCentreAndTheNextTheRim) {
  overlay->pick(100, 100);
  EXPECT_EQ(overlay->button_press(100, 100, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(overlay->pointer_move(130, 100, 0, 0, nullptr), 1);
  EXPECT_EQ(overlay->circle().x_radius_m, 30);
  // The press lies beyond the last move, so the radius must come from the press itself: 40, not
  // 30.
  EXPECT_EQ(overlay->button_press(140, 100, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(overlay->create_state(), 2);
  EXPECT_EQ(overlay->circle(), QK_Ellipse(QK_Point(100, 100), 40, 40));
  // The drag before the release keeps resizing.
  EXPECT_EQ(overlay->pointer_drag(100, 150, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(overlay->button_release(100, 150, 1, 0, 0, nullptr), 1);
  // (100, 150) lies 50 below the centre. The distance sets both radii, whatever the direction.
  EXPECT_EQ(overlay->circle().x_radius_m, 50);
  EXPECT_EQ(overlay->circle().y_radius_m, 50);
  EXPECT_EQ(overlay->drag_state_m, Stat_circ_overlay::NOTHING);
}

// No move or resize is under way while the radius follows the pointer: the
// statistics are drawn, and the first such drawing places the label.
TEST_F(Circle, TheStatisticsShowWhileTheRadiusFollowsThePointer) {
  pixels().fill(100);
  overlay->pick(50, 40);
  overlay->button_press(50, 40, 1, 0, 0, nullptr);
  overlay->pointer_move(52, 40, 0, 0, nullptr);
  // Radius 2 covers 13 pixels of value 100, so the total is 1300.
  EXPECT_EQ(overlay->label(), "Min/Max: 100/100\nMean: 100, Deviation: 0\nTotal: 1300\nPixels: 13");
  // The rim point (52, 40) moved towards the viewport centre.
  EXPECT_EQ(overlay->result_label().position_m, QK_Point(72, 60));
  // The label must reach the screen as well as being worded, so the drawing calls are searched for
  // it.
  const std::vector<std::string>& drawn = surface.immediate();
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const std::string& call) {
    return call.rfind("draw_string", 0) == 0 && call.find("Pixels: 13") != std::string::npos;
  }));
  overlay->pointer_move(51, 40, 0, 0, nullptr);
  // Radius 1 covers 5 pixels: the text follows the radius although the label keeps its place.
  EXPECT_EQ(overlay->label(), "Min/Max: 100/100\nMean: 100, Deviation: 0\nTotal: 500\nPixels: 5");
  EXPECT_EQ(overlay->result_label().position_m, QK_Point(72, 60));  // placed once
}

TEST_F(Circle, TheRubberBandStaysStrictlyInsideTheViewport) {
  overlay->pick(20, 100);
  overlay->button_press(20, 100, 1, 0, 0, nullptr);
  overlay->pointer_move(35, 100, 0, 0, nullptr);
  EXPECT_EQ(overlay->circle().x_radius_m, 15);
  overlay->pointer_move(20, 80, 0, 0, nullptr);  // would touch the left edge: 20 - 20 = 0
  EXPECT_EQ(overlay->circle().x_radius_m, 15);
  // Radius 25 would put the left rim at -5. The band keeps its last good radius and is not cut to
  // the largest that fits, which would be 19.
  overlay->pointer_move(45, 100, 0, 0, nullptr);
  EXPECT_EQ(overlay->circle().x_radius_m, 15);
}

TEST_F(Circle, MovingAgainstTheRightEdgeStopsTheCentre) {
  circle(200, 150, 30);
  ASSERT_TRUE(press_drag_release(200, 150, 395, 150));
  // The centre stops where the rim reaches column width - 1, the last one in the pane. A move is
  // cut short at the edge, whereas a resize that goes too far is ignored.
  EXPECT_EQ(overlay->circle().center_m, QK_Point(width - 30 - 1, 150));
  EXPECT_EQ(overlay->circle().x_radius_m, 30);
}

TEST_F(Circle, ResizingBeyondAnEdgeKeepsTheRadius) {
  circle(200, 140, 30);
  ASSERT_TRUE(press_drag_release(230, 140, 240, 140));
  EXPECT_EQ(overlay->circle().x_radius_m, 40);
  // The handle has moved with the rim, so the next grab has to be at (240, 140).
  ASSERT_EQ(overlay->pick(240, 140), 1);
  overlay->button_press(240, 140, 1, 0, 0, nullptr);
  // 140 - 199 is negative, so this step is dropped and the radius stays 40.
  overlay->pointer_drag(399, 140, 1, 0, 0, nullptr);  // radius 199 would leave at the top
  EXPECT_EQ(overlay->circle().x_radius_m, 40);
  // The radius becomes 140 and the top rim lies on row 0. While the circle is first drawn,
  // touching an edge is refused; here it is accepted.
  overlay->pointer_drag(200, 0, 1, 0, 0, nullptr);  // touching the top edge is allowed
  overlay->button_release(200, 0, 1, 0, 0, nullptr);
  EXPECT_EQ(overlay->circle().x_radius_m, 140);
}

struct Disc_case {
  const char* name;
  int x;
  int y;
  int radius;
  int pixels;
};

class Circle_counts : public Circle, public testing::WithParamInterface<Disc_case> {};

TEST_P(Circle_counts, CountsTheDisc) {
  circle(GetParam().x, GetParam().y, GetParam().radius);
  overlay->calculate(0);
  // The pixel count is the last line of the NM label, so comparing the end of the text is enough.
  const std::string label = overlay->label();
  const std::string pixels_line = "Pixels: " + std::to_string(GetParam().pixels);
  EXPECT_EQ(label.substr(label.size() - pixels_line.size()), pixels_line) << label;
}

// The counts fit dx * dx + dy * dy <= r * r with the rim included: radius 2 has rows of 1, 3, 5, 3
// and 1 pixels, 13 together. Pixels outside the image are left out, so the huge disc counts the
// image's 8000 and the distant one none.
INSTANTIATE_TEST_SUITE_P(Discs, Circle_counts,
                         testing::Values(Disc_case{"radius_0", 50, 40, 0, 1},
                                         Disc_case{"radius_1", 50, 40, 1, 5},
                                         Disc_case{"radius_2", 50, 40, 2, 13},
                                         // A quarter of the radius-2 disc with its two half axes.
                                         Disc_case{"clipped_corner", 0, 0, 2, 6},
                                         Disc_case{"covering_the_image", 50, 40, 5000, 8000},
                                         Disc_case{"far_outside", -5000, -5000, 10, 0}),
                         [](const testing::TestParamInfo<Disc_case>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Circle, EachVariantWordsItsLabel) {
  pixels().fill(100);
  // The centre pixel alone differs, which makes the disc four times 100 and once 110.
  pixels().set(50, 40, 110);
  circle(50, 40, 1);
  variant(0, 0);
  overlay->calculate(0);
  // 100, 100, 100, 100, 110: mean 102, sample deviation sqrt(20) = 4.47.
  EXPECT_EQ(overlay->label(), "Mean: 102, Deviation: 4");
  variant(1, 0);
  overlay->calculate(0);
  // 4 * 100 + 110 = 510.
  EXPECT_EQ(overlay->label(), "Min/Max: 100/110\nMean: 102, Deviation: 4\nTotal: 510\nPixels: 5");
  variant(0, 1);
  overlay->calculate(0);
  // The histogram variant's text ends with a line break, which belongs to the expected value.
  EXPECT_EQ(overlay->label(), "Min/Max: 100/110\nMean: 102, Deviation: 4\n");
  EXPECT_EQ(overlay->histogram_valid(), 1);
}

TEST_F(Circle, AnEmptyDiscShowsZeros) {
  circle(-500, -500, 3);
  overlay->calculate(0);
  // With no pixels the mean has nothing to divide by, so zeros are shown instead.
  EXPECT_EQ(overlay->label(), "Min/Max: 0/0\nMean: 0, Deviation: 0\nTotal: 0\nPixels: 0");
}

TEST_F(Circle, StatisticsThatCannotBeMade) {
  circle(50, 40, 3);
  image.photometric_m = 3;
  overlay->calculate(0);
  EXPECT_EQ(overlay->label(), "Error: not grayscale image");
  // Opened after the first refusal, so the one message expected at the end comes from the missing
  // storage or the missing image.
  Log_capture log;
  // Put back so that the missing storage is the sole reason for the next refusal.
  image.photometric_m = 1;
  image.has_storage_m = false;
  overlay->calculate(0);
  EXPECT_EQ(overlay->label(), "Error: not grayscale image");
  host.pipe.image_m = nullptr;
  overlay->calculate(0);
  // Without an image the old error text is cleared, not kept.
  EXPECT_EQ(overlay->label(), "");
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Stat_circ_overlay::calculate - ERROR - "
                                                   "PixelStorage not accessible."}));
}

TEST_F(Circle, NeitherLabelNorHistogramIsDrawnDuringAMove) {
  variant(0, 1);
  circle(200, 150, 30);
  layout();
  overlay->pick(200, 150);
  overlay->button_press(200, 150, 1, 0, 0, nullptr);
  ASSERT_EQ(overlay->drag_state_m, Stat_circ_overlay::MOVE);
  overlay->pointer_drag(210, 150, 1, 0, 0, nullptr);
  // The list is read again after the release, so this must be the surface's own list and not a
  // copy.
  const std::vector<std::string>& drawn = surface.immediate();
  ASSERT_FALSE(drawn.empty());
  // The histogram would show as draw_line calls and the label as draw_string. The list is not
  // empty, so the drag did draw something.
  EXPECT_TRUE(std::none_of(drawn.begin(), drawn.end(), [](const std::string& call) {
    return call.rfind("draw_string", 0) == 0 || call.rfind("draw_line", 0) == 0;
  }));
  // Ending the move brings the label back without another layout().
  overlay->button_release(210, 150, 1, 0, 0, nullptr);
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const std::string& call) {
    return call.rfind("draw_string", 0) == 0;
  }));
}

TEST_F(Circle, TheStoredTypeNamesTheVariant) {
  circle(50, 40, 3);
  variant(1, 1);  // a histogram variant whose histogram was not made yet
  Pipe_overlay record(id);
  overlay->save_state(&record);
  // Both flags are set, but without a histogram the record falls back to the NM type and carries
  // no "res".
  EXPECT_STREQ(record.get_value("type"), "measure_nm_stat_circ");
  EXPECT_FALSE(record.is_significant("res"));
  // The layout makes the histogram, so the next record names the histogram type.
  layout();
  Pipe_overlay with_curve(id);
  overlay->save_state(&with_curve);
  EXPECT_STREQ(with_curve.get_value("type"), "measure_hist_circ");
  EXPECT_STREQ(with_curve.get_value("radius"), "3");
  // Restoring reads the NM flag from the type.
  circle(50, 40, 3, "measure_stat_circ");
  // The flag was 1 from variant() above, so the 0 can only come from the restored type.
  EXPECT_EQ(overlay->nm_mode_m, 0);
}

TEST_F(Circle, ARecordWithoutRadiusKeepsTheOldRadii) {
  circle(50, 40, 7);
  // Opened after circle(), so the warnings below belong to the incomplete record alone.
  Log_capture log;
  Pipe_overlay record(id);
  record.put_value("x", "1");
  record.put_value("y", "2");
  overlay->restore_state_ex(&record);
  // The centre is taken from the record even though the radius is missing; the radii of 7 stay.
  EXPECT_EQ(overlay->circle(), QK_Ellipse(QK_Point(1, 2), 7, 7));
  // The single "radius" value stands for both axes, so its absence gives two warnings.
  EXPECT_EQ(
      log.texts(),
      (std::vector<std::string>{
          "Stat_circ_overlay::restore_state - WARNING - Radius X-coordinate is not set properly.",
          "Stat_circ_overlay::restore_state - WARNING - Radius Y-coordinate is not set properly.",
          "Stat_circ_overlay::restore_state - WARNING - Result X-coordinate is not set properly.",
          "Stat_circ_overlay::restore_state - WARNING - Result Y-coordinate is not set "
          "properly."}));
}

TEST_F(Circle, DeleteRemovesAndAMissDeactivates) {
  circle(200, 150, 30);
  layout();
  overlay->set_picked();
  // The press is far from the circle and the label; it returns 0 and drops the pick.
  EXPECT_EQ(overlay->button_press(10, 290, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(overlay->picked(), 0);
  // The miss has just cleared the pick, so it is set again before the key.
  overlay->set_picked();
  // Character 8 is the backspace, which deletes as well.
  EXPECT_EQ(overlay->key_press(0, 0, 1024, 8, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(host.view.removed_m, (std::vector<QK_Overlay*>{overlay.get()}));
}

}  // namespace

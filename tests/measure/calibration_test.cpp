// The manual calibration on the tool host: drawing the line, typing the
// length, what is stored, what is refused, and the recalibration warning.
#include <gtest/gtest.h>

#include <string>

#include "measure/calibration_display_overlay.h"
#include "measure/calibration_overlay.h"
#include "tests/support/log_capture.h"
#include "tests/tools/tool_test_host.h"
#include "viewer/recording_display.h"

namespace {

using tool_test::Tool_host;

// Checks manual calibration from the typed text to the warning it causes. The parser is tested
// alone first; then the overlay is driven by pointer and key events: two presses fix a line, typed
// characters go to its editor, and Enter divides the length by the line's pixels and stores the
// spacing in host.calibrations. The warning overlay reads that same store and compares it with the
// image's own spacing. Events have to come in that order, since the editor opens only once the
// line has its second end.
TEST(Calibration_length, OnlyWholePositiveNumbersAreLengths) {
  struct Case {
    const char* text;
    double length;  // 0: refused
  };
  // Digits with at most one point pass, and the point may lead or trail. Signs, spaces, exponents
  // and "nan" are refused although strtod would read them, so a bare strtod call cannot replace
  // the parser.
  const Case cases[] = {{"12.5", 12.5}, {"50", 50.0}, {".5", 0.5}, {"7.", 7.0},
                        {"0", 0},       {"0.000", 0}, {"", 0},     {".", 0},
                        {"abc", 0},     {"1.2.3", 0}, {"12,5", 0}, {"1e3", 0},
                        {" 12", 0},     {"12 ", 0},   {"-5", 0},   {"nan", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    const auto length = Calibration_overlay::parse_length(c.text, why);
    if (c.length > 0.0) {
      ASSERT_TRUE(length.has_value());
      EXPECT_DOUBLE_EQ(*length, c.length);
    } else {
      EXPECT_FALSE(length.has_value());
      // A refusal has to come with a reason.
      EXPECT_FALSE(why.empty());
    }
  }
}

// The calibration line on an image shown at zoom 1 in a 400 x 300 pane.
class Calibration_fixture : public testing::Test {
 protected:
  // Set before start() builds an overlay. The label test depends on it: 2 * 15 moves the label
  // from (100, 100) to (130, 130).
  Calibration_fixture() { host.app.config_m["overlay.result_offset"] = "15"; }
  void start() {
    // A new overlay may take the old one's address: the view forgets it.
    if (overlay != nullptr) host.view.forget(overlay.get());
    // The old overlay is destroyed only after the new one is built, so an address freed here can
    // come back at the next start().
    overlay = std::make_unique<Calibration_overlay>(&host.view, nullptr);
    overlay->set_pipe(&host.pipe);
    overlay->set_picked();
    overlay->set(&surface, 0, 0, 400, 300);
  }
  // Plays the whole gesture: a hover, a press for the first end, a stretch, a press for the second
  // end and its release. Afterwards the editor waits for text. Equal points give a line without
  // length.
  void draw_line(QK_Point a, QK_Point b) {
    overlay->pointer_move(a.x_m - 5, a.y_m, 0, 0, nullptr);
    overlay->button_press(a.x_m, a.y_m, 1, 0, 0, nullptr);
    overlay->pointer_move(b.x_m, b.y_m, 0, 0, nullptr);
    overlay->button_press(b.x_m, b.y_m, 1, 0, 0, nullptr);
    overlay->button_release(b.x_m, b.y_m, 1, 0, 0, nullptr);
  }
  void type(const std::string& text) {
    // The cast keeps characters above 127 from turning into negative key values.
    for (const char c : text)
      overlay->key_press(0, 0, qk_key::character, static_cast<unsigned char>(c), 0, 0, 0, 0,
                         nullptr);
  }
  // Character 13 is the carriage return, which finishes the entry.
  int enter() { return overlay->key_press(0, 0, qk_key::character, 13, 0, 0, 0, 0, nullptr); }

  Tool_host host;
  Recording_display surface{400, 300};
  // Declared last and so destroyed first, while the host and the surface it was given still exist.
  std::unique_ptr<Calibration_overlay> overlay;
};

TEST_F(Calibration_fixture, ALineOfKnownLengthSetsTheSpacing) {
  start();
  overlay->pointer_move(60, 60, 0, 0, nullptr);
  EXPECT_EQ(overlay->get_label().text_m, "Mark start point of known distance");
  EXPECT_EQ(overlay->get_state(), 0);
  overlay->button_press(100, 100, 1, 0, 0, nullptr);
  overlay->pointer_move(300, 100, 0, 0, nullptr);
  EXPECT_EQ(overlay->get_label().text_m, "Mark end point of known distance");
  // Twice the result offset from the first end, towards the pane's centre.
  EXPECT_EQ(overlay->get_label().position_m, QK_Point(130, 130));
  // The pointer was last seen at x = 300, so the press itself must set the end: the line is 250
  // pixels long, not 200.
  overlay->button_press(350, 100, 1, 0, 0, nullptr);
  overlay->button_release(350, 100, 1, 0, 0, nullptr);
  EXPECT_EQ(overlay->get_label().text_m, "Write distance in mm.");
  ASSERT_NE(overlay->get_editor(), nullptr);
  EXPECT_EQ(overlay->need_all_keys(), 1);
  type("1x2.5");  // the field takes digits and the point only
  QK_String typed;
  overlay->get_editor()->get_string(typed);
  EXPECT_EQ(typed.text_m, "12.5");
  // Taken just before Enter, so that the check below counts that key alone.
  const int dirty_before = host.dirty.count();
  EXPECT_EQ(enter(), 1);
  EXPECT_TRUE(host.calibrations.calibrated_m);
  // 12.5 mm over 250 pixels is 0.05 mm a pixel.
  EXPECT_DOUBLE_EQ(host.calibrations.x_m, 0.05);
  EXPECT_DOUBLE_EQ(host.calibrations.y_m, 0.05);
  EXPECT_EQ(host.dirty.count(), dirty_before + 1);
  // Being removed from the view does not delete the overlay; the fixture owns it, so it can still
  // be asked below.
  EXPECT_EQ(host.view.removed_m, std::vector<QK_Overlay*>{overlay.get()});
  EXPECT_EQ(overlay->picked(), 0);
}

TEST_F(Calibration_fixture, NonSquarePixelsScaleTheVerticalSpacing) {
  // A pixel is twice as high as wide. The vertical line of 100 pixels therefore measures 200 pixel
  // widths, and 20 mm gives 0.1 across and 0.2 down.
  host.pipe.aspect_ratio_m = 2.0;
  start();
  draw_line({100, 50}, {100, 150});
  type("20");
  enter();
  EXPECT_DOUBLE_EQ(host.calibrations.x_m, 0.1);
  EXPECT_DOUBLE_EQ(host.calibrations.y_m, 0.2);
}

TEST_F(Calibration_fixture, RefusedLengthsAndLinesCalibrateNothing) {
  struct Case {
    const char* typed;
    QK_Point second_end;
    const char* message;
  };
  // The field drops letters, so "abc" arrives empty and gets the message for no text. Digits and
  // points pass the field, which leaves "1.2.3" and "." for the parser to refuse.
  const Case cases[] = {
      {"0", {350, 100}, "The length must be a number of millimetres greater than 0, not \"0\""},
      {"abc", {350, 100}, "No length was typed"},
      {"1.2.3", {350, 100}, "The length \"1.2.3\" is not a number"},
      {".", {350, 100}, "The length \".\" is not a number"},
      {"10", {100, 100}, "The calibration line has no length: the image is not calibrated."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    start();
    draw_line({100, 100}, c.second_end);
    type(c.typed);
    // Opened after the typing, so the single message expected below comes from Enter.
    Log_capture log;
    EXPECT_EQ(enter(), 1);
    EXPECT_FALSE(host.calibrations.calibrated_m);
    // A refused entry ends the tool just as an accepted one does.
    EXPECT_TRUE(host.view.was_removed(overlay.get()));
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find(c.message), std::string::npos) << log.texts()[0];
  }
}

TEST_F(Calibration_fixture, LeftInTheRubberBandTheLineEndsInsideTheTissue) {
  host.pipe.tissue_result_m = 1;
  host.pipe.tissue_region_m = QK_Rectangle(0, 0, 200, 200);
  start();
  overlay->button_press(250, 100, 1, 0, 0, nullptr);  // outside: ignored
  EXPECT_EQ(overlay->get_state(), 0);
  overlay->button_press(100, 100, 1, 0, 0, nullptr);
  overlay->pointer_move(300, 100, 0, 0, nullptr);
  EXPECT_EQ(overlay->get_label().text_m, "Outside tissue");
  // Leaving with the end outside does not discard the line: the end is pulled back from x = 300 to
  // the tissue's edge at 200, and the editor opens.
  overlay->deactivate();
  EXPECT_EQ(overlay->get_state(), 2);
  EXPECT_EQ(overlay->get_line().second_m, QK_Point(200, 100));
  EXPECT_NE(overlay->get_editor(), nullptr);
  EXPECT_EQ(overlay->picked(), 0);
  // The overlay stays in the view, since its length can still be typed.
  EXPECT_TRUE(host.view.removed_m.empty());
}

TEST_F(Calibration_fixture, DeactivatedBeforeTheFirstPointItRemovesItself) {
  start();
  overlay->deactivate();
  // Without a first point there is no line to keep.
  EXPECT_EQ(host.view.removed_m, std::vector<QK_Overlay*>{overlay.get()});
}

// The warning on the same host, calibrated to 0.05 mm on an image of 0.1 mm.
class Warning_fixture : public testing::Test {
 protected:
  Warning_fixture() {
    host.pipe.has_original_size_m = true;
    host.pipe.original_x_m = 0.1;
    host.pipe.original_y_m = 0.1;
  }
  // Writes the store directly, without drawing a line.
  void calibrate(double x, double y) { host.calibrations.set_calibration(x, y); }
  int text_width(const Calibration_display_overlay& warning) {
    int a = 0;
    int d = 0;
    int w = 0;
    // Measured on the surface, so the expected centring does not rest on a fixed text width.
    surface.get_string_extent(*warning.get_line(0), a, d, w);
    return w;
  }

  Tool_host host;
  Recording_display surface{400, 300};
};

TEST_F(Warning_fixture, ShownOnlyWhileTheCalibrationDiffersFromTheImagesSpacing) {
  Calibration_display_overlay warning(&host.view, nullptr);
  warning.set(&surface, 0, 0, 400, 300);
  EXPECT_TRUE(surface.retained().empty());
  // A difference of 1e-7 mm must count as equal, so the comparison needs a tolerance.
  calibrate(0.1 + 1e-7, 0.1);  // the same spacing
  warning.set(&surface, 0, 0, 400, 300);
  EXPECT_TRUE(surface.retained().empty());
  EXPECT_EQ(warning.manually_calibrated(), 0);
  calibrate(0.05, 0.05);
  EXPECT_EQ(warning.manually_calibrated(), 1);
  warning.set(&surface, 0, 0, 400, 300);
  ASSERT_FALSE(surface.retained().empty());
  EXPECT_EQ(warning.get_line(0)->text_m, "Warning! Image recalibrated.");
  // Centred at half the height; the place is kept as fractions.
  EXPECT_EQ(warning.get_origin(), QK_Point((400 - text_width(warning)) / 2, 150));
  // Laying out the warning also records its place: 150 of 300 pixels is 0.5.
  EXPECT_TRUE(host.calibrations.has_position_m);
  EXPECT_DOUBLE_EQ(host.calibrations.fy_m, 0.5);
  // The view's setting wins even though the spacings still differ.
  host.view.allow_calibration_m = 0;
  EXPECT_EQ(warning.manually_calibrated(), 0);
}

TEST_F(Warning_fixture, ItsPlaceFollowsThePaneAndIsSharedAndItCannotBeDeleted) {
  host.app.config_m["calibration_overlay.default_position"] = "0.5:0.1";
  calibrate(0.05, 0.05);
  Calibration_display_overlay warning(&host.view, nullptr);
  EXPECT_FLOAT_EQ(warning.get_default_y(), 0.1F);
  warning.set(&surface, 0, 0, 400, 300);
  // 0.1 of the height of 300 is 30.
  EXPECT_EQ(warning.get_origin().y_m, 30);
  const int x = warning.get_origin().x_m;
  Recording_display large(800, 600);
  // The stored fraction of the left edge is scaled, giving 2 * x. Centring the text again would
  // give another x, because its width does not double.
  warning.set(&large, 0, 0, 800, 600);
  EXPECT_EQ(warning.get_origin(), QK_Point(2 * x, 60));
  // Another pane's warning starts where the store says.
  Calibration_display_overlay other(&host.view, nullptr);
  other.set(&surface, 0, 0, 400, 300);
  EXPECT_EQ(other.get_origin(), QK_Point(x, 30));
  // Deletion keys and the wheel leave it as it is.
  ASSERT_EQ(other.pick(x + 1, 30), 1);
  // The pick must have taken hold first, or the refused keys below would prove nothing.
  EXPECT_EQ(other.in_move_mode(), 1);
  EXPECT_EQ(other.key_press(0, 0, qk_key::delete_key, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(other.mouse_wheel(0, 0, 0, -120, 0, 0, nullptr), 0);
  EXPECT_TRUE(host.view.removed_m.empty());
  EXPECT_EQ(other.get_line(0)->text_m, "Warning! Image recalibrated.");
}

TEST_F(Warning_fixture, APaneWithoutSizeRecordsNoPlace) {
  calibrate(0.05, 0.05);
  Calibration_display_overlay warning(&host.view, nullptr);
  // A place is kept as a fraction of the pane, which a size of 0 cannot give, so neither set() nor
  // draw() may store one.
  warning.set(&surface, 0, 0, 0, 0);
  EXPECT_FALSE(host.calibrations.has_position_m);
  warning.draw();
  EXPECT_FALSE(host.calibrations.has_position_m);
}

}  // namespace

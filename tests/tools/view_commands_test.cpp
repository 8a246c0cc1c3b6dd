// The pipeline commands of the view tools: what each does to a pipeline's
// state, and that values that are not numbers change nothing.
#include "tools/view_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/pipe_commands.h"
#include "tests/tools/tool_test_host.h"

namespace {

using tool_test::Tool_pipeline;

// Runs each command directly on a bare Tool_pipeline: a test writes the starting state, calls
// modify_pipe and reads the state back, with no view or tool in between. The expected numbers
// therefore follow from the command's arguments and the starting state. Pan commands also carry a
// Pan_mirroring taken from the pipeline they were made on, so a test can run one command on
// pipelines that differ from that source. The two constants here feed the cases that must be
// refused.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The centre is the one expected after the move, not the displacement.
struct Pan_case {
  int orientation;
  double cx;
  double cy;
};

TEST(Modify_pipe_pan, MovesThePanCentreAsTheOrientationShowsTheImage) {
  // Screen displacement (0.1, 0.2) from the centre (0.5, 0.5).
  const Pan_case cases[] = {{0, 0.6, 0.7}, {1, 0.4, 0.7}, {2, 0.6, 0.3},
                            {3, 0.4, 0.3}, {4, 0.7, 0.6}, {5, 0.7, 0.4},
                            {6, 0.3, 0.6}, {7, 0.3, 0.4}, {9, 0.6, 0.7}};
  // Orientation 1 turns the horizontal part round, giving 0.5 - 0.1 = 0.4 and 0.7. Orientation 4
  // swaps the axes, giving 0.5 + 0.2 = 0.7 and 0.5 + 0.1 = 0.6. The 9 lies outside 0 to 7 and has
  // to act like 0.
  for (const Pan_case& c : cases) {
    SCOPED_TRACE(c.orientation);
    Tool_pipeline pipe;
    pipe.state_m.orientation_m = c.orientation;
    Modify_pipe_pan(0.1, 0.2, Pan_mirroring::of(pipe)).modify_pipe(&pipe);
    EXPECT_NEAR(pipe.state_m.pan_center_x_m, c.cx, 1e-12);
    EXPECT_NEAR(pipe.state_m.pan_center_y_m, c.cy, 1e-12);
  }
}

TEST(Modify_pipe_pan, AMirroredPartnerPansTheOtherWayHorizontally) {
  Tool_pipeline source;
  source.laterality_m = 2;
  source.mirrored_sync_m = 1;
  const Pan_mirroring mirroring = Pan_mirroring::of(source);
  EXPECT_EQ(mirroring.mirrored_sync, 1);

  Tool_pipeline same_side;  // shows its image mirrored as the source does
  same_side.laterality_m = 2;
  Tool_pipeline other_side;
  other_side.laterality_m = 1;
  Tool_pipeline rotated_other_side;
  rotated_other_side.laterality_m = 1;
  rotated_other_side.rotation_m = 90;
  // One constant command serves all three partners, so the differences below come from the
  // partners. The other side moves to 0.5 - 0.1 = 0.4 with its vertical part unchanged, while a
  // rotated partner is moved like the source.
  const Modify_pipe_pan pan(0.1, 0.2, mirroring);
  for (Tool_pipeline* p : {&same_side, &other_side, &rotated_other_side}) pan.modify_pipe(p);
  EXPECT_NEAR(same_side.state_m.pan_center_x_m, 0.6, 1e-12);
  EXPECT_NEAR(other_side.state_m.pan_center_x_m, 0.4, 1e-12);
  EXPECT_NEAR(other_side.state_m.pan_center_y_m, 0.7, 1e-12);
  EXPECT_NEAR(rotated_other_side.state_m.pan_center_x_m, 0.6, 1e-12);

  // A rotated source sends no mirrored commands.
  source.rotation_m = 90;
  EXPECT_EQ(Pan_mirroring::of(source).mirrored_sync, 0);
}

// The factor is 1 + |delta| / sensitivity, here 1 + 100 / 500 = 1.2. Dividing on the way down,
// instead of multiplying by 0.8, makes equal steps up and down cancel out.
TEST(Modify_pipe_window_zoom, FactorsOfTheDragAndTheWheel) {
  struct Case {
    double delta;
    double zoom;
  };
  // 100 pixels up multiply by 1.2, down divide by it; a wheel step of +120
  // (delta -120) multiplies by 1.24; no motion keeps the zoom.
  const Case cases[] = {{-100, 2.4}, {100, 2.0 / 1.2}, {-120, 2.48}, {120, 2.0 / 1.24}, {0, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    Tool_pipeline pipe;
    pipe.state_m.zoom_m = 2.0;
    // Both fit flags start set, so the checks below show that the command clears them, even for a
    // delta of 0.
    pipe.state_m.fit_m = 1;
    pipe.state_m.fit2_m = 1;
    Modify_pipe_window_zoom(c.delta, 500.0).modify_pipe(&pipe);
    EXPECT_NEAR(pipe.state_m.zoom_m, c.zoom, 1e-12);
    EXPECT_EQ(pipe.state_m.fit_m, 0);
    EXPECT_EQ(pipe.state_m.fit2_m, 0);
  }
}

TEST(Modify_pipe_window_zoom, StepsThatAreNotNumbersChangeNothing) {
  struct Case {
    double delta;
    double sensitivity;
  };
  // The last pair is finite in both parts, yet 1e308 / 1e-300 overflows to infinity. Checking the
  // arguments alone would let it through; the computed factor has to be checked too.
  const Case cases[] = {{nan, 500}, {inf, 500}, {-inf, 500},     {10, 0},
                        {10, -5},   {10, nan},  {-1e308, 1e-300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delta << " / " << c.sensitivity);
    Tool_pipeline pipe;
    pipe.state_m.zoom_m = 2.0;
    Modify_pipe_window_zoom(c.delta, c.sensitivity).modify_pipe(&pipe);
    EXPECT_EQ(pipe.state_m.zoom_m, 2.0);
    EXPECT_TRUE(std::isfinite(pipe.state_m.zoom_m));
  }
}

TEST(Modify_pipe_crop, KeepsThePanCentresImagePointWhenCroppingTwice) {
  Tool_pipeline pipe;
  pipe.state_m.pan_center_x_m = 0.3;  // image point 0.3 of the whole width
  pipe.state_m.pan_center_y_m = 0.6;
  Modify_pipe_crop(0.4, 0.5, 0.4, 0.5).modify_pipe(&pipe);
  // The point at the pane centre, in fractions of the whole image.
  auto image_point_x = [&] {
    const Internal_pipe_state& s = pipe.state_m;
    // The crop's left edge is its centre less half its width, and the pan centre is a fraction of
    // the crop, not of the whole image.
    return s.pan_center_x_m * s.crop_width_m + s.crop_center_x_m - s.crop_width_m / 2;
  };
  auto image_point_y = [&] {
    const Internal_pipe_state& s = pipe.state_m;
    return s.pan_center_y_m * s.crop_height_m + s.crop_center_y_m - s.crop_height_m / 2;
  };
  EXPECT_NEAR(image_point_x(), 0.3, 1e-12);
  EXPECT_NEAR(image_point_y(), 0.6, 1e-12);
  EXPECT_DOUBLE_EQ(pipe.state_m.previous_crop_width_m, 1.0);
  // The first crop starts at 0.4 - 0.2 = 0.2, so image point 0.3 became pan centre (0.3 - 0.2) /
  // 0.4 = 0.25. This one starts at 0.35 - 0.05 = 0.3, which moves the pan centre to 0 for the same
  // point.
  Modify_pipe_crop(0.35, 0.55, 0.1, 0.2).modify_pipe(&pipe);
  EXPECT_NEAR(image_point_x(), 0.3, 1e-12);
  EXPECT_NEAR(image_point_y(), 0.6, 1e-12);
  EXPECT_DOUBLE_EQ(pipe.state_m.previous_crop_width_m, 0.4);
  EXPECT_DOUBLE_EQ(pipe.state_m.crop_width_m, 0.1);
}

TEST(Modify_pipe_crop, AnEmptyOrUnusableWindowIsRefused) {
  const double bad[][4] = {
      {0.5, 0.5, 0.0, 0.5}, {0.5, 0.5, 0.5, -1.0}, {nan, 0.5, 0.5, 0.5}, {0.5, 0.5, inf, 0.5}};
  // One bad value refuses the whole window: the usable height of 0.5 in the first case is not
  // taken over either.
  for (const auto& w : bad) {
    Tool_pipeline pipe;
    Modify_pipe_crop(w[0], w[1], w[2], w[3]).modify_pipe(&pipe);
    EXPECT_DOUBLE_EQ(pipe.state_m.crop_width_m, 1.0);
    EXPECT_DOUBLE_EQ(pipe.state_m.crop_height_m, 1.0);
    EXPECT_DOUBLE_EQ(pipe.state_m.pan_center_x_m, 0.5);
  }
}

TEST(Modify_pipe_window_vp, ZoomsAndMovesInImageDirections) {
  Tool_pipeline pipe;
  pipe.state_m.zoom_m = 1.5;
  pipe.state_m.fit_m = 1;
  pipe.state_m.visible_fraction_x_m = 0.8;
  pipe.state_m.visible_fraction_y_m = 0.6;
  pipe.state_m.orientation_m = 5;  // plays no part
  Pan_mirroring flipped;
  flipped.flipped_horizontally = 1;  // made on a pipeline that is flipped, this one is not
  // The visible part shrinks as the zoom grows, 0.8 / 2 = 0.4. The flip of the source and the
  // target differ, so x moves by -0.1 to 0.4, while y goes to 0.5 - 0.2 = 0.3.
  Modify_pipe_window_vp(2.0, 0.1, -0.2, flipped).modify_pipe(&pipe);
  EXPECT_DOUBLE_EQ(pipe.state_m.zoom_m, 3.0);
  EXPECT_EQ(pipe.state_m.fit_m, 0);
  EXPECT_NEAR(pipe.state_m.pan_center_x_m, 0.4, 1e-12);
  EXPECT_NEAR(pipe.state_m.pan_center_y_m, 0.3, 1e-12);
  EXPECT_DOUBLE_EQ(pipe.state_m.visible_fraction_x_m, 0.4);
  EXPECT_DOUBLE_EQ(pipe.state_m.visible_fraction_y_m, 0.3);

  Tool_pipeline untouched;
  for (const double factor : {0.0, -1.0, nan, inf}) {
    Modify_pipe_window_vp(factor, 0.1, 0.1, Pan_mirroring{}).modify_pipe(&untouched);
    EXPECT_DOUBLE_EQ(untouched.state_m.zoom_m, 1.0);
    EXPECT_DOUBLE_EQ(untouched.state_m.visible_fraction_x_m, 1.0);
  }
}

TEST(Window_commands, KeepEveryWindowAtLeastOneWideAndIgnoreNonNumbers) {
  Tool_pipeline pipe;
  pipe.state_m.window_center_m = 100.0;
  pipe.state_m.window_width_m = 50.0;
  Internal_pipe_state base = pipe.state_m;
  // A synchronised window narrower than the one the change was made on.
  Tool_pipeline partner;
  partner.state_m.window_width_m = 20.0;
  // The command carries a change against base, centre +20 and width -40. The partner's 20 - 40 =
  // -20 is raised to 1, and its centre moves by the same 20.
  const Modify_pipe_wl narrower(base, 10.0, 120.0, "");
  narrower.modify_pipe(&pipe);
  narrower.modify_pipe(&partner);
  EXPECT_DOUBLE_EQ(pipe.state_m.window_width_m, 10.0);
  EXPECT_DOUBLE_EQ(pipe.state_m.window_center_m, 120.0);
  EXPECT_DOUBLE_EQ(partner.state_m.window_width_m, 1.0);
  EXPECT_DOUBLE_EQ(partner.state_m.window_center_m, 20.0);

  Modify_pipe_wl_abs(-3.0, 7.0).modify_pipe(&pipe);
  EXPECT_DOUBLE_EQ(pipe.state_m.window_width_m, 1.0);
  EXPECT_DOUBLE_EQ(pipe.state_m.window_center_m, 7.0);
  // Each of these two calls has one usable number, which must not be applied on its own.
  Modify_pipe_wl_abs(nan, 9.0).modify_pipe(&pipe);
  Modify_pipe_wl(base, 30.0, inf, "").modify_pipe(&pipe);
  EXPECT_DOUBLE_EQ(pipe.state_m.window_width_m, 1.0);
  EXPECT_DOUBLE_EQ(pipe.state_m.window_center_m, 7.0);
}

}  // namespace

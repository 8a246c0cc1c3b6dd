// The image <-> device mapping of Viewer_pipeline: round trips for every
// orientation, zoom and pan state, the direction of each orientation code,
// pan centre, fit, crop, the world transform and the visible fractions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/viewer/viewer_test_support.h"
#include "viewer/viewer_pipeline.h"

namespace {

constexpr int image_w = 300;  // not square, so a missed transposition shows
constexpr int image_h = 200;
constexpr int pane_w = 400;
constexpr int pane_h = 300;

// The pan centre is given as fractions of the image's width and height, so 0.5, 0.5 is its middle
// whatever the zoom.
struct Pan_state {
  const char* name;
  double pan_x;
  double pan_y;
  double crop_w;  // 1: no crop
};

const Pan_state pan_states[] = {
    {"centred", 0.5, 0.5, 1.0},
    {"top_left", 0.1, 0.2, 1.0},
    {"bottom_right", 0.93, 0.81, 1.0},
    {"cropped", 0.3, 0.6, 0.5},
    // Pixel centres land exactly on device pixel borders at zoom 1.
    {"half_pixel", 0.5 + 0.5 / image_w, 0.5 + 0.5 / image_h, 1.0},
};
// Zooms on both sides of 1, whole and fractional, because rounding differs between shrinking and
// enlarging.
const double zooms[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 8.0};

// One orientation per test; each test walks every zoom and pan state.
class Mapping : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    image_ = gradient_image(image_w, image_h);
    // The pipeline is given a bare pointer to the image, so the image has to be made first and to
    // outlive it.
    pipe_ = std::make_unique<Viewer_pipeline>(image_.get(), 0, nullptr, nullptr);
    pipe_->set_pane(0, 0, pane_w, pane_h);
    pipe_->set_orientation(GetParam());
  }
  // Calls `check` for every zoom and pan state, with a trace naming them.
  template <class Check>
  void for_each_state(bool from_zoom_one, Check check) {
    for (const double zoom : zooms) {
      // Below zoom 1 several image pixels share a device pixel, so the way back cannot tell which
      // of them was meant.
      if (from_zoom_one && zoom < 1.0) continue;
      for (const Pan_state& state : pan_states) {
        SCOPED_TRACE(std::string("zoom ") + std::to_string(zoom) + ", " + state.name);
        // One fraction serves both sides. The cropped state keeps 150 x 100 pixels round (120,
        // 110), that is x from 45 to 195 and y from 60 to 160.
        pipe_->set_crop(0.4, 0.55, state.crop_w, state.crop_w);
        pipe_->set_zoom(zoom);
        pipe_->set_pan_center(state.pan_x, state.pan_y);
        // An ASSERT that fails inside `check` returns from `check` alone, so the remaining states
        // are still tried.
        check(zoom);
      }
    }
  }
  // transform_point changes its argument in place; taking the point by value leaves the caller's
  // own untouched for the comparison.
  QK_Point forward(QK_Point p) const {
    pipe_->transform_point(p);
    return p;
  }
  QK_Point inverse(QK_Point p) const {
    pipe_->invert_point(p);
    return p;
  }

  // Members are destroyed in reverse order, so the pipeline goes before the image it points to.
  // Keep this order.
  std::unique_ptr<Dicom_image> image_;
  std::unique_ptr<Viewer_pipeline> pipe_;
};

TEST_P(Mapping, ImagePointsSurviveTheRoundTripFromZoomOne) {
  for_each_state(true, [&](double) {
    // Starts and ends outside the image on purpose: the mapping must carry on past the borders
    // rather than clamp to them.
    for (int y = -3; y <= image_h + 3; y += 7) {
      for (int x = -3; x <= image_w + 3; x += 7) {
        const QK_Point p(x, y);
        ASSERT_EQ(inverse(forward(p)), p) << "image point " << x << "," << y;
      }
    }
    // Steps of 7 from -3 miss 0, 199 and 299, so the corners are tried separately.
    for (const QK_Point p : {QK_Point(0, 0), QK_Point(image_w - 1, image_h - 1),
                             QK_Point(image_w - 1, 0), QK_Point(0, image_h - 1)})
      EXPECT_EQ(inverse(forward(p)), p);
  });
}

TEST_P(Mapping, DevicePointsComeBackWithinTheDocumentedDistance) {
  for_each_state(false, [&](double zoom) {
    // At zoom 8 an image pixel covers 8 device pixels and all of them come back to one point, so
    // half of that plus 1 for rounding is allowed: 5 pixels. At zoom 1 the bound is 1.5, which for
    // whole numbers means 1.
    const double bound = std::max(1.0, zoom / 2.0 + 1.0);
    for (int y = -5; y <= pane_h + 5; y += 4) {
      for (int x = -5; x <= pane_w + 5; x += 4) {
        const QK_Point back = forward(inverse(QK_Point(x, y)));
        ASSERT_LE(std::abs(back.x_m - x), bound) << x << "," << y;
        ASSERT_LE(std::abs(back.y_m - y), bound) << x << "," << y;
      }
    }
  });
}

TEST_P(Mapping, WorldTransformRoundsToTheTransformedPixel) {
  for_each_state(false, [&](double) {
    XFORM xf;
    ASSERT_EQ(pipe_->get_transform(xf), 1);
    for (int y = 0; y < image_h; y += 13) {
      for (int x = 0; x < image_w; x += 11) {
        const QK_Point d = forward(QK_Point(x, y));
        // The XFORM convention multiplies a row vector, so eM21 carries y into the device x and
        // eM12 carries x into the device y. Swapping them would show only in the turned
        // orientations.
        const double dx = x * xf.eM11 + y * xf.eM21 + xf.eDx;
        const double dy = x * xf.eM12 + y * xf.eM22 + xf.eDy;
        // transform_point gives whole pixels, so it may be half a pixel away from the exact value;
        // the extra 1e-3 takes up floating-point error.
        ASSERT_NEAR(dx, d.x_m, 0.5 + 1e-3) << x << "," << y;
        ASSERT_NEAR(dy, d.y_m, 0.5 + 1e-3) << x << "," << y;
      }
    }
  });
}

TEST_P(Mapping, RenderedPanesShowThePixelThatInvertPointNames) {
  // A window of width 65536 round 32768 spans 0 to 65535, so the image's values, up to 299 + 100 *
  // 199 = 20199, are not clipped to white.
  pipe_->set_window(32768.0, 65536.0);
  for_each_state(false, [&](double zoom) {
    // Rendering is checked at one zoom below 1, at 1 itself and at one above.
    if (zoom != 0.5 && zoom != 1.0 && zoom != 3.0) return;
    std::vector<std::uint8_t> grey;
    pipe_->render(grey);
    const Lookup_table& table = pipe_->get_lookup_table();
    Internal_pipe_state state;
    pipe_->get_state(state);
    // The state holds the crop as centre and size in fractions of the image; for the cropped state
    // this gives (0.4 - 0.25) * 300 = 45.
    const double left = (state.crop_center_x_m - state.crop_width_m / 2) * image_w;
    const double top = (state.crop_center_y_m - state.crop_height_m / 2) * image_h;
    for (int y = 0; y < pane_h; y += 5) {
      for (int x = 0; x < pane_w; x += 5) {
        const QK_Point i = inverse(QK_Point(x, y));
        // The window can reach past the image, so both ends are cut to the image before pixels are
        // sorted into inside and outside.
        const double right = std::min(left + state.crop_width_m * image_w, 1.0 * image_w);
        const double bottom = std::min(top + state.crop_height_m * image_h, 1.0 * image_h);
        const double l = std::max(left, 0.0);
        const double t = std::max(top, 0.0);
        // Pixels cut by the crop window's border may go either way.
        const bool inside = i.x_m > l && i.x_m + 1 < right && i.y_m > t && i.y_m + 1 < bottom;
        // With a window from 45 to 195, columns 46 to 193 are inside, those up to 44 or from 195
        // on are outside, and 45 and 194 are left unchecked.
        const bool outside = i.x_m + 1 <= l || i.x_m >= right || i.y_m + 1 <= t || i.y_m >= bottom;
        if (!inside && !outside) continue;
        // Outside the window and off the image the pane must be black. The value is read only for
        // inside pixels, which keeps the lookup within the image.
        const int expected = inside ? table.map(image_->pixels().value(i.x_m, i.y_m)) : 0;
        ASSERT_EQ(grey[static_cast<std::size_t>(y) * pane_w + x], expected)
            << x << "," << y << " -> " << i.x_m << "," << i.y_m << " top " << top;
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(EveryOrientation, Mapping, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // The label becomes part of the test's name, so each has to be unique
                           // and use only characters that a test name allows.
                           return std::string(orientation_label(info.param));
                         });

class Pipeline_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = gradient_image(image_w, image_h);
    pipe_ = std::make_unique<Viewer_pipeline>(image_.get(), 0, nullptr, nullptr);
    pipe_->set_pane(0, 0, pane_w, pane_h);
  }
  QK_Point forward(QK_Point p) const {
    pipe_->transform_point(p);
    return p;
  }
  std::unique_ptr<Dicom_image> image_;
  std::unique_ptr<Viewer_pipeline> pipe_;
};

// Where a step along the image's x and y axes goes on the screen.
struct Orientation_case {
  IM_ORIENT code;
  QK_Point along_image_x;  // screen direction of +x in the image
  QK_Point along_image_y;
};

TEST_F(Pipeline_fixture, EachOrientationCodeTurnsAndMirrorsAsItsLabelSays) {
  const Orientation_case cases[] = {
      {0, {1, 0}, {0, 1}}, {1, {-1, 0}, {0, 1}}, {2, {1, 0}, {0, -1}}, {3, {-1, 0}, {0, -1}},
      {4, {0, 1}, {1, 0}}, {5, {0, 1}, {-1, 0}}, {6, {0, -1}, {1, 0}}, {7, {0, -1}, {-1, 0}},
  };
  pipe_->set_zoom(1.0);
  // Only the direction matters, so a step of ten pixels is reduced to -1, 0 or 1 on each axis.
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Orientation_case& c : cases) {
    pipe_->set_orientation(c.code);
    const QK_Point o = forward({100, 100});
    // Subtracting the mapped origin removes pan and pane offset and leaves the turn and mirror
    // alone. For code 5, +x goes down and +y goes left: a quarter turn clockwise.
    const QK_Point dx = forward({110, 100}) - o;
    const QK_Point dy = forward({100, 110}) - o;
    EXPECT_EQ(QK_Point(sign(dx.x_m), sign(dx.y_m)), c.along_image_x) << orientation_label(c.code);
    EXPECT_EQ(QK_Point(sign(dy.x_m), sign(dy.y_m)), c.along_image_y) << orientation_label(c.code);
  }
}

TEST_F(Pipeline_fixture, RotationAndFlipDecomposeEachCode) {
  const int rotation[] = {0, 0, 180, 180, 90, 90, 270, 270};
  // The flip is applied on the screen after the turn. Code 4 shows it: a 90 degree turn sends +x
  // down and +y left, then the flip makes that left a right, which is the transposition in the
  // table above.
  const int flipped[] = {0, 1, 1, 0, 1, 0, 0, 1};
  for (int code = 0; code < 8; ++code) {
    pipe_->set_orientation(code);
    EXPECT_EQ(pipe_->get_rotation(), rotation[code]) << code;
    EXPECT_EQ(pipe_->is_flipped_horizontally(), flipped[code]) << code;
  }
}

TEST_F(Pipeline_fixture, FitShowsTheWholeImageCentred) {
  pipe_->set_fit();
  Internal_pipe_state state;
  pipe_->get_state(state);
  // The smaller ratio wins, here 4/3 from the width; 1.5 would push the sides out of the pane.
  EXPECT_DOUBLE_EQ(pipe_->get_zoom(), std::min(400.0 / 300.0, 300.0 / 200.0));
  EXPECT_DOUBLE_EQ(state.visible_fraction_x_m, 1.0);
  // The image is 200 * 4/3 = 266.7 rows tall in a pane of 300, so the fraction is 1.125: more than
  // the whole image fits.
  EXPECT_GE(state.visible_fraction_y_m, 1.0);
  const QK_Point first = forward({0, 0});
  const QK_Point last = forward({image_w - 1, image_h - 1});
  EXPECT_EQ(first.x_m, 0);
  EXPECT_EQ(last.x_m, pane_w - 1);
  // The 1 makes up for counting rows from 0: first and last rows 17 and 282 give (17 + 282 + 1) /
  // 2 = 150.
  EXPECT_EQ((first.y_m + last.y_m + 1) / 2, pane_h / 2);  // centred vertically
}

TEST_F(Pipeline_fixture, ExplicitZoomClearsBothFitFlags) {
  Internal_pipe_state state;
  pipe_->get_state(state);
  // Set by hand through the state, so that set_zoom has this flag to clear as well.
  state.fit2_m = 1;
  pipe_->set_state(state);
  pipe_->set_zoom(2.0);
  pipe_->get_state(state);
  EXPECT_EQ(state.fit_m, 0);
  EXPECT_EQ(state.fit2_m, 0);
  EXPECT_DOUBLE_EQ(state.zoom_m, 2.0);
}

TEST_F(Pipeline_fixture, ThePanCentreLiesAtThePaneCentre) {
  // The pan centre is held along the image's axes, so turning the image must not move it away from
  // the middle of the pane.
  for (int code = 0; code < 8; ++code) {
    pipe_->set_orientation(code);
    pipe_->set_zoom(2.0);
    pipe_->set_pan_center(0.25, 0.75);
    const QK_Point d = forward({75, 150});  // (0.25 * 300, 0.75 * 200)
    EXPECT_NEAR(d.x_m, pane_w / 2, 1) << code;
    EXPECT_NEAR(d.y_m, pane_h / 2, 1) << code;
  }
}

// A fraction is the pane's length over the zoomed image's length along the same image axis; at
// zoom 2 the image measures 600 x 400.
TEST_F(Pipeline_fixture, VisibleFractionsFollowTheImageAxes) {
  Internal_pipe_state state;
  pipe_->set_zoom(2.0);
  pipe_->get_state(state);
  EXPECT_NEAR(state.visible_fraction_x_m, 400.0 / 600.0, 1e-12);
  EXPECT_NEAR(state.visible_fraction_y_m, 300.0 / 400.0, 1e-12);
  pipe_->set_orientation(4);  // the pane's height now runs along the image's x
  pipe_->get_state(state);
  EXPECT_NEAR(state.visible_fraction_x_m, 300.0 / 600.0, 1e-12);
  EXPECT_NEAR(state.visible_fraction_y_m, 400.0 / 400.0, 1e-12);
}

TEST_F(Pipeline_fixture, CropWindowFillsThePaneWhenFittedAndHidesTheRest) {
  pipe_->set_crop(0.5, 0.5, 0.5, 0.5);  // image pixels 75..224 x 50..149
  // Fitting goes by the crop window, not the image: 150 x 100 pixels give a zoom of min(400 / 150,
  // 300 / 100) = 2.67, so the width fills the pane and about 16 rows stay black above and below.
  pipe_->set_fit();
  EXPECT_EQ(pipe_->is_cropping_applied(), 1);
  QK_Point left(0, pane_h / 2);
  QK_Point right(pane_w - 1, pane_h / 2);
  pipe_->invert_point(left);
  pipe_->invert_point(right);
  EXPECT_EQ(left.x_m, 75);  // the pane's first and last columns show the window's
  EXPECT_EQ(right.x_m, 224);
  std::vector<std::uint8_t> grey;
  pipe_->set_window(14000.0, 1.0);  // everything above 14000 white
  pipe_->render(grey);
  ASSERT_EQ(grey.size(), static_cast<std::size_t>(pane_w * pane_h));
  // Rows above the crop window stay black; pixel values in it are x + 100 y,
  // so its centre (150, 100) is black and its lower rows (y >= 140) white.
  EXPECT_EQ(grey[0], 0);
  EXPECT_EQ(grey[static_cast<std::size_t>(pane_h / 2) * pane_w + pane_w / 2], 0);
  // Row 275 is 125 rows below the centre, about 47 image rows at zoom 2.67, so it shows y = 147
  // with values above 14700: past the threshold and still above the lower black band.
  EXPECT_EQ(grey[static_cast<std::size_t>(pane_h - 25) * pane_w + 10], 255);
}

TEST_F(Pipeline_fixture, WindowingMapsModalityValuesAndInvertsMonochromeOne) {
  Dicom_image_facts facts;
  // The window applies to slope * stored + intercept, so the stored value 49 counts as 2 * 49 -
  // 100 = -2.
  facts.rescale_slope_m = 2.0;
  facts.rescale_intercept_m = -100.0;
  facts.photometric_m = "MONOCHROME1";
  auto image = gradient_image(4, 1, facts);
  Viewer_pipeline pipe(image.get(), 0, nullptr, nullptr);
  pipe.set_window(100.0, 201.0);  // modality 0 -> 0, 200 -> 255
  const Lookup_table& table = pipe.get_lookup_table();
  EXPECT_EQ(table.first_input_value(), 0);
  // The table covers every 16-bit stored value, not just the few in this image; the end is one
  // past the last value.
  EXPECT_EQ(table.end_value(), 65536);
  EXPECT_EQ(table.map(49), 255);   // modality -2, below the window, inverted
  EXPECT_EQ(table.map(150), 0);    // modality 200, inverted
  EXPECT_EQ(table.map(100), 127);  // modality 100, the centre
}

}  // namespace

// The container's window/level and viewport requests on the reference
// host's view and pipelines: they reach the overlay's own image, and a
// viewport brings the image point to the centre of its pane at the zoom
// asked for, whatever the view showed before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "plugin/plugin_overlay.h"
#include "tests/support/log_capture.h"
#include "viewer/dicom_image.h"
#include "viewer/recording_display.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

// Sends window and viewport requests through the container of a Plugin_overlay and reads the
// effect back from the pipelines. The fixture puts two images into one view and the overlay on
// index 1, so that index 0 can serve as the image that must not change. Requests go in through
// container and results come out through state() or pipe(). The viewport test also runs
// view.update() after preparing the pipeline and again after the request.
constexpr int image_width = 300;
constexpr int image_height = 200;

std::unique_ptr<Dicom_image> image() {
  return std::make_unique<Dicom_image>(
      Pixel_buffer(image_width, image_height, Pixel_storage::unsigned_16), Dicom_image_facts{});
}

// Two images, the second shown with the plug-in overlay on it.
class Container_on_viewer : public ::testing::Test {
 protected:
  Container_on_viewer() {
    view.set_display(&surface);
    view.add_image(image());
    view.add_image(image());
    view.set_first_image(1);
    // The view takes the overlay over, so this plain pointer is good only as long as the view
    // keeps it. The downcast holds because the object handed in is a Plugin_overlay.
    overlay = static_cast<Plugin_overlay*>(
        view.add_overlay(std::make_unique<Plugin_overlay>(&view, nullptr, nullptr, nullptr), 1));
    view.update();
    container = overlay->get_container_if();
  }
  Viewer_pipeline& pipe() { return *view.get_pipeline(1); }
  // Returns a copy, so a state taken before a request stays as it was and can be compared
  // afterwards.
  Internal_pipe_state state(int image) {
    Internal_pipe_state s;
    view.get_pipeline(image)->get_state(s);
    return s;
  }

  // app has to come before view, which is built from its address. container comes last, so its
  // reference is released first.
  Viewer_application app;
  Viewer_view view{&app};
  Recording_display surface{400, 300};
  Plugin_overlay* overlay = nullptr;
  Com_ptr<IOverlayPluginContainer> container;
};

TEST_F(Container_on_viewer, TheWindowChangesOnTheOverlaysImage) {
  const Internal_pipe_state before = state(0);
  ASSERT_EQ(container->SetGrayscaleWindow(2048.0, 400.0), S_OK);
  EXPECT_EQ(state(1).window_center_m, 2048.0);
  EXPECT_EQ(state(1).window_width_m, 400.0);
  EXPECT_EQ(state(0).window_center_m, before.window_center_m) << "not the other image's";
  EXPECT_EQ(state(0).window_width_m, before.window_width_m);

  Log_capture log;
  // NaN fails every ordered comparison, so a check for width <= 0 alone would let it through. The
  // new centre of 100 must not be applied either when the width is refused.
  for (const double width : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(width);
    EXPECT_EQ(container->SetGrayscaleWindow(100.0, width), E_INVALIDARG);
    EXPECT_EQ(state(1).window_center_m, 2048.0);
    EXPECT_EQ(state(1).window_width_m, 400.0);
  }
}

TEST_F(Container_on_viewer, AViewportBringsThePointToThePaneCentreAtTheZoomAskedFor) {
  const struct {
    const char* name;
    std::function<void(Viewer_pipeline&)> before;
    long x;
    long y;
    double zoom;
  } cases[] = {
      {"the whole image shown", [](Viewer_pipeline& p) { p.set_fit(); }, 60, 150, 2.0},
      {"the whole image shown, zoom kept", [](Viewer_pipeline& p) { p.set_fit(); }, 100, 120, 0.0},
      {"zoomed in elsewhere",
       [](Viewer_pipeline& p) {
         p.set_zoom(3.0);
         p.set_pan_center(0.3, 0.6);
       },
       200, 50, 3.0},
      {"zoomed in further", [](Viewer_pipeline& p) { p.set_zoom(1.5); }, 40, 170, 4.0},
      {"a quarter turn", [](Viewer_pipeline& p) { p.set_orientation(4); }, 250, 20, 1.5},
      {"turned and mirrored", [](Viewer_pipeline& p) { p.set_orientation(7); }, 30, 160, 2.5},
      {"mirrored", [](Viewer_pipeline& p) { p.set_orientation(1); }, 270, 40, 2.0},
      {"cropped", [](Viewer_pipeline& p) { p.set_crop(0.5, 0.5, 0.5, 0.5); }, 160, 90, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the orientation and crop of the previous case. Nothing here resets zoom, pan or fit,
    // so a case that depends on them sets them in before.
    pipe().set_orientation(0);
    pipe().set_crop(0.5, 0.5, 1.0, 1.0);
    c.before(pipe());
    view.update();
    // A table zoom of 0.0 means the zoom the view has after the update above. The 0.0 itself is
    // not sent, since SetViewport refuses it.
    const double zoom = c.zoom > 0.0 ? c.zoom : pipe().get_zoom();
    ASSERT_EQ(container->SetViewport(c.x, c.y, zoom), S_OK);
    view.update();
    EXPECT_NEAR(pipe().get_zoom(), zoom, 1e-9);
    EXPECT_EQ(state(1).fit_m, 0);
    QK_Point p(static_cast<int>(c.x), static_cast<int>(c.y));
    pipe().transform_point(p);
    const Internal_pipe_state s = state(1);
    // The point is held in whole pixels and the half of the pane is rounded too, hence one pixel
    // of slack.
    EXPECT_LE(std::abs(p.x_m - s.pane_width_m / 2), 1) << p.x_m;
    EXPECT_LE(std::abs(p.y_m - s.pane_height_m / 2), 1) << p.y_m;
  }
}

TEST_F(Container_on_viewer, AZoomThatIsNoZoomChangesNothing) {
  const Internal_pipe_state before = state(1);
  Log_capture log;
  for (const double zoom : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(zoom);
    EXPECT_EQ(container->SetViewport(10, 10, zoom), E_INVALIDARG);
    EXPECT_EQ(state(1).zoom_m, before.zoom_m);
    EXPECT_EQ(state(1).pan_center_x_m, before.pan_center_x_m);
  }
  EXPECT_FALSE(log.texts().empty());
}

}  // namespace

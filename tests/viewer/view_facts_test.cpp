// What the reference host's view answers the tools and reference lines: its
// windows, stack provider (withdrawing a lent stack), calibration store,
// display set, the nearest slice to a point, the image under a window point,
// and a pipeline made for a scanogram that draws on the surface it is given.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/calibration_store.h"
#include "host/main_window.h"
#include "host/stack.h"
#include "host/view_kinds.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/frame_surface.h"
#include "viewer/recording_display.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

// Slices of one series along z, 2 mm apart.
std::shared_ptr<Viewer_stack> axial_stack(int slices) {
  auto stack = std::make_shared<Viewer_stack>();
  for (int i = 0; i < slices; ++i) {
    Dicom_image_facts facts;
    facts.geometry_m.has_position_m = true;
    // Five slices lie at z = 0, 2, 4, 6 and 8, so slice i is found at z = 2i; the nearest-slice
    // cases rely on this.
    facts.geometry_m.position_m = Vector(0.0, 0.0, 2.0 * i);
    facts.geometry_m.has_orientation_m = true;
    // Rows along x and columns along y make z the normal of the slices, so the distance from a
    // point to a slice's plane is just the difference in z.
    facts.geometry_m.row_direction_m = Vector(1.0, 0.0, 0.0);
    facts.geometry_m.column_direction_m = Vector(0.0, 1.0, 0.0);
    stack->add_image(gradient_image(20, 10, facts));
  }
  stack->set_label("CT series 1, " + std::to_string(slices) + " images");
  return stack;
}

// Notes each stack it is asked to release, in order, so a test can tell which user was called and
// how often.
class Stack_user_probe : public IStack_user {
 public:
  void release_stack(Stack* stack) override { released.push_back(stack); }
  std::vector<Stack*> released;
};

// Keeps where each picture was put and how large it was, as x, y, width, height, and drops the
// pixels.
class Picture_surface : public Recording_display {
 public:
  Picture_surface() : Recording_display(100, 80) {}
  void put_pane_picture(int x, int y, const Pane_picture& picture) override {
    pictures.push_back({x, y, picture.width, picture.height});
  }
  std::vector<std::vector<int>> pictures;
};

// The view holds pointers to the application and the display, so both are declared before it and
// outlive it. Each test starts with five slices, of which the 1 x 2 layout shows two.
class View_facts : public ::testing::Test {
 protected:
  View_facts() : display_(100, 80), view_(&app_) {
    view_.set_display(&display_);
    view_.set_stack(axial_stack(5));
    view_.set_tile_layout(1, 2);
    view_.update();
  }
  Viewer_application app_;
  Recording_display display_;
  Viewer_view view_;
};

TEST_F(View_facts, WindowsAnswerTheApplicationTheDisplayAndTheClientRectangle) {
  ASSERT_NE(view_.get_main_window(), nullptr);
  EXPECT_EQ(view_.get_main_window()->get_application(), &app_);
  const Image_display::Device_info* info = view_.get_main_window()->get_device_info();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->valid_m, 1);
  // The size reported is the height of the 100 x 80 display.
  EXPECT_EQ(info->display_size_m, 80);
  const auto* window_view = dynamic_cast<NT_Image_view*>(static_cast<Image_view*>(&view_));
  ASSERT_NE(window_view, nullptr);
  CRect rect;
  window_view->get_window()->get_client_rect(rect);
  EXPECT_EQ(rect, CRect(0, 0, 100, 80));
  EXPECT_EQ(view_.get_tile_count(), 2);
  // Two tiles share the 100 pixels of width, so x = 75 falls in the second one, which shows image
  // 1; x = 200 lies beyond the display and gives -1.
  EXPECT_EQ(view_.get_image_index_at(75, 40), 1);
  EXPECT_EQ(view_.get_image_index_at(200, 40), -1);
  EXPECT_EQ(view_.is_showing_stack(), 1);
  EXPECT_EQ(view_.is_collection(), 0);
  ASSERT_NE(view_.get_display_set(), nullptr);
  EXPECT_EQ(view_.get_display_set()->get_default_font_size(), 12);
}

TEST_F(View_facts, TheProviderLendsTheStackAndWithdrawsItWhenTheImagesChange) {
  IStack_provider* provider = view_.get_stack_provider();
  ASSERT_NE(provider, nullptr);
  Stack_user_probe kept;
  Stack_user_probe gave_back;
  Stack* lent = provider->get_stack(&kept);
  ASSERT_EQ(lent, view_.get_stack_unsafe());
  EXPECT_EQ(lent->num_images(), 5);
  EXPECT_EQ(provider->get_stack(&gave_back), lent);
  // This user returns the stack before the images change, so only the other one is called when it
  // is withdrawn.
  provider->release(&gave_back);
  view_.set_stack(axial_stack(3));
  ASSERT_EQ(kept.released.size(), 1u);
  EXPECT_EQ(kept.released[0], lent);
  EXPECT_TRUE(gave_back.released.empty());
  // After the withdrawal the same user can borrow again and gets the new stack of three.
  EXPECT_EQ(provider->get_stack(&kept)->num_images(), 3);
  provider->release(&kept);  // a user gives the stack back before it goes
}

TEST_F(View_facts, TheCalibrationStoreCalibratesTheActiveImage) {
  Calibration_store* store = view_.get_calibration_store();
  ASSERT_NE(store, nullptr);
  double x = 0.0;
  double y = 0.0;
  EXPECT_EQ(store->get_calibration(x, y), 0);
  // The store writes to whichever image is active, so image 1 is calibrated below and image 0
  // stays as it was.
  view_.set_active_image(1);
  store->set_calibration(0.2, 0.25);
  EXPECT_EQ(store->get_calibration(x, y), 1);
  EXPECT_EQ(x, 0.2);
  EXPECT_EQ(y, 0.25);
  EXPECT_EQ(view_.get_pipeline(1)->is_manually_calibrated(), 1);
  EXPECT_EQ(view_.get_pipeline(0)->is_manually_calibrated(), 0);
  store->set_warning_position(0.1, 0.9);
  double fx = 0.0;
  double fy = 0.0;
  ASSERT_EQ(store->get_warning_position(fx, fy), 1);
  EXPECT_EQ(fy, 0.9);
}

TEST_F(View_facts, TheNearestSliceIsTheOneWhosePlaneIsNearest) {
  // The guess is the index handed in. At z = 5.1 slice 3 is 0.9 away and slice 2 is 1.1, so 3 wins
  // whatever the guess; at z = 5.0 both are 1.0 away, and guess 3 gives 3 while guess 1 gives 2.
  struct Case {
    double z;
    int guess;
    int nearest;
  };
  // Slices at z = 0, 2, 4, 6, 8; halfway between two the guess decides.
  const Case cases[] = {{5.1, 0, 3},   {4.9, 0, 2}, {-30.0, 2, 0},
                        {100.0, 0, 4}, {5.0, 3, 3}, {5.0, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    // With y = -7 the point lies outside the images themselves, which must not matter, as only the
    // distance to the plane counts.
    const Vector point(3.0, -7.0, c.z);
    int index = c.guess;
    ASSERT_EQ(view_.get_index_of_nearest_slice(&point, index), 1);
    // The index goes in as the guess and comes back as the answer.
    EXPECT_EQ(index, c.nearest);
  }
  int index = 0;
  EXPECT_EQ(view_.get_index_of_nearest_slice(nullptr, index), 0);
  Viewer_view flat(&app_);
  flat.add_image(gradient_image(4, 4));  // no geometry
  const Vector point(0.0, 0.0, 0.0);
  EXPECT_EQ(flat.get_index_of_nearest_slice(&point, index), 0);
}

TEST_F(View_facts, APipelineMadeForAScanogramDrawsWhereItIsPut) {
  std::unique_ptr<Image_pipeline> pipe = view_.create_pipeline(nullptr);
  ASSERT_NE(pipe, nullptr);
  Viewer_stack scout_stack;
  scout_stack.add_image(gradient_image(30, 20));
  // Without an image init answers 0, and the same pipeline can still be initialised with one
  // afterwards.
  EXPECT_EQ(pipe->init(nullptr, 1000000, &view_, nullptr, 0), 0);
  ASSERT_EQ(pipe->init(nullptr, 1000000, &view_, scout_stack.nth_image(0), 0), 1);
  EXPECT_EQ(pipe->get_id(), 1000000);
  EXPECT_EQ(view_.get_pipe_index(pipe.get()), -1);  // not one of the view's images
  Picture_surface surface;
  pipe->set_output(&surface, 70, 50, 25, 20);
  pipe->flush(0, 0, 0);
  ASSERT_EQ(surface.pictures.size(), 1u);
  // The picture fills the whole 25 x 20 rectangle it was given, although a 30 x 20 image fitted
  // into it would be less than 17 pixels high.
  EXPECT_EQ(surface.pictures[0], (std::vector<int>{70, 50, 25, 20}));
}

}  // namespace

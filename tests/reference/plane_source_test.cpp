// Reading planes and frames of reference from the host's images and stacks.
#include "reference/plane_source.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/reference/reference_host.h"

namespace {

// Each case starts from one complete axial image and removes a single item or swaps its row
// direction, so the expected fault can come only from that change.
TEST(Plane_source, an_image_gives_its_plane_or_what_it_lacks) {
  struct Case {
    const char* name;
    bool position;
    bool orientation;
    bool spacing;
    // Replaces only the row direction; the column direction stays +y. That is why a row of (0, 1,
    // 0) counts as crossed: both directions then coincide and span no plane.
    Vector row;
    Spacing_need need;
    Plane_fault fault;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"complete", true, true, true, {1, 0, 0}, Spacing_need::required, Plane_fault::none},
      {"no position",
       false,
       true,
       true,
       {1, 0, 0},
       Spacing_need::required,
       Plane_fault::no_position},
      {"no orientation",
       true,
       false,
       true,
       {1, 0, 0},
       Spacing_need::required,
       Plane_fault::no_orientation},
      {"no spacing", true, true, false, {1, 0, 0}, Spacing_need::required, Plane_fault::no_spacing},
      {"no spacing, not needed",
       true,
       true,
       false,
       {1, 0, 0},
       Spacing_need::optional,
       Plane_fault::none},
      {"directions normalised",
       true,
       true,
       true,
       {2, 0, 0},
       Spacing_need::required,
       Plane_fault::none},
      {"zero direction",
       true,
       true,
       true,
       {0, 0, 0},
       Spacing_need::required,
       Plane_fault::unusable},
      {"crossed directions",
       true,
       true,
       true,
       {0, 1, 0},
       Spacing_need::required,
       Plane_fault::unusable},
      {"not a number",
       true,
       true,
       true,
       {nan, 0, 0},
       Spacing_need::required,
       Plane_fault::unusable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plane_image image(test_planes::axial(5, 10, 0.5), "");
    image.plane_m.row = c.row;
    image.has_position_m = c.position;
    image.has_orientation_m = c.orientation;
    image.has_spacing_m = c.spacing;
    const Plane_reading reading = read_image_plane(&image, c.need);
    EXPECT_EQ(reading.fault, c.fault);
    // A reading with a fault is checked for its fault alone; its plane is not looked at.
    if (!reading.ok()) continue;
    // The row (2, 0, 0) must come back with unit length, since pixel steps are scaled by the
    // spacing alone.
    EXPECT_EQ(reading.plane.row, Vector(1, 0, 0));
    EXPECT_EQ(reading.plane.width, 10);
    // Without spacing the reading falls back to 1.0 mm, even though the image's plane still holds
    // 0.5.
    EXPECT_EQ(reading.plane.row_spacing, c.spacing ? 0.5 : 1.0);
  }
  EXPECT_EQ(read_image_plane(nullptr).fault, Plane_fault::no_image);
}

// Record and image header differ in height (z = 9 against 5) and in frame, so each result shows
// which of them was read.
TEST(Plane_source, a_pyramid_prefers_its_complete_record) {
  Plane_stack stack;
  stack.add_image(test_planes::axial(5), "1.2.3");
  Plane_pyramid& pyramid = *stack.images_m[0];
  pyramid.record_m = std::make_unique<Plane_record>(test_planes::axial(9), "4.5.6");
  EXPECT_EQ(read_pyramid_plane(&pyramid).plane.position, Vector(0, 0, 9));
  EXPECT_EQ(frame_of_reference(&pyramid), "4.5.6");
  // An incomplete record gives way to the image's header.
  pyramid.record_m->complete_m = false;
  pyramid.record_m->frame_m = "";
  EXPECT_EQ(read_pyramid_plane(&pyramid).plane.position, Vector(0, 0, 5));
  EXPECT_EQ(frame_of_reference(&pyramid), "1.2.3");
}

TEST(Plane_source, only_named_frames_of_reference_are_shared) {
  EXPECT_TRUE(same_frame_of_reference("1.2", "1.2"));
  // Identifiers are compared as text: as numbers these two would be equal, and the first is a
  // prefix of the second.
  EXPECT_FALSE(same_frame_of_reference("1.2", "1.20"));
  // Two empty names are equal strings but share nothing, otherwise unrelated series without a
  // frame would draw lines on each other.
  EXPECT_FALSE(same_frame_of_reference("", ""));
  EXPECT_FALSE(same_frame_of_reference("1.2", ""));
}

}  // namespace

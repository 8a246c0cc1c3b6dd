// The reference host's knowledge of the view tools: their modes and the
// virtual-3D table from the positioner angles.
#include "viewer/viewer_tools.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/image_attributes.h"

namespace {

// Two things are checked here: the lookups between tool names and interaction mode numbers, and
// the table built from the positioner angles of several images. Angled_image stands in for a real
// image by answering attribute queries from a small map, so a test can leave out or garble a
// single angle. An unusable input yields an empty table, not a partial one.
TEST(Viewer_tools, ModesOfTheToolsAndTheirNames) {
  EXPECT_EQ(view_tool_mode("window_level"), 5);
  EXPECT_EQ(view_tool_mode("pan"), 1);
  EXPECT_EQ(view_tool_mode("zoom"), 2);
  EXPECT_FALSE(view_tool_mode("crop"));
  EXPECT_FALSE(view_tool_mode("measure_distance"));
  // Name to number and back must return the same name.
  for (const char* name : {"pan", "zoom", "walk", "virtual_3d", "window_level"}) {
    const auto mode = interaction_mode_named(name);
    ASSERT_TRUE(mode) << name;
    EXPECT_EQ(interaction_mode_name(*mode), name);
  }
  EXPECT_FALSE(interaction_mode_named("Pan"));
  EXPECT_EQ(interaction_mode_name(7), "");
}

// An image with the two positioner angles as texts (absent when null).
class Angled_image : public Image {
 public:
  Angled_image(const char* primary, const char* secondary) {
    if (primary != nullptr) values_m[make_dicom_tag(0x0018, 0x1510)] = primary;
    if (secondary != nullptr) values_m[make_dicom_tag(0x0018, 0x1511)] = secondary;
  }
  std::optional<std::string> get_attribute_text(Dicom_tag tag, unsigned long index,
                                                int) const override {
    const auto it = values_m.find(tag);
    // Both attributes hold one value, so an index above 0 finds nothing, just like an absent tag.
    if (it == values_m.end() || index != 0) return std::nullopt;
    return it->second;
  }

 private:
  std::map<Dicom_tag, std::string> values_m;
};

TEST(Viewer_tools, PositionerAnglesMakeTheTable) {
  const Angled_image a("-30", "0");
  const Angled_image b("0.5", "10 ");
  const Angled_image c("30", "-5");
  // The table starts with the image count and the given index, then holds a primary and secondary
  // angle per image: 2 + 3 * 2 = 8 numbers. The trailing space in b's "10 " does not stop it from
  // being read as 10.
  const std::vector<float> table = positioner_angle_table({&a, &b, &c}, 1);
  EXPECT_EQ(table, (std::vector<float>{3, 1, -30, 0, 0.5F, 10, 30, -5}));

  const Angled_image missing("10", nullptr);
  const Angled_image not_a_number("ten", "0");
  // 1e30 still fits in a float, so it is refused for its size as an angle, not for overflowing.
  const Angled_image too_large("1e30", "0");
  EXPECT_TRUE(positioner_angle_table({&a, &missing}, 0).empty());
  EXPECT_TRUE(positioner_angle_table({&a, &not_a_number}, 0).empty());
  EXPECT_TRUE(positioner_angle_table({&a, &too_large}, 0).empty());
  EXPECT_TRUE(positioner_angle_table({&a}, 0).empty());  // nothing to turn to
  // The index counts from 0, so 2 lies past the last of two images.
  EXPECT_TRUE(positioner_angle_table({&a, &b}, 2).empty());
}

}  // namespace

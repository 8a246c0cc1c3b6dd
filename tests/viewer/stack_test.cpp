// Stacks: the frames of a multi-frame file and the files of a series folder
// walk in order, carry their plane geometry into the library's interfaces
// unchanged, decode lazily and keep a bounded number decoded; bad folders
// keep their good images and say what was wrong.
#include "host/stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <random>

#include "tests/viewer/viewer_test_support.h"
#include "viewer/dicom_image.h"
#include "viewer/dicom_writer.h"
#include "viewer/recording_display.h"
#include "viewer/series_scan.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

// A small frame whose every pixel holds `value`.
Pixel_buffer flat_pixels(int width, int height, int value) {
  Pixel_buffer pixels(width, height, Pixel_storage::unsigned_16);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.set_value(x, y, value);
  return pixels;
}

// Decodes the image if it is not held, so the call can change what the cache keeps. The shared
// pointer keeps the pixels alive while they are read. After a failure the result is -1, a value no
// test frame holds, so the caller's comparison fails too.
int first_value(const View_image& image) {
  std::string error;
  std::shared_ptr<const Dicom_image> decoded = image.decoded(error);
  EXPECT_NE(decoded, nullptr) << error;
  return decoded != nullptr ? decoded->pixels().value(0, 0) : -1;
}

// Ten significant digits without trailing zeros, so -120.5 stays "-120.5". Even with a sign, a
// point and an exponent the text fits the 16 characters that a DICOM decimal string may have.
std::string text(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", v);
  return buffer;
}

// An oblique series as scanners write them: unit row and column directions,
// positions stepping along the normal (0.8, 0, 0.6), one Frame of Reference;
// every value has a short exact decimal form.
struct Series_geometry {
  // The length is 1, since 0.36 + 0.64 = 1. A direction that is not of unit length would also
  // stretch the steps made by position().
  Vector row{0.6, 0.0, -0.8};
  Vector column{0.0, 1.0, 0.0};
  Vector origin{-120.5, -80.25, 33.0};
  double step = 2.5;
  std::string frame_of_reference = "1.2.826.0.1.3680043.8.498.1";
  // Slice 2 lies 2 * 2.5 = 5 along the normal, at the origin plus (4, 0, 3), which is (-116.5,
  // -80.25, 36).
  Vector position(int slice) const { return origin + row.cross(column) * (slice * step); }
};

// `value` fills the pixels and is separate from `slice`, so that a test can tell which file an
// image came from. It returns void because ASSERT_TRUE needs that; a failed write leaves this
// helper, but the calling test goes on.
void write_slice(const std::string& path, const Series_geometry& g, int slice, int value,
                 const std::string& series, int width = 8, int height = 6,
                 const char* image_type = "ORIGINAL\\PRIMARY\\AXIAL") {
  Dicom_file_contents contents;
  contents.pixels = flat_pixels(width, height, value);
  const Vector p = g.position(slice);
  // Instance numbers start at 1 and grow with the position, so here both orders agree. The
  // orientation is the row direction followed by the column direction, and the pixel spacing gives
  // the distance between rows first.
  contents.attributes_m = {
      {make_dicom_tag(0x0008, 0x0008), image_type},
      {make_dicom_tag(0x0008, 0x0060), "CT"},
      {make_dicom_tag(0x0020, 0x000E), series},
      {make_dicom_tag(0x0020, 0x0013), std::to_string(slice + 1)},
      {make_dicom_tag(0x0020, 0x0032), text(p[0]) + "\\" + text(p[1]) + "\\" + text(p[2])},
      {make_dicom_tag(0x0020, 0x0037), text(g.row[0]) + "\\" + text(g.row[1]) + "\\" +
                                           text(g.row[2]) + "\\" + text(g.column[0]) + "\\" +
                                           text(g.column[1]) + "\\" + text(g.column[2])},
      {make_dicom_tag(0x0020, 0x0052), g.frame_of_reference},
      {make_dicom_tag(0x0028, 0x0030), "0.75\\0.5"},
      {make_dicom_tag(0x0018, 0x0050), "2.5"},
  };
  std::string error;
  ASSERT_TRUE(write_dicom_file(contents, path, error)) << error;
}

TEST(Stacks, AMultiFrameFileIsAStackOfItsFramesDecodedOneAtATime) {
  Temp_dir dir;
  Dicom_file_contents contents;
  contents.pixels = flat_pixels(6, 4, 10);
  // `pixels` is the first frame and the list holds the others, so the five frames have the values
  // 10, 17, 24, 31 and 38.
  for (int f = 1; f < 5; ++f) contents.more_frames_m.push_back(flat_pixels(6, 4, 10 + f * 7));
  const std::string path = dir.file("cine.dcm");
  std::string error;
  // Both encodings are written to the same path, and each stack is opened anew from it.
  for (const Dicom_transfer transfer : {Dicom_transfer::explicit_little, Dicom_transfer::rle}) {
    contents.transfer_m = transfer;
    ASSERT_TRUE(write_dicom_file(contents, path, error)) << error;
    std::unique_ptr<Viewer_stack> stack = Viewer_stack::from_file(path, error);
    ASSERT_NE(stack, nullptr) << error;
    EXPECT_TRUE(stack->is_multiframe());
    ASSERT_EQ(stack->num_images(), 5);
    EXPECT_EQ(stack->image(2)->decoded_if_held(), nullptr);  // nothing decoded before it is asked
    // Read from last to first, so each frame has to be found on its own and not as the one after
    // the frame before.
    for (int f = 4; f >= 0; --f) EXPECT_EQ(first_value(*stack->image(f)), 10 + f * 7) << f;
    // The description counts frames from 1, the stack from 0.
    EXPECT_EQ(stack->image(3)->describe(), path + " frame 4");
  }
}

TEST(Stacks, AFrameCountLargerThanThePixelDataIsLoweredWithAWarning) {
  Temp_dir dir;
  Dicom_file_contents contents;
  contents.pixels = flat_pixels(4, 4, 1);
  contents.more_frames_m = {flat_pixels(4, 4, 2), flat_pixels(4, 4, 3)};
  // Nine frames of 4 x 4 pixels at 2 bytes would need 288 bytes, and the three that are there have
  // 96.
  contents.attributes_m = {{make_dicom_tag(0x0028, 0x0008), "9"}};  // says 9, holds 3
  const std::string path = dir.file("short.dcm");
  std::string error;
  ASSERT_TRUE(write_dicom_file(contents, path, error)) << error;
  std::unique_ptr<Viewer_stack> stack = Viewer_stack::from_file(path, error);
  ASSERT_NE(stack, nullptr) << error;
  EXPECT_EQ(stack->num_images(), 3);
  ASSERT_EQ(stack->warnings().size(), 1u);
  EXPECT_NE(stack->warnings()[0].find("Number of Frames is 9 but the Pixel Data holds 3"),
            std::string::npos)
      << stack->warnings()[0];
  // The last frame left after the count was lowered must still decode to its own value.
  EXPECT_EQ(first_value(*stack->image(2)), 3);
}

TEST(Stacks, EncodingsWithoutMetaHeaderOrDeflatedReadTheSamePixels) {
  Temp_dir dir;
  struct Case {
    const char* name;
    Dicom_transfer transfer;
    // Without the meta header the file does not name its transfer syntax, so the reader has to
    // find byte order and value representation from the data set itself.
    bool without_meta;
  };
  const Case cases[] = {
      {"deflated", Dicom_transfer::deflated, false},
      {"big endian", Dicom_transfer::big_endian, false},
      {"implicit, no meta header", Dicom_transfer::implicit_little, true},
      {"explicit, no meta header", Dicom_transfer::explicit_little, true},
      {"big endian, no meta header", Dicom_transfer::big_endian, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dicom_file_contents contents;
    // The values go up to 8 + 600 = 608 and so need both bytes; a wrong byte order would change
    // them.
    contents.pixels = gradient_pixels(9, 7);
    contents.transfer_m = c.transfer;
    contents.without_meta_m = c.without_meta;
    contents.attributes_m = {{make_dicom_tag(0x0010, 0x0010), "Doe^Jane"}};
    const std::string path = dir.file("encoded.dcm");
    std::string error;
    ASSERT_TRUE(write_dicom_file(contents, path, error)) << error;
    std::unique_ptr<Viewer_stack> stack = Viewer_stack::from_file(path, error);
    ASSERT_NE(stack, nullptr) << error;
    std::shared_ptr<const Dicom_image> image = stack->image(0)->decoded(error);
    ASSERT_NE(image, nullptr) << error;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) ASSERT_EQ(image->pixels().value(x, y), x + 100 * y);
    // An attribute is read as well, since the encoding applies to the whole data set and not just
    // to the pixels.
    EXPECT_EQ(stack->image(0)->get_attribute_text(make_dicom_tag(0x0010, 0x0010), 0, 0),
              "Doe^Jane");
  }
}

class Series_folder : public ::testing::Test {
 protected:
  // 20 slices written in shuffled order, the slice index also the value.
  void write_series(int slices = 20) {
    std::vector<int> order(static_cast<std::size_t>(slices));
    std::iota(order.begin(), order.end(), 0);
    // The fixed seed repeats the same order in each run, so a failure can be reproduced.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // The number in the file name comes from the shuffled list as well. Neither the names nor the
    // order of writing follow the slices, so a scan that kept either order would fail.
    for (const int slice : order)
      write_slice(dir_.file("im" + std::to_string(order[static_cast<std::size_t>(slice)]) + ".dcm"),
                  geometry_, slice, 100 + slice, "1.2.3.4.100");
  }
  Temp_dir dir_;
  Series_geometry geometry_;
};

TEST_F(Series_folder, SlicesWalkAlongTheNormalAndTheirGeometryReachesTheLibraryUnchanged) {
  write_series();
  // A scout in a series of its own, on the same frame of reference.
  write_slice(dir_.file("scout.dcm"), geometry_, 0, 7, "1.2.3.4.200", 8, 6,
              "ORIGINAL\\PRIMARY\\LOCALIZER");
  Series_scan scan;
  std::string error;
  ASSERT_TRUE(scan_series_folder(dir_.path().string(), scan, error)) << error;
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(scan.problems.empty()) << scan.problems.front();
  // The axial series comes first and the scout's own series second. The scout is also reached from
  // the axial stack as its scanogram, while its own stack has none.
  ASSERT_EQ(scan.stacks.size(), 2u);
  const Stack& stack = *scan.stacks[0];
  ASSERT_EQ(stack.num_images(), 20);
  ASSERT_EQ(stack.has_scanogram(), 1);
  EXPECT_EQ(scan.stacks[1]->has_scanogram(), 0);
  Image* scout = stack.scanogram(0)->get_full_image();
  ASSERT_NE(scout, nullptr);
  EXPECT_EQ(scout->is_localizer(), 1);

  for (int i = 0; i < stack.num_images(); ++i) {
    SCOPED_TRACE(i);
    Pyramid* pyramid = stack.nth_image(i);
    ASSERT_NE(pyramid, nullptr);
    const Image* image = pyramid->get_full_image();
    ASSERT_NE(image, nullptr);
    // The pixel value names the slice, so this checks the order of the stack as well as the
    // decoding.
    EXPECT_EQ(first_value(*dynamic_cast<const View_image*>(image)), 100 + i);
    Vector position;
    Vector row;
    Vector column;
    // The image's own getters answer 1 on success, unlike those of the geometry record further
    // down.
    ASSERT_EQ(image->get_position(position), 1);
    ASSERT_EQ(image->get_orientation(row, column), 1);
    for (int k = 0; k < 3; ++k) {
      // The expected value takes the same way through decimal text as the one in the file.
      // Computing the position can leave a rounding error in the last bits, which the text drops,
      // and the comparison is exact.
      EXPECT_EQ(position[k], std::strtod(text(geometry_.position(i)[k]).c_str(), nullptr));
      // The directions need no such detour: 0.6 and -0.8 are written with all their digits and
      // read back as the same doubles.
      EXPECT_EQ(row[k], geometry_.row[k]);
      EXPECT_EQ(column[k], geometry_.column[k]);
    }
    double spacing[2];
    ASSERT_EQ(image->get_pixel_spacing(spacing), 1);
    EXPECT_EQ(spacing[0], 0.75);  // between rows
    EXPECT_EQ(spacing[1], 0.5);   // between columns
    std::string uid;
    ASSERT_EQ(image->get_frame_of_reference(uid), 1);
    EXPECT_EQ(uid, geometry_.frame_of_reference);
    double thickness = 0.0;
    ASSERT_EQ(image->get_slice_thickness(thickness), 1);
    EXPECT_EQ(thickness, 2.5);
    EXPECT_EQ(image->is_localizer(), 0);
    EXPECT_EQ(image->get_width(), 8);
    EXPECT_EQ(image->get_height(), 6);
    // The geometry record answers the same (0 on success).
    const Geometry_record* record = pyramid->get_geometry_record();
    ASSERT_NE(record, nullptr);
    Vector recorded;
    double row_spacing = 0.0;
    double column_spacing = 0.0;
    int width = 0;
    std::string recorded_uid;
    // The record must agree exactly with what the image answered above, as both describe the same
    // plane.
    EXPECT_EQ(record->get_position(recorded), 0);
    EXPECT_EQ(recorded, position);
    EXPECT_EQ(record->get_pixel_spacing(row_spacing, column_spacing), 0);
    EXPECT_EQ(row_spacing, 0.75);
    EXPECT_EQ(record->get_width(width), 0);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(record->get_frame_of_reference(recorded_uid), 0);
    EXPECT_EQ(recorded_uid, uid);
  }
}

TEST_F(Series_folder, BadFilesAreLeftOutWithTheirReasonAndTheGoodImagesStay) {
  write_series(6);
  std::ofstream(dir_.file("README.txt")) << "notes about the study, not an image at all\n";
  // It belongs to the same series as the six good slices, so it is its size alone that keeps it
  // out of the stack.
  write_slice(dir_.file("big.dcm"), geometry_, 9, 0, "1.2.3.4.100", 16, 16);  // another size
  std::filesystem::create_directory(dir_.file("sub"));  // folders are not read
  Series_scan scan;
  std::string error;
  // Bad files do not make the scan fail as long as good images remain; they are listed in
  // `problems`.
  ASSERT_TRUE(scan_series_folder(dir_.path().string(), scan, error)) << error;
  ASSERT_EQ(scan.stacks.size(), 1u);
  EXPECT_EQ(scan.stacks[0]->num_images(), 6);
  // One entry for the text file and one for the odd size; the subfolder adds none.
  ASSERT_EQ(scan.problems.size(), 2u);
  EXPECT_NE(scan.problems[0].find("README.txt: not a DICOM file"), std::string::npos)
      << scan.problems[0];
  EXPECT_NE(scan.problems[1].find("1 image of another size than 8 x 6 left out"), std::string::npos)
      << scan.problems[1];

  // The first name does not exist and the second is a file. Both are refused with a message that
  // begins with the path asked for.
  for (const char* folder : {"missing", "README.txt"}) {
    Series_scan none;
    EXPECT_FALSE(scan_series_folder(dir_.file(folder), none, error));
    EXPECT_EQ(error.rfind(dir_.file(folder) + ": ", 0), 0u) << error;
  }
  Temp_dir empty;
  Series_scan none;
  EXPECT_FALSE(scan_series_folder(empty.path().string(), none, error));
  EXPECT_NE(error.find("no files"), std::string::npos) << error;
}

TEST_F(Series_folder, WithoutGeometryOrWithoutSpacingTheOrderIsTheInstanceNumbers) {
  // Instance numbers 1..4 written in the reverse of their positions, and
  // one slice without position: the whole series goes by instance number.
  for (int i = 0; i < 4; ++i) {
    Dicom_file_contents contents;
    contents.pixels = flat_pixels(4, 4, i);
    contents.attributes_m = {{make_dicom_tag(0x0020, 0x000E), "9.9"},
                             {make_dicom_tag(0x0020, 0x0013), std::to_string(i + 1)}};
    // Image 2 gets neither position nor orientation. The others lie at z = 0, -1 and -3 with the
    // normal (0, 0, 1), so ordering by position would reverse them.
    if (i != 2) {
      contents.attributes_m.push_back({make_dicom_tag(0x0020, 0x0032), "0\\0\\" + text(-i)});
      contents.attributes_m.push_back({make_dicom_tag(0x0020, 0x0037), "1\\0\\0\\0\\1\\0"});
    }
    std::string error;
    // The names run backwards, n3 to n0, so that the order of the names cannot pass for the order
    // of the instance numbers.
    ASSERT_TRUE(write_dicom_file(contents, dir_.file("n" + std::to_string(3 - i) + ".dcm"), error));
  }
  Series_scan scan;
  std::string error;
  ASSERT_TRUE(scan_series_folder(dir_.path().string(), scan, error)) << error;
  ASSERT_EQ(scan.stacks.size(), 1u);
  // Each image holds its index, so 0, 1, 2, 3 is the order of the instance numbers 1 to 4.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first_value(*scan.stacks[0]->image(i)), i);
  ASSERT_EQ(scan.problems.size(), 1u);
  EXPECT_NE(scan.problems[0].find("1 image without Image Position or Orientation (Patient); "
                                  "ordered by Instance Number"),
            std::string::npos)
      << scan.problems[0];

  // Two slices at one position: kept, in instance order, and named.
  Temp_dir same;
  // The three files hold slices 0, 1 and 1, so the last two share a position while their pixel
  // values 1 and 2 keep them apart.
  for (int i = 0; i < 3; ++i)
    write_slice(same.file("s" + std::to_string(i) + ".dcm"), geometry_, i == 2 ? 1 : i, i,
                "1.2.3.4.100");
  Series_scan twice;
  ASSERT_TRUE(scan_series_folder(same.path().string(), twice, error)) << error;
  ASSERT_EQ(twice.stacks.size(), 1u);
  EXPECT_EQ(twice.stacks[0]->num_images(), 3);
  ASSERT_EQ(twice.problems.size(), 1u);
  EXPECT_NE(twice.problems[0].find("at the same position"), std::string::npos) << twice.problems[0];
}

// Instance numbers 1..4 written in the reverse of their positions, the
// first file read (n0) holding slice 4: one image's orientation changed.
struct Orientation_case {
  const char* name;
  int image;                // the image (0..3) with the other orientation
  const char* orientation;  // its Image Orientation (Patient)
  // Given as pixel values, since image i is filled with i.
  std::vector<int> order;   // the images of the stack, first to last
  const char* problem;      // what the scan reports, or "" for nothing
};

class Series_orientations : public testing::TestWithParam<Orientation_case> {};

TEST_P(Series_orientations, TheNormalComesFromTheImagesThatHaveOne) {
  const Orientation_case& c = GetParam();
  Temp_dir dir;
  for (int i = 0; i < 4; ++i) {
    Dicom_file_contents contents;
    contents.pixels = flat_pixels(4, 4, i);
    // The positions go down from z = 0 to -3 while the instance numbers go up from 1 to 4, so the
    // resulting order shows which of the two was used.
    contents.attributes_m = {
        {make_dicom_tag(0x0020, 0x000E), "9.9"},
        {make_dicom_tag(0x0020, 0x0013), std::to_string(i + 1)},
        {make_dicom_tag(0x0020, 0x0032), "0\\0\\" + text(-i)},
        {make_dicom_tag(0x0020, 0x0037), i == c.image ? c.orientation : "1\\0\\0\\0\\1\\0"}};
    std::string error;
    ASSERT_TRUE(write_dicom_file(contents, dir.file("n" + std::to_string(3 - i) + ".dcm"), error));
  }
  Series_scan scan;
  std::string error;
  ASSERT_TRUE(scan_series_folder(dir.path().string(), scan, error)) << error;
  ASSERT_EQ(scan.stacks.size(), 1u);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(first_value(*scan.stacks[0]->image(k)), c.order[static_cast<std::size_t>(k)]) << k;
  // When no problem is expected the list must be empty, which the search for a message in the
  // other branch could not show. That branch requires an entry before it reads the first one.
  if (std::string(c.problem).empty()) {
    EXPECT_TRUE(scan.problems.empty()) << scan.problems[0];
  } else {
    ASSERT_EQ(scan.problems.size(), 1u);
    EXPECT_NE(scan.problems[0].find(c.problem), std::string::npos) << scan.problems[0];
  }
}

// In the first case image 3 has a zero row direction, so its cross product is zero and gives no
// normal. The others agree on (0, 0, 1), and rising z gives 3, 2, 1, 0. In the second case image 1
// has the normal (0, -1, 0) against (0, 0, 1) for the rest, so no common direction exists and the
// instance numbers decide.
INSTANTIATE_TEST_SUITE_P(
    Cases, Series_orientations,
    testing::Values(
        // The first file read gives no normal: the others' normal orders the
        // series by position (it went by Instance Number, against the positions).
        Orientation_case{"first_without_normal", 3, "0\\0\\0\\0\\1\\0", {3, 2, 1, 0}, ""},
        Orientation_case{"normals_differ",
                         1,
                         "1\\0\\0\\0\\0\\1",
                         {0, 1, 2, 3},
                         "slice normals point different ways; ordered by Instance Number"}),
    [](const testing::TestParamInfo<Orientation_case>& info) {
      // The text becomes part of the test's name, so a case name must be unique and without
      // spaces.
      return std::string(info.param.name);
    });

TEST_F(Series_folder, WalkingAViewHoldsOnlyTheShownAndRecentImagesDecoded) {
  write_series(40);
  Series_scan scan;
  std::string error;
  ASSERT_TRUE(scan_series_folder(dir_.path().string(), scan, error)) << error;
  Viewer_application app;
  Recording_display display(160, 60);
  Viewer_view view(&app);
  view.set_display(&display);
  view.set_stack(scan.stacks[0]);
  // Two images are shown at a time, the first one and its successor.
  view.set_tile_layout(1, 2);
  view.update();
  // Set once, on the first image alone; the checks in the loop need each newly shown image to take
  // it over.
  view.get_pipeline(0)->set_zoom(3.0);  // the presentation follows the walk
  // Stops at 38, where the second tile shows image 39, the last of the 40.
  for (int first = 1; first < 39; ++first) {
    view.set_first_image(first);
    view.update();
    Internal_pipe_state state;
    view.get_pipeline(first)->get_state(state);
    EXPECT_EQ(state.zoom_m, 3.0) << first;
    // Checked after each step, so the limit holds during the whole walk and not just at its end.
    EXPECT_LE(scan.stacks[0]->cache().size(), Frame_cache::default_images);
  }
  EXPECT_EQ(view.get_first_image(), 38);
  // Images 38 and 39 are on show and take two places in the cache; the most recently left ones
  // fill the rest. With a limit of 8, for example, 38 - 8 + 2 = 32, so images 32 to 37 would still
  // be decoded and 0 to 31 would not.
  for (int i = 0; i < 38; ++i)
    EXPECT_EQ(view.get_image(i)->decoded_if_held() != nullptr,
              i >= 38 - static_cast<int>(Frame_cache::default_images) + 2)
        << i;
}

}  // namespace

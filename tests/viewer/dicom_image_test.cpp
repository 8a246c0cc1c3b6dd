// DICOM files written with DCMTK and read back: pixel layouts, compressed
// transfer syntaxes, every spacing source, geometry, attributes by tag, and
// the files that must be refused with a message naming them.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dctk.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/viewer/viewer_test_support.h"
#include "viewer/dicom_dataset.h"
#include "viewer/dicom_reader.h"
#include "viewer/dicom_writer.h"
#include "viewer/image_calibrations.h"
#include "viewer/viewer_pipeline.h"

namespace {

// The two spacing tags hold the vertical (row) spacing first and the horizontal (column) spacing
// second, so "0.2\\0.1" means 0.2 mm down and 0.1 mm across.
constexpr Dicom_tag pixel_spacing = make_dicom_tag(0x0028, 0x0030);
constexpr Dicom_tag imager_pixel_spacing = make_dicom_tag(0x0018, 0x1164);
constexpr Dicom_tag magnification = make_dicom_tag(0x0018, 0x1114);

// Round trip through real files: a test fills Dicom_file_contents, write_and_read saves and
// reloads it, and the checks run on the reloaded image. GoogleTest builds a new fixture object per
// test, so dir_ is not shared between tests and file names may repeat.
class Dicom_files : public ::testing::Test {
 protected:
  // Uses EXPECT because the ASSERT macros need a function returning void. After a failed read it
  // therefore still returns null, and callers must ASSERT_NE the result before they dereference
  // it. Calls that keep the default name use the same path again.
  std::unique_ptr<Dicom_image> write_and_read(const Dicom_file_contents& contents,
                                              const std::string& name = "image.dcm") {
    const std::string path = dir_.file(name);
    std::string error;
    EXPECT_TRUE(write_dicom_file(contents, path, error)) << error;
    auto image = read_dicom_image(path, error);
    EXPECT_NE(image, nullptr) << error;
    return image;
  }
  // Checks the refusal itself as well as returning the message, so a file that is wrongly accepted
  // fails here even before its message is compared.
  std::string read_error(const std::string& path) {
    std::string error;
    EXPECT_EQ(read_dicom_image(path, error), nullptr);
    return error;
  }
  Temp_dir dir_;
};

// The index of a value is used as its x coordinate in a 5 pixel wide image, so a case can hold at
// most five values.
struct Layout_case {
  const char* name;
  int data_type;
  int bits_stored;
  Dicom_transfer transfer;
  std::vector<int> values;  // the first pixels; the rest stay 0
};

TEST_F(Dicom_files, PixelLayoutsAndTransferSyntaxesReadBackExactly) {
  // The values sit at the ends of what the stored bits can hold: 0 to 4095 for 12 unsigned bits,
  // -2048 to 2047 for 12 signed ones. -1 is there for the sign: its low twelve bits read as
  // unsigned would give 4095.
  const Layout_case cases[] = {
      {"unsigned 8",
       Pixel_storage::unsigned_8,
       8,
       Dicom_transfer::explicit_little,
       {0, 1, 127, 255}},
      {"unsigned 16 of 12",
       Pixel_storage::unsigned_16,
       12,
       Dicom_transfer::explicit_little,
       {0, 4095, 2048, 7}},
      {"signed 16",
       Pixel_storage::signed_16,
       16,
       Dicom_transfer::implicit_little,
       {-32768, -1, 0, 32767}},
      {"signed 16 of 12",
       Pixel_storage::signed_16,
       12,
       Dicom_transfer::explicit_little,
       {-2048, -1, 2047, 5}},
      {"jpeg lossless",
       Pixel_storage::unsigned_16,
       16,
       Dicom_transfer::jpeg_lossless,
       {0, 65535, 1000, 3}},
      {"jpeg-ls lossless",
       Pixel_storage::unsigned_16,
       12,
       Dicom_transfer::jpeg_ls_lossless,
       {0, 4095, 17, 300}},
      {"rle", Pixel_storage::unsigned_8, 8, Dicom_transfer::rle, {9, 200, 0, 255}},
  };
  for (const Layout_case& c : cases) {
    SCOPED_TRACE(c.name);
    Dicom_file_contents contents;
    // Width and height differ, so swapping them shows. With 8-bit pixels the frame is 15 bytes, an
    // odd length, which DICOM pads to an even one; the padding must not disturb the pixels.
    contents.pixels = Pixel_buffer(5, 3, c.data_type);
    // The values go in row 1, not row 0, so a wrong row stride moves them: the first one belongs
    // at pixel index 5.
    for (std::size_t i = 0; i < c.values.size(); ++i)
      contents.pixels.set_value(static_cast<int>(i), 1, c.values[i]);
    contents.bits_stored_m = c.bits_stored;
    contents.transfer_m = c.transfer;
    const auto image = write_and_read(contents);
    ASSERT_NE(image, nullptr);
    const Pixel_storage* storage = image->get_pixel_storage();
    EXPECT_EQ(storage->get_width(), 5);
    EXPECT_EQ(storage->get_height(), 3);
    EXPECT_EQ(storage->get_data_type(), c.data_type);
    EXPECT_EQ(image->facts().bits_stored_m, c.bits_stored);
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(image->pixels().value(static_cast<int>(i), 1), c.values[i]) << i;
    // The last pixel of the frame, never set above, must still be 0, which catches a shifted or
    // overrun row.
    EXPECT_EQ(image->pixels().value(4, 2), 0);
    Auto_bits_pointer bits;
    EXPECT_EQ(storage->get_bits(bits), 1);
    EXPECT_NE(bits.bits, nullptr);
  }
}

TEST_F(Dicom_files, PhotometricAndRescaleAreKept) {
  Dicom_file_contents contents;
  contents.pixels = gradient_pixels(4, 4);
  contents.photometric_m = "MONOCHROME1";
  // Rescale Slope and Rescale Intercept. With these a stored value of 2 stands for 2 * 2.5 - 1024
  // = -1019.
  contents.attributes_m = {{make_dicom_tag(0x0028, 0x1053), "2.5"},
                           {make_dicom_tag(0x0028, 0x1052), "-1024"}};
  const auto image = write_and_read(contents);
  ASSERT_NE(image, nullptr);
  // The image and the pipeline both have a get_photometric, but they number the result
  // differently: for this one file the image gives 0 and the pipeline 1. Never compare one with
  // the other.
  EXPECT_EQ(image->get_photometric(), 0);
  Viewer_pipeline pipe(image.get(), 0, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(pipe.get_rescale_slope(), 2.5);
  EXPECT_DOUBLE_EQ(pipe.get_rescale_intercept(), -1024.0);
  EXPECT_EQ(pipe.get_photometric(), 1);  // the pipeline says MONOCHROME1 by its digit
}

// The attributes are DICOM text with the vertical spacing first, while x and y below are the
// expected result with the horizontal one first. A region is given in centimetres and its expected
// result in millimetres.
struct Spacing_case {
  const char* name;
  std::vector<Dicom_attribute> attributes;
  std::optional<Ultrasound_region_spec> region;
  Pixel_size_source source;
  double x;  // mm per pixel, horizontally and vertically
  double y;
};

TEST_F(Dicom_files, EverySpacingSourceIsReadAndChosenInOrder) {
  // The deltas come first, x before y, then the unit of each axis, then the region's corners in
  // pixels. 0.02 and 0.03 cm become 0.2 and 0.3 mm per pixel.
  const Ultrasound_region_spec region{0.02, 0.03, 3, 3, 1, 2, 9, 8};  // cm per pixel
  // The accepted range is 0.000001 to 1000 mm with both ends included. One bad number discards the
  // whole pair: "1e-308\\0.1" counts as absent although 0.1 alone would do. A discarded Pixel
  // Spacing does not end the search, so 1001 falls through to the imager spacing.
  const Spacing_case cases[] = {
      {"pixel spacing",
       {{pixel_spacing, "0.2\\0.1"}},
       {},
       Pixel_size_source::pixel_spacing,
       0.1,
       0.2},
      {"imager spacing",
       {{imager_pixel_spacing, "0.15\\0.05"}},
       {},
       Pixel_size_source::imager_pixel_spacing,
       0.05,
       0.15},
      {"both",
       {{pixel_spacing, "0.2\\0.2"}, {imager_pixel_spacing, "0.3\\0.3"}},
       {},
       Pixel_size_source::pixel_spacing,
       0.2,
       0.2},
      {"ultrasound", {}, region, Pixel_size_source::ultrasound_delta, 0.2, 0.3},
      {"invalid spacing is absent", {{pixel_spacing, "0\\-1"}}, {}, Pixel_size_source::none, 0, 0},
      // Beyond a metre or below a micrometre per pixel a length would read
      // as "inf mm" or as zeros: such a spacing is absent like an invalid one.
      {"huge spacing is absent",
       {{pixel_spacing, "1e308\\1e308"}},
       {},
       Pixel_size_source::none,
       0,
       0},
      {"tiny spacing is absent",
       {{pixel_spacing, "1e-308\\0.1"}},
       {},
       Pixel_size_source::none,
       0,
       0},
      {"out-of-range spacing gives way to the next source",
       {{pixel_spacing, "1001\\1001"}, {imager_pixel_spacing, "0.15\\0.05"}},
       {},
       Pixel_size_source::imager_pixel_spacing,
       0.05,
       0.15},
      {"spacing at the range ends is kept",
       {{pixel_spacing, "1000\\0.000001"}},
       {},
       Pixel_size_source::pixel_spacing,
       0.000001,
       1000},
      {"ultrasound delta beyond the range is absent",
       {},
       Ultrasound_region_spec{1e200, 0.03, 3, 3, 1, 2, 9, 8},
       Pixel_size_source::none,
       0,
       0},
      {"none", {}, {}, Pixel_size_source::none, 0.0, 0.0},
  };
  for (const Spacing_case& c : cases) {
    SCOPED_TRACE(c.name);
    Dicom_file_contents contents;
    contents.pixels = gradient_pixels(10, 10);
    contents.attributes_m = c.attributes;
    contents.ultrasound_region_m = c.region;
    const auto image = write_and_read(contents);
    ASSERT_NE(image, nullptr);
    Viewer_pipeline pipe(image.get(), 0, nullptr, nullptr);
    // Starts at a value no case expects, so the zeros expected for a missing spacing prove that
    // get_pixel_size writes its outputs even when it returns 0.
    double x = -1.0;
    double y = -1.0;
    EXPECT_EQ(pipe.get_pixel_size(x, y), c.source != Pixel_size_source::none ? 1 : 0);
    EXPECT_EQ(pipe.get_pixel_size_source(), c.source);
    // Compared with a tolerance because turning centimetres into millimetres may round in the last
    // digit.
    EXPECT_NEAR(x, c.x, 1e-12);
    EXPECT_NEAR(y, c.y, 1e-12);
  }
}

// Unlike get_pixel_size, which picks one source and gives x first, the spacing info holds all the
// sources side by side, vertical spacing first. A source that loses the choice must still be
// readable here.
TEST_F(Dicom_files, SpacingInfoKeepsEachSourceInRowColumnOrder) {
  Dicom_file_contents contents;
  contents.pixels = gradient_pixels(10, 10);
  // The aspect ratio attribute says 3 / 2 = 1.5 while the pixel spacing gives 2.0. The two
  // disagree so that the aspect ratio check below shows which one the pipeline uses.
  contents.attributes_m = {{pixel_spacing, "0.2\\0.1"},
                           {imager_pixel_spacing, "0.4\\0.3"},
                           {magnification, "1.25"},
                           {make_dicom_tag(0x0028, 0x0034), "3\\2"}};
  contents.ultrasound_region_m = Ultrasound_region_spec{0.01, 0.05, 3, 3, 2, 3, 7, 9};
  const auto image = write_and_read(contents);
  ASSERT_NE(image, nullptr);
  Viewer_pipeline pipe(image.get(), 0, nullptr, nullptr);
  Pixel_spacing_info info;
  pipe.get_pixel_spacing_info(info);
  double a = 0.0;
  double b = 0.0;
  ASSERT_EQ(info.pixel_spacing_m.get_pixel_spacing(a, b), 1);
  EXPECT_DOUBLE_EQ(a, 0.2);
  EXPECT_DOUBLE_EQ(b, 0.1);
  ASSERT_EQ(info.imager_pixel_spacing_m.get_pixel_spacing(a, b), 1);
  EXPECT_DOUBLE_EQ(a, 0.4);
  EXPECT_DOUBLE_EQ(b, 0.3);
  ASSERT_EQ(info.us_physical_delta_m.get_pixel_spacing(a, b), 1);
  EXPECT_DOUBLE_EQ(a, 0.5);  // delta y 0.05 cm
  EXPECT_DOUBLE_EQ(b, 0.1);  // delta x 0.01 cm
  EXPECT_DOUBLE_EQ(info.magnification_factor_m, 1.25);
  EXPECT_DOUBLE_EQ(pipe.get_pixel_aspect_ratio(), 2.0);  // 0.2 / 0.1 from the spacing
  EXPECT_EQ(pipe.original_pixels_are_non_square(), 1);
  QK_Rectangle region;
  // The region comes back with the corner numbers of the specification above, in the same order
  // and in pixels, untouched by the spacing.
  ASSERT_EQ(pipe.get_tissue_region(region), 1);
  EXPECT_EQ(region, QK_Rectangle(2, 3, 7, 9));
}

// A magnification that would turn a usable imager spacing into an unusable
// one ("inf mm" for 1e-300) counts as absent; the imager spacing stays.
TEST_F(Dicom_files, MagnificationGivingAnUnusableSpacingIsAbsent) {
  // The imager spacing is divided by the magnification: 0.1 / 1e-300 is 1e299 mm and 0.1 / 1e300
  // is 1e-301 mm, so the two factors miss the accepted range at opposite ends.
  for (const char* factor : {"1e-300", "1e300"}) {
    SCOPED_TRACE(factor);
    Dicom_file_contents contents;
    contents.pixels = gradient_pixels(10, 10);
    contents.attributes_m = {{imager_pixel_spacing, "0.1\\0.1"}, {magnification, factor}};
    const auto image = write_and_read(contents);
    ASSERT_NE(image, nullptr);
    double a = 0.0;
    double b = 0.0;
    EXPECT_EQ(image->facts().spacing_m.imager_pixel_spacing_m.get_pixel_spacing(a, b), 1);
    // An absent factor is stored as 0, so code that divides by it must test for 0 first.
    EXPECT_EQ(image->facts().spacing_m.magnification_factor_m, 0.0);
  }
}

TEST_F(Dicom_files, UltrasoundRegionsInOtherUnitsAreNoSpacing) {
  Dicom_file_contents contents;
  contents.pixels = gradient_pixels(10, 10);
  // Only the horizontal unit is changed; the vertical one is still centimetres and both deltas are
  // in range. One axis that is not a length is enough to drop the whole region as a spacing.
  contents.ultrasound_region_m = Ultrasound_region_spec{0.01, 0.01, 4, 3, 0, 0, 9, 9};  // seconds
  const auto image = write_and_read(contents);
  ASSERT_NE(image, nullptr);
  double a = 0.0;
  double b = 0.0;
  EXPECT_EQ(image->facts().spacing_m.us_physical_delta_m.get_pixel_spacing(a, b), 0);
}

TEST_F(Dicom_files, ManualCalibrationTakesOverThePixelSize) {
  Dicom_file_contents contents;
  contents.pixels = gradient_pixels(10, 10);
  contents.attributes_m = {{pixel_spacing, "0.2\\0.2"}};
  const auto image = write_and_read(contents);
  ASSERT_NE(image, nullptr);
  Image_calibrations store;
  // The pipeline stands for image 3 and gets a calibration store, which the tests above leave
  // null. The calibration is filed in that store under the image's index.
  Viewer_pipeline pipe(image.get(), 3, nullptr, &store);
  EXPECT_EQ(pipe.is_manually_calibrated(), 0);
  // Takes the horizontal size first, the same order as get_pixel_size.
  ASSERT_TRUE(pipe.set_manual_calibration(0.05, 0.07));
  double x = 0.0;
  double y = 0.0;
  EXPECT_EQ(pipe.get_pixel_size(x, y), 1);
  EXPECT_DOUBLE_EQ(x, 0.05);
  EXPECT_DOUBLE_EQ(y, 0.07);
  EXPECT_EQ(pipe.get_pixel_calibration(x, y), 1);
  EXPECT_DOUBLE_EQ(x, 0.07);  // row spacing first, like Pixel Spacing
  EXPECT_DOUBLE_EQ(y, 0.05);
  // The size from the file stays available beside the calibration: 0.2 here, while get_pixel_size
  // now gives 0.05.
  EXPECT_EQ(pipe.get_original_pixel_size(x, y), 1);
  EXPECT_DOUBLE_EQ(x, 0.2);
  EXPECT_EQ(pipe.get_pixel_size_source(), Pixel_size_source::manual_calibration);
  EXPECT_EQ(store.get_calibration(3, x, y), 1);  // kept per image in the view's store
  // False means the input was refused, as for NaN. A pair of zeros is not refused: it returns true
  // and removes the calibration, after which the pipeline no longer reports one.
  EXPECT_FALSE(pipe.set_manual_calibration(std::nan(""), 1.0));
  ASSERT_TRUE(pipe.set_manual_calibration(0.0, 0.0));  // clears it
  EXPECT_EQ(pipe.is_manually_calibrated(), 0);
}

TEST_F(Dicom_files, GeometryLateralityAndAttributesByTag) {
  Dicom_file_contents contents;
  contents.pixels = gradient_pixels(6, 4);
  // The six orientation numbers are two direction vectors, along a row and then down a column, so
  // the column direction expected below is the last three, 0, 0, -1.
  contents.attributes_m = {
      {make_dicom_tag(0x0020, 0x0032), "-10.5\\20\\30.25"},
      {make_dicom_tag(0x0020, 0x0037), "1\\0\\0\\0\\0\\-1"},
      {make_dicom_tag(0x0020, 0x0052), "1.2.3.4"},
      {make_dicom_tag(0x0020, 0x0062), "R"},
      {make_dicom_tag(0x0010, 0x0010), "Doe^Jane"},
      {make_dicom_tag(0x0008, 0x2111), "first\\not a second value"},  // ST: one value
      {make_dicom_tag(0x0018, 0x1164), "0.1\\0.2"},
  };
  contents.ultrasound_region_m = Ultrasound_region_spec{0.025, 0.05, 3, 3, 0, 0, 5, 3};
  contents.view_code_m = Code_sequence_item{"R-10242", "SRT", "cranio-caudal"};
  const auto image = write_and_read(contents);
  ASSERT_NE(image, nullptr);
  const Image_geometry& g = image->facts().geometry_m;
  EXPECT_TRUE(g.has_position_m);
  EXPECT_EQ(g.position_m, Vector(-10.5, 20.0, 30.25));
  EXPECT_TRUE(g.has_orientation_m);
  EXPECT_EQ(g.column_direction_m, Vector(0.0, 0.0, -1.0));
  EXPECT_EQ(g.frame_of_reference_uid_m, "1.2.3.4");
  EXPECT_EQ(image->laterality_code(), 1);

  int count = 0;
  // The count is the number of values, here the three coordinates. Value indexes start at 0, so
  // index 2 is the last one and index 3 gives nullopt instead of an error.
  EXPECT_EQ(image->has_attribute(make_dicom_tag(0x0020, 0x0032), &count), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(image->get_attribute_text(make_dicom_tag(0x0020, 0x0032), 2, 0), "30.25");
  EXPECT_EQ(image->get_attribute_text(make_dicom_tag(0x0020, 0x0032), 3, 0), std::nullopt);
  EXPECT_EQ(image->get_attribute_text(make_dicom_tag(0x0010, 0x0010), 0, 0), "Doe^Jane");
  EXPECT_EQ(image->get_attribute_text(make_dicom_tag(0x0008, 0x2111), 0, 0),
            "first\\not a second value");
  // A binary number is turned into decimal text, so callers can treat it like the text attributes.
  // The image is 6 wide and 4 high.
  EXPECT_EQ(image->get_attribute_text(make_dicom_tag(0x0028, 0x0010), 0, 0), "4");  // Rows, US
  EXPECT_EQ(image->get_attribute_text(make_dicom_tag(0x0010, 0x0020), 0, 0), std::nullopt);
  EXPECT_EQ(image->get_attribute_text(make_dicom_tag(0x7FE0, 0x0010), 0, 0), std::nullopt);
  // For a sequence the count is that of its items. It is present but has no text, so a result of 1
  // from has_attribute does not promise that get_attribute_text returns something.
  EXPECT_EQ(image->has_attribute(make_dicom_tag(0x0018, 0x6011), &count), 1);  // a sequence
  EXPECT_EQ(count, 1);
  EXPECT_EQ(image->get_attribute_text(make_dicom_tag(0x0018, 0x6011), 0, 0), std::nullopt);
  Code_sequence_item view;
  ASSERT_EQ(image->get_view_code(view), 1);
  EXPECT_EQ(view.code_meaning_m, "cranio-caudal");
  EXPECT_TRUE(image->get_view_modifiers().empty());
  Viewer_pipeline pipe(image.get(), 0, nullptr, nullptr);
  // The pipeline hands back the very object it was given, not a copy.
  EXPECT_EQ(pipe.get_pipe_image(), image.get());
  EXPECT_NE(dynamic_cast<const Image*>(pipe.get_pipe_image()), nullptr);
}

TEST_F(Dicom_files, BinaryFloatingPointValuesReadInTheirShortestForm) {
  Dicom_file_contents contents;
  contents.pixels = gradient_pixels(6, 4);
  contents.ultrasound_region_m = Ultrasound_region_spec{0.1, 0.3, 3, 3, 0, 0, 5, 3};
  const auto image = write_and_read(contents);
  ASSERT_NE(image, nullptr);
  // The region's deltas live inside the sequence item: not at the top level.
  EXPECT_EQ(image->get_attribute_text(make_dicom_tag(0x0018, 0x602C), 0, 0), std::nullopt);
  // The conversion is called directly on a bare item, since the lookup by tag does not reach into
  // sequences. The double nearest to 0.1 is not exactly 0.1; the text must be the shortest one
  // that stands for it, without a tail of extra digits.
  DcmItem item;
  item.putAndInsertFloat64(DCM_PhysicalDeltaX, 0.1);
  EXPECT_EQ(Dicom_dataset::element_text_s(&item, make_dicom_tag(0x0018, 0x602C), 0), "0.1");
}

TEST_F(Dicom_files, BadFilesAreRefusedWithAMessageNamingThem) {
  Dicom_file_contents contents;
  contents.pixels = gradient_pixels(64, 64);
  std::string error;
  const std::string good = dir_.file("good.dcm");
  ASSERT_TRUE(write_dicom_file(contents, good, error)) << error;

  // Half the file keeps the head intact, so the reader gets past the format check and must
  // complain of truncation, not of a foreign format.
  const std::string truncated = dir_.file("truncated.dcm");
  std::filesystem::copy_file(good, truncated);
  std::filesystem::resize_file(truncated, std::filesystem::file_size(good) / 2);

  const std::string text = dir_.file("notes.txt");
  // The stream is a temporary, so it is closed at the end of this statement and its text is on
  // disk before the reader opens the file.
  std::ofstream(text) << "This is not a DICOM file at all, but it is long enough to have "
                         "a preamble-sized head of 128 bytes and then four more bytes...........";
  const std::string tiny = dir_.file("tiny.dcm");
  // The right four letters in the wrong place: they belong at byte 128, after the preamble, but
  // here they are the whole file.
  std::ofstream(tiny) << "DICM";

  // A colour image whose pixel data holds half a frame.
  const std::string short_colour = dir_.file("short-colour.dcm");
  {
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    ds->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, "1.2.3.4.5");
    ds->putAndInsertUint16(DCM_Rows, 2);
    ds->putAndInsertUint16(DCM_Columns, 2);
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 3);
    ds->putAndInsertString(DCM_PhotometricInterpretation, "RGB");
    ds->putAndInsertUint16(DCM_BitsAllocated, 8);
    ds->putAndInsertUint16(DCM_BitsStored, 8);
    ds->putAndInsertUint16(DCM_HighBit, 7);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    // A full frame would take 2 * 2 * 3 = 12 bytes; this is 6.
    const Uint8 rgb[6] = {};
    ds->putAndInsertUint8Array(DCM_PixelData, rgb, 6);
    ASSERT_TRUE(file.saveFile(short_colour.c_str(), EXS_LittleEndianExplicit).good());
  }
  // A JPEG 2000 stream DCMTK has no decoder for.
  const std::string jpeg2000 = dir_.file("jpeg2000.dcm");
  {
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    ds->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, "1.2.3.4.6");
    ds->putAndInsertUint16(DCM_Rows, 2);
    ds->putAndInsertUint16(DCM_Columns, 2);
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds->putAndInsertUint16(DCM_BitsAllocated, 16);
    ds->putAndInsertUint16(DCM_BitsStored, 16);
    ds->putAndInsertUint16(DCM_HighBit, 15);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    // Compressed pixel data is a sequence whose first item is the offset table, so the stream has
    // to go into the second item even when the table is empty.
    auto* sequence = new DcmPixelSequence(DCM_PixelSequenceTag);
    sequence->insert(new DcmPixelItem(DCM_PixelItemTag));  // empty offset table
    auto* fragment = new DcmPixelItem(DCM_PixelItemTag);
    const Uint8 stream[8] = {0xFF, 0x4F, 0xFF, 0x51, 1, 2, 3, 4};
    fragment->putUint8Array(stream, sizeof stream);
    sequence->insert(fragment);
    auto* pixels = new DcmPixelData(DCM_PixelData);
    // Ownership moves upwards: the sequence takes the items, the pixel data takes the sequence and
    // the data set takes the pixel data, so nothing is deleted here. As the data is stored as
    // already being in this transfer syntax, saving in the same syntax needs no encoder.
    pixels->putOriginalRepresentation(EXS_JPEG2000LosslessOnly, nullptr, sequence);
    ds->insert(pixels);
    ASSERT_TRUE(file.saveFile(jpeg2000.c_str(), EXS_JPEG2000LosslessOnly).good());
  }

  // Pixel Data under the value representation OV: not pixel data.
  const std::string pixel_data_ov = dir_.file("pixel-data-ov.dcm");
  {
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(good.c_str()).good());
    DcmDataset* ds = file.getDataset();
    // remove only detaches the element and leaves it to the caller, hence the delete. It must go
    // first, because insert does not replace an element of the same tag by default.
    delete ds->remove(DCM_PixelData);
    auto* element = new DcmOther64bitVeryLong(DcmTag(DCM_PixelData, EVR_OV));
    const Uint64 values[2] = {1, 2};
    element->putUint64Array(values, 2);
    ds->insert(element);
    ASSERT_TRUE(file.saveFile(pixel_data_ov.c_str(), EXS_LittleEndianExplicit).good());
  }

  // RLE whose second segment offset points far outside its fragment.
  const std::string rle = dir_.file("rle-offsets.dcm");
  {
    // Works on a copy, so the transfer syntax of the shared contents stays as it was.
    Dicom_file_contents encoded = contents;
    encoded.transfer_m = Dicom_transfer::rle;
    ASSERT_TRUE(write_dicom_file(encoded, rle, error)) << error;
    std::fstream file(rle, std::ios::in | std::ios::out | std::ios::binary);
    // Reads the whole file through the same stream that later patches it. The seek before the
    // write is needed, as a file stream cannot switch from reading to writing without one.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The length is given because the bytes include zeros, at the first of which a plain string
    // literal would end.
    const std::string header("\x02\0\0\0\x40\0\0\0", 8);  // two segments, the first at 64
    const std::size_t at = bytes.find(header);
    ASSERT_NE(at, std::string::npos);
    // An RLE header is the segment count followed by the segment offsets, four bytes each, low
    // byte first. Skipping eight bytes passes the count and the first offset and lands on the
    // second, which becomes 0x7FFFFFFF, or 2147483647.
    file.seekp(static_cast<std::streamoff>(at + 8));
    file.write("\xff\xff\xff\x7f", 4);
  }

  // The words are only a part of the expected message, so the rest of its text may change without
  // breaking the test.
  struct Bad_case {
    std::string path;
    std::string words;
  };
  const Bad_case cases[] = {
      {dir_.file("missing.dcm"), "cannot open"},
      {text, "not a DICOM file"},
      {tiny, "not a DICOM file"},
      {truncated, "truncated"},
      {short_colour, "holds less than one frame"},
      {jpeg2000, "cannot be decoded"},
      {dir_.path().string(), "is a directory"},
      {pixel_data_ov, "Pixel Data (7FE0,0010) has the value representation OV"},
      {rle, "malformed RLE data (fragment 1: an RLE segment starts beyond the end of the fragment"},
  };
  // Both checks matter: the path tells the user which file failed, and the words prove it was
  // refused for the intended reason and not by an earlier check.
  for (const Bad_case& c : cases) {
    const std::string message = read_error(c.path);
    EXPECT_NE(message.find(c.path), std::string::npos) << message;
    EXPECT_NE(message.find(c.words), std::string::npos) << message;
  }
}

}  // namespace

/*
 * Checks that malformed RLE headers are refused, first on hand-built fragments and then through
 * whole DICOM files. The header tests pass bytes straight to check_rle_header and compare the
 * fault it returns. The file tests write a good file, change its fragment in place and expect
 * read_dicom_image to return null with a message naming the RLE data. A stored fuzz corpus file
 * goes through the same reader.
 */
#include "viewer/rle_pixel_check.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dctk.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/viewer/viewer_test_support.h"
#include "viewer/dicom_reader.h"
#include "viewer/dicom_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The lowest byte goes first, so 0x44a is stored as 4a 04 00 00. The caller has to leave four
// bytes from `at`, as nothing is checked here.
void put_le32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A fragment of `size` bytes whose header names these segment offsets.
Bytes fragment(std::vector<std::uint32_t> offsets, std::size_t size = 100,
               std::uint32_t count = 0) {
  Bytes bytes(size, 0);
  // A fragment shorter than the 64-byte header has no room for the table, so it stays all zeros.
  if (size < 64) return bytes;
  // A nonzero count overrides the number of offsets, which lets a header claim 16 segments while
  // listing one.
  put_le32(bytes, 0, count != 0 ? count : static_cast<std::uint32_t>(offsets.size()));
  // The table has 15 slots after the count; the last starts at 4 + 4 * 14 = 60 and ends at 64.
  for (std::size_t i = 0; i < offsets.size() && i < 15; ++i) put_le32(bytes, 4 + 4 * i, offsets[i]);
  return bytes;
}

struct Header_case {
  const char* name;
  Bytes fragment;
  unsigned expected_segments;
  Rle_header_fault fault;
};

TEST(Rle_header, SegmentTablesAreCheckedAgainstTheFragment) {
  // With 100 bytes the last valid offset is 99, so 99 passes and 100 is refused. An offset equal
  // to the one before it also counts as not rising.
  const Header_case cases[] = {
      {"one segment", fragment({64}), 1, Rle_header_fault::none},
      {"two segments", fragment({64, 80}), 2, Rle_header_fault::none},
      {"three samples", fragment({64, 70, 99}), 3, Rle_header_fault::none},
      {"short header", fragment({}, 63), 1, Rle_header_fault::short_header},
      {"no segments", fragment({}), 1, Rle_header_fault::segment_count},
      {"more than fifteen", fragment({64}, 100, 16), 16, Rle_header_fault::segment_count},
      {"fewer than the samples need", fragment({64}), 2, Rle_header_fault::segment_count},
      {"first inside the header", fragment({60}), 1, Rle_header_fault::first_offset},
      {"second before the first ends", fragment({64, 64}), 2, Rle_header_fault::offsets_not_rising},
      {"falling", fragment({64, 90, 70}), 3, Rle_header_fault::offsets_not_rising},
      {"beyond the fragment", fragment({64, 1098}), 2, Rle_header_fault::offset_beyond_data},
      {"at the fragment's end", fragment({64, 100}), 2, Rle_header_fault::offset_beyond_data},
      {"header alone", fragment({64}, 64), 1, Rle_header_fault::offset_beyond_data},
  };
  for (const Header_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_rle_header(c.fragment, c.expected_segments), c.fault);
  }
}

// A 16-bit RLE file written through DCMTK, then its one fragment changed.
class Rle_files : public ::testing::Test {
 protected:
  void SetUp() override {
    Dicom_file_contents contents;
    contents.pixels = gradient_pixels(6, 5);
    contents.transfer_m = Dicom_transfer::rle;
    std::string error;
    ASSERT_TRUE(write_dicom_file(contents, path_, error)) << error;
  }

  // Replaces the bytes of the first fragment after the offset table.
  void spoil(const std::function<void(Bytes&)>& change) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path_.c_str()).good());
    DcmElement* element = nullptr;
    ASSERT_TRUE(file.getDataset()->findAndGetElement(DCM_PixelData, element).good());
    auto* pixel_data = static_cast<DcmPixelData*>(element);
    DcmPixelSequence* sequence = nullptr;
    ASSERT_TRUE(
        pixel_data->getEncapsulatedRepresentation(EXS_RLELossless, nullptr, sequence).good());
    DcmPixelItem* item = nullptr;
    ASSERT_TRUE(sequence->getItem(item, 1).good());
    Uint8* raw = nullptr;
    ASSERT_TRUE(item->getUint8Array(raw).good());
    // The change works on a copy, so it may also resize the bytes; the new length is what gets
    // stored.
    Bytes bytes(raw, raw + item->getLength());
    change(bytes);
    ASSERT_TRUE(item->putUint8Array(bytes.data(), static_cast<unsigned long>(bytes.size())).good());
    ASSERT_TRUE(file.saveFile(path_.c_str(), EXS_RLELossless).good());
  }

  Temp_dir dir_;
  // Needs dir_ to be declared first, because members are initialized in order of declaration.
  std::string path_ = dir_.file("rle.dcm");
};

TEST_F(Rle_files, AWellFormedFileDecodes) {
  std::string error;
  const auto image = read_dicom_image(path_, error);
  ASSERT_NE(image, nullptr) << error;
  // The last pixel is 405, or 1 * 256 + 149, so both of its bytes have to be decoded correctly.
  EXPECT_EQ(image->pixels().value(5, 4), 5 + 100 * 4);
}

TEST_F(Rle_files, SegmentOffsetsOutsideTheFragmentAreRefusedBeforeDecoding) {
  // Byte 8 holds the second segment offset, after the count and the first offset. 16-bit pixels
  // use two segments, and 30 pixels give far fewer than 1098 (0x44a) bytes.
  spoil([](Bytes& bytes) { put_le32(bytes, 8, 0x44a); });
  std::string error;
  EXPECT_EQ(read_dicom_image(path_, error), nullptr);
  EXPECT_NE(error.find("malformed RLE data (fragment 1: an RLE segment starts beyond the end of "
                       "the fragment)"),
            std::string::npos)
      << error;
}

TEST(Rle_finding, TheFuzzFindingIsRefused) {
  // The path is built from the location of this source file, so the test does not depend on the
  // working directory.
  const std::filesystem::path finding =
      (std::filesystem::path(__FILE__).parent_path() /
       "../../fuzz/corpus/fuzz_dicom_load/regression_rle_segment_beyond_fragment.dcm")
          .lexically_normal();
  ASSERT_TRUE(std::filesystem::exists(finding)) << finding;
  std::string error;
  EXPECT_EQ(read_dicom_image(finding.string(), error), nullptr);
  EXPECT_NE(error.find("malformed RLE data"), std::string::npos) << error;
}

}  // namespace

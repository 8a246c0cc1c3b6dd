// The marker walk run before DCMTK decodes JPEG pixel data: small streams
// for each fault, then real files. Files made by DCMTK's encoders still
// decode to the original pixels (also cut into many fragments); the fuzz
// finding, a TEM-led continuation fragment, a zero-length segment and a bad
// stream in a nested icon image are refused with a message naming the file.
#include "viewer/jpeg_marker_check.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmjpeg/djrplol.h>
#include <dcmtk/dcmjpls/djrparam.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "tests/viewer/crafted_dicom.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/dicom_reader.h"
#include "viewer/dicom_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Fault = Jpeg_marker_fault;

// Tests the marker walk at two levels. Byte vectors joined from ready-made segments go straight to
// the header and continuation checks, which answer with a fault code. The file tests have DCMTK
// compress an image, take the JPEG stream out again, cut or spoil it, put it back as Pixel Data
// and read the result through read_dicom_image(). The codecs must be registered before anything is
// compressed or decoded, so each file test starts with that.
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const Bytes soi = {0xFF, 0xD8};
const Bytes eoi = {0xFF, 0xD9};
// 16-bit precision, 2 x 2, one component.
const Bytes sof3 = {0xFF, 0xC3, 0x00, 0x0B, 0x10, 0x00, 0x02, 0x00, 0x02, 0x01, 0x01, 0x11, 0x00};
// The same frame as sof3 under the JPEG-LS marker, so exchanging the two changes nothing but the
// coding the frame belongs to.
const Bytes sof55 = {0xFF, 0xF7, 0x00, 0x0B, 0x10, 0x00, 0x02, 0x00, 0x02, 0x01, 0x01, 0x11, 0x00};
// A segment length counts its own two bytes, so 5 means three more bytes. They are too few for a
// real Huffman table, which does not matter as these bytes are walked over and not decoded.
const Bytes dht = {0xFF, 0xC4, 0x00, 0x05, 0x00, 0x01, 0x00};
const Bytes sos = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00};
// FF 00 within scan data stands for a data byte 0xFF, not for a marker; the closing FF D9 is the
// end of the image.
const Bytes scan = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD9};
// TEM and the restart markers have no length field. Taking the two bytes after them for a length
// would send the walk to the wrong place.
const Bytes tem = {0xFF, 0x01};
const Bytes rst0 = {0xFF, 0xD0};

struct Header_case {
  const char* name;
  Bytes data;
  Jpeg_coding coding;
  Fault expected;
};

TEST(Jpeg_marker_check, HeaderWalkAcceptsWellFormedStreamsAndNamesEachFault) {
  const auto t81 = Jpeg_coding::itu_t81;
  const auto ls = Jpeg_coding::jpeg_ls;
  // A frame header of the other coding does not count as one, so SOF55 in a T.81 stream shows up
  // as scan_before_frame when SOS is reached. Lengths include their own two bytes: 0 and 1 are too
  // short, and 0x0040 claims 64 bytes where 3 are left. The walk is satisfied at an SOS that
  // follows a frame header, whether or not scan data come after it.
  const Header_case cases[] = {
      {"lossless stream", join({soi, sof3, dht, sos, scan}), t81, Fault::none},
      {"header alone, scan data cut off", join({soi, sof3, sos}), t81, Fault::none},
      {"fill bytes before markers", join({soi, {0xFF, 0xFF}, sof3, {0xFF}, sos}), t81, Fault::none},
      {"restart marker in the header", join({soi, rst0, sof3, sos}), t81, Fault::none},
      {"jpeg-ls stream", join({soi, sof55, sos, scan}), ls, Fault::none},
      {"empty", {}, t81, Fault::no_start_of_image},
      {"no SOI", join({sof3, sos, scan}), t81, Fault::no_start_of_image},
      {"zero-length segment", join({soi, {0xFF, 0xC4, 0x00, 0x00}, sof3, sos}), t81,
       Fault::short_segment},
      {"length one", join({soi, {0xFF, 0xFE, 0x00, 0x01, 0x00}, sof3, sos}), t81,
       Fault::short_segment},
      {"length past the end", join({soi, {0xFF, 0xC3, 0x00, 0x40, 0x10}}), t81,
       Fault::segment_past_end},
      {"length field cut", join({soi, {0xFF, 0xC3, 0x00}}), t81, Fault::truncated_marker},
      {"ends after a prefix", join({soi, {0xFF, 0xFF}}), t81, Fault::truncated_marker},
      {"ends after SOI", soi, t81, Fault::no_start_of_scan},
      {"ends after the frame header", join({soi, sof3, dht}), t81, Fault::no_start_of_scan},
      {"fuzz finding: TEM first", join({soi, tem, {0x00, 0x00}, sof3, sos}), t81,
       Fault::temporary_marker},
      {"TEM after the frame header", join({soi, sof3, tem, sos}), t81, Fault::temporary_marker},
      {"TEM in a jpeg-ls header", join({soi, tem, sof55, sos}), ls, Fault::temporary_marker},
      {"data byte between segments", join({soi, {0x12}, sof3, sos}), t81, Fault::marker_expected},
      {"stuffed zero in the header", join({soi, {0xFF, 0x00}, sof3, sos}), t81,
       Fault::unexpected_marker},
      {"reserved marker", join({soi, {0xFF, 0x02}, sof3, sos}), t81, Fault::unexpected_marker},
      {"second SOI", join({soi, soi, sof3, sos}), t81, Fault::unexpected_marker},
      {"EOI before the scan", join({soi, sof3, eoi}), t81, Fault::unexpected_marker},
      {"scan before the frame header", join({soi, dht, sos, sof3}), t81, Fault::scan_before_frame},
      {"SOF55 in a T.81 stream", join({soi, sof55, sos}), t81, Fault::scan_before_frame},
      {"SOF3 in a jpeg-ls stream", join({soi, sof3, sos}), ls, Fault::scan_before_frame},
      {"frame header without its size",
       join({soi, {0xFF, 0xC3, 0x00, 0x05, 0x10, 0x00, 0x02}, sos}), t81,
       Fault::short_frame_header},
  };
  for (const Header_case& c : cases) {
    EXPECT_EQ(check_jpeg_header(c.data, c.coding), c.expected) << c.name;
  }
  EXPECT_STREQ(jpeg_marker_fault_text(Fault::short_segment), "a marker segment length below 2");
}

// The size the first frame header gives, in either coding.
TEST(Jpeg_marker_check, HeaderWalkGivesTheFrameSize) {
  // A frame header gives the height before the width, both big endian: 7E 05 is 126 * 256 + 5 =
  // 32261 rows and 06 00 is 1536 columns.
  const Bytes wide = {0xFF, 0xC3, 0x00, 0x0B, 0x10, 0x7E, 0x05, 0x06, 0x00, 0x01, 0x01, 0x11, 0x00};
  const Bytes ls_frame = {0xFF, 0xF7, 0x00, 0x0B, 0x10, 0x00, 0x05,
                          0x00, 0x06, 0x01, 0x01, 0x11, 0x00};
  Jpeg_frame_size size;
  // sof3 follows with a size of 2 x 2, so the values below also show that a later frame header
  // does not replace the first.
  ASSERT_EQ(check_jpeg_header(join({soi, dht, wide, sof3, sos}), Jpeg_coding::itu_t81, &size),
            Fault::none);
  EXPECT_EQ(size.rows, 32261);
  EXPECT_EQ(size.columns, 1536);
  EXPECT_EQ(size.components, 1);
  ASSERT_EQ(check_jpeg_header(join({soi, ls_frame, sos}), Jpeg_coding::jpeg_ls, &size),
            Fault::none);
  EXPECT_EQ(size.rows, 5);
  EXPECT_EQ(size.columns, 6);
}

struct Continuation_case {
  const char* name;
  Bytes data;
  Fault expected;
};

TEST(Jpeg_marker_check, ContinuationWalkStopsAtScanDataAndRefusesWhatStallsDcmtk) {
  // A fragment may begin anywhere in the stream, so some things the header walk refuses are sound
  // here. A segment longer than the fragment goes on in the next one. A first byte other than
  // 0xFF, or a stuffed FF 00, means scan data, and the walk stops there without looking at the FF
  // 01 further on. Leading markers are stepped over one at a time, so TEM is also found behind a
  // restart marker, an EOI or a table segment.
  const Continuation_case cases[] = {
      {"empty", {}, Fault::none},
      {"scan data", {0x12, 0x34, 0xFF, 0x01}, Fault::none},
      {"stuffed zero first", {0xFF, 0x00, 0xFF, 0x01}, Fault::none},
      {"restart then scan data", join({rst0, {0x12, 0xFF, 0x01}}), Fault::none},
      {"EOI and padding", join({eoi, {0x00}}), Fault::none},
      {"tables and a new scan", join({dht, sos, scan}), Fault::none},
      {"segment going on in the next fragment", {0xFF, 0xC4, 0x00, 0x40, 0x00}, Fault::none},
      {"lone prefix at the end", join({rst0, {0xFF}}), Fault::none},
      {"fill bytes then restart", join({{0xFF, 0xFF}, rst0, {0x12}}), Fault::none},
      {"TEM first", join({tem, {0x00, 0x00}}), Fault::temporary_marker},
      {"TEM after a restart", join({rst0, tem}), Fault::temporary_marker},
      {"TEM after EOI", join({eoi, tem}), Fault::temporary_marker},
      {"TEM after a segment", join({dht, tem}), Fault::temporary_marker},
      {"zero-length segment", {0xFF, 0xC4, 0x00, 0x00, 0x12}, Fault::short_segment},
      {"reserved marker", {0xFF, 0x40, 0x12}, Fault::unexpected_marker},
  };
  for (const Continuation_case& c : cases) {
    EXPECT_EQ(check_jpeg_continuation(c.data), c.expected) << c.name;
  }
}

// Pseudo-random values over all stored bits: plenty of 0xFF bytes, and so of
// stuffed zeros, in the compressed stream.
Pixel_buffer noise_pixels(int width, int height, int data_type) {
  Pixel_buffer pixels(width, height, data_type);
  const unsigned mask = data_type == Pixel_storage::unsigned_8 ? 0xFFu : 0xFFFFu;
  // A fixed seed gives the same pixels in each run, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; with a signed type
      // the overflow would be undefined.
      state = state * 1103515245u + 12345u;
      // The low bits of such a generator repeat after short periods, so the lowest eight are
      // dropped before masking.
      pixels.set_value(x, y, static_cast<int>((state >> 8) & mask));
    }
  return pixels;
}

// Returns the compressed fragments of the item's own Pixel Data, or null if there are none. DCMTK
// can hold several representations of one element, so the key of the original one is asked for
// first and used for the lookup. The sequence still belongs to the item and must not be used after
// the file object is gone.
DcmPixelSequence* encapsulated_sequence(DcmItem* item) {
  DcmElement* element = nullptr;
  if (item->findAndGetElement(DCM_PixelData, element).bad() || element == nullptr) return nullptr;
  auto* pixel_data = static_cast<DcmPixelData*>(element);
  E_TransferSyntax original = EXS_Unknown;
  const DcmRepresentationParameter* parameter = nullptr;
  pixel_data->getOriginalRepresentationKey(original, parameter);
  DcmPixelSequence* sequence = nullptr;
  pixel_data->getEncapsulatedRepresentation(original, parameter, sequence);
  return sequence;
}

// All fragments of the file's top-level Pixel Data, concatenated.
Bytes jpeg_stream(const std::string& path) {
  DcmFileFormat file;
  // A file that cannot be loaded and one without fragments both give an empty stream, so callers
  // have to check the size before relying on it.
  if (file.loadFile(path.c_str()).bad()) return {};
  DcmPixelSequence* sequence = encapsulated_sequence(file.getDataset());
  Bytes out;
  // Item 0 is the offset table and not part of the JPEG stream, so the fragments start at 1.
  for (unsigned long i = 1; sequence != nullptr && i < sequence->card(); ++i) {
    DcmPixelItem* item = nullptr;
    Uint8* bytes = nullptr;
    if (sequence->getItem(item, i).good() && item->getUint8Array(bytes).good() && bytes)
      out.insert(out.end(), bytes, bytes + item->getLength());
  }
  return out;
}

// Fragments of even length (odd ones would be padded): the first `head`
// bytes, then pieces of `piece` bytes.
std::vector<Bytes> cut(const Bytes& stream, std::size_t head, std::size_t piece) {
  std::vector<Bytes> fragments;
  // head and piece must both be above zero; otherwise the position would not advance and the loop
  // would not end.
  for (std::size_t at = 0; at < stream.size();) {
    // The last piece takes what is left: 650 bytes with a head of 200 and pieces of 64 become one
    // of 200, seven of 64 and one of 2.
    const std::size_t size = std::min(at == 0 ? head : piece, stream.size() - at);
    fragments.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                           stream.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  return fragments;
}

// Builds a Pixel Data element from ready-made fragments without running an encoder, so malformed
// streams can be stored as they are. Ownership passes upwards: the sequence takes the items, the
// element takes the sequence, and the caller owns the element until it inserts it into an item.
DcmPixelData* encapsulated_pixel_data(E_TransferSyntax transfer, const std::vector<Bytes>& parts) {
  auto* sequence = new DcmPixelSequence(DCM_PixelSequenceTag);
  // The offset table has to be there even when empty, because the first item is taken for it;
  // without it the first JPEG fragment would be skipped.
  sequence->insert(new DcmPixelItem(DCM_PixelItemTag));  // empty offset table
  for (const Bytes& part : parts) {
    auto* fragment = new DcmPixelItem(DCM_PixelItemTag);
    fragment->putUint8Array(part.data(), static_cast<unsigned long>(part.size()));
    sequence->insert(fragment);
  }
  auto* pixel_data = new DcmPixelData(DCM_PixelData);
  pixel_data->putOriginalRepresentation(transfer, nullptr, sequence);
  return pixel_data;
}

class Jpeg_files : public ::testing::Test {
 protected:
  // The uncompressed file, and a copy compressed by DCMTK's encoder.
  void write_pair(const Pixel_buffer& pixels, E_TransferSyntax transfer,
                  const DcmRepresentationParameter* parameter, std::string& plain,
                  std::string& compressed) {
    // The names are fixed, so a second call in the same test overwrites the first pair. An ASSERT
    // that fails in this helper leaves only the helper, and the calling test goes on with whatever
    // was written.
    plain = dir_.file("plain.dcm");
    compressed = dir_.file("compressed.dcm");
    Dicom_file_contents contents;
    contents.pixels = pixels;
    std::string error;
    ASSERT_TRUE(write_dicom_file(contents, plain, error)) << error;
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(plain.c_str()).good());
    // This compresses the data set in memory; saving it with the same transfer syntax then writes
    // the compressed form.
    ASSERT_TRUE(file.getDataset()->chooseRepresentation(transfer, parameter).good());
    ASSERT_TRUE(file.saveFile(compressed.c_str(), transfer).good());
  }
  // Rewrites the file's Pixel Data (or adds an icon image holding them).
  void put_fragments(const std::string& path, const std::vector<Bytes>& fragments,
                     bool as_icon = false) {
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.c_str()).good());
    DcmDataset* ds = file.getDataset();
    // The file is saved in the syntax it was loaded with, so the fragments must hold streams of
    // that same coding.
    const E_TransferSyntax transfer = ds->getOriginalXfer();
    DcmItem* target = ds;
    // The icon gets its own image description and pixel data in a nested item, while the main
    // Pixel Data stay as they were. A refusal then has to come from the icon.
    if (as_icon) {
      ASSERT_TRUE(ds->findOrCreateSequenceItem(DCM_IconImageSequence, target, 0).good());
      target->putAndInsertUint16(DCM_SamplesPerPixel, 1);
      target->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
      target->putAndInsertUint16(DCM_Rows, 5);
      target->putAndInsertUint16(DCM_Columns, 6);
      target->putAndInsertUint16(DCM_BitsAllocated, 8);
      target->putAndInsertUint16(DCM_BitsStored, 8);
      target->putAndInsertUint16(DCM_HighBit, 7);
      target->putAndInsertUint16(DCM_PixelRepresentation, 0);
    }
    // The second argument lets the new element replace an existing Pixel Data element; without it
    // the insertion into the main data set would fail. The data set owns the element from here on.
    ASSERT_TRUE(target->insert(encapsulated_pixel_data(transfer, fragments), true).good());
    ASSERT_TRUE(file.saveFile(path.c_str(), transfer).good());
  }
  // Expects the file to be refused and hands back the message. If the file is read after all, that
  // is reported here, and the test goes on.
  std::string read_error(const std::string& path) {
    std::string error;
    EXPECT_EQ(read_dicom_image(path, error), nullptr) << path;
    return error;
  }
  Temp_dir dir_;
};

struct Encoding_case {
  const char* name;
  int data_type;
  E_TransferSyntax transfer;
  const DcmRepresentationParameter* parameter;
};

TEST_F(Jpeg_files, EncodedFilesStillDecodeToTheOriginalPixelsWholeOrInFragments) {
  register_dicom_codecs();
  const DJ_RPLossless first_order;          // process 14, selection value 1
  const DJ_RPLossless predictor_six(6, 0);  // process 14, predictor 6
  const DJLSRepresentationParameter exact(0, OFTrue);
  // The rows point to the parameter objects above, which must therefore live as long as the table.
  const Encoding_case cases[] = {
      {"process 14 SV1, 16 bits", Pixel_storage::unsigned_16, EXS_JPEGProcess14SV1, &first_order},
      {"process 14 SV1, 8 bits", Pixel_storage::unsigned_8, EXS_JPEGProcess14SV1, &first_order},
      {"process 14, predictor 6", Pixel_storage::unsigned_16, EXS_JPEGProcess14, &predictor_six},
      {"jpeg-ls lossless", Pixel_storage::unsigned_16, EXS_JPEGLSLossless, &exact},
  };
  for (const Encoding_case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixel_buffer pixels = noise_pixels(40, 30, c.data_type);
    std::string plain, compressed;
    write_pair(pixels, c.transfer, c.parameter, plain, compressed);
    // Taken before the loop, since the second pass overwrites the compressed file with its
    // fragmented form.
    const Bytes stream = jpeg_stream(compressed);
    // More than 600 bytes leave over 400 after the head of 200, so pieces of 16 give at least 26
    // fragments in all.
    ASSERT_GT(stream.size(), 600u);

    // The unfragmented file has to be read first, as the pass with fragments rewrites it in place.
    for (const bool in_fragments : {false, true}) {
      SCOPED_TRACE(in_fragments ? "in fragments" : "whole");
      if (in_fragments) put_fragments(compressed, cut(stream, 200, 16));
      std::string error;
      const auto image = read_dicom_image(compressed, error);
      ASSERT_NE(image, nullptr) << error;
      ASSERT_EQ(image->get_width(), pixels.get_width());
      ASSERT_EQ(image->get_height(), pixels.get_height());
      // Differences are counted, so a bad decode gives one failure instead of up to 1200, one for
      // each pixel.
      std::size_t differing = 0;
      for (std::size_t i = 0; i < pixels.pixel_count(); ++i)
        differing += image->pixels().value_at(i) != pixels.value_at(i);
      EXPECT_EQ(differing, 0u);
    }
  }
}

std::string finding_path() {
  const std::filesystem::path source_dir = std::filesystem::path(__FILE__).parent_path() / "../..";
  // The ".." parts are resolved in the text alone, which gives a shorter path in the messages.
  return (source_dir / "fuzz/corpus/fuzz_dicom_load/jpeg_lossless_zero_length_marker_hang.dcm")
      .lexically_normal()
      .string();
}

struct Malformed_case {
  const char* name;
  // Changes the compressed file at the path, given the stream it holds. An empty function means
  // that the finding is read as it is.
  std::function<void(const std::string& path, const Bytes& stream)> spoil;
};

TEST_F(Jpeg_files, MalformedStreamsAreRefusedBeforeDcmtkDecodesThem) {
  register_dicom_codecs();
  const std::string finding = finding_path();
  ASSERT_TRUE(std::filesystem::exists(finding)) << finding;
  const Bytes finding_stream = jpeg_stream(finding);
  ASSERT_FALSE(finding_stream.empty());

  const DJ_RPLossless lossless;
  const Malformed_case cases[] = {
      {"the fuzz finding", {}},
      {"TEM leading a continuation fragment",
       [&](const std::string& path, const Bytes& stream) {
         std::vector<Bytes> fragments = cut(stream, 200, 64);
         // Goes in behind the first fragment, which keeps the real header, so these bytes are met
         // by the continuation walk. Four bytes keep the fragment's length even.
         fragments.insert(fragments.begin() + 1, Bytes{0xFF, 0x01, 0x00, 0x00});
         put_fragments(path, fragments);
       }},
      {"zero-length segment in the header",
       [&](const std::string& path, const Bytes& stream) {
         Bytes spoiled = join({soi, {0xFF, 0xC4, 0x00, 0x00}});
         // Skips the stream's own SOI, as the new beginning already has one and a second would be
         // a different fault.
         spoiled.insert(spoiled.end(), stream.begin() + 2, stream.end());
         put_fragments(path, {spoiled});
       }},
      {"the finding's stream in an icon image",
       [&](const std::string& path, const Bytes&) { put_fragments(path, {finding_stream}, true); }},
  };
  for (const Malformed_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Holds the finding's path unless the row spoils a file; write_pair() then replaces it with
    // the path of the new compressed copy.
    std::string path = finding;
    if (c.spoil) {
      std::string plain;
      write_pair(noise_pixels(40, 30, Pixel_storage::unsigned_8), EXS_JPEGProcess14SV1, &lossless,
                 plain, path);
      c.spoil(path, jpeg_stream(path));
    }
    const std::string error = read_error(path);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("cannot be decoded: malformed JPEG data"), std::string::npos) << error;
  }
}

// A frame header of 5 x 6 under Rows x Columns of 32,261 x 1,536 made DCMTK
// decode 758 bytes into 49.5 megapixels; a frame count beyond the frames
// held made it allocate them all.
TEST_F(Jpeg_files, FramesDifferingFromRowsColumnsOrNumberOfFramesAreRefused) {
  register_dicom_codecs();
  std::string error;
  const std::string amplified = dir_.file("amplified.dcm");
  ASSERT_TRUE(write_jpeg_size_mismatch_dicom(amplified, 32261, 1536, error)) << error;
  // The small size shows that the claimed dimensions are not backed by data; the refusal has to
  // come from comparing the headers.
  EXPECT_LT(std::filesystem::file_size(amplified), 1000u);
  std::string message = read_error(amplified);
  // The message puts columns before rows, while the call above takes rows first.
  EXPECT_NE(message.find("fragment 1: the JPEG frame is 6 x 5 pixels where Columns x Rows say "
                         "1536 x 32261"),
            std::string::npos)
      << message;

  const DJLSRepresentationParameter exact(0, OFTrue);
  std::string plain, compressed;
  write_pair(noise_pixels(40, 30, Pixel_storage::unsigned_16), EXS_JPEGLSLossless, &exact, plain,
             compressed);
  struct Spoil {
    const char* name;
    DcmTagKey tag;
    const char* value;
    const char* words;
  };
  // One row too many is enough for a refusal: the stream was encoded from 40 x 30 pixels, and the
  // data set will claim 31 rows.
  const Spoil spoils[] = {
      {"jpeg-ls rows", DCM_Rows, "31",
       "the JPEG frame is 40 x 30 pixels where Columns x Rows say 40 x 31"},
      {"frames", DCM_NumberOfFrames, "3", "Number of Frames says 3 where the pixel data holds 1"},
  };
  for (const Spoil& s : spoils) {
    SCOPED_TRACE(s.name);
    // Loaded again for each row and saved under a name of its own, so the changes do not add up.
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(compressed.c_str()).good());
    DcmDataset* ds = file.getDataset();
    // Rows is a binary 16-bit element and is set as a number, so the table's text is not used for
    // it; Number of Frames is stored as text.
    if (s.tag == DCM_Rows)
      ds->putAndInsertUint16(DCM_Rows, 31);
    else
      ds->putAndInsertString(s.tag, s.value);
    const std::string path = dir_.file(std::string(s.name) + ".dcm");
    ASSERT_TRUE(file.saveFile(path.c_str(), ds->getOriginalXfer()).good());
    message = read_error(path);
    EXPECT_NE(message.find(s.words), std::string::npos) << message;
  }
}

}  // namespace

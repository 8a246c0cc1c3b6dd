/*
 * Checks the headers of RLE compressed DICOM pixel data against what the image's layout calls for,
 * without decoding any segment. check_rle_pixel_data visits the encapsulated pixel data of a
 * dataset and passes those in RLE Lossless to check_fragments. That takes the fragments one by one
 * through check_rle_header and afterwards compares their number with the number of frames. The
 * first fault found ends the check and is put into words in why.
 */
#include "viewer/rle_pixel_check.h"

#include "viewer/encapsulated_pixel_data.h"

namespace {

// A 4-byte segment count and 15 offsets of 4 bytes each: 4 + 15 * 4 = 64.
constexpr std::size_t header_size = 64;
constexpr unsigned max_segments = 15;

// The caller must ensure that four bytes exist from at on. Each byte is widened before the shift,
// because a top byte of 0x80 or more would not fit a signed int when shifted by 24.
std::uint32_t read_le32(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
         static_cast<std::uint32_t>(data[at + 2]) << 16 |
         static_cast<std::uint32_t>(data[at + 3]) << 24;
}

unsigned segments_for(const Frame_layout& layout) {
  // Rounds up to whole bytes: 16 bits and one sample need 2 segments, 8 bits and three samples
  // need 3.
  const unsigned bytes_per_sample = (layout.bits_allocated + 7u) / 8u;
  return static_cast<unsigned>(layout.samples_per_pixel) * bytes_per_sample;
}

bool check_fragments(DcmPixelSequence* sequence, const Frame_layout& layout, std::string& why) {
  const unsigned expected = segments_for(layout);
  // Item 0 is the basic offset table; each frame's fragment follows it.
  DcmObject* object = sequence->nextInContainer(nullptr);
  Sint32 frames = 0;
  // The condition steps forward before the body runs, so the offset table is skipped and index 1
  // names the first real fragment. An empty sequence leaves the count at 0.
  for (unsigned long index = 1; object != nullptr && (object = sequence->nextInContainer(object));
       ++index) {
    const std::string name = "fragment " + std::to_string(index);
    std::span<const std::uint8_t> data;
    if (!fragment_bytes(object, data)) {
      why = name + " cannot be read";
      return false;
    }
    const Rle_header_fault fault = check_rle_header(data, expected);
    if (fault != Rle_header_fault::none) {
      why = name + ": " + rle_header_fault_text(fault);
      return false;
    }
    ++frames;
  }
  // Only too few fragments are a fault; more fragments than frames pass, though their headers are
  // checked too.
  if (frames < layout.frames) {
    why = "Number of Frames says " + std::to_string(layout.frames) +
          " where the pixel data holds " + std::to_string(frames);
    return false;
  }
  return true;
}

}  // namespace

const char* rle_header_fault_text(Rle_header_fault fault) {
  switch (fault) {
    case Rle_header_fault::none:
      return "no fault";
    case Rle_header_fault::short_header:
      return "the RLE header is shorter than 64 bytes";
    case Rle_header_fault::segment_count:
      return "the RLE header does not hold one segment per byte of each sample";
    case Rle_header_fault::first_offset:
      return "the first RLE segment does not start after the header";
    case Rle_header_fault::offsets_not_rising:
      return "an RLE segment starts before the end of the one before it";
    case Rle_header_fault::offset_beyond_data:
      return "an RLE segment starts beyond the end of the fragment";
  }
  return "unknown fault";
}

Rle_header_fault check_rle_header(std::span<const std::uint8_t> fragment,
                                  unsigned expected_segments) {
  // Must come first: it makes all the reads below valid, the last possible one being bytes 60 to
  // 63.
  if (fragment.size() < header_size) return Rle_header_fault::short_header;
  const std::uint32_t segments = read_le32(fragment, 0);
  // The upper limit counts even when the expected number agrees, since a layout could ask for more
  // segments than the header has offsets.
  if (segments == 0 || segments > max_segments || segments != expected_segments)
    return Rle_header_fault::segment_count;
  std::uint32_t previous = 0;
  // In a 900-byte fragment with two segments, offsets 64 and 500 pass, 64 and 64 do not rise, and
  // 64 and 900 start beyond the data. Offsets past the segment count are not looked at.
  for (std::uint32_t s = 0; s < segments; ++s) {
    const std::uint32_t offset = read_le32(fragment, 4 + 4 * s);
    if (s == 0 && offset != header_size) return Rle_header_fault::first_offset;
    if (s > 0 && offset <= previous) return Rle_header_fault::offsets_not_rising;
    if (offset >= fragment.size()) return Rle_header_fault::offset_beyond_data;
    previous = offset;
  }
  return Rle_header_fault::none;
}

bool check_rle_pixel_data(DcmItem* dataset, std::string& why) {
  return for_each_encapsulated_pixel_data(
      dataset,
      [&why](DcmPixelSequence* sequence, E_TransferSyntax transfer, const Frame_layout& layout) {
        // Pixel data in any other transfer syntax passes unchecked.
        return transfer != EXS_RLELossless || check_fragments(sequence, layout, why);
      });
}

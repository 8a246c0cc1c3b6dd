// Checks the segment tables of RLE compressed pixel data before DCMTK
// decodes it. DCMTK's RLE decoder takes the segment offsets of a frame's
// header as they stand, so an offset beyond the fragment makes it read
// outside the fragment's bytes; such data is refused first.
//
// Each frame is one fragment. Its header is 16 little-endian 32-bit
// numbers: the number of segments (one per byte of each sample: samples per
// pixel times the bytes of Bits Allocated, at most 15), then the offset of
// each segment from the fragment's start; the first segment starts right
// after the header, and each one starts after the one before and within the
// fragment.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class DcmItem;

enum class Rle_header_fault {
  none,
  short_header,        // fewer than 64 bytes
  segment_count,       // not the number of segments the samples need
  first_offset,        // the first segment does not start after the header
  offsets_not_rising,  // a segment starts before the end of the one before
  offset_beyond_data,  // a segment starts at or after the fragment's end
};

const char* rle_header_fault_text(Rle_header_fault fault);

// The fault of one frame's fragment, for `expected_segments` segments.
Rle_header_fault check_rle_header(std::span<const std::uint8_t> fragment,
                                  unsigned expected_segments);

// False with `why` naming the fragment and its fault. Pixel data that is
// not RLE compressed passes unchecked. There must be as many fragments as
// Number of Frames says.
bool check_rle_pixel_data(DcmItem* dataset, std::string& why);

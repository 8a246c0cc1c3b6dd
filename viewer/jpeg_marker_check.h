// A bounded walk over the marker segments of a JPEG or JPEG-LS stream, run
// on each fragment of compressed pixel data before DCMTK sees it. DCMTK's
// JPEG decoder walks the same markers of a frame's first fragment to find the
// sample precision, and that walk never returns on some malformed streams (it
// does not step over a TEM marker); DCMTK cannot be told to stop, so such
// data has to be refused before it gets there.
#pragma once

#include <cstdint>
#include <span>

// Which frame headers a stream may carry: SOF0-SOF15 or SOF55.
enum class Jpeg_coding { itu_t81, jpeg_ls };

enum class Jpeg_marker_fault {
  none,
  no_start_of_image,   // the stream does not begin with SOI
  marker_expected,     // a byte other than 0xFF where a marker must start
  truncated_marker,    // the data ends inside a marker or its length field
  short_segment,       // a segment length below 2 (the length counts itself)
  segment_past_end,    // a segment running past the end of the data
  unexpected_marker,   // a stuffed zero, reserved code, SOI or EOI in the header
  temporary_marker,    // TEM ahead of the scan, which DCMTK's walk cannot pass
  scan_before_frame,   // SOS with no frame header of the stream's coding before it
  short_frame_header,  // a frame header too short to hold the frame's size
  no_start_of_scan,    // the data ends before SOS
};

// What a frame header says of the frame the stream decodes to.
struct Jpeg_frame_size {
  int rows = 0;  // 0 in T.81 when a DNL marker after the first scan gives it
  int columns = 0;
  int components = 0;
};

// Checks the head of a frame's first fragment: SOI, then marker segments (and
// standalone markers, fill bytes included) up to the first SOS, with a frame
// header before it. Only the header is walked: the scan's entropy-coded data
// is left to the decoder. When the header is well-formed, `frame` (if given)
// receives the first frame header's size.
Jpeg_marker_fault check_jpeg_header(std::span<const std::uint8_t> data, Jpeg_coding coding,
                                    Jpeg_frame_size* frame = nullptr);

// Checks the markers that may lead a fragment continuing a frame of a T.81
// stream (restart markers, tables between scans, EOI): the walk ends at the
// first byte that is not a marker, at a stuffed zero or at the end of the
// fragment, and a segment may run on into the next fragment. Refuses what
// DCMTK's walk would stall on if it took this fragment to start a frame. Not
// for JPEG-LS, whose scan data holds 0xFF followed by any byte below 0x80.
Jpeg_marker_fault check_jpeg_continuation(std::span<const std::uint8_t> data);

// A short description for messages, e.g. "a marker segment length below 2".
const char* jpeg_marker_fault_text(Jpeg_marker_fault fault);

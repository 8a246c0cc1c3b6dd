#include "viewer/jpeg_marker_check.h"

#include <cstddef>

namespace {

constexpr std::uint8_t marker_prefix = 0xFF;
constexpr std::uint8_t stuffed_zero = 0x00;
constexpr std::uint8_t tem = 0x01;
constexpr std::uint8_t soi = 0xD8;
constexpr std::uint8_t eoi = 0xD9;
constexpr std::uint8_t sos = 0xDA;
constexpr std::uint8_t sof55 = 0xF7;

bool is_restart(std::uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

// 0x02-0xBF are reserved; none of them carries a length.
bool is_reserved(std::uint8_t code) { return code >= 0x02 && code <= 0xBF; }

// Codes followed by no length field.
bool is_standalone(std::uint8_t code) {
  return code == stuffed_zero || code == tem || code == soi || code == eoi || is_restart(code) ||
         is_reserved(code);
}

// SOF0-SOF15 without DHT (C4), JPG (C8) and DAC (CC); these are also the
// codes at which DCMTK's precision walk stops.
bool is_frame_header(std::uint8_t code, Jpeg_coding coding) {
  if (coding == Jpeg_coding::jpeg_ls) return code == sof55;
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// One marker starting at a 0xFF byte: its code and where the next one begins.
struct Marker {
  std::uint8_t code = 0;
  std::size_t segment = 0;  // where the length field of a segment starts
  std::size_t next = 0;
  Jpeg_marker_fault fault = Jpeg_marker_fault::none;
};

Marker read_marker(std::span<const std::uint8_t> data, std::size_t pos) {
  Marker marker;
  // Any number of 0xFF fill bytes may precede a marker code.
  while (pos + 1 < data.size() && data[pos + 1] == marker_prefix) ++pos;
  if (pos + 1 >= data.size()) {
    marker.fault = Jpeg_marker_fault::truncated_marker;
    return marker;
  }
  marker.code = data[pos + 1];
  pos += 2;
  if (is_standalone(marker.code)) {
    marker.next = pos;
    return marker;
  }
  if (data.size() - pos < 2) {
    marker.fault = Jpeg_marker_fault::truncated_marker;
    return marker;
  }
  const std::size_t length = static_cast<std::size_t>(data[pos]) << 8 | data[pos + 1];
  marker.segment = pos;
  if (length < 2)
    marker.fault = Jpeg_marker_fault::short_segment;
  else if (length > data.size() - pos)
    marker.fault = Jpeg_marker_fault::segment_past_end;
  marker.next = pos + length;
  return marker;
}

constexpr std::size_t frame_header_size = 8;

// The segment from its length field on: length (2), precision (1), lines
// (2), samples per line (2), components (1).
Jpeg_frame_size read_frame_size(std::span<const std::uint8_t> segment) {
  Jpeg_frame_size size;
  size.rows = segment[3] << 8 | segment[4];
  size.columns = segment[5] << 8 | segment[6];
  size.components = segment[7];
  return size;
}

}  // namespace

Jpeg_marker_fault check_jpeg_header(std::span<const std::uint8_t> data, Jpeg_coding coding,
                                    Jpeg_frame_size* frame) {
  if (data.size() < 2 || data[0] != marker_prefix || data[1] != soi)
    return Jpeg_marker_fault::no_start_of_image;
  bool frame_seen = false;
  std::size_t pos = 2;
  // Every step moves forward by at least two bytes.
  while (pos < data.size()) {
    if (data[pos] != marker_prefix) return Jpeg_marker_fault::marker_expected;
    const Marker marker = read_marker(data, pos);
    if (marker.fault != Jpeg_marker_fault::none) return marker.fault;
    if (marker.code == tem) return Jpeg_marker_fault::temporary_marker;
    if (marker.code == stuffed_zero || marker.code == soi || marker.code == eoi ||
        is_reserved(marker.code))
      return Jpeg_marker_fault::unexpected_marker;
    if (is_frame_header(marker.code, coding)) {
      const auto segment = data.subspan(marker.segment, marker.next - marker.segment);
      if (segment.size() < frame_header_size) return Jpeg_marker_fault::short_frame_header;
      if (frame != nullptr && !frame_seen) *frame = read_frame_size(segment);
      frame_seen = true;
    }
    if (marker.code == sos)
      return frame_seen ? Jpeg_marker_fault::none : Jpeg_marker_fault::scan_before_frame;
    pos = marker.next;
  }
  return Jpeg_marker_fault::no_start_of_scan;
}

Jpeg_marker_fault check_jpeg_continuation(std::span<const std::uint8_t> data) {
  std::size_t pos = 0;
  while (pos < data.size() && data[pos] == marker_prefix) {
    const Marker marker = read_marker(data, pos);
    // A marker cut by the fragment's end goes on in the next fragment.
    if (marker.fault == Jpeg_marker_fault::truncated_marker ||
        marker.fault == Jpeg_marker_fault::segment_past_end)
      return Jpeg_marker_fault::none;
    if (marker.fault != Jpeg_marker_fault::none) return marker.fault;
    if (marker.code == stuffed_zero) return Jpeg_marker_fault::none;  // entropy-coded data
    if (marker.code == tem) return Jpeg_marker_fault::temporary_marker;
    if (is_reserved(marker.code)) return Jpeg_marker_fault::unexpected_marker;
    pos = marker.next;
  }
  return Jpeg_marker_fault::none;
}

const char* jpeg_marker_fault_text(Jpeg_marker_fault fault) {
  switch (fault) {
    case Jpeg_marker_fault::none:
      return "well-formed";
    case Jpeg_marker_fault::no_start_of_image:
      return "no start-of-image marker at the start";
    case Jpeg_marker_fault::marker_expected:
      return "a byte other than 0xFF where a marker must start";
    case Jpeg_marker_fault::truncated_marker:
      return "the data ends inside a marker";
    case Jpeg_marker_fault::short_segment:
      return "a marker segment length below 2";
    case Jpeg_marker_fault::segment_past_end:
      return "a marker segment running past the end of the fragment";
    case Jpeg_marker_fault::unexpected_marker:
      return "a marker that cannot appear before the scan";
    case Jpeg_marker_fault::temporary_marker:
      return "a TEM marker before the scan";
    case Jpeg_marker_fault::scan_before_frame:
      return "a start-of-scan before any frame header";
    case Jpeg_marker_fault::short_frame_header:
      return "a frame header too short to give the frame's size";
    case Jpeg_marker_fault::no_start_of_scan:
      return "no start-of-scan before the end of the fragment";
  }
  return "malformed";
}

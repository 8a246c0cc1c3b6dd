// The byte image of an enhanced metafile: its header and the framing of
// its records (each record a type and a size, the first the header, the
// last the end-of-file record). Pure functions over bytes, for pictures
// that come from stored records and other workstations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace emf_record {
inline constexpr std::uint32_t header = 1;
inline constexpr std::uint32_t eof = 14;
}  // namespace emf_record

// The largest picture taken: far beyond what a plug-in draws over one
// image, small enough that a damaged record never makes a large allocation.
inline constexpr std::size_t max_picture_bytes = 16u * 1024u * 1024u;

struct Emf_rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

struct Emf_header {
  Emf_rect bounds;  // device pixels
  Emf_rect frame;   // 0.01 mm
  std::uint32_t header_size = 0;
  std::uint32_t n_bytes = 0;
  std::uint32_t n_records = 0;
  std::int32_t device_cx = 0;  // reference device, pixels
  std::int32_t device_cy = 0;
  std::int32_t millimeters_cx = 0;  // reference device, millimetres
  std::int32_t millimeters_cy = 0;
  std::int32_t micrometers_cx = 0;  // 0 when the header does not hold them
  std::int32_t micrometers_cy = 0;
};

// Offsets of the header fields that playback rewrites.
inline constexpr std::size_t emf_header_bounds_offset = 8;
inline constexpr std::size_t emf_header_n_bytes_offset = 48;
inline constexpr std::size_t emf_header_n_records_offset = 52;

std::uint32_t read_u32(const std::uint8_t* p);
std::int32_t read_i32(const std::uint8_t* p);
void write_u32(std::uint8_t* p, std::uint32_t value);

// Reads the header; false with `why` when the bytes do not start with one.
bool read_emf_header(const std::uint8_t* bits, std::size_t size, Emf_header& header,
                     std::string& why);
// Checks the whole picture: its header, then records of at least 8 bytes,
// sizes a multiple of 4 that stay inside the picture, as many as the header
// counts, the last the end-of-file record, and the header's byte count the
// picture's size. At most max_picture_bytes.
bool check_emf(const std::uint8_t* bits, std::size_t size, std::string& why);

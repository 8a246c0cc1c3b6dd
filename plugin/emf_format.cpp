/*
 * Decodes the little-endian header of an enhanced metafile and walks its chain of records without
 * reading outside the given bytes. check_emf limits the size first, lets read_emf_header fill an
 * Emf_header, then steps from record to record and compares what it finds with the header's
 * counts. A failed test ends the work with a text in `why`.
 */
#include "plugin/emf_format.h"

namespace {

constexpr std::size_t min_header_size = 88;  // up to the reference device's millimetres
constexpr std::size_t micrometers_end = 108;
constexpr std::size_t record_frame_size = 8;
constexpr std::uint32_t emf_signature = 0x464D4520;  // " EMF"

Emf_rect read_rect(const std::uint8_t* p) {
  return {read_i32(p), read_i32(p + 4), read_i32(p + 8), read_i32(p + 12)};
}

}  // namespace

std::uint32_t read_u32(const std::uint8_t* p) {
  // Each byte is widened before its shift, because p[3] << 24 on a promoted int would reach the
  // sign bit from 0x80 up. The bytes 20 45 4D 46 give 0x464D4520 whatever the host's byte order.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t read_i32(const std::uint8_t* p) { return static_cast<std::int32_t>(read_u32(p)); }

void write_u32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool read_emf_header(const std::uint8_t* bits, std::size_t size, Emf_header& header,
                     std::string& why) {
  header = {};
  if (bits == nullptr || size < min_header_size) {
    why = "shorter than a metafile header";
    return false;
  }
  header.header_size = read_u32(bits + 4);
  if (read_u32(bits) != emf_record::header || header.header_size < min_header_size ||
      header.header_size > size || read_u32(bits + 40) != emf_signature) {
    why = "no metafile header";
    return false;
  }
  header.bounds = read_rect(bits + emf_header_bounds_offset);
  header.frame = read_rect(bits + 24);
  header.n_bytes = read_u32(bits + emf_header_n_bytes_offset);
  header.n_records = read_u32(bits + emf_header_n_records_offset);
  header.device_cx = read_i32(bits + 72);
  header.device_cy = read_i32(bits + 76);
  header.millimeters_cx = read_i32(bits + 80);
  header.millimeters_cy = read_i32(bits + 84);
  // The test above keeps header_size within size, so 108 or more proves that bytes 100 to 107 can
  // be read; a shorter header leaves both fields 0.
  if (header.header_size >= micrometers_end) {
    header.micrometers_cx = read_i32(bits + 100);
    header.micrometers_cy = read_i32(bits + 104);
  }
  return true;
}

bool check_emf(const std::uint8_t* bits, std::size_t size, std::string& why) {
  if (size > max_picture_bytes) {
    why = "larger than " + std::to_string(max_picture_bytes) + " bytes";
    return false;
  }
  Emf_header header;
  if (!read_emf_header(bits, size, header, why)) return false;
  if (header.n_bytes != size) {
    why = "the header counts " + std::to_string(header.n_bytes) + " bytes, the picture has " +
          std::to_string(size);
    return false;
  }
  std::size_t offset = 0;
  std::size_t records = 0;
  std::uint32_t type = 0;
  // A header of 88 bytes and a closing record of 20 make 108: offset goes 0, 88, 108 and records
  // ends at 2, which the header must count too.
  while (offset < size) {
    if (size - offset < record_frame_size) {
      why = "a record is cut off at byte " + std::to_string(offset);
      return false;
    }
    type = read_u32(bits + offset);
    const std::uint32_t record_size = read_u32(bits + offset + 4);
    // A size of 0 would keep the loop in place for ever. Comparing with the bytes left, rather
    // than adding to offset first, cannot overflow.
    if (record_size < record_frame_size || record_size % 4 != 0 || record_size > size - offset) {
      why = "record " + std::to_string(records) + " has a size of " + std::to_string(record_size) +
            " bytes";
      return false;
    }
    // Fails both ways: for a first record of another type and for a header type further on.
    if ((records == 0) != (type == emf_record::header)) {
      why =
          "record " + std::to_string(records) + " is misplaced (type " + std::to_string(type) + ")";
      return false;
    }
    offset += record_size;
    ++records;
  }
  if (type != emf_record::eof) {
    why = "no end-of-file record";
    return false;
  }
  if (records != header.n_records) {
    why = "the header counts " + std::to_string(header.n_records) + " records, the picture has " +
          std::to_string(records);
    return false;
  }
  return true;
}

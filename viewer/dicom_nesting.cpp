#include "viewer/dicom_nesting.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr std::uint32_t undefined_length = 0xFFFFFFFFu;
constexpr std::uint16_t item_group = 0xFFFE;
constexpr std::uint16_t item_start = 0xE000;
constexpr std::uint16_t item_end = 0xE00D;
constexpr std::uint16_t sequence_end = 0xE0DD;
constexpr std::streamoff meta_start = 132;  // preamble and "DICM"

// Explicit VRs with a reserved field and a four-byte length.
bool has_long_length(const char vr[2]) {
  static constexpr std::array<const char*, 13> long_vrs = {"OB", "OW", "OF", "SQ", "UT", "UN", "OD",
                                                           "OL", "OV", "UC", "UR", "SV", "UV"};
  for (const char* v : long_vrs)
    if (vr[0] == v[0] && vr[1] == v[1]) return true;
  return false;
}

class Reader {
 public:
  explicit Reader(const std::string& path) : in_m(path, std::ios::binary) {
    in_m.seekg(0, std::ios::end);
    size_m = in_m.tellg();
    in_m.seekg(0, std::ios::beg);
  }
  bool ok() const { return static_cast<bool>(in_m) && size_m >= 0; }
  std::streamoff size() const { return size_m; }
  std::streamoff position() const { return position_m; }
  bool read(void* out, std::size_t n) {
    if (position_m + static_cast<std::streamoff>(n) > size_m) return false;
    in_m.seekg(position_m);
    in_m.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
    position_m += static_cast<std::streamoff>(n);
    return static_cast<bool>(in_m);
  }
  void skip(std::uint32_t n) { position_m += n; }
  void seek(std::streamoff to) { position_m = to; }

 private:
  std::ifstream in_m;
  std::streamoff size_m = -1;
  std::streamoff position_m = 0;
};

struct Syntax {
  bool explicit_vr = true;
  bool big_endian = false;
};

std::uint16_t u16(const unsigned char* p, bool big) {
  return big ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
             : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}
std::uint32_t u32(const unsigned char* p, bool big) {
  return big ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
                p[3])
             : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 |
                p[0]);
}

// Reads the meta group (always explicit little endian); leaves the reader at
// the data set and gives its transfer syntax UID.
bool read_meta(Reader& in, std::string& transfer) {
  in.seek(meta_start);
  while (true) {
    const std::streamoff start = in.position();
    unsigned char head[8];
    if (!in.read(head, sizeof head)) return false;
    if (u16(head, false) != 0x0002) {
      in.seek(start);
      return true;
    }
    const char vr[2] = {static_cast<char>(head[4]), static_cast<char>(head[5])};
    std::uint32_t length = u16(head + 6, false);
    if (has_long_length(vr)) {
      unsigned char more[4];
      if (!in.read(more, sizeof more)) return false;
      length = u32(more, false);
    }
    if (length == undefined_length) return false;
    if (u16(head + 2, false) == 0x0010 && length < 128) {
      char uid[128] = {};
      if (!in.read(uid, length)) return false;
      transfer.assign(uid, strnlen(uid, length));
      while (!transfer.empty() && (transfer.back() == ' ' || transfer.back() == '\0'))
        transfer.pop_back();
    } else {
      in.skip(length);
    }
  }
}

enum class Container { sequence, pixel_sequence, item };

struct Open {
  Container kind;
  std::streamoff end;  // -1: undefined length, closed by a delimiter
};

}  // namespace

bool check_dicom_nesting(const std::string& path, int max_depth, std::string& why) {
  Reader in(path);
  std::string transfer;
  if (!in.ok() || !read_meta(in, transfer)) return true;  // DCMTK reports it
  if (transfer == UID_DeflatedExplicitVRLittleEndianTransferSyntax) {
    why = "the deflated transfer syntax is not supported";
    return false;
  }
  Syntax syntax;
  syntax.explicit_vr = transfer != UID_LittleEndianImplicitTransferSyntax;
  syntax.big_endian = transfer == UID_BigEndianExplicitTransferSyntax;

  std::vector<Open> open;
  while (in.position() < in.size()) {
    while (!open.empty() && open.back().end >= 0 && in.position() >= open.back().end)
      open.pop_back();
    unsigned char head[8];
    if (!in.read(head, sizeof head)) return true;
    const std::uint16_t group = u16(head, syntax.big_endian);
    const std::uint16_t element = u16(head + 2, syntax.big_endian);
    if (group == item_group) {
      const std::uint32_t length = u32(head + 4, syntax.big_endian);
      if (element == item_start) {
        const bool raw = !open.empty() && open.back().kind == Container::pixel_sequence;
        if (raw) {
          if (length == undefined_length) return true;
          in.skip(length);  // a fragment of compressed pixel data
          continue;
        }
        open.push_back({Container::item, length == undefined_length ? -1 : in.position() + length});
      } else if (element == item_end) {
        if (!open.empty() && open.back().kind == Container::item) open.pop_back();
      } else if (element == sequence_end) {
        if (!open.empty() && open.back().kind == Container::item) open.pop_back();
        if (!open.empty()) open.pop_back();
      }
    } else {
      bool sequence = false;
      std::uint32_t length = 0;
      if (syntax.explicit_vr) {
        const char vr[2] = {static_cast<char>(head[4]), static_cast<char>(head[5])};
        sequence = vr[0] == 'S' && vr[1] == 'Q';
        length = u16(head + 6, syntax.big_endian);
        if (has_long_length(vr)) {
          unsigned char more[4];
          if (!in.read(more, sizeof more)) return true;
          length = u32(more, syntax.big_endian);
        }
      } else {
        length = u32(head + 4, false);
        sequence = DcmTag(group, element).getEVR() == EVR_SQ;
      }
      if (sequence || length == undefined_length) {
        // An undefined length holds items: fragments of compressed pixel
        // data in Pixel Data, nested data sets anywhere else (a sequence
        // read as UN); either way a delimiter closes it.
        const bool pixels = !sequence && group == 0x7FE0 && element == 0x0010;
        open.push_back({pixels ? Container::pixel_sequence : Container::sequence,
                        length == undefined_length ? -1 : in.position() + length});
      } else {
        in.skip(length);
      }
    }
    if (static_cast<int>(open.size()) > max_depth) {
      why = "sequences are nested more than " + std::to_string(max_depth) + " deep";
      return false;
    }
  }
  return true;
}

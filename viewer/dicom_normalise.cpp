/*
 * Sorts a file by its first bytes into one to be read as it stands, one to be refused, or one to
 * be rewritten as a temporary copy with a preamble and a meta header. The copy is made when the
 * data set is deflated, or when the file starts directly with a meta header or a data set. The
 * first 64 KiB or so settle the transfer syntax and where the data set starts; the file is then
 * read again from that offset, and either copied byte for byte or inflated behind the new header.
 * The temporary file deletes itself on failure, so it must be written, closed and only then kept.
 */
#include "viewer/dicom_normalise.h"

#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t preamble_size = 128;
constexpr std::size_t max_meta_size = 64 * 1024;
constexpr const char* explicit_little = "1.2.840.10008.1.2.1";
constexpr const char* implicit_little = "1.2.840.10008.1.2";
constexpr const char* explicit_big = "1.2.840.10008.1.2.2";
constexpr const char* deflated = "1.2.840.10008.1.2.1.99";

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint16_t be16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t le32(const unsigned char* p) {
  // Each byte is widened before the shift: a top byte of 0x80 or more shifted by 24 would not fit
  // a signed int.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool is_known_vr(const unsigned char* p) {
  static constexpr std::array<const char*, 34> vrs = {
      "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT",
      "OB", "OD", "OF", "OL", "OV", "OW", "PN", "SH", "SL", "SQ", "SS", "ST",
      "SV", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT", "UV"};
  for (const char* vr : vrs)
    if (p[0] == static_cast<unsigned char>(vr[0]) && p[1] == static_cast<unsigned char>(vr[1]))
      return true;
  return false;
}

// In explicit VR these types have two reserved bytes and then a 32-bit length, 12 header bytes in
// all; the others have a 16-bit length straight after the VR, 8 in all.
bool has_long_length(const unsigned char* vr) {
  static constexpr std::array<const char*, 13> vrs = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                                      "SV", "UC", "UN", "UR", "UT", "UV"};
  for (const char* v : vrs)
    if (vr[0] == static_cast<unsigned char>(v[0]) && vr[1] == static_cast<unsigned char>(v[1]))
      return true;
  return false;
}

// Groups a data set may begin with (identifying and patient groups first).
bool plausible_first_group(std::uint16_t group) {
  // The range also tells the byte orders apart: group 0x0008 read the wrong way round is 0x0800,
  // far above 0x0028, so a file cannot pass in both orders.
  return group >= 0x0002 && group <= 0x0028 && group % 2 == 0;
}

// Filled by scan_meta and to be used only when that returns true; transfer_syntax stays empty if
// the group names none.
struct Meta_scan {
  std::string transfer_syntax;
  std::size_t data_set_offset = 0;  // first byte after the meta group
};

// Walks the explicit little-endian meta group that starts at `offset`.
bool scan_meta(const std::vector<unsigned char>& head, std::size_t offset, Meta_scan& scan) {
  std::size_t p = offset;
  while (p + 8 <= head.size()) {
    // The first element of another group is where the data set starts. The group length element is
    // stepped over like the rest, its value unused.
    if (le16(&head[p]) != 0x0002) break;
    const std::uint16_t element = le16(&head[p + 2]);
    std::size_t header = 8;
    std::uint32_t length = 0;
    if (has_long_length(&head[p + 4])) {
      if (p + 12 > head.size()) return false;
      length = le32(&head[p + 8]);
      header = 12;
    } else {
      length = le16(&head[p + 6]);
    }
    // An undefined length, or a value running past the bytes held in `head`, makes the scan fail,
    // so a meta group larger than the buffer is not accepted.
    if (length == 0xFFFFFFFFu || p + header + length > head.size()) return false;
    if (element == 0x0010) {
      scan.transfer_syntax.assign(reinterpret_cast<const char*>(&head[p + header]), length);
      // UIDs are padded to even length; without stripping the padding the comparison with the
      // constants above would fail.
      while (!scan.transfer_syntax.empty() &&
             (scan.transfer_syntax.back() == '\0' || scan.transfer_syntax.back() == ' '))
        scan.transfer_syntax.pop_back();
    }
    // A 2-byte OB value moves on by 12 + 2 = 14 bytes, a 20-byte UI value by 8 + 20 = 28.
    p += header + length;
  }
  scan.data_set_offset = p;
  return true;
}

// A file beside the temporary files, opened exclusively; removed again
// unless `keep` was called.
class Copy_file {
 public:
  Copy_file() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "overlay-viewer-dicom-XXXXXX").string();
    // mkstemp fills in the X's in place, so `pattern` holds the real name afterwards.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    file_m = fdopen(fd, "wb");
    if (file_m == nullptr) {
      // Without a FILE nothing owns the descriptor, and path_m is still empty, so the destructor
      // would clean up neither.
      close(fd);
      std::remove(pattern.c_str());
      return;
    }
    path_m = pattern;
  }
  Copy_file(const Copy_file&) = delete;
  Copy_file& operator=(const Copy_file&) = delete;
  ~Copy_file() {
    if (file_m != nullptr) std::fclose(file_m);
    if (!kept_m && !path_m.empty()) std::remove(path_m.c_str());
  }
  bool ok() const { return file_m != nullptr; }
  bool write(const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file_m) == size;
  }
  // Closing flushes what is still buffered, so a full disk may show only here. Clearing file_m
  // stops the destructor from closing twice; no write may follow.
  bool finish() {
    const bool closed = std::fclose(file_m) == 0;
    file_m = nullptr;
    return closed;
  }
  // From here on, deleting the file is up to whoever receives the path.
  std::string keep() {
    kept_m = true;
    return path_m;
  }

 private:
  std::FILE* file_m = nullptr;
  std::string path_m;
  bool kept_m = false;
};

void put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xff));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Preamble, prefix and a meta header naming the transfer syntax.
std::vector<unsigned char> plain_header(const std::string& transfer_syntax) {
  // An odd-length UID gets a trailing NUL: the 19 characters of explicit little endian become 20.
  std::string uid = transfer_syntax;
  if (uid.size() % 2 != 0) uid.push_back('\0');
  std::vector<unsigned char> group;
  put16(group, 0x0002);
  put16(group, 0x0001);
  group.push_back('O');
  group.push_back('B');
  // The two reserved bytes of an OB header, before its 32-bit length.
  put16(group, 0);
  put32(group, 2);
  group.push_back(0);
  group.push_back(1);
  put16(group, 0x0002);
  put16(group, 0x0010);
  group.push_back('U');
  group.push_back('I');
  put16(group, static_cast<std::uint16_t>(uid.size()));
  group.insert(group.end(), uid.begin(), uid.end());

  std::vector<unsigned char> out(preamble_size, 0);
  out.insert(out.end(), {'D', 'I', 'C', 'M'});
  put16(out, 0x0002);
  put16(out, 0x0000);
  out.push_back('U');
  out.push_back('L');
  put16(out, 4);
  // The group length counts the bytes after its own element, which is why `group` is built first.
  // For explicit little endian that is 14 + 28 = 42, and the whole header takes 128 + 4 + 12 + 42
  // = 186 bytes.
  put32(out, static_cast<std::uint32_t>(group.size()));
  out.insert(out.end(), group.begin(), group.end());
  return out;
}

bool copy_rest(std::ifstream& in, std::size_t from, Copy_file& copy) {
  // Reading the head of a short file leaves the stream in a failed state, in which seekg would do
  // nothing.
  in.clear();
  in.seekg(static_cast<std::streamoff>(from));
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (!copy.write(buffer.data(), static_cast<std::size_t>(in.gcount()))) return false;
  }
  // The last, partial read sets the fail bit too, but its bytes have been written; a stop for any
  // reason other than the end of the file is a failure.
  return in.eof();
}

// Inflates the raw deflate stream from `from` to the end of the file.
bool inflate_rest(std::ifstream& in, std::size_t from, Copy_file& copy, std::string& why) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(from));
  z_stream z{};
  // Negative window bits tell zlib to expect raw deflate data, with no zlib header or checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    why = "cannot start inflating the deflated data set";
    return false;
  }
  // Declared only after the init succeeded, so that every return below releases zlib's state.
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
  std::vector<unsigned char> input(1 << 16);
  std::vector<unsigned char> output(1 << 16);
  std::uint64_t total = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(input.size()));
    const auto got = static_cast<uInt>(in.gcount());
    if (got == 0) break;  // the stream ends with the file
    z.next_in = input.data();
    z.avail_in = got;
    // One input block can inflate to many output blocks. Bytes after the stream's end mark are
    // ignored.
    while (z.avail_in > 0 && status != Z_STREAM_END) {
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      status = inflate(&z, Z_NO_FLUSH);
      // Z_BUF_ERROR only means that no progress was possible, so it does not count as corruption;
      // the break below keeps it from looping forever.
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        why = "the deflated data set is corrupt (" +
              std::string(z.msg != nullptr ? z.msg : "zlib") + ")";
        return false;
      }
      const std::size_t made = output.size() - z.avail_out;
      total += made;
      // Tested before the write, so the inflated data in the copy never exceeds the bound, however
      // strongly the input is compressed.
      if (total > max_inflated_dicom_size) {
        why = "the deflated data set inflates to more than " +
              std::to_string(max_inflated_dicom_size >> 20) + " MiB";
        return false;
      }
      if (!copy.write(output.data(), made)) {
        why = "cannot write the inflated data set";
        return false;
      }
      if (status == Z_BUF_ERROR && made == 0) break;
    }
  }
  if (total == 0) {
    why = "the deflated data set is empty or corrupt";
    return false;
  }
  return true;
}

}  // namespace

Dicom_file_form normalise_dicom_file(const std::string& path, std::string& copy_path,
                                     std::string& error) {
  // Stays empty unless the result is `rewritten`.
  copy_path.clear();
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a directory, not a DICOM file";
    return Dicom_file_form::refused;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open file";
    return Dicom_file_form::refused;
  }
  std::vector<unsigned char> head(preamble_size + 4 + max_meta_size);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // Cut to the bytes really read; the size tests below and in scan_meta rely on it.
  head.resize(static_cast<std::size_t>(in.gcount()));

  std::string transfer_syntax;
  std::size_t data_set_offset = 0;
  bool inflate_data_set = false;
  // Tested first, because a preamble may hold any bytes, even ones that look like the start of a
  // data set.
  if (head.size() >= preamble_size + 4 && std::memcmp(&head[preamble_size], "DICM", 4) == 0) {
    Meta_scan scan;
    if (!scan_meta(head, preamble_size + 4, scan) || scan.transfer_syntax != deflated)
      return Dicom_file_form::plain;  // DCMTK and the structure check read it as it is
    // Once inflated, a deflated data set is plain explicit VR little endian, so the new header
    // must say so.
    transfer_syntax = explicit_little;
    data_set_offset = scan.data_set_offset;
    inflate_data_set = true;
  } else if (head.size() >= 8 && le16(&head[0]) == 0x0002 && is_known_vr(&head[4])) {
    // A meta header without the preamble: give it one.
    Meta_scan scan;
    // Without a transfer syntax there is nothing to put in the new header.
    if (!scan_meta(head, 0, scan) || scan.transfer_syntax.empty()) {
      error = path + ": not a DICOM file (a meta header without a transfer syntax)";
      return Dicom_file_form::refused;
    }
    // Any other syntax keeps its name, as its data set is copied unchanged.
    transfer_syntax = scan.transfer_syntax == deflated ? explicit_little : scan.transfer_syntax;
    data_set_offset = scan.data_set_offset;
    inflate_data_set = scan.transfer_syntax == deflated;
  } else if (head.size() >= 8 && plausible_first_group(le16(&head[0]))) {
    // Bytes 4 and 5 hold the VR in explicit encoding but the low half of the length in implicit: a
    // length of 10 gives 0A 00, which is no VR. The offset stays 0, so the whole file is copied.
    transfer_syntax = is_known_vr(&head[4]) ? explicit_little : implicit_little;
  } else if (head.size() >= 8 && plausible_first_group(be16(&head[0])) && is_known_vr(&head[4])) {
    transfer_syntax = explicit_big;
  } else {
    error = path + ": not a DICOM file (no \"DICM\" prefix after the 128-byte preamble, and " +
            "it does not begin like a data set)";
    return Dicom_file_form::refused;
  }

  Copy_file copy;
  if (!copy.ok()) {
    error = path + ": cannot make a temporary copy to read it from";
    return Dicom_file_form::refused;
  }
  const std::vector<unsigned char> header = plain_header(transfer_syntax);
  std::string why = "cannot write the temporary copy";
  // The order matters: header, data set, then the close that confirms both. A failed step skips
  // the rest, and `copy` removes the partial file on return. inflate_rest replaces the default
  // `why` with its own reason.
  const bool written = copy.write(header.data(), header.size()) &&
                       (inflate_data_set ? inflate_rest(in, data_set_offset, copy, why)
                                         : copy_rest(in, data_set_offset, copy)) &&
                       copy.finish();
  if (!written) {
    error = path + ": " + why;
    return Dicom_file_form::refused;
  }
  copy_path = copy.keep();
  return Dicom_file_form::rewritten;
}

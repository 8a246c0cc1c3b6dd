/*
 * Writes small DICOM files with unusual structure: deeply nested sequences, a length that reaches
 * past the data, image dimensions that disagree with the JPEG stream. Every writer starts from a
 * tiny image written at the given path, then either edits it through DCMTK and saves it again, or
 * reads the bytes back, splices in elements encoded by hand and rewrites the file. The path is
 * therefore also scratch space, and may hold an intermediate file when a later step fails. A false
 * return means failure, but not every failing step fills in the error text.
 */
#include "tests/viewer/crafted_dicom.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

#include "viewer/dicom_writer.h"

namespace {

constexpr std::size_t meta_start = 132;  // preamble and "DICM"
// The first meta element is the group length, whose explicit VR header takes 8 bytes (tag 4, VR 2,
// length 2), so its value sits at 140.
constexpr std::size_t group_length_value = meta_start + 8;

// Values form a ramp: pixel (3, 2) holds 21 + 100 = 121, and in the sizes used here no two pixels
// are equal.
Pixel_buffer small_pixels(int width, int height) {
  Pixel_buffer pixels(width, height, Pixel_storage::unsigned_16);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.set_value(x, y, x * 7 + y * 50);
  return pixels;
}

bool write_small_image(const std::string& path, Dicom_transfer transfer, std::string& error,
                       int width = 4, int height = 4) {
  Dicom_file_contents contents;
  contents.pixels = small_pixels(width, height);
  contents.transfer_m = transfer;
  return write_dicom_file(contents, path, error);
}

bool read_bytes(const std::string& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool write_bytes(const std::string& path, const std::string& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) error = path + ": cannot write";
  return static_cast<bool>(out);
}

void put16(std::string& s, unsigned v, bool big = false) {
  if (big) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v & 0xFF);
  } else {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  }
}

// The halves are ordered here and the bytes within them by put16: 0x12345678 becomes 78 56 34 12,
// or 12 34 56 78 when big.
void put32(std::string& s, std::uint32_t v, bool big = false) {
  if (big) {
    put16(s, v >> 16, true);
    put16(s, v & 0xFFFF, true);
  } else {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
  }
}

// Reads little endian from the highest byte down. The cast to unsigned char keeps bytes of 0x80
// and above from being sign-extended into the rest. The caller must ensure that four bytes exist
// at the offset.
std::uint32_t get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Tag and four-byte length, as items and delimiters always are, and as every
// element is in implicit VR.
void put_header(std::string& s, unsigned group, unsigned element, std::uint32_t length,
                bool big = false) {
  put16(s, group, big);
  put16(s, element, big);
  put32(s, length, big);
}

// An explicit VR header with a four-byte length (OB, SQ, UN ...).
void put_long_header(std::string& s, unsigned group, unsigned element, const char* vr,
                     std::uint32_t length, bool big = false) {
  put16(s, group, big);
  put16(s, element, big);
  s += vr;
  put16(s, 0);
  put32(s, length, big);
}

// DICOM's marker for an undefined length: the value runs until its delimiter instead of for a
// counted number of bytes.
constexpr std::uint32_t undefined = 0xFFFFFFFFu;

// Items each holding a Referenced Image Sequence (0008,1140) that holds the
// next, with undefined lengths; `explicit_vr` for the sequence headers.
void put_nested_items(std::string& s, int levels, bool explicit_vr, bool delimited) {
  // The innermost item gets no sequence, so 3 levels give item, sequence, item, sequence, item.
  // The outermost sequence header and its delimiter are left to the caller.
  for (int i = 0; i < levels; ++i) {
    put_header(s, 0xFFFE, 0xE000, undefined);
    if (i + 1 == levels) break;
    if (explicit_vr)
      put_long_header(s, 0x0008, 0x1140, "SQ", undefined);
    else
      put_header(s, 0x0008, 0x1140, undefined);
  }
  // Without delimiters the bytes simply end inside the innermost open item.
  if (!delimited) return;
  // Closes from the inside out; the last item closed has no sequence delimiter after it, because
  // that sequence belongs to the caller.
  for (int i = 0; i < levels; ++i) {
    put_header(s, 0xFFFE, 0xE00D, 0);
    if (i + 1 < levels) put_header(s, 0xFFFE, 0xE0DD, 0);
  }
}

// The group length counts the bytes after its own value, so a stored 180 puts the start of the
// data set at 140 + 4 + 180 = 324.
std::size_t meta_end(const std::string& file) {
  return group_length_value + 4 + get32(file, group_length_value);
}

}  // namespace

// With levels 0 nothing is nested and the UID goes into the data set itself; other writers use
// that to get a plain file in another transfer syntax.
bool write_nested_dicom(const std::string& path, int levels, E_TransferSyntax transfer,
                        E_EncodingType encoding, std::string& error) {
  if (!write_small_image(path, Dicom_transfer::explicit_little, error)) return false;
  DcmFileFormat file;
  if (file.loadFile(path.c_str()).bad()) {
    error = path + ": cannot read back";
    return false;
  }
  DcmItem* item = file.getDataset();
  for (int i = 0; i < levels; ++i) {
    DcmItem* inner = nullptr;
    if (item->findOrCreateSequenceItem(DCM_ReferencedImageSequence, inner, 0).bad()) return false;
    // Descends into the item just created, so the next round nests one level deeper.
    item = inner;
  }
  item->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3");
  if (file.saveFile(path.c_str(), transfer, encoding).bad()) {
    error = path + ": cannot save";
    return false;
  }
  return true;
}

bool write_deep_un_dicom(const std::string& path, int levels, bool big_endian, bool delimited,
                         std::string& error) {
  std::string file;
  if (big_endian) {
    if (!write_nested_dicom(path, 0, EXS_BigEndianExplicit, EET_ExplicitLength, error))
      return false;
  } else if (!write_small_image(path, Dicom_transfer::explicit_little, error)) {
    return false;
  }
  if (!read_bytes(path, file, error)) return false;
  // A private element without a creator: its VR is unknown to any
  // dictionary, and the file says UN.
  put_long_header(file, 0x0029, 0x1010, "UN", undefined, big_endian);
  // Only the UN header above follows big_endian. The items and the closing delimiter are implicit
  // VR little endian in either case, the encoding DICOM gives to a UN value of undefined length.
  put_nested_items(file, levels, false, delimited);
  if (delimited) put_header(file, 0xFFFE, 0xE0DD, 0);
  return write_bytes(path, file, error);
}

bool write_private_nested_dicom(const std::string& path, int levels, std::string& error) {
  if (!write_small_image(path, Dicom_transfer::explicit_little, error)) return false;
  DcmFileFormat file;
  if (file.loadFile(path.c_str()).bad()) {
    error = path + ": cannot read back";
    return false;
  }
  const char* creator = "DCMTK_ANONYMIZER";
  DcmItem* item = file.getDataset();
  for (int i = 0; i < levels; ++i) {
    // A private creator is valid only within its own item, so every level reserves block 10 again
    // before using (0009,1000).
    item->putAndInsertString(DcmTag(0x0009, 0x0010, EVR_LO), creator);
    auto* sequence = new DcmSequenceOfItems(DcmTag(DcmTagKey(0x0009, 0x1000), creator));
    auto* inner = new DcmItem;
    sequence->insert(inner);
    // The parent takes ownership of the sequence, as the sequence did of the item, so nothing is
    // deleted here and inner stays usable as the next parent.
    item->insert(sequence);
    item = inner;
  }
  // Implicit VR stores no VR and explicit lengths leave no undefined-length hint, so a reader must
  // look up the tag with its creator to learn that this is a sequence.
  if (file.saveFile(path.c_str(), EXS_LittleEndianImplicit, EET_ExplicitLength).bad()) {
    error = path + ": cannot save";
    return false;
  }
  return true;
}

bool write_meta_sequence_dicom(const std::string& path, int levels, std::string& error) {
  std::string file;
  if (!write_small_image(path, Dicom_transfer::explicit_little, error) ||
      !read_bytes(path, file, error))
    return false;
  std::string sequence;
  put_long_header(sequence, 0x0002, 0x0500, "SQ", undefined);
  put_nested_items(sequence, levels, true, true);
  put_header(sequence, 0xFFFE, 0xE0DD, 0);
  // Taken before the insertion, while the stored group length still describes the file.
  const std::size_t end = meta_end(file);
  file.insert(end, sequence);
  std::string length;
  // The group length must grow with the group, or readers would take the sequence for the start of
  // the data set. One level adds 12 + 8 + 8 + 8 = 36 bytes, so 180 becomes 216. Its offset is
  // still right because the insertion lies behind it.
  put32(length, get32(file, group_length_value) + static_cast<std::uint32_t>(sequence.size()));
  file.replace(group_length_value, 4, length);
  return write_bytes(path, file, error);
}

bool write_deflated_overlong_dicom(const std::string& path, std::uint32_t length,
                                   std::string& error) {
  // The meta information of a deflated file and the data set of a plain one.
  std::string deflated;
  std::string plain;
  // Both files use the same path, so the deflated one must be in memory before the plain one
  // overwrites it.
  if (!write_nested_dicom(path, 0, EXS_DeflatedLittleEndianExplicit, EET_ExplicitLength, error) ||
      !read_bytes(path, deflated, error) ||
      !write_small_image(path, Dicom_transfer::explicit_little, error) ||
      !read_bytes(path, plain, error))
    return false;
  std::string data_set = plain.substr(meta_end(plain));
  // The header claims the given length but 64 bytes follow: with 1000, the value ends 936 bytes
  // short once inflated.
  put_long_header(data_set, 0x0029, 0x1010, "OB", length);
  data_set += std::string(64, '\0');

  z_stream z{};
  // Negative window bits give a raw deflate stream without zlib header or checksum, as the
  // deflated transfer syntax requires.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return false;
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
  // the stream.
  std::string packed(deflateBound(&z, data_set.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(data_set.data());
  z.avail_in = static_cast<uInt>(data_set.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  const int status = deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) return false;
  // The meta information stays uncompressed and names the deflated transfer syntax; only the data
  // set behind it is replaced.
  return write_bytes(path, deflated.substr(0, meta_end(deflated)) + packed, error);
}

bool write_jpeg_size_mismatch_dicom(const std::string& path, int rows, int columns,
                                    std::string& error) {
  if (!write_small_image(path, Dicom_transfer::jpeg_lossless, error, 6, 5)) return false;
  DcmFileFormat file;
  if (file.loadFile(path.c_str()).bad()) {
    error = path + ": cannot read back";
    return false;
  }
  DcmDataset* ds = file.getDataset();
  // Changes just the data set's attributes; the JPEG stream still describes 6 columns by 5 rows.
  // Values must fit 16 bits, since 65536 would wrap to 0.
  ds->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(rows));
  ds->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(columns));
  // Saving in the original transfer syntax keeps the compressed pixel data as it is, with no
  // decoding that would have to reconcile the two sizes.
  if (file.saveFile(path.c_str(), ds->getOriginalXfer()).bad()) {
    error = path + ": cannot save";
    return false;
  }
  return true;
}

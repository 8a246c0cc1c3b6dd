/*
 * Turns a picture's bytes into Base64 text with a length, and back. The length tells the two forms
 * apart: a positive one is the inflated size of a zlib stream, 0 marks bytes stored as they are.
 * Decoding checks the length, the size of the text and the ratio of the two before it inflates,
 * and fills `bits` as its last step.
 */
#include "plugin/picture_storage.h"

#include <zlib.h>

#include "plugin/base64.h"
#include "plugin/emf_format.h"

namespace {

// Deflate never shrinks data by more than about 1032 to 1; a stored length
// beyond that for the bytes at hand cannot be right.
constexpr std::size_t max_inflate_ratio = 1032;
// Leaves the verdict on very short streams to zlib: 10 decoded bytes admit a stored length of up
// to 10 * 1032 + 64 = 10384.
constexpr std::size_t stream_overhead = 64;
// Base64 of the largest picture, with room for line breaks every few
// characters.
constexpr std::size_t max_text_size = 2 * (max_picture_bytes / 3 + 1) * 4;

}  // namespace

Stored_picture encode_picture(const std::vector<std::uint8_t>& bits) {
  Stored_picture stored;
  if (bits.empty()) return stored;
  // The worst case for this input, so compress cannot run out of room; afterwards `n` is the size
  // really used.
  uLongf n = compressBound(static_cast<uLong>(bits.size()));
  std::vector<std::uint8_t> compressed(n);
  if (compress(compressed.data(), &n, bits.data(), static_cast<uLong>(bits.size())) == Z_OK &&
      n < bits.size()) {
    stored.text = base64_encode(compressed.data(), n);
    stored.length = static_cast<int>(bits.size());
  } else {
    // The length stays 0, so decode_picture will not inflate. A tie lands here too: 100 bytes that
    // deflate to 100 are stored raw.
    stored.text = base64_encode(bits.data(), bits.size());
  }
  return stored;
}

bool decode_picture(std::string_view text, int length, std::vector<std::uint8_t>& bits,
                    std::string& why) {
  bits.clear();
  if (length < 0 || static_cast<std::size_t>(length) > max_picture_bytes) {
    why = "the stored length " + std::to_string(length) + " lies outside 0 to " +
          std::to_string(max_picture_bytes);
    return false;
  }
  if (text.size() > max_text_size) {
    why = "the stored text holds " + std::to_string(text.size()) + " characters";
    return false;
  }
  std::vector<std::uint8_t> decoded = base64_decode(text);
  if (length == 0) {
    if (decoded.size() > max_picture_bytes) {
      why = "the picture holds " + std::to_string(decoded.size()) + " bytes";
      return false;
    }
    bits = std::move(decoded);
    return true;
  }
  const auto wanted = static_cast<std::size_t>(length);
  if (wanted > decoded.size() * max_inflate_ratio + stream_overhead) {
    why = "the stored length " + std::to_string(length) + " is more than " +
          std::to_string(decoded.size()) + " compressed bytes can hold";
    return false;
  }
  std::vector<std::uint8_t> inflated(wanted);
  uLongf n = static_cast<uLongf>(wanted);
  const int status =
      uncompress(inflated.data(), &n, decoded.data(), static_cast<uLong>(decoded.size()));
  // A stream holding more than `wanted` bytes does not fit and gives an error status; one holding
  // less gives Z_OK with a smaller `n`.
  if (status != Z_OK || n != wanted) {
    why = status == Z_OK
              ? "the compressed picture holds " + std::to_string(n) + " bytes, not the stored " +
                    std::to_string(length)
              : std::string("the compressed picture does not inflate (") + zError(status) + ")";
    return false;
  }
  bits = std::move(inflated);
  return true;
}

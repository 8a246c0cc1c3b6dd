#include "cad/caption_text.h"

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when none starts there
// (a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF or a sequence cut short).
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07U;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0U) != 0x80U) return 0;
    code = (code << 6U) | (byte(at + i) & 0x3FU);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

// Whether the caption is to be read as UTF-8.
bool is_utf8_caption(std::string_view text) {
  bool multi_byte = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_sequence(text, at);
    if (length == 0) return false;
    multi_byte = multi_byte || length > 1;
    at += length;
  }
  return multi_byte;
}

}  // namespace

std::size_t caption_length(std::string_view text) {
  if (!is_utf8_caption(text)) return text.size();
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); at += utf8_sequence(text, at)) ++characters;
  return characters;
}

std::string caption_prefix(std::string_view text, std::size_t characters) {
  if (!is_utf8_caption(text)) return std::string(text.substr(0, characters));
  std::size_t at = 0;
  for (std::size_t n = 0; n < characters && at < text.size(); ++n) at += utf8_sequence(text, at);
  return std::string(text.substr(0, at));
}

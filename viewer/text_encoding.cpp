/*
 * Converts text between UTF-8 and Windows-1252. Both directions share one table for the bytes 0x80
 * to 0x9F: decoding indexes it, encoding searches it for the code point and turns the position
 * back into a byte. Encoding stops at the first character it cannot convert, leaving in `out` what
 * was converted up to there.
 */
#include "viewer/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace {

// Code points of bytes 0x80..0x9F; the five bytes Windows-1252 leaves
// undefined become U+FFFD.
constexpr std::array<std::uint16_t, 32> high_controls = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Three bytes are enough, because callers pass a single byte or a 16-bit table entry. 0x20AC gives
// E2 82 AC.
void append_utf8(std::string& out, unsigned code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// The code point of the UTF-8 sequence at text[i] (i moves past it), or -1
// for a sequence that is not valid UTF-8 (overlong, surrogate, truncated).
long next_code_point(std::string_view text, std::size_t& i) {
  // `i` must be inside the text on entry; it stays where it was when the result is -1.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned lead = byte(i);
  int length = 0;
  unsigned cp = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // Leads 0xC0 and 0xC1 could only start overlong forms of ASCII, so they are refused here.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return -1;
  }
  if (i + static_cast<std::size_t>(length) > text.size()) return -1;
  for (int k = 1; k < length; ++k) {
    const unsigned next = byte(i + static_cast<std::size_t>(k));
    if ((next & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Indexed by sequence length: the least code point that needs that many bytes. E0 82 B0 decodes
  // to 0xB0, below 0x800, and is refused as overlong.
  const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += static_cast<std::size_t>(length);
  return static_cast<long>(cp);
}

std::string code_point_name(unsigned long cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04lX", cp);
  return buffer;
}

}  // namespace

bool utf8_to_windows1252(std::string_view text, std::string& out, std::string& why) {
  out.clear();
  // Each code point takes at least one byte and yields exactly one, so the output never outgrows
  // this.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const long cp = next_code_point(text, i);
    if (cp < 0) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned char>(text[start]));
      why = std::string("invalid UTF-8 (byte ") + buffer + " at byte " + std::to_string(start + 1) +
            ")";
      return false;
    }
    // Latin-1 code points are their own bytes, except the C1 controls,
    // whose bytes Windows-1252 gives to other characters.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    const auto* found = std::find(high_controls.begin(), high_controls.end(), cp);
    // U+FFFD needs its own test: it fills the undefined slots of the table, so the search would
    // find it and return 0x81.
    if (cp == 0xFFFD || found == high_controls.end()) {
      why = "the character " + code_point_name(static_cast<unsigned long>(cp)) + " \"" +
            std::string(text.substr(start, i - start)) + "\" has no Windows-1252 form";
      return false;
    }
    // The position in the table is the offset from 0x80: U+2122 stands at index 25 and becomes
    // 0x99.
    out += static_cast<char>(0x80 + (found - high_controls.begin()));
  }
  return true;
}

std::string windows1252_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte <= 0x9F) {
      // An undefined byte such as 0x81 comes out as U+FFFD, which `utf8_to_windows1252` refuses,
      // so such text does not convert back.
      append_utf8(out, high_controls[byte - 0x80]);
    } else {
      append_utf8(out, byte);  // Latin-1 bytes are their own code points
    }
  }
  return out;
}

/*
 * Converts bytes to text through a 64-character alphabet and back through an inverse table
 * computed from it at compile time, so the two directions cannot drift apart.
 */
#include "plugin/base64.h"

#include <array>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int not_in_alphabet = -1;

constexpr std::array<int, 256> decoding_table() {
  std::array<int, 256> table{};
  for (int& v : table) v = not_in_alphabet;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  return table;
}

constexpr std::array<int, 256> sextets = decoding_table();

}  // namespace

std::string base64_encode(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  if (bytes == nullptr || size == 0) return text;
  text.reserve(4 * ((size + 2) / 3));
  for (std::size_t i = 0; i < size; i += 3) {
    const std::size_t n = size - i < 3 ? size - i : 3;
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) group |= bytes[i + 2];
    // n bytes fill n + 1 characters and "=" pads the rest: the single byte 0xFF gives group
    // 0xFF0000, sextets 63 and 48, hence "/w==".
    for (std::size_t k = 0; k < 4; ++k)
      text += k <= n ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return text;
}

std::vector<std::uint8_t> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t group = 0;
  int count = 0;
  const auto flush = [&] {
    // count sextets hold floor(6 * count / 8) whole bytes.
    const int n = 6 * count / 8;
    // Left-aligns a short group to 24 bits so the same shifts serve every count: "/w" gives 0xFF0,
    // shifted by 12 to 0xFF0000, and one byte 0xFF. A single leftover sextet yields no byte.
    const std::uint32_t bits = group << (6 * (4 - count));
    for (int k = 0; k < n; ++k) bytes.push_back(static_cast<std::uint8_t>(bits >> (16 - 8 * k)));
    group = 0;
    count = 0;
  };
  for (const char c : text) {
    // The cast keeps the index within 0 to 255 where char is signed.
    const int v = sextets[static_cast<unsigned char>(c)];
    if (v == not_in_alphabet) continue;
    group = (group << 6) | static_cast<std::uint32_t>(v);
    if (++count == 4) flush();
  }
  if (count > 0) flush();
  return bytes;
}

// Base64 of RFC 4648 (alphabet A-Z a-z 0-9 + /), as pictures are stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "=" padding of the last group, no line breaks; 4 * ceil(n / 3) characters.
std::string base64_encode(const std::uint8_t* bytes, std::size_t size);

// Every character outside the alphabet ("=", line breaks, blanks, bytes
// of 128 and above ...) is skipped. Valid characters are taken four at a
// time, a group possibly spanning skipped ones; k valid characters (4, or
// fewer at the end) give floor(6k / 8) bytes, from the most significant
// end of their bits.
std::vector<std::uint8_t> base64_decode(std::string_view text);

// The stored form of a plug-in's picture: the record keys "emf" (Base64
// text) and "len" (the picture's byte count when the text holds it zlib
// compressed, 0 when it holds the bytes themselves).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Stored_picture {
  std::string text;  // "emf"
  int length = 0;    // "len"
};

// Compressed (a zlib stream at the default level) when that is strictly
// shorter than the bytes, else the bytes themselves; Base64 without line
// breaks. An empty picture gives "" and 0.
Stored_picture encode_picture(const std::vector<std::uint8_t>& bits);

// The picture of a stored "emf" and "len". A stored length is checked
// before anything is allocated for it: it must lie between 0 and
// max_picture_bytes and within what the compressed bytes can inflate to,
// and the stream must inflate completely to exactly that many bytes.
// False with `why` otherwise; `bits` is then empty.
bool decode_picture(std::string_view text, int length, std::vector<std::uint8_t>& bits,
                    std::string& why);

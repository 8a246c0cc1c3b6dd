// Texts of the library are Windows-1252 byte strings (the degree sign is
// 0xB0, superscript two 0xB2); the surfaces render UTF-8.
#pragma once

#include <string>
#include <string_view>

std::string windows1252_to_utf8(std::string_view text);

// UTF-8 text as Windows-1252 bytes. False when the text is not valid UTF-8
// or holds a character Windows-1252 has no byte for; `why` then names it
// ("the character U+4E2D has no Windows-1252 form", "invalid UTF-8 ...").
bool utf8_to_windows1252(std::string_view text, std::string& out, std::string& why);

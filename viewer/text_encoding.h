// Texts of the library are Windows-1252 byte strings (the degree sign is
// 0xB0, superscript two 0xB2); the surfaces render UTF-8.
#pragma once

#include <string>
#include <string_view>

std::string windows1252_to_utf8(std::string_view text);

// Counting and cutting the characters of a caption. The library's texts
// are Windows-1252 bytes, one byte a character; a caption that arrives as
// UTF-8 (it is valid UTF-8 and has a multi-byte character) counts each
// UTF-8 character once and is never cut inside one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::size_t caption_length(std::string_view text);
// The first `characters` characters of the text (all of it when shorter).
std::string caption_prefix(std::string_view text, std::size_t characters);

// UTF-8 text as the UTF-16 the metafile's text records hold.
#pragma once

#include <string>
#include <string_view>

// Invalid or cut-off sequences become U+FFFD, one for each byte.
std::u16string utf8_to_utf16(std::string_view text);

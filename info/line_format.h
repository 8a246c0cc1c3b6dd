// The format of an information line: literal text with bracketed fields.
//
//   Patient: [pn,,,^,$(2) $(1)]   W: [w,%.0f] C: [c,%.0f]
//
// Outside brackets a backslash makes the next character literal. A field
// has up to five parts separated by commas: name, printf, remove,
// delimiters and template (backslash escapes apply in the first four). The
// name chooses the value; what the field shows depends on its type:
//  - unset: nothing;
//  - a number: the printf part applied to it (see number_format.h);
//  - a date, time or date-time text: the text;
//  - a text: the text without the characters of the remove part; with a
//    template, the template instead, where "$(n)" is the n-th token of that
//    text split at any delimiter character (the n-th character without
//    delimiters), "$(-n)" counts from the end, "$()" is the whole original
//    text and "$(-)" the filtered one; "$" before any other character gives
//    that character, and a backslash makes the rest of the template up to
//    the next "]" literal, the character after it even when it is "]".
// A format that ends inside a field ends there.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Attribute_value;

// Longest line a format may expand to; the rest is cut.
inline constexpr std::size_t max_line_text = 4096;

// Gives the value of the field of that name (an unset value when there is
// none).
using Line_field_source = std::function<Attribute_value(std::string_view name)>;

// Expands `format` with the values that `source` gives. Fields whose printf
// part is refused show nothing; what was wrong with them is appended to
// `problems` (when given), one text each.
std::string expand_line_format(std::string_view format, const Line_field_source& source,
                               std::vector<std::string>* problems = nullptr);

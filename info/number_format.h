// The printf part of a field of an information line: a C format for the
// field's one numeric value, written by whoever configures the workstation.
//
// The format is checked before it reaches snprintf, so that no configuration
// can make the formatter read or write memory: it must hold exactly one
// conversion, and that conversion must fit the value's type (d i o u x X for
// the integer types, f F e E g G a A for the floating-point ones). Flags
// "-+ #0", a decimal width and precision of at most max_number_text each and
// any length modifier are allowed; "%%" is a literal percent sign. Refused:
// %n, %s, %c, %p and every other conversion, '*' widths and precisions,
// positional arguments ("%1$d"), a second conversion, none at all, and NUL
// bytes. The value is always passed at its full width (the length modifier
// is rewritten to match it), so "%d" shows a long value whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class Attribute_value;

// Longest formatted number: the output buffer holds 128 bytes with its NUL.
inline constexpr std::size_t max_number_text = 127;

// Formats the numeric `value` with `format` into `text` (at most
// max_number_text bytes, longer output is cut). False when the format is
// refused or the value is no number; `error` then says why and `text` is "".
bool format_number(std::string_view format, const Attribute_value& value, std::string& text,
                   std::string& error);

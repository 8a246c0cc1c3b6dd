/*
 * Prints a number through a printf format, after checking that the format holds exactly one
 * conversion and that this suits the value. A conversion that does not match its argument is
 * undefined behaviour in C, so the format is not handed to snprintf directly: it is parsed into a
 * Conversion, rebuilt with the length modifier that fits the argument, and only then printed. A
 * refused format leaves the text empty and the reason in `error`.
 */
#include "info/number_format.h"

#include <climits>
#include <cstdio>
#include <optional>

#include "host/attribute_value.h"

namespace {

constexpr std::string_view flag_characters = "-+ #0";
constexpr std::string_view integer_conversions = "diouxX";
constexpr std::string_view floating_conversions = "fFeEgGaA";
constexpr std::string_view length_characters = "hljztLq";
constexpr int max_field_digits = static_cast<int>(max_number_text);

// One conversion ('%' to its conversion character), as read from the format.
struct Conversion {
  std::size_t begin = 0;  // its '%'
  std::size_t end = 0;    // one past its conversion character
  std::string flags;
  std::string width;      // decimal digits, or ""
  std::string precision;  // "." and decimal digits, or ""
  char conversion = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads decimal digits at `i` into `digits`; false when their value exceeds
// the limit of a width or precision.
bool read_digits(std::string_view format, std::size_t& i, std::string& digits) {
  long value = 0;
  for (; i < format.size() && is_digit(format[i]); ++i) {
    value = value * 10 + (format[i] - '0');
    // Checked after each digit, so a long run of digits is refused before `value` can overflow.
    if (value > max_field_digits) return false;
    digits += format[i];
  }
  return true;
}

// Reads the conversion whose '%' is at `at`; on failure `error` says why.
std::optional<Conversion> read_conversion(std::string_view format, std::size_t at,
                                          std::string& error) {
  Conversion c;
  c.begin = at;
  std::size_t i = at + 1;
  // Zero counts as a flag character, so "%05d" gives the flags "0" and the width "5".
  while (i < format.size() && flag_characters.find(format[i]) != std::string_view::npos)
    c.flags += format[i++];
  if (!read_digits(format, i, c.width)) {
    error = "a width above " + std::to_string(max_field_digits);
    return std::nullopt;
  }
  if (i < format.size() && format[i] == '.') {
    // A "." without digits after it is kept as it is; printf reads that as a precision of zero.
    c.precision.push_back('.');
    ++i;
    if (!read_digits(format, i, c.precision)) {
      error = "a precision above " + std::to_string(max_field_digits);
      return std::nullopt;
    }
  }
  while (i < format.size() && length_characters.find(format[i]) != std::string_view::npos) ++i;
  if (i >= format.size()) {
    error = "an unfinished conversion";
    return std::nullopt;
  }
  // Whatever stands here is taken as the conversion character. A "*" therefore fails the check
  // below, and no format can ask for an extra width or precision argument.
  c.conversion = format[i];
  c.end = i + 1;
  const bool known = integer_conversions.find(c.conversion) != std::string_view::npos ||
                     floating_conversions.find(c.conversion) != std::string_view::npos;
  if (!known) {
    error = std::string("the conversion \"") + std::string(format.substr(at, c.end - at)) +
            "\", which is not one of d i o u x X f F e E g G a A";
    return std::nullopt;
  }
  return c;
}

// The single conversion of the format, or nothing with `error` set.
std::optional<Conversion> find_single_conversion(std::string_view format, std::string& error) {
  // snprintf would stop at a NUL and drop the rest of the format.
  if (format.find('\0') != std::string_view::npos) {
    error = "a NUL byte";
    return std::nullopt;
  }
  std::optional<Conversion> found;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 < format.size() && format[i + 1] == '%') {
      // Steps over the second "%" so that it does not start a conversion; both stay in the format
      // and print as one "%".
      ++i;
      continue;
    }
    std::optional<Conversion> c = read_conversion(format, i, error);
    if (!c) return std::nullopt;
    // A second conversion would read an argument that is never passed.
    if (found) {
      error = "more than one conversion";
      return std::nullopt;
    }
    found = c;
    i = c->end - 1;
  }
  if (!found) error = "no conversion";
  return found;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <class T>
std::string print(const std::string& format, T value) {
  char buffer[max_number_text + 1];
  // Longer output is cut to max_number_text characters. T has to be the type that the directive in
  // `format` names, and the compiler warning that could point out a non-literal format is switched
  // off here.
  const int written = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
  return written < 0 ? std::string() : std::string(buffer);
}
#pragma GCC diagnostic pop

bool is_unsigned_type(int type) {
  return type == Attribute_value::uint8_type || type == Attribute_value::uint16_type ||
         type == Attribute_value::uint32_type || type == Attribute_value::ulong_type;
}

}  // namespace

bool format_number(std::string_view format, const Attribute_value& value, std::string& text,
                   std::string& error) {
  text.clear();
  error.clear();
  if (!value.is_number()) {
    error = "the value is no number";
    return false;
  }
  std::optional<Conversion> c = find_single_conversion(format, error);
  if (!c) return false;
  const bool integer_conversion = integer_conversions.find(c->conversion) != std::string::npos;
  // Strict in both directions: "%d" is refused for a floating-point value and "%.0f" for an
  // integer one.
  if (integer_conversion != value.is_integer()) {
    error = std::string("the conversion \"") +
            std::string(format.substr(c->begin, c->end - c->begin)) + "\", which does not fit " +
            (value.is_integer() ? "an integer value" : "a floating-point value");
    return false;
  }

  // The same conversion with the length that matches the argument passed.
  char conversion = c->conversion;
  const bool huge_unsigned = value.get_type() == Attribute_value::ulong_type &&
                             value.get_ulong() > static_cast<unsigned long>(LLONG_MAX);
  // Passed as signed, a value above LLONG_MAX would come out negative, for example
  // 18446744073709551615 as -1.
  if ((conversion == 'd' || conversion == 'i') && huge_unsigned) conversion = 'u';
  const std::string length = integer_conversion ? "ll" : "";
  // Length modifiers in the format were skipped by read_conversion, so "%5ld" becomes "%5lld" and
  // "%.1Lf" becomes "%.1f".
  const std::string directive = "%" + c->flags + c->width + c->precision + length + conversion;
  const std::string rebuilt =
      std::string(format.substr(0, c->begin)) + directive + std::string(format.substr(c->end));

  if (!integer_conversion) {
    text = print(rebuilt, value.get_double());
  } else if (conversion == 'd' || conversion == 'i') {
    text = print(rebuilt, is_unsigned_type(value.get_type())
                              ? static_cast<long long>(value.get_ulong())
                              : static_cast<long long>(value.get_long()));
  } else {
    // A negative value is widened before it is printed as unsigned, so -1 with "%x" shows sixteen
    // f digits where long long has 64 bits.
    text = print(rebuilt, is_unsigned_type(value.get_type())
                              ? static_cast<unsigned long long>(value.get_ulong())
                              : static_cast<unsigned long long>(value.get_long()));
  }
  return true;
}

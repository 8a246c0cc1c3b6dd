/*
 * Stores one typed number or text and converts between texts and the C types. The type number
 * tells which of the four storage fields is in use, and the others stay at their defaults, which
 * the memberwise comparison relies on. Unsigned long has a field of its own, so the getters test
 * for it before the general integer case, which would also match it. Setting from text clears the
 * value first and sets the type last, so a failure at any step leaves it unset.
 */
#include "host/attribute_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace {

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// from_chars does not take a leading '+', which DICOM numbers may carry.
std::string_view drop_plus(std::string_view text) {
  // "+5" becomes "5". "+-5" and a lone "+" keep their sign, so that from_chars refuses them.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// Succeeds if the number reaches the end of the trimmed text: " 42 " passes and "42x" fails. `out`
// may have been written even on failure, so callers read into a local.
template <typename T>
bool read_whole(std::string_view text, T& out) {
  text = drop_plus(trim_blanks(text));
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, out);
  return error == std::errc{} && ptr == end;
}

// Holds for types whose limits fit long long. The largest unsigned long may not, which is why
// put_string handles that type separately.
template <typename T>
bool in_range(long long v) {
  return v >= static_cast<long long>(std::numeric_limits<T>::min()) &&
         v <= static_cast<long long>(std::numeric_limits<T>::max());
}

bool signed_fits(int type, long long v) {
  switch (type) {
    case Attribute_value::int8_type:
      return in_range<signed char>(v);
    case Attribute_value::uint8_type:
      return in_range<unsigned char>(v);
    case Attribute_value::int16_type:
      return in_range<short>(v);
    case Attribute_value::uint16_type:
      return in_range<unsigned short>(v);
    case Attribute_value::int32_type:
      return in_range<int>(v);
    case Attribute_value::uint32_type:
      return in_range<unsigned>(v);
    case Attribute_value::long_type:
      return in_range<long>(v);
    default:
      return false;
  }
}

// Casting a double outside the range of T is undefined, so both ends are tested before the cast.
// The test is >= because the largest 64-bit integer rounds up when turned into a double. For long,
// 2.9 gives 2 and 1e300 the maximum; for unsigned long, -3.5 gives 0.
template <typename T>
T saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

template <typename T>
std::string shortest_text(T v) {
  // Ample for the shortest form of a double, which takes about 24 characters at most.
  char buffer[64];
  const auto [ptr, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return error == std::errc{} ? std::string(buffer, ptr) : std::string();
}

}  // namespace

Attribute_value::Attribute_value(int value) : type_m(int32_type), integer_m(value) {}
Attribute_value::Attribute_value(unsigned value) : type_m(uint32_type), integer_m(value) {}
Attribute_value::Attribute_value(long value) : type_m(long_type), integer_m(value) {}
Attribute_value::Attribute_value(unsigned long value) : type_m(ulong_type), unsigned_m(value) {}
Attribute_value::Attribute_value(float value) : type_m(float_type), real_m(value) {}
Attribute_value::Attribute_value(double value) : type_m(double_type), real_m(value) {}
Attribute_value::Attribute_value(const char* text) {
  if (text != nullptr) {
    type_m = text_type;
    text_m = text;
  }
}
Attribute_value::Attribute_value(std::string text) : type_m(text_type), text_m(std::move(text)) {}

// Two tests are needed because the text types are not contiguous: 12 lies between them and is not
// a text.
bool Attribute_value::is_text() const {
  return type_m == text_type || (type_m >= date_type && type_m <= long_text_type);
}

long Attribute_value::get_long() const {
  if (type_m == ulong_type)
    return unsigned_m > static_cast<unsigned long long>(std::numeric_limits<long>::max())
               ? std::numeric_limits<long>::max()
               : static_cast<long>(unsigned_m);
  if (is_integer()) return static_cast<long>(integer_m);
  if (is_number()) return saturate<long>(real_m);
  return 0;
}

unsigned long Attribute_value::get_ulong() const {
  if (type_m == ulong_type) return static_cast<unsigned long>(unsigned_m);
  // Negative numbers become 0; a plain cast would wrap -1 to the largest value.
  if (is_integer()) return integer_m < 0 ? 0 : static_cast<unsigned long>(integer_m);
  if (is_number()) return saturate<unsigned long>(real_m);
  return 0;
}

double Attribute_value::get_double() const {
  if (type_m == ulong_type) return static_cast<double>(unsigned_m);
  if (is_integer()) return static_cast<double>(integer_m);
  if (is_number()) return real_m;
  return 0.0;
}

void Attribute_value::get_string(std::string& text) const {
  if (is_text()) {
    text = text_m;
  } else if (type_m == ulong_type) {
    text = std::to_string(unsigned_m);
  } else if (is_integer()) {
    text = std::to_string(integer_m);
  } else if (type_m == float_type) {
    // Narrowing back to float matters: 0.1f held as a double would print as 0.10000000149011612,
    // but as a float it prints "0.1".
    text = shortest_text(static_cast<float>(real_m));
  } else if (type_m == double_type) {
    text = shortest_text(real_m);
  } else {
    text.clear();
  }
}

std::string Attribute_value::get_string() const {
  std::string text;
  get_string(text);
  return text;
}

// `text` must not point into this value's own text, since that is cleared before `text` is read.
int Attribute_value::put_string(std::string_view text, int type) {
  clear();
  if ((type >= int8_type && type <= long_type)) {
    long long v = 0;
    // Reads at full width, then checks the range: "300" as int8_type is read as 300 and refused,
    // not cut down.
    if (!read_whole(text, v) || !signed_fits(type, v)) return 0;
    integer_m = v;
  } else if (type == ulong_type) {
    unsigned long long v = 0;
    // from_chars reads "-1" as an error for unsigned types, as wanted.
    if (!read_whole(text, v) || v > std::numeric_limits<unsigned long>::max()) return 0;
    unsigned_m = v;
  } else if (type == float_type || type == double_type) {
    double v = 0.0;
    // from_chars also takes "inf" and "nan", which are refused here.
    if (!read_whole(text, v) || !std::isfinite(v)) return 0;
    if (type == float_type) {
      // Tested before narrowing, which is undefined beyond the float range; 1e39 stops here. The
      // stored number is then the same as the float constructor would hold.
      if (std::fabs(v) > std::numeric_limits<float>::max()) return 0;
      v = static_cast<float>(v);
    }
    real_m = v;
  } else if (type == text_type || (type >= date_type && type <= long_text_type)) {
    text_m.assign(text);
  } else {
    return 0;
  }
  type_m = type;
  return 1;
}

void Attribute_value::clear() { *this = Attribute_value(); }

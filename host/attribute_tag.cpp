/*
 * Makes tags that name model or DICOM attributes, and reads a DICOM attribute of an image into a
 * typed value. Names and bracketed references are checked before a tag is made from them, whereas
 * the plain factories store what they are given. One table of value representations serves both
 * sides: parsing asks whether an entry exists, reading asks for its type number. Output arguments
 * are written after the last check, so a failed call leaves them as they were.
 */
#include "host/attribute_tag.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host/attribute_value.h"

namespace {

// Model attributes known by their registered names.
constexpr std::array<std::string_view, 16> registered_names = {
    "patient_name",     "patient_id",          "patient_birth_date", "patient_sex",
    "patient_age",      "study_date",          "study_time",         "study_description",
    "accession_number", "referring_physician", "series_description", "series_number",
    "modality",         "institution_name",    "station_name",       "image_comments",
};

constexpr std::size_t max_new_style_name = 128;

struct Vr_type {
  std::string_view vr;
  int type;
};

// Value representations and the Attribute_value type of their values;
// 0 for those without a text form.
constexpr std::array<Vr_type, 34> vr_types = {{
    {"AE", Attribute_value::text_type},
    {"AS", Attribute_value::text_type},
    {"AT", Attribute_value::text_type},
    {"CS", Attribute_value::text_type},
    {"DA", Attribute_value::date_type},
    {"DS", Attribute_value::double_type},
    {"DT", Attribute_value::date_time_type},
    {"FD", Attribute_value::double_type},
    {"FL", Attribute_value::float_type},
    {"IS", Attribute_value::int32_type},
    {"LO", Attribute_value::text_type},
    {"LT", Attribute_value::long_text_type},
    {"OB", 0},
    {"OD", 0},
    {"OF", 0},
    {"OL", 0},
    {"OV", 0},
    {"OW", 0},
    {"PN", Attribute_value::text_type},
    {"SH", Attribute_value::text_type},
    {"SL", Attribute_value::int32_type},
    {"SQ", 0},
    {"SS", Attribute_value::int16_type},
    {"ST", Attribute_value::long_text_type},
    {"SV", Attribute_value::long_type},
    {"TM", Attribute_value::time_type},
    {"UC", Attribute_value::text_type},
    {"UI", Attribute_value::text_type},
    {"UL", Attribute_value::uint32_type},
    {"UN", 0},
    {"UR", Attribute_value::text_type},
    {"US", Attribute_value::uint16_type},
    {"UT", Attribute_value::long_text_type},
    {"UV", Attribute_value::ulong_type},
}};

// The match is exact, so "us" is not found. The result points into the constant table and stays
// valid.
const Vr_type* find_vr(std::string_view vr) {
  const auto it = std::find_if(vr_types.begin(), vr_types.end(),
                               [vr](const Vr_type& entry) { return entry.vr == vr; });
  return it == vr_types.end() ? nullptr : &*it;
}

// Compares ASCII ranges directly, so the result does not depend on the locale.
bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// 99 lies above both bases in use, so the caller's single test `digit >= base` refuses letters in
// decimal numbers as well as bytes that are no digit at all.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// One to four digits of the base, nothing else; the number fits 16 bits
// for hexadecimal numbers and is checked for decimal ones.
bool read_tag_number(std::string_view text, int base, unsigned& number) {
  text = trim_blanks(text);
  // Four hexadecimal digits or five decimal ones. The cap also keeps the sum below from
  // overflowing, as it can reach 99999 at most.
  if (text.empty() || text.size() > 4 + (base == 10 ? 1 : 0)) return false;
  unsigned n = 0;
  for (char c : text) {
    const int digit = digit_value(c);
    if (digit >= base) return false;
    // "1A" in base 16 gives 1, then 1 * 16 + 10 = 26; in base 10 the 'A' has already been refused.
    n = n * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  // Matters for decimal numbers: 65535 passes and 65536 does not, while four hexadecimal digits
  // cannot exceed the limit.
  if (n > 0xffffu) return false;
  number = n;
  return true;
}

// DICOM pads values to an even length with a blank (a NUL for UI).
std::string_view trim_padding(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

}  // namespace

// The DICOM fields keep their defaults, so two model tags compare equal exactly when their names
// do.
Attribute_tag Attribute_tag::model_s(std::string name) {
  Attribute_tag tag;
  tag.kind_m = Kind::model;
  tag.name_m = std::move(name);
  return tag;
}

Attribute_tag Attribute_tag::dicom_s(Dicom_tag dicom_tag, std::string vr,
                                     unsigned long value_index) {
  Attribute_tag tag;
  tag.kind_m = Kind::dicom;
  tag.dicom_tag_m = dicom_tag;
  tag.vr_m = std::move(vr);
  tag.value_index_m = value_index;
  return tag;
}

std::optional<Attribute_tag> Attribute_tag::get_attribute_tag(std::string_view name) {
  if (std::find(registered_names.begin(), registered_names.end(), name) == registered_names.end())
    return std::nullopt;
  return model_s(std::string(name));
}

// Walks the name once, counting a word at each dot and the bytes since the last dot. An empty word
// is caught at the dot that ends it, as in ".date" or "study..date".
std::optional<Attribute_tag> get_new_style_attribute(std::string_view name) {
  if (name.empty() || name.size() > max_new_style_name) return std::nullopt;
  int words = 0;
  std::size_t word_length = 0;
  for (char c : name) {
    if (c == '.') {
      if (word_length == 0) return std::nullopt;
      ++words;
      word_length = 0;
    } else if (is_word_byte(c)) {
      ++word_length;
    } else {
      return std::nullopt;
    }
  }
  // The last word has no dot after it and is checked here. "study.date" ends with words 1 and
  // length 4; "study." ends with length 0, and "study" with words 0.
  if (word_length == 0 || words == 0) return std::nullopt;
  return Attribute_tag::model_s(std::string(name));
}

Attribute_tag get_dicom_attribute_tag(unsigned group, unsigned element, std::string_view vr,
                                      unsigned long value_index) {
  return Attribute_tag::dicom_s(make_dicom_tag(group, element), std::string(vr), value_index);
}

// With `hexadecimal` set, "[0010,0020,LO]" gives group 16 and element 32; without it the same text
// gives 10 and 20. The value index is not part of the text and is passed through unchecked.
int parse_dicom_tag(std::string_view text, unsigned long value_index, int hexadecimal,
                    Attribute_tag& tag) {
  text = trim_blanks(text);
  // The length is tested first because front and back need a text that is not empty.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return 0;
  text = text.substr(1, text.size() - 2);
  const std::size_t first = text.find(',');
  if (first == std::string_view::npos) return 0;
  const std::size_t second = text.find(',', first + 1);
  if (second == std::string_view::npos) return 0;
  const int base = hexadecimal != 0 ? 16 : 10;
  unsigned group = 0;
  unsigned element = 0;
  if (!read_tag_number(text.substr(0, first), base, group) ||
      !read_tag_number(text.substr(first + 1, second - first - 1), base, element))
    return 0;
  // Everything after the second comma belongs to this part, so a third comma makes it match no
  // entry and the reference is refused.
  const std::string_view vr = trim_blanks(text.substr(second + 1));
  // Entries of type 0, such as SQ, are accepted here. Such a tag can be named, but
  // get_attribute_value returns 0 for it.
  if (find_vr(vr) == nullptr) return 0;
  tag = get_dicom_attribute_tag(group, element, vr, value_index);
  return 1;
}

int get_vr_value_type(std::string_view vr) {
  const Vr_type* entry = find_vr(vr);
  return entry != nullptr ? entry->type : 0;
}

int get_attribute_value(const Image* image, const Attribute_tag& tag, Attribute_value& value) {
  if (image == nullptr || !tag.is_dicom()) return 0;
  const int type = get_vr_value_type(tag.get_vr());
  // Type 0 covers both unknown representations and known ones without a text form.
  if (type == 0) return 0;
  int count = 0;
  // The count is tested for being positive before the cast, since a negative one would turn into a
  // huge unsigned number. Indexes start at 0: with three values, 0 to 2 pass.
  if (image->has_attribute(tag.get_dicom_tag(), &count) == 0 || count <= 0 ||
      tag.get_value_index() >= static_cast<unsigned long>(count))
    return 0;
  const std::optional<std::string> text =
      image->get_attribute_text(tag.get_dicom_tag(), tag.get_value_index(), 0);
  if (!text) return 0;
  // put_string clears its target before it reads, so the text goes into a local first and the
  // caller's value survives a failure.
  Attribute_value read;
  // Padding is cut at the end alone, so leading blanks of a text value are kept; for numbers
  // put_string drops them itself.
  if (read.put_string(trim_padding(*text), type) == 0) return 0;
  value = std::move(read);
  return 1;
}

/*
 * Expands a format string into one line of text in a single pass from left to right. Literal
 * characters go straight to the output; a bracketed field is first split into its parts, then its
 * value is asked of the caller's source by name and shown according to its type. For text values a
 * template can pick out tokens or single characters. Expansion stops once the output reaches
 * max_line_text.
 */
#include "info/line_format.h"

#include <array>

#include "host/attribute_value.h"
#include "info/number_format.h"

namespace {

constexpr std::size_t part_count_before_template = 4;

// The parts of one field as read from the format.
struct Field {
  std::array<std::string, part_count_before_template> parts;  // name, printf, remove, delimiters
  std::string template_text;  // the template up to a backslash, references live
  std::string literal_tail;   // after a backslash: shown as it stands
  bool has_template = false;
};

// Appends what still fits into the line.
void append(std::string& out, std::string_view text) {
  if (out.size() >= max_line_text) return;
  out.append(text.substr(0, max_line_text - out.size()));
}

// Reads the template part starting at `i`, up to and including its "]".
bool read_template(std::string_view format, std::size_t& i, Field& field) {
  field.has_template = true;
  for (; i < format.size(); ++i) {
    const char c = format[i];
    if (c == ']') {
      ++i;
      return true;
    }
    if (c == '\\') {
      // The character after the backslash is taken before the search for "]", so it may itself be
      // one: the template part "$(1)\]x]" leaves "$(1)" as template text and "]x" as the tail.
      if (i + 1 >= format.size()) return false;
      field.literal_tail += format[i + 1];
      for (i += 2; i < format.size() && format[i] != ']'; ++i) field.literal_tail += format[i];
      if (i >= format.size()) return false;
      ++i;
      return true;
    }
    field.template_text += c;
  }
  return false;
}

// Reads the field whose "[" stands before `i`; `i` ends behind its "]".
// False when the format ends inside it.
bool read_field(std::string_view format, std::size_t& i, Field& field) {
  std::size_t part = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '\\') {
      if (i + 1 >= format.size()) return false;
      // An escaped comma or bracket joins the current part instead of ending it, which is how a
      // comma can serve as a delimiter.
      field.parts[part] += format[i + 1];
      i += 2;
    } else if (c == ']') {
      ++i;
      return true;
    } else if (c == ',') {
      ++i;
      // The fourth comma ends the delimiters; from there on commas are ordinary template text, and
      // read_template consumes the closing bracket.
      if (part + 1 == part_count_before_template) return read_template(format, i, field);
      ++part;
    } else {
      field.parts[part] += c;
      ++i;
    }
  }
  return false;
}

// Treats `remove` as a set of single characters, not as a word: "-." strips every hyphen and every
// dot.
std::string without_characters(const std::string& text, const std::string& remove) {
  if (remove.empty()) return text;
  std::string kept;
  for (char c : text)
    if (remove.find(c) == std::string::npos) kept += c;
  return kept;
}

std::vector<std::string> split_tokens(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> tokens;
  if (delimiters.empty()) return tokens;
  std::string token;
  for (char c : text) {
    if (delimiters.find(c) != std::string::npos) {
      // Runs of delimiters yield no empty tokens: "A^^B" split at "^" gives "A" and "B", so token
      // 2 is "B".
      if (!token.empty()) tokens.push_back(std::move(token));
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  return tokens;
}

// What a "$(...)" reference shows: `inside` is the text between the
// parentheses.
std::string resolve_reference(std::string_view inside, const std::string& original,
                              const std::string& filtered, const std::string& delimiters,
                              const std::vector<std::string>& tokens) {
  bool from_end = false;
  bool has_number = false;
  std::size_t n = 0;
  for (char c : inside) {
    if (c == '-') {
      from_end = true;
    } else if (c >= '0' && c <= '9') {
      has_number = true;
      // Saturates: any index beyond the text shows nothing anyway.
      n = n > max_line_text ? n : n * 10 + static_cast<std::size_t>(c - '0');
    }
  }
  if (!has_number) return from_end ? filtered : original;
  const std::size_t count = delimiters.empty() ? filtered.size() : tokens.size();
  if (n == 0 || n > count) return {};
  // The check above keeps n between 1 and count, so neither subtraction can wrap. With three
  // tokens, n = 1 gives index 0 from the start and index 2 from the end.
  const std::size_t index = from_end ? count - n : n - 1;
  return delimiters.empty() ? std::string(1, filtered[index]) : tokens[index];
}

// Removal comes before splitting, so removed characters can no longer act as delimiters. With the
// delimiter "^", the value "AB^CD" and the template "$(2) $(1)" give "CD AB".
void expand_template(const Field& field, const std::string& original, std::string& out) {
  const std::string filtered = without_characters(original, field.parts[2]);
  const std::string& delimiters = field.parts[3];
  const std::vector<std::string> tokens = split_tokens(filtered, delimiters);
  const std::string& t = field.template_text;
  for (std::size_t i = 0; i < t.size() && out.size() < max_line_text; ++i) {
    if (t[i] != '$') {
      out += t[i];
      continue;
    }
    // A lone "$" at the end shows nothing, but leaving the loop still lets the literal tail be
    // added below.
    if (i + 1 >= t.size()) break;
    if (t[i + 1] != '(') {
      out += t[++i];
      continue;
    }
    const std::size_t close = t.find(')', i + 2);
    if (close == std::string::npos) break;  // an unfinished reference shows nothing
    append(out, resolve_reference(std::string_view(t).substr(i + 2, close - i - 2), original,
                                  filtered, delimiters, tokens));
    i = close;
  }
  append(out, field.literal_tail);
}

// The remove, delimiters and template parts matter only for text values and the printf part only
// for numbers; elsewhere they are silently ignored.
void expand_field(const Field& field, const Attribute_value& value, std::string& out,
                  std::vector<std::string>* problems) {
  const int type = value.get_type();
  if (value.is_number()) {
    std::string text;
    std::string error;
    if (format_number(field.parts[1], value, text, error))
      append(out, text);
    else if (problems != nullptr)
      problems->push_back("field \"" + field.parts[0] + "\": printf format \"" + field.parts[1] +
                          "\" refused: " + error);
  } else if (type == Attribute_value::date_type || type == Attribute_value::time_type ||
             type == Attribute_value::date_time_type) {
    append(out, value.get_string());
  } else if (type == Attribute_value::text_type || type == Attribute_value::long_text_type) {
    const std::string original = value.get_string();
    if (field.has_template)
      expand_template(field, original, out);
    else
      append(out, without_characters(original, field.parts[2]));
  }
}

}  // namespace

std::string expand_line_format(std::string_view format, const Line_field_source& source,
                               std::vector<std::string>* problems) {
  std::string out;
  std::size_t i = 0;
  while (i < format.size() && out.size() < max_line_text) {
    const char c = format[i];
    if (c == '\\') {
      if (i + 1 < format.size()) out += format[i + 1];
      i += 2;
    } else if (c == '[') {
      ++i;
      Field field;
      if (!read_field(format, i, field)) break;
      // The source is asked once for every finished field that is reached, even when a name
      // repeats. Fields behind a full line are not asked for, so side effects of the source, such
      // as the flags set by Info_element::field_value, do not happen for them.
      expand_field(field, source(field.parts[0]), out, problems);
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

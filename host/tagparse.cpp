/*
 * Converts between delimited text and a tree of named nodes, and looks up, edits and compares
 * those nodes. Reading keeps an explicit stack of open elements while it fills a scratch tree, and
 * the node takes over the result only once the whole text has been accepted. Writing recurses from
 * element to content and back, and the escapes it emits are the ones the value decoder undoes, so
 * the two sides have to change together. Each node owns its children and carries its own
 * delimiters and path separator, which new children inherit. Separate helpers percent-escape byte
 * strings and turn text values into integers.
 */
#include "host/tagparse.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <utility>

namespace {

bool is_layout_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An empty run counts as layout too, so adjacent tags at the top level pass the check in parse.
bool is_all_layout_space(std::string_view s) {
  for (char c : s)
    if (!is_layout_space(c)) return false;
  return true;
}

// Decodes the entity starting at text[i] ('&'); returns the number of bytes
// consumed, or 0 when it is no entity (the '&' is then taken literally).
std::size_t decode_entity(std::string_view text, std::size_t i, char& out) {
  const std::string_view rest = text.substr(i);
  if (rest.starts_with("&lt;")) {
    out = '<';
    return 4;
  }
  if (rest.starts_with("&gt;")) {
    out = '>';
    return 4;
  }
  if (rest.starts_with("&amp;")) {
    out = '&';
    return 5;
  }
  if (rest.starts_with("&#")) {
    int value = 0;
    // Digits start after "&#", and the bound on j admits at most four of them, so value cannot
    // overflow. For "&#65;" the loop stops at j = 4 on the semicolon with value 65, and 5 bytes
    // are consumed.
    std::size_t j = 2;
    while (j < rest.size() && j < 6 && std::isdigit(static_cast<unsigned char>(rest[j]))) {
      value = value * 10 + (rest[j] - '0');
      ++j;
    }
    // At least one digit, the semicolon and a value that fits a byte are all required; otherwise
    // the function falls through to 0 and the caller keeps the '&' as text.
    if (j > 2 && j < rest.size() && rest[j] == ';' && value <= 255) {
      out = static_cast<char>(value);
      return j + 1;
    }
  }
  return 0;
}

std::string decode_value(std::string_view raw, bool drop_layout) {
  std::string value;
  value.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    // The test looks at raw bytes only, so a blank written as "&#32;" survives even where layout
    // is dropped.
    if (drop_layout && is_layout_space(c)) continue;
    if (c == '&') {
      char decoded = 0;
      if (const std::size_t n = decode_entity(raw, i, decoded); n != 0) {
        value += decoded;
        // The loop's own increment supplies the last step. Decoded bytes are not scanned again, so
        // "&amp;lt;" gives the text "&lt;" and not '<'.
        i += n - 1;
        continue;
      }
    }
    value += c;
  }
  return value;
}

// Takes an unsigned byte so that values from 0x80 up pass, which lets UTF-8 names through. Blanks
// fail, so a tag such as "<a >" is rejected rather than trimmed.
bool is_name_byte(unsigned char c, char open, char close, char separator) {
  return c > 0x20 && c != 0x7f && c != static_cast<unsigned char>(open) &&
         c != static_cast<unsigned char>(close) && c != '/' && c != '&' &&
         c != static_cast<unsigned char>(separator);
}

// Splits "head.rest"; `has_rest` tells a trailing separator ("a.") from a
// plain name, so that an empty last part names nothing.
std::string_view first_path_part(std::string_view path, char separator, std::string_view& rest,
                                 bool& has_rest) {
  const std::size_t dot = path.find(separator);
  has_rest = dot != std::string_view::npos;
  if (!has_rest) {
    rest = {};
    return path;
  }
  rest = path.substr(dot + 1);
  return path.substr(0, dot);
}

}  // namespace

Tagparse::Tagparse() = default;
Tagparse::Tagparse(std::string name) : name_m(std::move(name)) {}
Tagparse::Tagparse(char open, char close, char separator)
    : open_m(open), close_m(close), separator_m(separator) {}
Tagparse::~Tagparse() = default;

// Children are held by unique_ptr, so each one is cloned recursively; the copy shares no node with
// the source.
Tagparse::Tagparse(const Tagparse& other)
    : name_m(other.name_m),
      value_m(other.value_m),
      open_m(other.open_m),
      close_m(other.close_m),
      separator_m(other.separator_m) {
  children_m.reserve(other.children_m.size());
  for (const auto& child : other.children_m)
    children_m.push_back(std::make_unique<Tagparse>(*child));
}

Tagparse& Tagparse::operator=(const Tagparse& other) {
  if (this != &other) {
    // The full copy is made before anything here is replaced. This keeps the assignment correct
    // when `other` is a descendant of this node, and leaves the node untouched if copying throws.
    Tagparse copy(other);
    *this = std::move(copy);
  }
  return *this;
}

const Tagparse* Tagparse::find_tag(std::string_view name, int index, int search_subtree) const {
  if (name.empty()) return nullptr;
  std::string_view rest;
  bool has_rest = false;
  const std::string_view head = first_path_part(name, separator_m, rest, has_rest);
  if (head.empty()) return nullptr;
  if (has_rest) {
    // Leading path parts always resolve to the first direct child of that name; `index` and
    // `search_subtree` apply to the last part only.
    const Tagparse* child = find_tag(head, 0, 0);
    return child != nullptr ? child->find_tag(rest, index, search_subtree) : nullptr;
  }
  int seen = 0;
  for (const auto& child : children_m) {
    // The counter advances only on a name match because && short-circuits. With children a, b, a,
    // index 1 selects the third child.
    if (child->name_m == head && seen++ == index) return child.get();
  }
  if (search_subtree != 0) {
    // Depth-first search, bounded by the tree's own (already bounded) depth.
    for (const auto& child : children_m) {
      if (const Tagparse* found = child->find_tag(head, index, 1)) return found;
    }
  }
  return nullptr;
}

Tagparse* Tagparse::find_tag(std::string_view name, int index, int search_subtree) {
  // as_const selects the const overload; without it this function would call itself forever.
  // Casting the result back is legitimate because this object is not const.
  return const_cast<Tagparse*>(std::as_const(*this).find_tag(name, index, search_subtree));
}

const char* Tagparse::tag_value(std::string_view path, int index) const {
  const Tagparse* tag = find_tag(path, index, 0);
  // The pointer refers to the node's own string, so it holds only until that value changes or the
  // node is destroyed.
  return tag != nullptr ? tag->value_m.c_str() : nullptr;
}

Tagparse* Tagparse::add_tag(std::string name, std::string value) {
  // The child takes this node's delimiters and separator, so path lookups and writing behave alike
  // at every level.
  auto child = std::make_unique<Tagparse>(open_m, close_m, separator_m);
  child->name_m = std::move(name);
  child->value_m = std::move(value);
  children_m.push_back(std::move(child));
  // The node lives on the heap, so the returned pointer stays valid when the vector grows; parse
  // depends on this for its stack of open elements.
  return children_m.back().get();
}

Tagparse* Tagparse::set_tag_value(std::string_view path, std::string value) {
  // An empty part would make an element without a name, which no text can hold.
  for (std::size_t start = 0;;) {
    const std::size_t dot = path.find(separator_m, start);
    const std::size_t end = dot == std::string_view::npos ? path.size() : dot;
    // The whole path is checked before any node is created, so a refused path leaves the tree as
    // it was. For "a." the second round has start = 2 and end = 2, which is refused; an empty path
    // fails in the first round.
    if (end == start) return nullptr;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  std::string_view rest;
  bool has_rest = false;
  const std::string_view head = first_path_part(path, separator_m, rest, has_rest);
  Tagparse* child = find_tag(head, 0, 0);
  if (child == nullptr) child = add_tag(std::string(head));
  if (!has_rest) {
    child->value_m = std::move(value);
    return child;
  }
  return child->set_tag_value(rest, std::move(value));
}

// Compares the name as a whole with direct children only, so a path is not followed here. The
// removed child's subtree goes with it, and pointers into it become invalid.
bool Tagparse::remove_tag(std::string_view name, int index) {
  int seen = 0;
  for (auto it = children_m.begin(); it != children_m.end(); ++it) {
    if ((*it)->name_m == name && seen++ == index) {
      children_m.erase(it);
      return true;
    }
  }
  return false;
}

// The name and the delimiters stay, so the node can be filled again.
void Tagparse::clear() {
  children_m.clear();
  value_m.clear();
}

bool Tagparse::parse(std::string_view text, std::string* error) {
  auto fail = [&](int line, const std::string& what) {
    if (error != nullptr) *error = "line " + std::to_string(line) + ": " + what;
    return false;
  };
  if (text.size() > max_text_size) return fail(1, "text too large");

  // Everything is built under this scratch root, so an early return simply discards it. It needs
  // the same delimiters because add_tag passes them on to the new elements.
  Tagparse root(open_m, close_m, separator_m);
  root.name_m = name_m;
  // Open elements and the raw text collected for each.
  std::vector<Tagparse*> open_elements{&root};
  std::vector<std::string> raw_text{std::string()};
  int line = 1;
  std::size_t pos = 0;

  auto count_lines = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k)
      if (text[k] == '\n') ++line;
  };

  while (pos < text.size()) {
    const std::size_t tag_start = text.find(open_m, pos);
    const std::size_t text_end = tag_start == std::string_view::npos ? text.size() : tag_start;
    const std::string_view segment = text.substr(pos, text_end - pos);
    for (std::size_t k = 0; k < segment.size(); ++k) {
      if (segment[k] == '\0') return fail(line, "NUL byte in text");
      if (segment[k] == close_m) return fail(line, std::string("stray '") + close_m + "'");
      if (segment[k] == '\n') ++line;
    }
    // Only the scratch root is open, so this text lies at the top level, where nothing but layout
    // may stand.
    if (open_elements.size() == 1) {
      if (!is_all_layout_space(segment)) return fail(line, "text outside of any element");
    } else {
      raw_text.back().append(segment);
    }
    if (tag_start == std::string_view::npos) break;

    const std::size_t tag_end = text.find(close_m, tag_start + 1);
    if (tag_end == std::string_view::npos) return fail(line, "unterminated tag");
    const bool closing = tag_start + 1 < text.size() && text[tag_start + 1] == '/';
    const std::string_view name =
        text.substr(tag_start + (closing ? 2 : 1), tag_end - tag_start - (closing ? 2 : 1));
    if (name.empty()) return fail(line, "empty tag name");
    for (char c : name) {
      if (!is_name_byte(static_cast<unsigned char>(c), open_m, close_m, separator_m))
        return fail(line, "invalid character in tag name");
    }
    if (closing) {
      if (open_elements.size() == 1)
        return fail(line, "closing tag without opening tag: " + std::string(name));
      Tagparse* element = open_elements.back();
      if (element->name_m != name)
        return fail(line,
                    "closing tag " + std::string(name) + " does not match " + element->name_m);
      // Decoding waits for the closing tag because only then is it known whether the element has
      // children and its raw whitespace is layout. Text before, between and after the children has
      // been collected into one string by now.
      element->value_m = decode_value(raw_text.back(), !element->children_m.empty());
      open_elements.pop_back();
      raw_text.pop_back();
    } else {
      // The stack includes the scratch root, so with a limit of 256 the 256th nested element still
      // opens and the 257th is refused. The recursive functions rely on parsed trees being this
      // shallow.
      if (static_cast<int>(open_elements.size()) > max_depth)
        return fail(line, "elements nested too deeply");
      Tagparse* element = open_elements.back()->add_tag(std::string(name));
      open_elements.push_back(element);
      raw_text.emplace_back();
    }
    count_lines(tag_start, tag_end);
    pos = tag_end + 1;
  }
  if (open_elements.size() > 1) return fail(line, "unclosed tag " + open_elements.back()->name_m);
  // Only the children are replaced; this node's own name and value stay.
  children_m = std::move(root.children_m);
  return true;
}

bool Tagparse::read_file(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot open " + path;
    return false;
  }
  // Read in blocks and stop one byte past what parse accepts, so a huge file
  // is refused without being loaded whole.
  std::string content;
  char block[16384];
  // The last block is usually short and sets the stream's fail state, yet gcount still reports its
  // bytes, so they are appended before the next read yields 0.
  while (content.size() <= max_text_size && in.read(block, sizeof block).gcount() > 0)
    content.append(block, static_cast<std::size_t>(in.gcount()));
  // One byte over the limit is enough for parse to report the text as too large.
  if (content.size() > max_text_size) content.resize(max_text_size + 1);
  std::string parse_error;
  if (!parse(content, &parse_error)) {
    if (error != nullptr) *error = path + ": " + parse_error;
    return false;
  }
  return true;
}

void Tagparse::write_content(std::string& text, int depth, char entry_separator) const {
  const bool has_children = !children_m.empty();
  for (char c : value_m) {
    // The unsigned form keeps bytes from 0x80 up out of the control range and makes the number in
    // "&#N;" positive. With '[' as a delimiter, that byte is written as "&#91;".
    const auto u = static_cast<unsigned char>(c);
    if (c == '<') {
      text += "&lt;";
    } else if (c == '>') {
      text += "&gt;";
    } else if (c == '&') {
      text += "&amp;";
    } else if (c == open_m || c == close_m || u < 0x20 || u == 0x7f || (has_children && c == ' ')) {
      // Other delimiters need the numeric form: "&lt;" and "&gt;" read back
      // as '<' and '>' whatever the delimiters are.
      text += "&#" + std::to_string(u) + ";";
    } else {
      text += c;
    }
  }
  if (has_children) {
    if (entry_separator != 0) text += entry_separator;
    for (const auto& child : children_m) child->write_element(text, depth + 1, entry_separator);
  }
}

void Tagparse::write_element(std::string& text, int depth, char entry_separator) const {
  const bool indent = entry_separator == '\n';
  if (indent) text.append(static_cast<std::size_t>(depth) * 2, ' ');
  text += open_m;
  text += name_m;
  text += close_m;
  write_content(text, depth, entry_separator);
  // A childless element gets no indent before its closing tag, since those blanks would be read
  // back as part of its value.
  if (indent && !children_m.empty()) text.append(static_cast<std::size_t>(depth) * 2, ' ');
  text += open_m;
  text += '/';
  text += name_m;
  text += close_m;
  if (entry_separator != 0) text += entry_separator;
}

void Tagparse::write_string(std::string& text, int with_root, char entry_separator) const {
  if (with_root != 0) {
    write_element(text, 0, entry_separator);
    return;
  }
  // This node's own value is not written in this form.
  for (const auto& child : children_m) child->write_element(text, 0, entry_separator);
}

std::string Tagparse::make_tp_secure_s(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // '%' must be escaped as well, or literal text would be mistaken for an escape: "%41" becomes
    // "%2541", which restores to "%41" and not to "A".
    if (u < 0x20 || u == 0x7f || c == '%' || c == '<' || c == '>' || c == '&') {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string Tagparse::restore_tp_secure_s(std::string_view text) {
  auto hex_value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must lie inside the text, so a trailing "%4" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];  // anything that is no escape is kept as it stands
  }
  return out;
}

// Children are compared pairwise in order, so the same children in another order are unequal.
// Delimiters and separator take no part.
bool Tagparse::operator==(const Tagparse& other) const {
  if (name_m != other.name_m || value_m != other.value_m ||
      children_m.size() != other.children_m.size())
    return false;
  for (std::size_t i = 0; i < children_m.size(); ++i)
    if (!(*children_m[i] == *other.children_m[i])) return false;
  return true;
}

std::string tpdata2str(const Tagparse* tagparse, std::string_view key,
                       std::string_view default_value) {
  if (tagparse != nullptr) {
    // An element that exists with an empty value yields an empty string; the default serves only
    // when the lookup finds nothing.
    if (const char* value = tagparse->tag_value(key)) return value;
  }
  return std::string(default_value);
}

int str2int(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // The bound is one above INT_MAX so that "-2147483648" is read exactly. Stopping here also
    // keeps `value` far from overflowing: "99999999999" stops at 9999999999 and is clamped to
    // INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) break;  // saturates below
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int str2int(const char* text) { return text == nullptr ? 0 : str2int(std::string_view(text)); }

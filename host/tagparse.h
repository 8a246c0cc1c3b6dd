// Tagparse: the host's configuration tree of tagged text values.
//
// Text form (with the usual delimiters "<", ">" and path separator '.'):
//
//   <Window_level>
//     <color>#ffffff</color>
//     <step>2</step>
//   </Window_level>
//
// An element is an opening tag, its content and the matching closing tag
// "</name>". Content is either a text value or child elements (or both: the
// value comes first). A name is one or more bytes other than the two
// delimiters, '/', '&', the path separator, whitespace and control bytes.
// In a value, "&lt;", "&gt;", "&amp;" and "&#N;" (decimal byte) stand for
// bytes that may not appear raw; the writer uses "&#N;" for control bytes,
// so every value round-trips exactly. Inside an element that has children,
// raw whitespace is layout and is dropped (the writer escapes blanks of such
// a value). Parsing is iterative with a nesting limit; malformed text is
// rejected whole with a message naming the line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Tagparse {
 public:
  static constexpr int max_depth = 256;
  static constexpr std::size_t max_text_size = 64u * 1024u * 1024u;

  Tagparse();
  explicit Tagparse(std::string name);
  Tagparse(char open, char close, char separator);
  Tagparse(const Tagparse& other);
  Tagparse& operator=(const Tagparse& other);
  Tagparse(Tagparse&&) noexcept = default;
  Tagparse& operator=(Tagparse&&) noexcept = default;
  ~Tagparse();

  const std::string& get_name() const { return name_m; }
  const std::string& get_value() const { return value_m; }
  void set_value(std::string value) { value_m = std::move(value); }
  char get_separator() const { return separator_m; }

  // The child (or descendant, for a path "a.b.c") of that name; `index`
  // chooses among equally named children (0 the first). With `search_subtree`
  // non-zero, a plain name is also looked for below the direct children,
  // depth first. Null when absent.
  Tagparse* find_tag(std::string_view name, int index = 0, int search_subtree = 0);
  const Tagparse* find_tag(std::string_view name, int index = 0, int search_subtree = 0) const;

  // The value of the child at `path`, or null when absent.
  const char* tag_value(std::string_view path, int index = 0) const;

  // Creates the elements of `path` that are missing and sets the last one's value.
  Tagparse* set_tag_value(std::string_view path, std::string value);
  // Appends a child (names are not required to be unique).
  Tagparse* add_tag(std::string name, std::string value = {});
  bool remove_tag(std::string_view name, int index = 0);
  void clear();

  const std::vector<std::unique_ptr<Tagparse>>& children() const { return children_m; }

  // Replaces this tree's children with the elements of `text`. On failure the
  // tree is left unchanged and `error` (when given) says what and where.
  bool parse(std::string_view text, std::string* error = nullptr);
  bool read_file(const std::string& path, std::string* error = nullptr);

  // Writes the tree: the root element itself when `with_root` is non-zero,
  // otherwise only its children; `entry_separator` follows each element
  // (a line feed gives one entry a line; 0 writes nothing between entries).
  void write_string(std::string& text, int with_root, char entry_separator) const;

  // Escapes any byte string into text free of delimiters, escapes and
  // control bytes; restore_tp_secure_s gives back the original bytes.
  static std::string make_tp_secure_s(std::string_view text);
  static std::string restore_tp_secure_s(std::string_view text);

  bool operator==(const Tagparse& other) const;

 private:
  void write_element(std::string& text, int depth, char entry_separator) const;
  void write_content(std::string& text, int depth, char entry_separator) const;

  std::string name_m;
  std::string value_m;
  std::vector<std::unique_ptr<Tagparse>> children_m;
  char open_m = '<';
  char close_m = '>';
  char separator_m = '.';
};

// The value of `key` in `tagparse`, or `default_value` when either is absent.
std::string tpdata2str(const Tagparse* tagparse, std::string_view key,
                       std::string_view default_value);

// Decimal integer as C atoi reads it (blanks, sign, leading digits), but
// saturating at the int range instead of overflowing; null or no digits give 0.
int str2int(const char* text);
int str2int(std::string_view text);

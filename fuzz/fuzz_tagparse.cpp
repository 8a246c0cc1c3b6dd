// The tagged text form: whatever parses writes back to text that parses to
// the same tree, and text that does not parse leaves the tree untouched.
// The first input byte chooses the delimiters, the entry separator and
// whether the root element is written; the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/tagparse.h"

namespace {

struct Delimiters {
  char open;
  char close;
  char separator;
};

constexpr Delimiters delimiter_sets[] = {
    {'<', '>', '.'}, {'{', '}', ':'}, {'[', ']', '/'}, {'<', '>', '.'}};

// A tree with content, so "unchanged" after a failed parse means something.
constexpr const char* prior_text = "<keep>value<child>1</child><child>2</child></keep>";

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s\n--- text\n%s\n", what, text.c_str());
  std::abort();
}

Tagparse make_prior(const Delimiters& d) {
  Tagparse tree(d.open, d.close, d.separator);
  std::string prior(prior_text);
  for (char& c : prior) {
    if (c == '<') c = d.open;
    if (c == '>') c = d.close;
  }
  if (!tree.parse(prior)) fail("the prior tree does not parse", prior);
  return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const Delimiters& d = delimiter_sets[mode & 3u];
  const char entry_separator = (mode & 4u) != 0 ? '\n' : '\0';
  const bool with_root = (mode & 8u) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  Tagparse tree = make_prior(d);
  const Tagparse before = tree;
  std::string error;
  if (!tree.parse(text, &error)) {
    if (!(tree == before)) fail("a failed parse changed the tree", std::string(text));
    if (error.empty()) fail("a failed parse gave no reason", std::string(text));
    return 0;
  }

  Tagparse named(d.open, d.close, d.separator);
  Tagparse* written_tree = &tree;
  if (with_root) {
    // The root element needs a name of its own to be written.
    Tagparse* root = named.add_tag("root");
    for (const auto& child : tree.children()) *root->add_tag(child->get_name()) = *child;
    written_tree = root;
  }
  std::string written;
  written_tree->write_string(written, with_root ? 1 : 0, entry_separator);

  Tagparse again(d.open, d.close, d.separator);
  if (!again.parse(written, &error))
    fail(("the written text does not parse: " + error).c_str(), written);
  const Tagparse* reread = &again;
  if (with_root) {
    reread = again.find_tag("root");
    if (reread == nullptr || again.children().size() != 1)
      fail("the root element is lost", written);
  }
  if (reread->children().size() != tree.children().size())
    fail("the written text has other elements", written);
  for (std::size_t i = 0; i < tree.children().size(); ++i)
    if (!(*reread->children()[i] == *tree.children()[i])) fail("an element changed", written);
  return 0;
}

// Doxygen input filter: the headers' plain comments become documentation.
//
// The headers explain themselves in ordinary line comments. For the
// reference documentation this filter shows them to Doxygen as
// documentation comments:
//  - the comment that opens a file describes the file;
//  - a comment directly above a declaration documents it (a comment followed
//    by a blank line stays a plain comment);
//  - a comment after a member, an enumerator or a parameter ("x;  // text")
//    documents that member.
// Characters Doxygen would read as commands or markup are escaped outside
// `code spans`. Line numbers do not change.
//
// Usage: overlay_doxygen_filter FILE (the result goes to standard output).
#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Line_comment {
  std::string indent;
  std::string text;
};

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Notes for tools, not for readers.
bool is_tool_note(std::string_view text) {
  for (std::string_view note : {"NOLINT", "clang-format", "namespace"}) {
    if (text.substr(0, note.size()) == note) return true;
  }
  return false;
}

// A line that holds only a "//" comment (not "///", not a tool note).
std::optional<Line_comment> line_comment(const std::string& line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line.compare(start, 2, "//") != 0) return std::nullopt;
  if (line.compare(start, 3, "///") == 0) return std::nullopt;
  std::string text = line.substr(start + 2);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (is_tool_note(text)) return std::nullopt;
  return Line_comment{line.substr(0, start), text};
}

// Escapes Doxygen's command and markup characters outside `code spans`.
std::string escape(std::string_view text) {
  std::string out;
  const bool balanced = std::count(text.begin(), text.end(), '`') % 2 == 0;
  bool in_code = false;
  for (const char c : text) {
    if (c == '`' && balanced) {
      in_code = !in_code;
    } else if (!in_code && std::string_view("\\@<>&%$#`").find(c) != std::string_view::npos) {
      out += '\\';
    }
    out += c;
  }
  return out;
}

// Where a "//" comment starts after code on the line, or npos.
std::size_t trailing_comment(std::string_view line) {
  char quote = 0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (line.substr(i, 2) == "//") {
      return is_blank(line.substr(0, i)) ? std::string_view::npos : i;
    }
  }
  return std::string_view::npos;
}

void filter(const std::vector<std::string>& lines, std::ostream& out) {
  std::size_t index = 0;
  while (index < lines.size()) {
    std::vector<Line_comment> block;
    std::size_t end = index;
    for (; end < lines.size(); ++end) {
      std::optional<Line_comment> comment = line_comment(lines[end]);
      if (!comment) break;
      block.push_back(*comment);
    }
    if (!block.empty()) {
      const bool above_code = end < lines.size() && !is_blank(lines[end]);
      for (std::size_t i = 0; i < block.size(); ++i) {
        if (index == 0) {  // the file's own description
          out << "/// " << escape(block[i].text) << (i == 0 ? " \\file" : "") << '\n';
        } else if (above_code) {
          out << block[i].indent << "/// " << escape(block[i].text) << '\n';
        } else {
          out << lines[index + i] << '\n';
        }
      }
      index = end;
      continue;
    }
    const std::string& line = lines[index++];
    const std::size_t start = trailing_comment(line);
    if (start != std::string::npos) {
      const std::string_view code = std::string_view(line).substr(0, start);
      const std::size_t last = code.find_last_not_of(" \t");
      std::string text = line.substr(start + 2);
      text.erase(0, text.find_first_not_of(' '));
      if ((code[last] == ';' || code[last] == ',') && !is_tool_note(text) && text[0] != '/') {
        out << code << "///< " << escape(text) << '\n';
        continue;
      }
    }
    out << line << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: overlay_doxygen_filter FILE\n";
    return 2;
  }
  std::ifstream file(argv[1]);
  if (!file) {
    std::cerr << "overlay_doxygen_filter: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  filter(lines, std::cout);
  return 0;
}

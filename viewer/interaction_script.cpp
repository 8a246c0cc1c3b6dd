#include "viewer/interaction_script.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "viewer/atomic_file.h"

namespace {

struct Op_syntax {
  const char* word;
  Script_op op;
  int min_args;
  int max_args;
};

constexpr std::array<Op_syntax, 22> syntax = {{
    {"tool", Script_op::tool, 1, 1},
    {"press", Script_op::press, 2, 3},
    {"release", Script_op::release, 2, 3},
    {"move", Script_op::move, 2, 2},
    {"drag", Script_op::drag, 2, 3},
    {"click", Script_op::click, 2, 3},
    {"double_click", Script_op::double_click, 2, 3},
    {"key", Script_op::key, 1, 2},
    {"key_down", Script_op::key_down, 1, 2},
    {"key_up", Script_op::key_up, 1, 2},
    {"type", Script_op::type, 0, 0},
    {"wheel", Script_op::wheel, 3, 3},
    {"save", Script_op::save, 0, 0},
    {"reload", Script_op::reload, 0, 0},
    {"print", Script_op::print, 0, 0},
    {"zoom", Script_op::zoom, 1, 1},
    {"fit", Script_op::fit, 0, 0},
    {"pan", Script_op::pan, 2, 2},
    {"orient", Script_op::orient, 1, 1},
    {"window", Script_op::window, 2, 2},
    {"mode", Script_op::mode, 1, 1},
    {"hover", Script_op::hover, 2, 2},
}};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

bool parse_int(const std::string& word, int low, int high, int& value) {
  if (word.empty() || word.size() > 12) return false;
  std::size_t i = word[0] == '-' || word[0] == '+' ? 1 : 0;
  if (i == word.size()) return false;
  long long v = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    v = v * 10 + (word[i] - '0');
  }
  if (word[0] == '-') v = -v;
  if (v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

bool parse_double(const std::string& word, double& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(word.c_str(), &end);
  if (end != word.c_str() + word.size() || errno != 0 || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Fills the command from its words; returns what is wrong, or "".
std::string read_arguments(const Op_syntax& op, const std::vector<std::string>& args,
                           Script_command& command) {
  const int n = static_cast<int>(args.size());
  if (n < op.min_args || n > op.max_args) {
    return std::string("\"") + op.word + "\" takes " +
           (op.min_args == op.max_args
                ? std::to_string(op.min_args)
                : std::to_string(op.min_args) + " to " + std::to_string(op.max_args)) +
           " argument(s), not " + std::to_string(n);
  }
  const int limit = max_script_coordinate;
  auto coordinate = [&](int i, int& out) { return parse_int(args[i], -limit, limit, out); };
  switch (op.op) {
    case Script_op::tool:
      command.text = args[0];
      return {};
    case Script_op::press:
    case Script_op::release:
    case Script_op::click:
    case Script_op::double_click:
    case Script_op::drag:
    case Script_op::move:
    case Script_op::hover:
      command.value = 1;
      if (!coordinate(0, command.x) || !coordinate(1, command.y)) return "bad position";
      if (n == 3 && !parse_int(args[2], 0, 65535, command.value)) return "bad button";
      return {};
    case Script_op::wheel:
      if (!coordinate(0, command.x) || !coordinate(1, command.y)) return "bad position";
      if (!parse_int(args[2], -32768, 32767, command.value)) return "bad wheel delta";
      return {};
    case Script_op::key:
    case Script_op::key_down:
    case Script_op::key_up:
      if (!parse_int(args[0], 0, 65535, command.x)) return "bad key code";
      if (n == 2 && !parse_int(args[1], 0, 255, command.value)) {
        if (args[1].size() != 1) return "bad character (a decimal byte or one character)";
        command.value = static_cast<unsigned char>(args[1][0]);
      }
      return {};
    case Script_op::zoom:
      if (!parse_double(args[0], command.a) || command.a <= 0.0) return "bad zoom factor";
      return {};
    case Script_op::pan:
      if (!parse_double(args[0], command.a) || !parse_double(args[1], command.b))
        return "bad pan centre";
      return {};
    case Script_op::window:
      if (!parse_double(args[0], command.a) || !parse_double(args[1], command.b) || command.b < 1.0)
        return "bad window (centre, width >= 1)";
      return {};
    case Script_op::orient:
      if (!parse_int(args[0], 0, 7, command.x)) return "orientation code must be 0 to 7";
      return {};
    case Script_op::mode:
      if (!parse_int(args[0], 0, 1000, command.x)) return "bad interaction mode";
      return {};
    default:
      return {};
  }
}

}  // namespace

bool parse_interaction_script(std::string_view text, const std::string& name,
                              Interaction_script& script, std::string& error) {
  Interaction_script parsed;
  parsed.name = name;
  int line_number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = 0;
    while (first < line.size() && is_blank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;
    auto fail = [&](const std::string& what) {
      error = name + ":" + std::to_string(line_number) + ": " + what;
      return false;
    };
    if (line[first] == '\0' || line.find('\0') != std::string_view::npos)
      return fail("NUL byte in the line");
    const std::size_t word_end = std::min(line.find_first_of(" \t", first), line.size());
    const std::string word(line.substr(first, word_end - first));
    const Op_syntax* op = nullptr;
    for (const Op_syntax& candidate : syntax)
      if (word == candidate.word) op = &candidate;
    if (op == nullptr) return fail("unknown command \"" + word + "\"");
    Script_command command;
    command.op = op->op;
    command.line = line_number;
    std::string_view rest = line.substr(std::min(word_end + 1, line.size()));
    if (op->op == Script_op::type) {
      if (rest.empty()) return fail("\"type\" needs a text");
      command.text = unescape(rest);
    } else {
      if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
      const std::string what = read_arguments(*op, split_words(rest), command);
      if (!what.empty()) return fail(what);
    }
    parsed.commands.push_back(std::move(command));
    if (end == text.size()) break;
  }
  script = std::move(parsed);
  return true;
}

bool read_interaction_script(const std::string& path, Interaction_script& script,
                             std::string& error) {
  std::string text;
  if (!read_whole_file(path, max_script_size, text, error)) return false;
  return parse_interaction_script(text, path, script, error);
}

std::string describe(const Script_command& c) {
  std::ostringstream out;
  for (const Op_syntax& op : syntax)
    if (op.op == c.op) out << op.word;
  switch (c.op) {
    case Script_op::tool:
      out << ' ' << c.text;
      break;
    case Script_op::type:
      out << " \"" << c.text << '"';
      break;
    case Script_op::press:
    case Script_op::release:
    case Script_op::click:
    case Script_op::double_click:
    case Script_op::drag:
    case Script_op::wheel:
      out << ' ' << c.x << ' ' << c.y << ' ' << c.value;
      break;
    case Script_op::move:
    case Script_op::hover:
      out << ' ' << c.x << ' ' << c.y;
      break;
    case Script_op::key:
    case Script_op::key_down:
    case Script_op::key_up:
      out << ' ' << c.x << ' ' << c.value;
      break;
    case Script_op::zoom:
      out << ' ' << c.a;
      break;
    case Script_op::pan:
    case Script_op::window:
      out << ' ' << c.a << ' ' << c.b;
      break;
    case Script_op::orient:
    case Script_op::mode:
      out << ' ' << c.x;
      break;
    default:
      break;
  }
  return out.str();
}

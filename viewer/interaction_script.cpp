/*
 * Turns script text into a list of checked commands, and commands back into log text, with one
 * syntax table serving both directions. The parser cuts the text into lines, looks the first word
 * up in the table and lets the row's form decide how the remaining words are read and how many
 * there may be. The readers for single values report failure by false or by a message, and the
 * first failure ends the parse with the script's name and line number. The caller's script is
 * replaced only once every line has passed, so a failed parse leaves it as it was.
 */
#include "viewer/interaction_script.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "viewer/atomic_file.h"
#include "viewer/script_keys.h"
#include "viewer/text_encoding.h"
#include "viewer/viewer_tools.h"

namespace {

// How a command's words are read.
enum class Form {
  none,      // no arguments
  word,      // one word (a tool name)
  // Handled by the parser itself, not by read_arguments, since blanks and '#' belong to the text.
  text,      // the rest of the line
  pointer,   // X Y [BUTTON]
  motion,    // X Y
  wheel,     // X Y DELTA
  key,       // KEY [CHAR]
  modifier,  // shift, ctrl or alt
  number,    // one decimal number
  two_numbers,
  integer,  // one integer
  two_integers,
};

// One row of the command table. The form fixes the argument count and the reader, the op picks the
// range checks, and describe goes back from the op to the word.
struct Op_syntax {
  const char* word;
  Script_op op;
  Form form;
  bool takes_modifiers;  // MODS may follow the arguments
};

constexpr std::array<Op_syntax, 40> syntax = {{
    {"tool", Script_op::tool, Form::word, false},
    {"press", Script_op::press, Form::pointer, true},
    {"release", Script_op::release, Form::pointer, true},
    {"move", Script_op::move, Form::motion, true},
    {"drag", Script_op::drag, Form::pointer, true},
    {"click", Script_op::click, Form::pointer, true},
    {"double_click", Script_op::double_click, Form::pointer, true},
    {"double_press", Script_op::double_press, Form::pointer, true},
    {"key", Script_op::key, Form::key, true},
    {"key_down", Script_op::key_down, Form::key, true},
    {"key_up", Script_op::key_up, Form::key, true},
    {"type", Script_op::type, Form::text, false},
    {"wheel", Script_op::wheel, Form::wheel, true},
    {"save", Script_op::save, Form::none, false},
    {"reload", Script_op::reload, Form::none, false},
    {"print", Script_op::print, Form::none, false},
    {"undo", Script_op::undo, Form::none, false},
    {"redo", Script_op::redo, Form::none, false},
    {"zoom", Script_op::zoom, Form::number, false},
    {"fit", Script_op::fit, Form::none, false},
    {"pan", Script_op::pan, Form::two_numbers, false},
    {"orient", Script_op::orient, Form::integer, false},
    {"window", Script_op::window, Form::two_numbers, false},
    {"mode", Script_op::mode, Form::integer, false},
    {"view", Script_op::view, Form::integer, false},
    {"tiles", Script_op::tiles, Form::two_integers, false},
    {"slice", Script_op::slice, Form::integer, false},
    {"next", Script_op::next, Form::none, false},
    {"previous", Script_op::previous, Form::none, false},
    {"sync", Script_op::sync, Form::integer, false},
    {"localizer", Script_op::localizer, Form::word, false},
    {"navigation", Script_op::navigation, Form::word, false},
    {"scout", Script_op::scout, Form::word, false},
    {"info_level", Script_op::info_level, Form::integer, false},
    {"info", Script_op::info, Form::word, false},
    {"plugin", Script_op::plugin, Form::integer, false},
    {"plugins", Script_op::plugins, Form::word, false},
    {"hold", Script_op::hold, Form::modifier, false},
    {"hover", Script_op::hover, Form::motion, false},
    // "release shift": a modifier let go (not a button release); last.
    {"release", Script_op::let_go, Form::modifier, false},
}};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A word is added only when it has at least one character, so repeated or trailing blanks give no
// empty words and a reader may look at a word's first character.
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

// Reads the whole word as a decimal integer from low to high, both included, and writes `value`
// only on success. "+7" gives 7; "7px" and a lone "-" are refused.
bool parse_int(const std::string& word, int low, int high, int& value) {
  // Twelve characters hold at most 999999999999, which long long can take, so the loop can't
  // overflow before the range check.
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

// strtod stops at the first character it can't use, so the end test refuses "1.5x"; errno catches
// "1e999", and isfinite catches "inf" and "nan", which strtod accepts.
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
    // Other pairs, and a backslash at the very end, stay as written.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      // Steps over the second character so that it can't begin another escape: backslash,
      // backslash, n gives a backslash and an n, not a backslash and a line feed.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Wording for the count message: 2 and 3 give "2 to 3", 1 and 1 give "1".
std::string count_text(int low, int high) {
  return low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high);
}

// The arguments a form takes, at least and at most.
std::pair<int, int> argument_count(Form form) {
  switch (form) {
    case Form::none:
    case Form::text:
      return {0, 0};
    case Form::word:
    case Form::modifier:
    case Form::number:
    case Form::integer:
      return {1, 1};
    case Form::key:
      return {1, 2};
    case Form::pointer:
      return {2, 3};
    case Form::motion:
    case Form::two_numbers:
    case Form::two_integers:
      return {2, 2};
    case Form::wheel:
      return {3, 3};
  }
  return {0, 0};
}

// One character typed on a key line (UTF-8 in the script).
std::string read_character(const std::string& word, int& value) {
  // A number wins over a character: "7" is byte 7, and the digit 7 has to be written 55. "300" is
  // out of range, falls through and fails below as three characters.
  if (parse_int(word, 0, 255, value)) return {};
  std::string bytes;
  std::string why;
  if (!utf8_to_windows1252(word, bytes, why)) return why;
  if (bytes.size() != 1) return "bad character (a decimal byte or one character)";
  value = static_cast<unsigned char>(bytes[0]);
  return {};
}

// Tries the first word as a key name, then as a code, then as a single character; returns the
// complaint or an empty string. It needs at least one word, which the count check in
// read_arguments guarantees.
std::string read_key(const std::vector<std::string>& args, Script_command& command) {
  if (const Script_key* key = script_key_by_name(args[0])) {
    command.x = key->code;
    command.value = key->character;
    if (args.size() > 1) return "key \"" + args[0] + "\" takes no character";
    return {};
  }
  const char lead = args[0][0];
  // A word that is no key name but starts with a digit or sign must be a code, so a "-" alone is
  // refused here; `key 1024 -` types it.
  if ((lead >= '0' && lead <= '9') || lead == '-' || lead == '+') {
    if (!parse_int(args[0], 0, 65535, command.x)) return "bad key code";
    return args.size() == 2 ? read_character(args[1], command.value) : std::string();
  }
  // A character key by its character (a letter, a sign, any character).
  if (args.size() > 1) return "a character key takes no second character";
  // Code 1024 goes with a typed character, which travels in `value`: é gives 1024 and 233.
  command.x = 1024;
  const std::string why = read_character(args[0], command.value);
  // Only the "bad character" message is reworded, since here the word may also be a misspelt key
  // name; a conversion message passes unchanged.
  return why.empty() || why.rfind("bad character", 0) != 0
             ? why
             : "unknown key \"" + args[0] + "\" (a code, a key name or one character)";
}

// The words a switch takes; "" when the word is one of them (or the
// command names no choice, as `tool`).
std::string word_choice(Script_op op, const std::string& word) {
  auto one_of = [&](std::initializer_list<const char*> words, const char* what) -> std::string {
    for (const char* w : words)
      if (word == w) return {};
    return what;
  };
  switch (op) {
    case Script_op::localizer:
      return one_of({"on", "off", "source"}, "localizer takes on, off or source");
    case Script_op::navigation:
      return one_of({"on", "off"}, "navigation takes on or off");
    case Script_op::scout:
      return one_of({"corner", "fill", "off"}, "scout takes corner, fill or off");
    case Script_op::plugins:
      return one_of({"on", "off"}, "plugins takes on or off");
    // A tool name is not looked up here, so an unregistered one passes the parser.
    default:
      return {};
  }
}

// Fills the command from its words; returns what is wrong, or "".
std::string read_arguments(const Op_syntax& op, std::vector<std::string> args,
                           Script_command& command) {
  const auto [low, high] = argument_count(op.form);
  if (op.takes_modifiers) {
    // Trailing modifier words, but never those the arguments need ("key_down
    // shift" is the Shift key itself).
    while (static_cast<int>(args.size()) > low && modifier_bit(args.back()) != 0) {
      // Words come off the end one by one: `click 5 5 ctrl shift` loses shift, then ctrl, and
      // keeps its two positions.
      const int bit = modifier_bit(args.back());
      if ((command.modifiers & bit) != 0) return "modifier \"" + args.back() + "\" given twice";
      command.modifiers |= bit;
      args.pop_back();
    }
  }
  // Counted once the modifiers are gone. The indexing of args below relies on this check.
  const int n = static_cast<int>(args.size());
  if (n < low || n > high)
    return std::string("\"") + op.word + "\" takes " + count_text(low, high) +
           " argument(s), not " + std::to_string(n);
  const int limit = max_script_coordinate;
  auto coordinate = [&](int i, int& out) { return parse_int(args[i], -limit, limit, out); };
  switch (op.form) {
    case Form::word:
      command.text = args[0];
      if (op.op == Script_op::info) {
        // info show | info hide: the view's switch for the information text.
        if (command.text != "show" && command.text != "hide") return "info takes show or hide";
        command.x = command.text == "hide" ? 1 : 0;
        return {};
      }
      return word_choice(op.op, command.text);
    case Form::pointer:
      // The button when none is given; for `drag` the same 1 is a mask holding just the first
      // button.
      command.value = 1;
      if (!coordinate(0, command.x) || !coordinate(1, command.y)) return "bad position";
      if (n == 3 && !parse_int(args[2], 0, 65535, command.value)) return "bad button";
      return {};
    case Form::motion:
      if (!coordinate(0, command.x) || !coordinate(1, command.y)) return "bad position";
      return {};
    case Form::wheel:
      if (!coordinate(0, command.x) || !coordinate(1, command.y)) return "bad position";
      if (!parse_int(args[2], -32768, 32767, command.value)) return "bad wheel delta";
      return {};
    case Form::key:
      return read_key(args, command);
    case Form::modifier:
      // Here the modifier is the command's own argument, not a key held for the line.
      command.modifiers = modifier_bit(args[0]);
      if (command.modifiers == 0) return "\"" + args[0] + "\" is not shift, ctrl or alt";
      return {};
    // Numeric forms go on to the switch by op, because their ranges differ from command to
    // command; commands without arguments end in its default.
    default:
      break;
  }
  switch (op.op) {
    case Script_op::zoom:
      if (!parse_double(args[0], command.a) || command.a <= 0.0) return "bad zoom factor";
      return {};
    case Script_op::pan:
      if (!parse_double(args[0], command.a) || !parse_double(args[1], command.b))
        return "bad pan centre";
      return {};
    case Script_op::window:
      // The centre may be negative or fractional; only the width has a lower bound.
      if (!parse_double(args[0], command.a) || !parse_double(args[1], command.b) || command.b < 1.0)
        return "bad window (centre, width >= 1)";
      return {};
    case Script_op::orient:
      if (!parse_int(args[0], 0, 7, command.x)) return "orientation code must be 0 to 7";
      return {};
    case Script_op::mode:
      // A known name is stored as its number, so `x` holds a number either way and describe can
      // look the name up again.
      if (const auto named = interaction_mode_named(args[0])) {
        command.x = *named;
        return {};
      }
      if (!parse_int(args[0], 0, 1000, command.x))
        return "bad interaction mode (a number, or pan, zoom, walk, virtual_3d, window_level)";
      return {};
    case Script_op::view:
      if (!parse_int(args[0], 1, max_script_views, command.x))
        return "view number must be 1 to " + std::to_string(max_script_views);
      return {};
    case Script_op::tiles:
      if (!parse_int(args[0], 1, max_script_tiles, command.x) ||
          !parse_int(args[1], 1, max_script_tiles, command.y))
        return "tiles take rows and columns of 1 to " + std::to_string(max_script_tiles);
      return {};
    case Script_op::slice:
      if (!parse_int(args[0], 1, max_script_coordinate, command.x)) return "bad image number";
      return {};
    case Script_op::sync:
      if (!parse_int(args[0], 0, 1000, command.x)) return "sync group must be 0 to 1000";
      return {};
    case Script_op::info_level:
      if (!parse_int(args[0], 0, 10, command.x)) return "display level must be 0 to 10";
      return {};
    case Script_op::plugin:
      if (!parse_int(args[0], 1, max_script_coordinate, command.x)) return "bad menu entry";
      return {};
    default:
      return {};
  }
}

// Returns a row of the static table, or null for an unknown word.
const Op_syntax* find_op(const std::string& word, const std::string& first_argument) {
  // "release" with a modifier name lets the modifier go.
  if (word == "release" && modifier_bit(first_argument) != 0) return &syntax.back();
  // The first match wins, so a plain "release" finds the button release; the last row is reached
  // only through back() above and has to stay last.
  for (const Op_syntax& candidate : syntax)
    if (word == candidate.word) return &candidate;
  return nullptr;
}

}  // namespace

bool parse_interaction_script(std::string_view text, const std::string& name,
                              Interaction_script& script, std::string& error) {
  Interaction_script parsed;
  parsed.name = name;
  int line_number = 0;
  std::size_t start = 0;
  // With `<=` an empty text, or the end after a final newline, gets one pass as an empty line,
  // which is then skipped.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    // Removes the carriage return of a CRLF ending before `type` could take it as text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = 0;
    while (first < line.size() && is_blank(line[first])) ++first;
    // Skipped lines have already been counted, so reported line numbers match the file.
    if (first == line.size() || line[first] == '#') continue;
    auto fail = [&](const std::string& what) {
      error = name + ":" + std::to_string(line_number) + ": " + what;
      return false;
    };
    // Keeps NULs out of the words parse_double hands to strtod as C strings, where one would cut
    // the number short.
    if (line[first] == '\0' || line.find('\0') != std::string_view::npos)
      return fail("NUL byte in the line");
    const std::size_t word_end = std::min(line.find_first_of(" \t", first), line.size());
    const std::string word(line.substr(first, word_end - first));
    // Skips exactly one blank after the word, so `type` followed by two spaces and an a types a
    // space, then a. The min covers a line ending with the word, where word_end + 1 lies past the
    // end and substr would throw.
    std::string_view rest = line.substr(std::min(word_end + 1, line.size()));
    // Cut at the first '#', even inside a word, so `key #` has no argument left; that character is
    // given as `key 1024 35`.
    std::string_view arguments = rest;
    if (const std::size_t hash = arguments.find('#'); hash != std::string_view::npos)
      arguments = arguments.substr(0, hash);
    const std::vector<std::string> words = split_words(arguments);
    const Op_syntax* op = find_op(word, words.empty() ? std::string() : words[0]);
    if (op == nullptr) return fail("unknown command \"" + word + "\"");
    Script_command command;
    command.op = op->op;
    command.line = line_number;
    if (op->form == Form::text) {
      if (rest.empty()) return fail("\"type\" needs a text");
      std::string why;
      if (!utf8_to_windows1252(unescape(rest), command.text, why)) return fail(why);
    } else {
      const std::string what = read_arguments(*op, words, command);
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
  std::error_code ec;
  // The error_code form doesn't throw; for a missing path it gives false, and the failure is left
  // to read_whole_file.
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a directory, not a script";
    return false;
  }
  std::string text;
  if (!read_whole_file(path, max_script_size, text, error)) return false;
  return parse_interaction_script(text, path, script, error);
}

// Writes the stored values rather than the script's words, so defaults show: `press 10 20` comes
// out as "press 10 20 1", and a named key as its code and character.
std::string describe(const Script_command& c) {
  std::ostringstream out;
  // Relies on each op having a single row; a second row with the same op would write a word twice.
  for (const Op_syntax& op : syntax)
    if (op.op == c.op) out << op.word;
  switch (c.op) {
    case Script_op::tool:
    case Script_op::localizer:
    case Script_op::navigation:
    case Script_op::scout:
    case Script_op::plugins:
      out << ' ' << c.text;
      break;
    case Script_op::type:
      // Goes back to UTF-8 for the log, but escapes are not restored: a line feed is written as a
      // real one.
      out << " \"" << windows1252_to_utf8(c.text) << '"';
      break;
    case Script_op::press:
    case Script_op::release:
    case Script_op::click:
    case Script_op::double_click:
    case Script_op::double_press:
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
      // The stream's default six significant digits apply: 1.2345678 is logged as 1.23457.
      out << ' ' << c.a;
      break;
    case Script_op::pan:
    case Script_op::window:
      out << ' ' << c.a << ' ' << c.b;
      break;
    case Script_op::mode:
      // A mode without a name falls to the plain number below.
      if (const std::string_view name = interaction_mode_name(c.x); !name.empty()) {
        out << ' ' << name;
        break;
      }
      out << ' ' << c.x;
      break;
    case Script_op::orient:
    case Script_op::view:
    case Script_op::slice:
    case Script_op::sync:
    case Script_op::info_level:
    case Script_op::plugin:
      out << ' ' << c.x;
      break;
    case Script_op::info:
      out << ' ' << (c.x != 0 ? "hide" : "show");
      break;
    case Script_op::tiles:
      out << ' ' << c.x << ' ' << c.y;
      break;
    case Script_op::hold:
    case Script_op::let_go:
      out << ' ' << modifier_name(c.modifiers);
      break;
    default:
      break;
  }
  // These two have written their modifier above as the argument. Elsewhere modifiers trail in the
  // fixed order shift, ctrl, alt, whatever order the script used.
  if (c.op != Script_op::hold && c.op != Script_op::let_go) {
    for (const int bit : {modifier_shift, modifier_ctrl, modifier_alt})
      if ((c.modifiers & bit) != 0) out << ' ' << modifier_name(bit);
  }
  return out.str();
}

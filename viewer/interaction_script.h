// Interaction scripts: one command a line, '#' starts a comment line (and a
// trailing comment on any line but `type`). Positions are device pixels of
// the view's surface.
//
//   tool NAME                  a new overlay of registered type NAME, made active
//   press X Y [BUTTON]         button press (button 1 by default)
//   release X Y [BUTTON]
//   move X Y                   pointer motion without buttons
//   drag X Y [BUTTONS]         motion with buttons held (mask, bit 0 the first)
//   click X Y [BUTTON]         press and release
//   double_click X Y [BUTTON]  press, release, double click, release
//   key CODE [CHAR]            key press and release; CHAR a decimal byte
//                              or one non-digit character
//   key_down CODE [CHAR]       a key press alone (a modifier held over the
//   key_up CODE [CHAR]         next lines), and its release
//   type TEXT                  key 1024 for each byte of the rest of the line;
//                              "\n" is a line feed (10), "\\" a backslash
//   wheel X Y DELTA
//   save | reload | print      store the overlays / rebuild them from the store /
//                              print the stored records
//   zoom F | fit | pan X Y     zoom factor / fit to the pane / pan centre (fractions)
//   orient CODE | window C W   orientation code 0..7 / window centre and width
//   mode N                     the view's interaction mode
//   hover X Y                  the pointer rests there: prints the tooltip shown
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class Script_op {
  tool,
  press,
  release,
  move,
  drag,
  click,
  double_click,
  key,
  key_down,
  key_up,
  type,
  wheel,
  save,
  reload,
  print,
  zoom,
  fit,
  pan,
  orient,
  window,
  mode,
  hover,
};

struct Script_command {
  Script_op op = Script_op::print;
  int line = 0;
  std::string text;  // tool name, or the bytes to type
  int x = 0;         // position, key code, orientation or mode
  int y = 0;
  int value = 0;   // button, buttons, character or wheel delta
  double a = 0.0;  // zoom, pan x, window centre
  double b = 0.0;  // pan y, window width
};

struct Interaction_script {
  std::string name;  // the file name, for messages
  std::vector<Script_command> commands;
};

// Limits that keep outside input bounded.
inline constexpr int max_script_coordinate = 1000000;
inline constexpr std::size_t max_script_size = 4u * 1024u * 1024u;

// False with `error` = "NAME:LINE: what is wrong" at the first bad line.
bool parse_interaction_script(std::string_view text, const std::string& name,
                              Interaction_script& script, std::string& error);
bool read_interaction_script(const std::string& path, Interaction_script& script,
                             std::string& error);

// The command's text form (for the log of a run), e.g. "press 10 20 1".
std::string describe(const Script_command& command);

// Interaction scripts: one command a line, '#' starts a comment line (and a
// trailing comment on any line but `type`). Script text is UTF-8; the text
// of `type` and a character key enter as Windows-1252, the library's
// encoding, and a character without a Windows-1252 form is refused with the
// file and line. Positions are device pixels of the current view.
//
//   tool NAME                  a new overlay of registered type NAME, made active
//   press X Y [BUTTON] [MODS]  button press (button 1 by default)
//   release X Y [BUTTON] [MODS]
//   move X Y [MODS]            pointer motion without buttons
//   drag X Y [BUTTONS] [MODS]  motion with buttons held (mask, bit 0 the first)
//   click X Y [BUTTON] [MODS]  press and release
//   double_click X Y [BUTTON] [MODS]  press, release, double click, release
//   double_press X Y [BUTTON] [MODS]  the double click alone (the second press of
//                              a double click; a window's double clicks)
//   wheel X Y DELTA [MODS]
//   key KEY [CHAR] [MODS]      key press and release; KEY a code or a name
//                              (delete, enter, a letter ...); CHAR a decimal
//                              byte or one character
//   key_down KEY [CHAR] [MODS] a key press alone, and its release
//   key_up KEY [CHAR] [MODS]
//   hold MOD | release MOD     Shift, Ctrl or Alt held down from this line on,
//                              and let go
//   type TEXT                  key 1024 for each character of the rest of the
//                              line; "\n" is a line feed (10), "\\" a backslash
//   save | reload | print      store the overlays / rebuild them from the store /
//                              print the stored records
//   undo | redo                the active image's last overlay change undone /
//                              the last one undone made again
//   zoom F | fit | pan X Y     zoom factor / fit to the pane / pan centre (fractions)
//   orient CODE | window C W   orientation code 0..7 / window centre and width
//   mode N                     the view's interaction mode
//   view N                     later commands go to view N (1 = top left)
//   tiles ROWS COLUMNS         the current view shows that many images at once
//   slice N | next | previous  the first image the view shows (1 = the first)
//   sync GROUP                 the view joins synchronisation group GROUP (0: none)
//   localizer on|off|source    localizer lines on every view / off / this view the source
//   navigation on|off          the other views follow this view's crosshair (on by default)
//   scout corner|fill|off      the view's scanogram with its slice lines
//   hover X Y                  the pointer rests there: prints the tooltip shown
//   plugin N                   the plug-in of menu entry N, made the active overlay
//   plugins on | off           plug-ins available, or not (as if not installed)
//
// MODS: any of the words shift, ctrl, alt, held for that line alone.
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
  view,
  tiles,
  slice,
  next,
  previous,
  sync,
  plugin,
  plugins,
  hold,
  let_go,
  localizer,
  navigation,
  scout,
  hover,
  info_level,
  info,
  undo,
  redo,
  double_press,
};

struct Script_command {
  Script_op op = Script_op::print;
  int line = 0;
  std::string text;   // tool name, or the Windows-1252 bytes to type
  int x = 0;          // position, key code, orientation, mode, view, rows, image, group
  int y = 0;          // position, columns
  int value = 0;      // button, buttons, character or wheel delta
  double a = 0.0;     // zoom, pan x, window centre
  double b = 0.0;     // pan y, window width
  int modifiers = 0;  // Shift, Ctrl, Alt held for the line (script_keys.h bits)
};

struct Interaction_script {
  std::string name;  // the file name, for messages
  std::vector<Script_command> commands;
};

// Limits that keep outside input bounded.
inline constexpr int max_script_coordinate = 1000000;
inline constexpr std::size_t max_script_size = 4u * 1024u * 1024u;
inline constexpr int max_script_views = 64;
inline constexpr int max_script_tiles = 8;

// False with `error` = "NAME:LINE: what is wrong" at the first bad line.
bool parse_interaction_script(std::string_view text, const std::string& name,
                              Interaction_script& script, std::string& error);
bool read_interaction_script(const std::string& path, Interaction_script& script,
                             std::string& error);

// The command's text form (for the log of a run), e.g. "press 10 20 1".
std::string describe(const Script_command& command);

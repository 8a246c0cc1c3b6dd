// Names of keys and modifier keys in interaction scripts: "key delete",
// "key enter", "key a", "hold shift", "drag 10 20 1 ctrl" ...
#pragma once

#include <string_view>
#include <vector>

#include "host/qk_types.h"

struct Script_key {
  const char* name;
  QK_KEY code;
  unsigned char character;  // for character keys (code 1024)
};

// Every named key, in the order the documentation lists them.
const std::vector<Script_key>& script_keys();
// A key by name; null for a name that is none of script_keys().
const Script_key* script_key_by_name(std::string_view name);

// Modifier keys: Shift, Ctrl and Alt as bits of a mask.
inline constexpr int modifier_shift = 1;
inline constexpr int modifier_ctrl = 2;
inline constexpr int modifier_alt = 4;
inline constexpr int all_modifiers = modifier_shift | modifier_ctrl | modifier_alt;
// The bit of "shift", "ctrl" or "alt"; 0 for other words.
int modifier_bit(std::string_view word);
const char* modifier_name(int bit);
// The virtual key code (for GetKeyState) of one modifier bit.
int modifier_virtual_key(int bit);
// The key code an overlay receives when the modifier is pressed, or 0 (Alt).
QK_KEY modifier_key_code(int bit);

/*
 * Turns the key words of scripts into key codes and modifier bits, and modifier bits back into
 * words, virtual keys and key codes. The lookups have no state beyond one constant table built on
 * first use; unknown words and bits give null, 0 or an empty string.
 */
#include "viewer/script_keys.h"

#include "host/key_state.h"

const std::vector<Script_key>& script_keys() {
  static const std::vector<Script_key> keys = {
      {"delete", qk_key::delete_key, 0},
      {"backspace", qk_key::character, qk_key::backspace_char},
      {"enter", qk_key::character, 13},
      {"return", qk_key::character, 13},
      {"linefeed", qk_key::character, 10},
      {"tab", qk_key::character, 9},
      {"escape", qk_key::character, 27},
      {"space", qk_key::character, ' '},
      {"home", qk_key::text_start, 0},
      {"end", qk_key::text_end, 0},
      {"up", 1063, 0},
      {"left", 1064, 0},
      {"down", 1065, 0},
      {"right", 1066, 0},
      {"shift", qk_key::modifier_1, 0},
      {"ctrl", qk_key::modifier_2, 0},
  };
  return keys;
}

// The pointer leads into the static table, so it stays valid for the rest of the run. The match is
// exact: "Enter" finds nothing.
const Script_key* script_key_by_name(std::string_view name) {
  for (const Script_key& key : script_keys())
    if (name == key.name) return &key;
  return nullptr;
}

int modifier_bit(std::string_view word) {
  if (word == "shift") return modifier_shift;
  if (word == "ctrl") return modifier_ctrl;
  if (word == "alt") return modifier_alt;
  return 0;
}

const char* modifier_name(int bit) {
  switch (bit) {
    case modifier_shift:
      return "shift";
    case modifier_ctrl:
      return "ctrl";
    case modifier_alt:
      return "alt";
    default:
      return "";
  }
}

int modifier_virtual_key(int bit) {
  switch (bit) {
    case modifier_shift:
      return VK_SHIFT;
    case modifier_ctrl:
      return VK_CONTROL;
    case modifier_alt:
      return VK_MENU;
    default:
      return 0;
  }
}

// Takes a single bit, not a mask: Shift and Ctrl together, 3, match neither test and give 0, as
// Alt does.
QK_KEY modifier_key_code(int bit) {
  if (bit == modifier_shift) return qk_key::modifier_1;
  if (bit == modifier_ctrl) return qk_key::modifier_2;
  return 0;
}

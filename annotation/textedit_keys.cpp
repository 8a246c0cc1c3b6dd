// The editing keys of Textedit_overlay: caret moves and text changes.
#include <algorithm>
#include <array>

#include "annotation/textedit_overlay.h"
#include "host/image_display.h"

// For these key codes key_press ignores the key itself and acts on the character that came with
// it. The search is linear, so the order of the entries does not matter.
bool textedit_key::is_character_key(QK_KEY key) {
  static constexpr std::array<QK_KEY, 17> keys = {1024, 1075, 1076, 1077, 1078, 1080,
                                                  1082, 1084, 1085, 1087, 1088, 1090,
                                                  1092, 1094, 1096, 1097, 1099};
  return std::ranges::find(keys, key) != keys.end();
}

// Every key is taken (1), handled or not, except Enter in single-line mode,
// which ends the editing and is left to the host (0).
int Textedit_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                                unsigned int, unsigned int, void*) {
  // The range test comes first, so even a listed character key is dropped if it lies outside
  // first..last.
  if (key < textedit_key::first || key > textedit_key::last) return 1;
  if (textedit_key::is_character_key(key)) return character_key(ascii);
  switch (key) {
    // Caret moves leave the text alone and therefore do not call dirty().
    case textedit_key::left:
    case textedit_key::left_alternative:
      caret_left();
      break;
    case textedit_key::right:
    case textedit_key::right_alternative:
      caret_right();
      break;
    case textedit_key::up:
      caret_vertical(-1);
      break;
    case textedit_key::down:
      caret_vertical(1);
      break;
    case textedit_key::text_start:
      row_m = 0;
      col_m = 0;
      break;
    case textedit_key::text_end:
      // Without lines the row would become -1. The row is set before the column because
      // line_length reads it.
      if (!strings_m.empty()) {
        row_m = line_count() - 1;
        col_m = line_length(row_m);
      }
      break;
    case textedit_key::delete_key:
      delete_forward();
      break;
    default:
      break;
  }
  return 1;
}

int Textedit_overlay::character_key(unsigned char c) {
  switch (c) {
    case textedit_key::backspace:
      delete_backward();
      return 1;
    case textedit_key::line_feed:
    case textedit_key::carriage_return:
      // The text stays unchanged; clearing picked_m is what ends the editing.
      if (single_line_m != 0) {
        picked_m = 0;
        return 0;
      }
      split_line();
      return 1;
    default:
      // Control characters, also those with the high bit set (128..159),
      // are never typed into the text.
      if ((c & 127) < 32 || restriction_ok(c) == 0) return 1;
      // restriction_ok has also confirmed a valid caret, which insert_character relies on. In the
      // mask test 155 & 127 is 27 and is refused, while 233 & 127 is 105 and passes.
      insert_character(c);
      return 1;
  }
}

// From column 0 the caret wraps to the end of the line above; at the start of the text it stays.
void Textedit_overlay::caret_left() {
  if (!caret_valid()) return;
  if (col_m > 0) {
    --col_m;
  } else if (row_m > 0) {
    --row_m;
    col_m = line_length(row_m);
  }
}

void Textedit_overlay::caret_right() {
  if (!caret_valid()) return;
  if (col_m < line_length(row_m)) {
    ++col_m;
  } else if (row_m < line_count() - 1) {
    ++row_m;
    col_m = 0;
  }
}

// One line up or down: the caret's point moved by one line height is turned
// back into a caret position, so the caret keeps its horizontal place.
void Textedit_overlay::caret_vertical(int direction) {
  if (!caret_valid() || output_m == nullptr) return;
  // On the first or last row there is no line to move to, and the caret keeps its column too.
  if (direction < 0 ? row_m <= 0 : row_m >= line_count() - 1) return;
  int x = 0;
  int y = 0;
  int top = 0;
  int bottom = 0;
  pos_to_xy(x, y, top, bottom);
  // The same spacing as in layout(), so the point lands on the neighbour's baseline. If that line
  // is shorter, xy_to_pos gives its end.
  y += direction * (get_line_height() + 1);
  xy_to_pos(x, y, row_m, col_m);
}

// The caret stays where it is; at a line's end the next line is joined on. At the end of the text
// nothing changes and dirty() is not called.
void Textedit_overlay::delete_forward() {
  if (!caret_valid()) return;
  std::string& text = strings_m[static_cast<std::size_t>(row_m)]->text_m;
  if (col_m < line_length(row_m)) {
    text.erase(static_cast<std::size_t>(col_m), 1);
  } else if (row_m < line_count() - 1) {
    const auto next = strings_m.begin() + row_m + 1;
    text += (*next)->text_m;
    // Erasing destroys the line, so its text has to be appended first.
    strings_m.erase(next);
  } else {
    return;
  }
  dirty();
}

void Textedit_overlay::delete_backward() {
  if (!caret_valid()) return;
  if (col_m > 0) {
    strings_m[static_cast<std::size_t>(row_m)]->text_m.erase(static_cast<std::size_t>(col_m - 1),
                                                             1);
    --col_m;
  } else if (row_m > 0) {
    const auto line = strings_m.begin() + row_m;
    std::string& above = strings_m[static_cast<std::size_t>(row_m - 1)]->text_m;
    // Taken before the texts are joined, so the caret lands on the seam: "ab" and "cd" become
    // "abcd" with the caret at column 2.
    col_m = line_length(row_m - 1);
    above += (*line)->text_m;
    strings_m.erase(line);
    --row_m;
  } else {
    return;
  }
  dirty();
}

void Textedit_overlay::split_line() {
  if (!caret_valid()) return;
  QK_String& line = *strings_m[static_cast<std::size_t>(row_m)];
  auto tail = std::make_unique<QK_String>();
  // Only a provisional place, the same as the upper line's; layout() moves the new line and those
  // after it down.
  tail->position_m = line.position_m;
  tail->attribute_m = line.attribute_m;
  tail->font_m = line.font_m;
  tail->text_m = line.text_m.substr(static_cast<std::size_t>(col_m));
  line.text_m.erase(static_cast<std::size_t>(col_m));
  strings_m.insert(strings_m.begin() + row_m + 1, std::move(tail));
  ++row_m;
  col_m = 0;
  dirty();
}

// Has no caret check of its own: row_m and col_m must be valid on entry.
void Textedit_overlay::insert_character(unsigned char c) {
  strings_m[static_cast<std::size_t>(row_m)]->text_m.insert(static_cast<std::size_t>(col_m), 1,
                                                            static_cast<char>(c));
  ++col_m;
  dirty();
}

// Textedit_overlay: an editable block of text lines with a caret, drawn on
// the pane. The first line's position is the anchor of the block; the other
// lines hang below it. Positions are device pixels of the pane. It is the
// base of the text annotation and of the calibration label and is never
// stored by itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/qk_types.h"
#include "overlay/interactive_overlay.h"

// Key codes the editor handles (all within 1024..1099).
namespace textedit_key {
inline constexpr QK_KEY first = 1024;
inline constexpr QK_KEY last = 1099;
inline constexpr QK_KEY up = 1063;
inline constexpr QK_KEY left = 1064;
inline constexpr QK_KEY down = 1065;
inline constexpr QK_KEY right = 1066;
inline constexpr QK_KEY left_alternative = 1086;
inline constexpr QK_KEY right_alternative = 1089;
inline constexpr QK_KEY text_start = qk_key::text_start;
inline constexpr QK_KEY text_end = qk_key::text_end;
inline constexpr QK_KEY delete_key = qk_key::delete_key;
// Keys whose character arrives in the character argument.
bool is_character_key(QK_KEY key);
inline constexpr unsigned char backspace = 8;
inline constexpr unsigned char line_feed = 10;
inline constexpr unsigned char carriage_return = 13;
}  // namespace textedit_key

class Textedit_overlay : public Interactive_overlay {
 public:
  using Lines = std::vector<std::unique_ptr<QK_String>>;
  // The line list grows from this capacity.
  static constexpr std::size_t initial_capacity = 64;

  Textedit_overlay(Image_view* view, Tagparse* config);
  Textedit_overlay(const Textedit_overlay&) = delete;
  Textedit_overlay& operator=(const Textedit_overlay&) = delete;
  ~Textedit_overlay() override;

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int pick(int x, int y) override;

 protected:
  int pick_test(int x, int y) override;

 public:
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;
  int is_completely_created() const override;

 public:
  // Replaces the lines by `text` split at its line feeds; every line copies
  // the position, attribute and font of `text`. The caret is clamped into
  // the text.
  virtual void create(const QK_String& text, int row, int col, int single_line);

 protected:
  // The font size of the lines for a viewport of `area` pixels.
  virtual int get_fontsize(int area);

 public:
  // A copy of the first line holding the whole text, lines joined by '\n'.
  void get_string(QK_String& out) const;
  void set_position(int x, int y);
  void set_single_line(int on);
  void restrict(std::string chars);
  void remove_restricttion();

  int line_count() const { return static_cast<int>(strings_m.size()); }
  // Line `index`, or null when there is none.
  const QK_String* get_line(int index) const;
  int caret_row() const { return row_m; }
  int caret_col() const { return col_m; }

 protected:
  int restriction_ok(unsigned char c) const;
  int any_visible_char() const;
  int get_line_height();
  void pos_to_xy(int& x, int& y, int& top, int& bottom);
  void xy_to_pos(int x, int y, int& row, int& col);
  QK_Rectangle get_area();
  void make_several_strings_of_multiline_string(const QK_String& text, Lines& lines);

  // Sets the lines' font size and places each line below the previous one.
  void layout();

  Lines strings_m;
  int row_m = 0;
  int col_m = 0;
  int single_line_m = 0;
  int restricted_m = 0;
  std::string restriction_m;
  int line_height_m = -1;

 private:
  // Surface metrics; zero without a surface.
  void measure(const QK_String& text, int& ascent, int& descent, int& width) const;
  void measure_fg(const QK_String& line, int& ascent, int& descent) const;
  bool caret_valid() const;
  int line_length(int row) const;

  // Editing (textedit_keys.cpp).
  int character_key(unsigned char c);
  void caret_left();
  void caret_right();
  void caret_vertical(int direction);
  void delete_forward();
  void delete_backward();
  void split_line();
  void insert_character(unsigned char c);

  // Drawing (textedit_drawing.cpp).
  // Draws every line moved by `offset`; the positions are restored after.
  void draw_lines(Image_display* surface, const QK_Point& offset, bool retained);
  // Adds the anchor mark and returns the text's displacement from the anchor.
  QK_Point add_anchor_mark(Image_display* surface);
};

// The anchor mark style from the host setting "QKV4_ANCHOR_STYLE" (2 unset):
// 0 a cross at the anchor, 1 a cross with the text displaced, other values a
// small circle with the text displaced.
int textedit_anchor_style();

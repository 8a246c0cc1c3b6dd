/*
 * Drives a text editor overlay with keys, button presses and viewports, and compares its lines,
 * caret, return codes, drawing calls and count of dirty messages with expected values. Tests of
 * pure text handling need just create(); those that depend on layout or an active caret go through
 * start(), which creates, shows, picks and draws in that order. The recording surface has fixed
 * metrics, so each expected pixel can be worked out by hand. Editor, surface and dirty counter are
 * shared within a test, so loops recreate the text for each case and clear the surface or take a
 * baseline count before the step they measure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotation/textedit_overlay.h"
#include "tests/annotation/text_test_host.h"
#include "tests/support/log_capture.h"

namespace {

// Opens the protected helpers to the tests.
class Probe_editor : public Textedit_overlay {
 public:
  using Textedit_overlay::any_visible_char;
  using Textedit_overlay::get_area;
  using Textedit_overlay::pick_test;
  using Textedit_overlay::pos_to_xy;
  using Textedit_overlay::restriction_ok;
  using Textedit_overlay::Textedit_overlay;
  using Textedit_overlay::xy_to_pos;
};

// get_line() is dereferenced without a null check, so the index has to stay below line_count().
std::vector<std::string> line_texts(const Textedit_overlay& editor) {
  std::vector<std::string> texts;
  for (int i = 0; i < editor.line_count(); ++i) texts.push_back(editor.get_line(i)->text_m);
  return texts;
}

// Attribute, font name and style get distinct values so that a test can see whether each line took
// them over. The font size is left out because set() writes it from the viewport.
QK_String text_item(const std::string& text, QK_Point position = QK_Point(10, 100)) {
  QK_String item(position, text);
  item.attribute_m = 7;
  item.font_m.name_m = "courier";
  item.font_m.style_m = 1;
  return item;
}

// The host, surface and dirty counter belong to the base class, so they are constructed before the
// editor and destroyed after it. The pointers the editor gets to the view and the surface
// therefore stay valid for its whole life.
class Textedit_test : public Text_fixture {
 protected:
  // An active editor laid out on the 512 x 512 pane.
  void start(const std::string& text, int row = 0, int col = 0, int single_line = 0) {
    // Text comes before the surface, and the surface before the pick. As the editor is not yet
    // picked on a first start, set() already records a retained drawing, which is why tests that
    // compare drawing calls clear the surface afterwards.
    editor.create(text_item(text), row, col, single_line);
    editor.set(&surface, 0, 0, pane, pane);
    // The point (0, 0) lies outside the text, yet the pick succeeds and leaves the caret at the
    // given row and column.
    editor.pick(0, 0);
    editor.draw();
  }
  // Returns the editor's own result: 1 when the key was taken, even if it changed nothing, and 0
  // when Enter ends a single-line editor.
  int press_key(QK_KEY key, unsigned char ascii = 0) {
    return editor.key_press(0, 0, key, ascii, 0, 0, 0, 0, nullptr);
  }
  // Control codes take the same way as letters: 8 is backspace, 10 and 13 split the line.
  int type(unsigned char c) { return press_key(qk_key::character, c); }

  Probe_editor editor{&host.view, nullptr};
};

// A line feed separates lines rather than ending them, so n line feeds give n + 1 lines: "a\nb\n"
// has two and gives "a", "b" and an empty third. Joining the lines again has to restore the text
// exactly.
TEST_F(Textedit_test, SplitsAtEveryLineFeed) {
  struct Case {
    const char* name;
    std::string text;
    int single_line;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"two line feeds give three lines", "a\nb\n", 0, {"a", "b", ""}},
      {"no line feed", "ab", 0, {"ab"}},
      {"empty text", "", 0, {""}},
      {"empty line inside", "a\n\nb", 0, {"a", "", "b"}},
      {"leading line feed keeps an empty first line", "\nab", 0, {"", "ab"}},
      {"only line feeds", "\n\n", 0, {"", "", ""}},
      {"single-line keeps the first line", "a\nb", 1, {"a"}},
      {"single-line empty first line", "\nb", 1, {""}},
  };
  for (const Case& c : cases) {
    // The same editor is used for every case, so create() must also drop the lines of the case
    // before: three lines are followed by the single "ab".
    editor.create(text_item(c.text), 0, 0, c.single_line);
    EXPECT_EQ(line_texts(editor), c.lines) << c.name;
    QK_String joined;
    editor.get_string(joined);
    // Single-line editing cuts the text at the first line feed, so "a\nb" cannot come back whole.
    if (c.single_line == 0) {
      EXPECT_EQ(joined.text_m, c.text) << c.name;
    }
    for (int i = 0; i < editor.line_count(); ++i) {
      const QK_String& line = *editor.get_line(i);
      // Without a set() there is no layout yet, so the second and third lines still have the
      // anchor of the whole text.
      EXPECT_EQ(line.position_m, QK_Point(10, 100)) << c.name;
      EXPECT_EQ(line.attribute_m, 7) << c.name;
      EXPECT_EQ(line.font_m, text_item("").font_m) << c.name;
    }
  }
}

// The column is limited by the line the caret ends on: column 9 in row 1 becomes 2, the length of
// "de", not 3 as in "abc". A column equal to the length is valid and means the place after the
// last character.
TEST_F(Textedit_test, CreateClampsTheCaret) {
  struct Case {
    const char* name;
    std::string text;
    int row;
    int col;
    int single_line;
    int expected_row;
    int expected_col;
  };
  const std::vector<Case> cases = {
      {"inside", "abc\nde", 1, 1, 0, 1, 1},
      {"row beyond the last line", "abc\nde", 5, 1, 0, 1, 1},
      {"negative row", "abc\nde", -2, 1, 0, 0, 1},
      {"column beyond the line", "abc\nde", 1, 9, 0, 1, 2},
      {"negative column", "abc\nde", 0, -4, 0, 0, 0},
      {"single-line goes to the first row", "abc\nde", 1, 2, 1, 0, 2},
      {"empty text", "", 3, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    editor.create(text_item(c.text), c.row, c.col, c.single_line);
    EXPECT_EQ(editor.caret_row(), c.expected_row) << c.name;
    EXPECT_EQ(editor.caret_col(), c.expected_col) << c.name;
  }
}

// A changed text sends exactly one dirty message, also when two lines are joined; a caret move or
// an ignored key sends none. Keys that do nothing still return 1, so the result alone does not
// tell whether the text changed.
TEST_F(Textedit_test, EditingKeys) {
  constexpr int none = 0;
  struct Case {
    const char* name;
    std::string text;
    int row;
    int col;
    int single_line;
    QK_KEY key;
    unsigned char ascii;
    std::string expected_text;
    int expected_row;
    int expected_col;
    int expected_result;
    int expected_dirty;
  };
  // With this key the ascii value decides what happens, while delete and the caret keys are told
  // by their key code and come with ascii 0.
  const QK_KEY ch = qk_key::character;
  const std::vector<Case> cases = {
      {"insert before the caret", "ac", 0, 1, 0, ch, 'b', "abc", 0, 2, 1, 1},
      {"insert on a character key other than 1024", "ac", 0, 1, 0, 1075, 'b', "abc", 0, 2, 1, 1},
      {"backspace joins the second line", "ab\ncd", 1, 0, 0, ch, 8, "abcd", 0, 2, 1, 1},
      {"backspace within a line", "abc", 0, 2, 0, ch, 8, "ac", 0, 1, 1, 1},
      {"backspace at the start does nothing", "ab", 0, 0, 0, ch, 8, "ab", 0, 0, 1, none},
      {"delete joins the next line", "ab\ncd", 0, 2, 0, 1060, 0, "abcd", 0, 2, 1, 1},
      {"delete within a line", "abc", 0, 1, 0, 1060, 0, "ac", 0, 1, 1, 1},
      {"delete at the end of the text", "ab", 0, 2, 0, 1060, 0, "ab", 0, 2, 1, none},
      {"enter splits at the caret", "abcd", 0, 2, 0, ch, 13, "ab\ncd", 1, 0, 1, 1},
      {"line feed splits too", "ab", 0, 2, 0, ch, 10, "ab\n", 1, 0, 1, 1},
      {"single-line enter is not handled", "ab", 0, 1, 1, ch, 13, "ab", 0, 1, 0, none},
      {"tab is ignored", "ab", 0, 1, 0, ch, 9, "ab", 0, 1, 1, none},
      {"key below the range", "ab", 0, 1, 0, 1023, 'x', "ab", 0, 1, 1, none},
      {"key above the range", "ab", 0, 1, 0, 1100, 'x', "ab", 0, 1, 1, none},
      {"non-character key in the range", "ab", 0, 1, 0, 1070, 'x', "ab", 0, 1, 1, none},
      {"left", "ab", 0, 1, 0, 1064, 0, "ab", 0, 0, 1, none},
      {"left across lines", "ab\ncd", 1, 0, 0, 1086, 0, "ab\ncd", 0, 2, 1, none},
      {"left at the start stays", "ab", 0, 0, 0, 1064, 0, "ab", 0, 0, 1, none},
      {"right across lines", "ab\ncd", 0, 2, 0, 1066, 0, "ab\ncd", 1, 0, 1, none},
      {"right at the end stays", "ab\ncd", 1, 2, 0, 1089, 0, "ab\ncd", 1, 2, 1, none},
      {"start of text", "ab\ncd", 1, 1, 0, 1058, 0, "ab\ncd", 0, 0, 1, none},
      {"end of text", "ab\ncde", 0, 1, 0, 1061, 0, "ab\ncde", 1, 3, 1, none},
  };
  for (const Case& c : cases) {
    start(c.text, c.row, c.col, c.single_line);
    // Taken after start(), so that messages sent while creating, showing or picking are not
    // counted as the key's.
    const int dirty_before = dirty.count();
    EXPECT_EQ(press_key(c.key, c.ascii), c.expected_result) << c.name;
    QK_String joined;
    editor.get_string(joined);
    EXPECT_EQ(joined.text_m, c.expected_text) << c.name;
    EXPECT_EQ(editor.caret_row(), c.expected_row) << c.name;
    EXPECT_EQ(editor.caret_col(), c.expected_col) << c.name;
    EXPECT_EQ(dirty.count() - dirty_before, c.expected_dirty) << c.name;
  }
}

// The 0 tells the caller that the editor did not keep the key, and the editor has unpicked itself
// by then. In a multi-line editor the same key returns 1 and splits the line.
TEST_F(Textedit_test, SingleLineEnterEndsTheEditing) {
  start("a\nb", 0, 0, 1);
  EXPECT_EQ(line_texts(editor), std::vector<std::string>{"a"});
  EXPECT_EQ(type(13), 0);
  EXPECT_EQ(editor.picked(), 0);
}

TEST_F(Textedit_test, SplitLineTakesPositionAndFontOfTheCaretLine) {
  start("abcd", 0, 2);
  type(13);
  ASSERT_EQ(editor.line_count(), 2);
  EXPECT_EQ(editor.get_line(1)->font_m.name_m, "courier");
  EXPECT_EQ(editor.get_line(1)->attribute_m, 7);
}

// Bytes 128 to 159 are dropped and 160 to 255 are inserted as one byte each. Both return 1, so the
// text has to be compared to tell them apart.
TEST_F(Textedit_test, HighControlCharactersAreIgnoredAndTheRestInserted) {
  // The counter is an int because an unsigned char could not reach 256 and the loop would not end.
  for (int c = 128; c < 256; ++c) {
    start("", 0, 0);
    EXPECT_EQ(type(static_cast<unsigned char>(c)), 1) << c;
    QK_String joined;
    editor.get_string(joined);
    const std::string expected = c < 160 ? "" : std::string(1, static_cast<char>(c));
    EXPECT_EQ(joined.text_m, expected) << c;
  }
}

// A refused character is still taken with result 1 and is not passed on. Typing 'x', '.', '5'
// after "1" therefore gives "1.5", and the same 'x' goes in at the end once the restriction is
// removed.
TEST_F(Textedit_test, RestrictionLimitsTypedCharacters) {
  start("1", 0, 1);
  editor.restrict("0123456789.");
  EXPECT_EQ(type('x'), 1);
  EXPECT_EQ(type('.'), 1);
  EXPECT_EQ(type('5'), 1);
  QK_String joined;
  editor.get_string(joined);
  EXPECT_EQ(joined.text_m, "1.5");
  EXPECT_EQ(editor.restriction_ok('x'), 0);
  editor.remove_restricttion();
  EXPECT_EQ(editor.restriction_ok('x'), 1);
  type('x');
  editor.get_string(joined);
  EXPECT_EQ(joined.text_m, "1.5x");
}

// An editor without create() has no lines, unlike one created from empty text, which has one empty
// line. With no line under the caret even an unrestricted editor refuses the character, and the
// key press must not add a line.
TEST_F(Textedit_test, RestrictionRefusesACaretOutsideTheText) {
  Probe_editor empty(&host.view, nullptr);  // no line at all
  EXPECT_EQ(empty.restriction_ok('a'), 0);
  EXPECT_EQ(empty.key_press(0, 0, qk_key::character, 'a', 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(empty.line_count(), 0);
}

// Just spaces and line feeds count as invisible here, a tab does not. All lines are looked at: in
// " \n ." the dot is on the second.
TEST_F(Textedit_test, VisibleCharacters) {
  struct Case {
    std::string text;
    int expected;
  };
  for (const Case& c : std::vector<Case>{{"", 0}, {" \n  \n", 0}, {" \n .", 1}, {"\t", 1}}) {
    editor.create(text_item(c.text), 0, 0, 0);
    EXPECT_EQ(editor.any_visible_char(), c.expected) << c.text;
  }
}

// Lines "abcd" and "ef" anchored at (10, 100): bands 91..104 and 104..117,
// glyphs 6 pixels wide from x = 10.
TEST_F(Textedit_test, PointToCaret) {
  start("abcd\nef");
  struct Case {
    const char* name;
    int x;
    int y;
    int row;
    int col;
  };
  // The column is the glyph border nearest to x: 12 is 2 pixels into the first glyph and gives 0,
  // 13 is 3 pixels in and gives 1. Bands share their border row, and y = 104 goes to the upper
  // line. A y outside all bands takes the nearest line, and x still chooses the column there.
  const std::vector<Case> cases = {
      {"left half of the first glyph", 12, 100, 0, 0},
      {"right half of the first glyph", 13, 100, 0, 1},
      {"left half of the second glyph", 16, 100, 0, 1},
      {"right half of the second glyph", 19, 100, 0, 2},
      {"past the end", 200, 100, 0, 4},
      {"left border of the area", 9, 100, 0, 0},
      {"top of the first band", 10, 91, 0, 0},
      {"shared row belongs to the upper line", 20, 104, 0, 2},
      {"first row of the second band", 20, 105, 1, 2},
      {"second line past its end", 30, 113, 1, 2},
      {"above every band", 10, 90, 0, 0},
      {"below every band", 16, 118, 1, 1},
  };
  for (const Case& c : cases) {
    // No case expects -1, so an output that is left unset fails the comparison.
    int row = -1;
    int col = -1;
    editor.xy_to_pos(c.x, c.y, row, col);
    EXPECT_EQ(row, c.row) << c.name;
    EXPECT_EQ(col, c.col) << c.name;
  }
}

// Without a surface the row is set to 0 but the column keeps the caller's value, so a caller has
// to give it a value beforehand.
TEST_F(Textedit_test, PointToCaretWithoutSurfaceLogs) {
  editor.create(text_item("ab"), 0, 0, 0);
  int row = 5;
  int col = 5;
  Log_capture log;
  editor.xy_to_pos(10, 100, row, col);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 5);
  EXPECT_EQ(log.texts(), std::vector<std::string>{
                             "Textedit_overlay::xy_to_pos - ERROR - Output object not specified."});
}

// The caret stands one pixel left of the glyph it precedes, from ascent to descent: 100 - 9 = 91
// to 100 + 3 = 103. The area is the text's box widened by one pixel on each side: x from 10 to 10
// + 4 * 6 = 34 becomes 9 to 35, y from 91 to 117 becomes 90 to 118.
TEST_F(Textedit_test, CaretToPointAndArea) {
  start("abcd\nef", 0, 2);
  int x = 0;
  int y = 0;
  int top = 0;
  int bottom = 0;
  editor.pos_to_xy(x, y, top, bottom);
  EXPECT_EQ(x, 21);  // 10 + 2 * 6 - 1
  EXPECT_EQ(y, 100);
  EXPECT_EQ(top, 91);
  EXPECT_EQ(bottom, 103);
  EXPECT_EQ(editor.get_area(), QK_Rectangle(9, 90, 35, 118));
}

// Each step starts from the caret's present x, not from a remembered one. Column 3 is x = 27, "ef"
// cuts it to column 2 at x = 21, and the later lines go on from there, so the way back up ends in
// column 2 and not in 3.
TEST_F(Textedit_test, CaretUpAndDownKeepTheHorizontalPlace) {
  start("abcd\nef\nghijk", 0, 3);
  press_key(1065);  // from x = 27 on "ef": past its end
  EXPECT_EQ(editor.caret_row(), 1);
  EXPECT_EQ(editor.caret_col(), 2);
  press_key(1065);  // x = 21 on "ghijk": right half of 'h'
  EXPECT_EQ(editor.caret_row(), 2);
  EXPECT_EQ(editor.caret_col(), 2);
  press_key(1065);  // last line: stays
  EXPECT_EQ(editor.caret_row(), 2);
  press_key(1063);
  press_key(1063);
  EXPECT_EQ(editor.caret_row(), 0);
  EXPECT_EQ(editor.caret_col(), 2);
  press_key(1063);  // first line: stays
  EXPECT_EQ(editor.caret_row(), 0);
}

// The border belongs to the area on all four sides: each border pixel is tried together with its
// neighbour one pixel further out.
TEST_F(Textedit_test, PickTestOnTheAreaBorder) {
  start("abcd\nef");  // area (9, 90) - (35, 118)
  struct Case {
    int x;
    int y;
    int hit;
  };
  const std::vector<Case> cases = {{9, 100, 1}, {35, 100, 1}, {20, 90, 1}, {20, 118, 1},
                                   {8, 100, 0}, {36, 100, 0}, {20, 89, 0}, {20, 119, 0},
                                   {9, 90, 1},  {35, 118, 1}};
  for (const Case& c : cases) EXPECT_EQ(editor.pick_test(c.x, c.y), c.hit) << c.x << "," << c.y;
  // It has text but was never given a surface, so even its anchor point is no hit.
  Probe_editor unshown(&host.view, nullptr);
  unshown.create(text_item("ab"), 0, 0, 0);
  EXPECT_EQ(unshown.pick_test(10, 100), 0);
}

TEST_F(Textedit_test, PressPlacesTheCaretOrUnpicks) {
  start("abcd\nef");
  EXPECT_EQ(editor.pick(500, 500), 1);  // the editor takes every press
  // Comes before the presses of button 1 to show that a refused button does not end the editing:
  // the next press still moves the caret.
  EXPECT_EQ(editor.button_press(19, 110, 2, 0, 0, nullptr), 0);
  // y = 110 lies in the second band, and x = 19 is 9 pixels from the left, the right half of 'f',
  // hence column 2.
  EXPECT_EQ(editor.button_press(19, 110, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(editor.caret_row(), 1);
  EXPECT_EQ(editor.caret_col(), 2);
  // A press outside the area ends the editing and returns 0.
  EXPECT_EQ(editor.button_press(300, 300, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(editor.picked(), 0);
}

// The line step is the line height plus 1: 25 + 8 + 1 = 34 puts the second line at 134, and 9 + 3
// + 1 = 13 puts it at 113. The second set() starts again from the anchor, so steps do not add up
// over repeated layouts.
TEST_F(Textedit_test, LayoutFollowsTheViewportFontSize) {
  editor.create(text_item("a\nb"), 0, 0, 0);
  editor.set(&surface, 0, 0, 2000, 2000);  // medium size 34: line height 25 + 8
  ASSERT_EQ(editor.line_count(), 2);
  EXPECT_EQ(editor.get_line(0)->font_m.size_m, 34);
  EXPECT_EQ(editor.get_line(1)->font_m.size_m, 34);
  EXPECT_EQ(editor.get_line(1)->position_m, QK_Point(10, 134));
  editor.set(&surface, 0, 0, 100, 100);  // small panes keep at least 12
  EXPECT_EQ(editor.get_line(0)->font_m.size_m, 12);
  EXPECT_EQ(editor.get_line(1)->position_m, QK_Point(10, 113));
}

TEST_F(Textedit_test, ImmediateDrawingWithCaret) {
  start("ab\nc", 0, 1);
  surface.clear();
  editor.draw();
  // The whole text is drawn twice, first in black one pixel right and down, then in white on top;
  // in the other order the shadow would cover the text. The caret at column 1 is at x = 10 + 6 - 1
  // = 15 and reaches 3 pixels beyond the line on both ends: 88 to 106.
  const std::vector<std::string> expected = {
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 1",
      "draw_string 11,101 \"ab\" courier 12 1 m0 o0",
      "draw_string 11,114 \"c\" courier 12 1 m0 o0",
      "draw_line 16,89 16,107",
      "set_color #ffffff",
      "draw_string 10,100 \"ab\" courier 12 1 m0 o0",
      "draw_string 10,113 \"c\" courier 12 1 m0 o0",
      "draw_line 15,88 15,106",
      "reset_clip",
  };
  EXPECT_EQ(surface.calls(), expected);
}

TEST_F(Textedit_test, RetainedDrawingMarksTheAnchor) {
  struct Case {
    const char* name;
    std::optional<std::string> style;
    std::vector<std::string> mark;
    std::string shadow_at;
    std::string text_at;
  };
  // A displaced text stands 2 pixels right of and above the anchor, (12, 98), with its shadow at
  // (13, 99). The circle has its white part on the anchor, while the cross has its black part
  // there and the white one a pixel up and left.
  const std::vector<Case> cases = {
      {"unset: circle, text displaced",
       std::nullopt,
       {"set_color #000000", "add_arc 11,101 r1 0.000000 360.000000 m0", "set_color #ffffff",
        "add_arc 10,100 r1 0.000000 360.000000 m0"},
       "13,99",
       "12,98"},
      {"style 0: cross, text at the anchor",
       "0",
       {"set_color #000000", "add_line 7,100 13,100", "add_line 10,97 10,103", "set_color #ffffff",
        "add_line 6,99 12,99", "add_line 9,96 9,102"},
       "11,101",
       "10,100"},
      {"style 1: cross, text displaced",
       "1",
       {"set_color #000000", "add_line 7,100 13,100", "add_line 10,97 10,103", "set_color #ffffff",
        "add_line 6,99 12,99", "add_line 9,96 9,102"},
       "13,99",
       "12,98"},
      {"style 7: circle",
       "7",
       {"set_color #000000", "add_arc 11,101 r1 0.000000 360.000000 m0", "set_color #ffffff",
        "add_arc 10,100 r1 0.000000 360.000000 m0"},
       "13,99",
       "12,98"},
  };
  for (const Case& c : cases) {
    // Set before the editor draws and unset at the end of each pass, so no style is carried into
    // the next case.
    Anchor_style_setting setting(c.style);
    editor.create(text_item("ab"), 0, 0, 0);
    surface.clear();
    // The editor is not picked, so set() itself records the retained drawing and no draw() is
    // needed.
    editor.set(&surface, 0, 0, pane, pane);
    std::vector<std::string> expected = {"set_clip_rect 0,0 511,511"};
    expected.insert(expected.end(), c.mark.begin(), c.mark.end());
    expected.insert(
        expected.end(),
        {"set_color #000000", "set_line_width 1",
         "add_string " + c.shadow_at + " \"ab\" courier 12 1 m0 o0", "set_color #ffffff",
         "add_string " + c.text_at + " \"ab\" courier 12 1 m0 o0", "reset_clip"});
    EXPECT_EQ(surface.calls(), expected) << c.name;
    // The displacement applies to the drawing alone; the stored position stays at the anchor, or
    // it would wander with each set().
    EXPECT_EQ(editor.get_line(0)->position_m, QK_Point(10, 100)) << c.name;
  }
}

// While picked, the editor is drawn by draw(), so set() must not add a retained copy. Taking the
// surface away ends the editing, and an editor without lines draws nothing in either way. The
// surface is cleared just once, so the last check covers all these steps.
TEST_F(Textedit_test, RetainedDrawingIsSkippedWhilePickedOrUnshown) {
  start("ab");
  surface.clear();
  editor.set(&surface, 0, 0, pane, pane);
  EXPECT_TRUE(surface.calls().empty());
  editor.set(nullptr, 0, 0, pane, pane);
  EXPECT_EQ(editor.picked(), 0);
  Probe_editor empty(&host.view, nullptr);
  empty.set(&surface, 0, 0, pane, pane);
  empty.draw();
  EXPECT_TRUE(surface.calls().empty());
}

TEST_F(Textedit_test, ClipsToTheViewport) {
  editor.create(text_item("ab"), 0, 0, 0);
  surface.clear();
  // The clip corners are inclusive: 5 + 100 - 1 = 104 and 7 + 50 - 1 = 56.
  editor.set(&surface, 5, 7, 100, 50);
  // front() and back() of an empty vector are undefined, so the test has to stop here if nothing
  // was drawn.
  ASSERT_FALSE(surface.calls().empty());
  EXPECT_EQ(surface.calls().front(), "set_clip_rect 5,7 104,56");
  EXPECT_EQ(surface.calls().back(), "reset_clip");
}

TEST_F(Textedit_test, NeverStoredNorComplete) {
  start("ab");
  // Record, pipe and id are all in place, so save_state() has somewhere to write, and the empty
  // record shows that the editor chose not to.
  host.store.add_record(0, 3);
  editor.set_pipe(&host.pipe);
  editor.set_id(3);
  static_cast<QK_Overlay&>(editor).save_state();
  EXPECT_TRUE(host.store.changes_m.empty());
  EXPECT_TRUE(host.store.records_m.at({0, 3}).entries().empty());
}

}  // namespace

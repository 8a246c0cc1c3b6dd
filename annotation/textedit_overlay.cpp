/*
 * Keeps an edited text as one QK_String per line in strings_m, with the caret as row_m and col_m.
 * create() splits the text into lines and get_string() joins them again. Only the first line's
 * position is set from outside: layout() gives all lines their font size and stacks the others
 * below the first, and caret placement, hit tests and the area build on that arrangement. Text is
 * measured through output_m, and the line height is cached until line_height_m is set to -1.
 */
#include "annotation/textedit_overlay.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "host/image_display.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "info/fontsize.h"

namespace {

// A line that takes position, attribute and font from `model` and has its
// own text. The model's text is not copied, so splitting a long text stays
// linear.
std::unique_ptr<QK_String> line_like(const QK_String& model, std::string_view text) {
  auto line = std::make_unique<QK_String>();
  line->position_m = model.position_m;
  line->attribute_m = model.attribute_m;
  line->font_m = model.font_m;
  line->text_m.assign(text);
  return line;
}

// Limits a value to the int range instead of letting it wrap: 3000000000 becomes 2147483647.
int saturate(long long value) {
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

Textedit_overlay::Textedit_overlay(Image_view* view, Tagparse* config)
    : Interactive_overlay(view, config) {
  strings_m.reserve(initial_capacity);
}

Textedit_overlay::~Textedit_overlay() = default;

// The editor puts nothing into records; its text is fetched through get_string() or get_line().
void Textedit_overlay::save_state(Pipe_overlay*) const {}
void Textedit_overlay::restore_state(Pipe_overlay*) {}
int Textedit_overlay::is_completely_created() const { return 0; }

void Textedit_overlay::create(const QK_String& text, int row, int col, int single_line) {
  strings_m.clear();
  single_line_m = single_line;
  row_m = row;
  col_m = col;
  // Even an empty text gets one line, so the caret has a place and the upper bound of the row
  // clamp below is not negative.
  if (text.text_m.empty()) {
    strings_m.push_back(std::make_unique<QK_String>(text));
    row_m = 0;
  } else {
    make_several_strings_of_multiline_string(text, strings_m);
  }
  if (single_line_m != 0) row_m = 0;
  // The row is clamped first because the column's limit depends on it. Row 5, column 9 in "ab\ncd"
  // becomes row 1, column 2.
  row_m = std::clamp(row_m, 0, line_count() - 1);
  col_m = std::clamp(col_m, 0, line_length(row_m));
}

// Every line feed separates two lines, so joining the lines with line feeds
// gives back exactly the text that was split (a leading line feed gives an
// empty first line, a trailing one an empty last line).
void Textedit_overlay::make_several_strings_of_multiline_string(const QK_String& text,
                                                                Lines& lines) {
  const std::string_view rest(text.text_m);
  if (rest.empty()) {
    lines.push_back(line_like(text, {}));
    row_m = 0;
    return;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = rest.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? rest.size() : feed;
    lines.push_back(line_like(text, rest.substr(start, end - start)));
    // In single-line mode whatever follows the first line feed is dropped.
    if (feed == std::string_view::npos || single_line_m != 0) break;
    // After a trailing line feed start equals the text's size; find then reports no feed and
    // substr gives the empty last line.
    start = feed + 1;
  }
}

void Textedit_overlay::get_string(QK_String& out) const {
  if (strings_m.empty()) {
    out = QK_String();
    return;
  }
  const QK_String& first = *strings_m.front();
  // One separator fewer than there are lines; the empty case has returned above, so this cannot
  // wrap around.
  std::size_t size = strings_m.size() - 1;
  for (const auto& line : strings_m) size += line->text_m.size();
  std::string joined;
  joined.reserve(size);
  for (std::size_t i = 0; i < strings_m.size(); ++i) {
    if (i != 0) joined += '\n';
    joined += strings_m[i]->text_m;
  }
  // The first line stands for the whole text, its font with the size that layout() last wrote into
  // it.
  out.position_m = first.position_m;
  out.attribute_m = first.attribute_m;
  out.font_m = first.font_m;
  out.text_m = std::move(joined);
}

// Moves the first line only; the others follow at the next layout().
void Textedit_overlay::set_position(int x, int y) {
  if (!strings_m.empty()) strings_m.front()->position_m = QK_Point(x, y);
}

// Lines already present are not joined; the mode affects Enter and the next split.
void Textedit_overlay::set_single_line(int on) { single_line_m = on; }

// The flag is separate from the list, so a restriction to an empty list refuses every character.
void Textedit_overlay::restrict(std::string chars) {
  restriction_m = std::move(chars);
  restricted_m = 1;
}

void Textedit_overlay::remove_restricttion() { restricted_m = 0; }

const QK_String* Textedit_overlay::get_line(int index) const {
  if (index < 0 || index >= line_count()) return nullptr;
  return strings_m[static_cast<std::size_t>(index)].get();
}

int Textedit_overlay::get_fontsize(int area) {
  // The size never falls below 12, however small the viewport.
  return std::max(12, ::get_fontsize("medium", area, output_m));
}

int Textedit_overlay::pick(int, int) {
  picked_m = 1;
  return 1;
}

int Textedit_overlay::pick_test(int x, int y) {
  QK_REQUIRE_OR_RETURN(!strings_m.empty(), "strings_m", 0);
  if (output_m == nullptr) return 0;
  const QK_Rectangle area = get_area();
  return area.ul_m.x_m <= x && x <= area.lr_m.x_m && area.ul_m.y_m <= y && y <= area.lr_m.y_m ? 1
                                                                                              : 0;
}

int Textedit_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  QK_REQUIRE_OR_RETURN(picked_m != 0, "picked_m", 0);
  if (button != 1) return 0;
  // A press outside the text ends the editing and returns 0; one inside places the caret.
  if (pick_test(x, y) == 0) {
    picked_m = 0;
    return 0;
  }
  xy_to_pos(x, y, row_m, col_m);
  return 1;
}

int Textedit_overlay::restriction_ok(unsigned char c) const {
  if (!caret_valid()) return 0;
  if (restricted_m == 0) return 1;
  return restriction_m.find(static_cast<char>(c)) != std::string::npos ? 1 : 0;
}

// Only blanks and line feeds count as invisible; a tab makes the text visible.
int Textedit_overlay::any_visible_char() const {
  for (const auto& line : strings_m)
    for (const char c : line->text_m)
      if (c != ' ' && c != '\n') return 1;
  return 0;
}

// The column may equal the line's length, which puts the caret after the last character. Without
// lines no caret is valid.
bool Textedit_overlay::caret_valid() const {
  return row_m >= 0 && row_m < line_count() && col_m >= 0 && col_m <= line_length(row_m);
}

int Textedit_overlay::line_length(int row) const {
  const QK_String* line = get_line(row);
  return line != nullptr ? saturate(static_cast<long long>(line->text_m.size())) : 0;
}

// Without an output all extents are 0.
void Textedit_overlay::measure(const QK_String& text, int& ascent, int& descent, int& width) const {
  ascent = descent = width = 0;
  if (output_m != nullptr) output_m->get_string_extent(text, ascent, descent, width);
}

// Measuring a fixed text makes the height independent of what the line contains, so an empty line
// has one too.
void Textedit_overlay::measure_fg(const QK_String& line, int& ascent, int& descent) const {
  QK_String probe;
  probe.position_m = line.position_m;
  probe.attribute_m = line.attribute_m;
  probe.font_m = line.font_m;
  probe.text_m = "fg";
  int width = 0;
  measure(probe, ascent, descent, width);
}

int Textedit_overlay::get_line_height() {
  // draw() and set() reset the cache before layout(), since the font size may have changed with
  // the viewport. The first line's font decides for all lines.
  if (line_height_m == -1) {
    QK_REQUIRE_OR_RETURN(output_m != nullptr, "output_m", 0);
    if (strings_m.empty()) return 0;
    int ascent = 0;
    int descent = 0;
    measure_fg(*strings_m.front(), ascent, descent);
    line_height_m = ascent + descent;
  }
  return line_height_m;
}

void Textedit_overlay::layout() {
  if (strings_m.empty()) return;
  const int size =
      get_fontsize(saturate(static_cast<long long>(viewport_width_m) * viewport_height_m));
  // All sizes must be set before get_line_height() measures, or the step would come from the old
  // font.
  for (const auto& line : strings_m) line->font_m.size_m = size;
  const int step = get_line_height() + 1;
  // Each line is placed from the one above: with the first at y = 100 and a line height of 14, the
  // next are at 115 and 130.
  for (std::size_t i = 1; i < strings_m.size(); ++i) {
    const QK_Point& above = strings_m[i - 1]->position_m;
    strings_m[i]->position_m =
        QK_Point(above.x_m, saturate(static_cast<long long>(above.y_m) + step));
  }
}

void Textedit_overlay::pos_to_xy(int& x, int& y, int& top, int& bottom) {
  QK_REQUIRE_OR_RETURN(row_m >= 0 && row_m < line_count(), "row_m");
  const QK_String& line = *strings_m[static_cast<std::size_t>(row_m)];
  x = line.position_m.x_m;
  y = line.position_m.y_m;
  if (col_m > 0) {
    QK_String prefix;
    prefix.font_m = line.font_m;
    prefix.text_m = line.text_m.substr(0, static_cast<std::size_t>(col_m));
    int ascent = 0;
    int descent = 0;
    int width = 0;
    measure(prefix, ascent, descent, width);
    // The caret stands on the last pixel column of the text before it: a line at x = 100 with a
    // prefix 30 wide gives 129. At column 0 it is x itself.
    x = x + width - 1;
  }
  int ascent = 0;
  int descent = 0;
  measure_fg(line, ascent, descent);
  top = y - ascent;
  bottom = y + descent;
}

void Textedit_overlay::xy_to_pos(int x, int y, int& row, int& col) {
  if (strings_m.empty()) {
    row = col = 0;
    return;
  }
  row = 0;
  if (strings_m.front() == nullptr) {
    qk_log(qk_log_level::error, "Textedit_overlay::xy_to_pos", "String is NULL.");
    return;
  }
  if (output_m == nullptr) {
    qk_log(qk_log_level::error, "Textedit_overlay::xy_to_pos", "Output object not specified.");
    return;
  }
  // Line bands adjoin: a boundary row belongs to the upper line. A point
  // above the first band selects the first line, one below the last band
  // the last line.
  const QK_String& first = *strings_m.front();
  int ascent = 0;
  int descent = 0;
  measure_fg(first, ascent, descent);
  const long long step = get_line_height() + 1;
  long long baseline = first.position_m.y_m;
  const int last = line_count() - 1;
  // With the first baseline at 100, a descent of 4 and a line height of 14, y = 105 is still row 0
  // and y = 106 is row 1, whose band ends at 120.
  while (row < last && y > baseline + descent + 1) {
    ++row;
    baseline += step;
  }

  // Walk the characters: the caret goes before a character hit on its left
  // half and after it on its right half; a point left of the line gives
  // column 0, one right of it the line's end.
  const std::string& text = strings_m[static_cast<std::size_t>(row)]->text_m;
  QK_String glyph;
  glyph.font_m = strings_m[static_cast<std::size_t>(row)]->font_m;
  glyph.text_m.resize(1);
  // The first line's x serves every row, as layout() copies it to all lines.
  long long left = first.position_m.x_m;
  col = 0;
  for (const char c : text) {
    glyph.text_m[0] = c;
    int a = 0;
    int d = 0;
    int width = 0;
    measure(glyph, a, d, width);
    // For a character 10 wide starting at 50, x = 54 puts the caret before it and x = 55 after it.
    if (x < left + width / 2) return;
    if (x < left + width) {
      ++col;
      return;
    }
    left += width;
    ++col;
  }
}

QK_Rectangle Textedit_overlay::get_area() {
  if (output_m == nullptr || strings_m.empty()) return {0, 0, 0, 0};
  const QK_String& first = *strings_m.front();
  const int x0 = first.position_m.x_m;
  int first_ascent = 0;
  int widest = 0;
  for (std::size_t i = 0; i < strings_m.size(); ++i) {
    int ascent = 0;
    int descent = 0;
    int width = 0;
    measure(*strings_m[i], ascent, descent, width);
    if (i == 0) first_ascent = ascent;
    widest = std::max(widest, width);
  }
  const long long top = static_cast<long long>(first.position_m.y_m) - first_ascent;
  // Uses the line spacing of layout(), so the box grows with each line, even an empty one.
  const long long bottom =
      top + static_cast<long long>(strings_m.size()) * (get_line_height() + 1LL);
  const long long right = static_cast<long long>(x0) + widest;
  // One pixel of margin on each side: a text at x = 10 that is 40 wide spans 9 to 51. The sums are
  // formed in long long, so positions near the int limits saturate.
  return {saturate(x0 - 1LL), saturate(top - 1), saturate(right + 1), saturate(bottom + 1)};
}

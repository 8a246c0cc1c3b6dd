// Im_info_overlay: the orientation letters, the centimetre rulers, the
// corners of the axilla blocks and of the icon bar, and the flipping of the
// blocks by an image attribute.
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>

#include "host/attribute_value.h"
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/pipe_state.h"
#include "host/qk_log.h"
#include "host/tagparse.h"
#include "host/view_container.h"
#include "info/axilla_corners.h"
#include "info/caliper_ruler.h"
#include "info/fontsize.h"
#include "info/im_info_attribute.h"
#include "info/im_info_overlay.h"
#include "info/info_block.h"
#include "info/modality_section.h"
#include "overlay/display_level.h"
#include "overlay/overlay.h"

namespace {

// Floor for the label font size when the view has no display set to supply one.
constexpr int default_min_font_size = 12;
// set_calipers reports this as the width and height of its band, even when it draws no ruler.
constexpr int caliper_band = 6;
// One past the last index of bar_codes, so no configured text can yield it, and the range check in
// set_dynamic_bb_position turns it away.
constexpr int bar_code_fixed = 8;  // the bar is not moved
// This and the next constant must stay equal to the indexes of "OA" and "DA" in bar_codes, because
// read_placement_config stores the index as the code.
constexpr int bar_code_opposite = 6;
constexpr int bar_code_diagonal = 7;
constexpr int label_mode_centre = 1;
constexpr int label_mode_right = 2;

// The configured text and two letters to compare with the row letters: `first` moves the bar to
// the right, `second` to the left. With "L" configured, row letters "L" put the bar in a right
// corner and "R" in a left one.
struct Bar_code {
  std::string_view text;
  char first;
  char second;
};
// "OA" and "DA" follow their axilla block and otherwise use A and P.
constexpr std::array<Bar_code, 8> bar_codes = {{{"A", 'A', 'P'},
                                                {"P", 'P', 'A'},
                                                {"L", 'L', 'R'},
                                                {"R", 'R', 'L'},
                                                {"H", 'H', 'F'},
                                                {"F", 'F', 'H'},
                                                {"OA", 'A', 'P'},
                                                {"DA", 'A', 'P'}}};

// Ties the name of a child section of "Calipers" to its bit in caliper_sides_m.
struct Caliper_side_name {
  std::string_view name;
  int bit;
};
// set_calipers walks the same table, so its order is also the order in which the rulers are drawn.
constexpr std::array<Caliper_side_name, 4> caliper_sides = {{{"Right", caliper_side::right},
                                                             {"Left", caliper_side::left},
                                                             {"Top", caliper_side::top},
                                                             {"Bottom", caliper_side::bottom}}};

// A decimal key of the section, or `current` when it is missing or no number.
int read_key(const Tagparse* section, std::string_view key, int current) {
  // Blanks and tabs around the number are accepted, anything else is not: " 12 " gives 12, while
  // "12 cm", "+12" and a number too large for int give `current`.
  const char* text = section != nullptr ? section->tag_value(key) : nullptr;
  if (text == nullptr) return current;
  std::string_view view(text);
  const std::size_t begin = view.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return current;
  const std::size_t end = view.find_last_not_of(" \t");
  int value = 0;
  // `end` is the index of the last character that is not blank, so the number must stop exactly at
  // end + 1; otherwise only a leading part was numeric and the text is rejected.
  const auto [ptr, ec] = std::from_chars(view.data() + begin, view.data() + end + 1, value);
  return ec == std::errc() && ptr == view.data() + end + 1 ? value : current;
}

// The comparison is case sensitive: "Bold", an unknown style and a missing one all give 0.
int font_style(const char* style) {
  const std::string_view s = style != nullptr ? style : "";
  if (s == "bold") return 1;
  if (s == "slanted") return 2;
  if (s == "bold-slanted") return 3;
  return 0;
}

// Multiplies in 64 bits because the product of two ints can exceed an int: 50000 by 50000 is
// 2500000000 and comes back as INT_MAX.
int saturated_area(int width, int height) {
  const long long area = static_cast<long long>(width) * height;
  return area > INT_MAX ? INT_MAX : static_cast<int>(area);
}

// The first value of a switch section: its own expression, then its
// alternatives "1", "2" ... until one gives a value.
Attribute_value switch_value(Image_pipeline* pipe, Tagparse* switch_section) {
  Attribute_value value;
  // An empty expression is not evaluated, so the search goes straight to the alternatives.
  if (!switch_section->get_value().empty()) get_im_info_attribute(pipe, switch_section, value, 0);
  // The numbering must have no gap: with "1" and "3" present, "3" is never tried.
  for (int n = 1; !value.is_set(); ++n) {
    Tagparse* alternative = find_child_section(switch_section, std::to_string(n));
    if (alternative == nullptr) break;
    get_im_info_attribute(pipe, alternative, value, 0);
  }
  return value;
}

}  // namespace

// Members keep their present values for keys that are missing or unreadable, so defaults have to
// be in place before the call. `section` must not be null, since the bar position is read from it
// directly. With a fixed display level the calipers and the orientation letters are not configured
// at all, but the bar position still is.
void Im_info_overlay::read_placement_config(Tagparse* section) {
  const Display_set* display_set = im_view_m != nullptr ? im_view_m->get_display_set() : nullptr;
  if (display_set == nullptr || display_set->is_fixed_level() == 0) {
    if (Tagparse* calipers = find_child_section(section, "Calipers")) {
      // The presence of the child section is what switches a side on; its value is not looked at.
      for (const Caliper_side_name& side : caliper_sides)
        if (find_child_section(calipers, side.name) != nullptr) caliper_sides_m |= side.bit;
      // The length is not clamped as the thicknesses are: a value out of range is kept and
      // reported below, while a thickness of 0 becomes 1.
      caliper_length_m = read_key(calipers, "Length", caliper_length_m);
      caliper_level_m = read_key(calipers, "Level", caliper_level_m);
      caliper_thickness_m = std::clamp(read_key(calipers, "Thickness", caliper_thickness_m), 1,
                                       max_caliper_thickness);
      caliper_thickness_hires_m =
          std::clamp(read_key(calipers, "ThicknessHires", caliper_thickness_hires_m), 1,
                     max_caliper_thickness);
      if (caliper_length_m < 1 || caliper_length_m > max_caliper_length)
        qk_log(qk_log_level::warning, "Im_info_overlay::create",
               "Caliper length " + std::to_string(caliper_length_m) + " is not 1 to " +
                   std::to_string(max_caliper_length) + " cm: no calipers are drawn");
    }
    Tagparse* orientation = find_child_section(section, "Show_orientation");
    // Points into the configuration tree, which therefore has to outlive the use of this member.
    // Null switches the letters off, and a section without an expression counts as null.
    orientation_config_m =
        orientation != nullptr && !orientation->get_value().empty() ? orientation : nullptr;
    if (orientation != nullptr)
      orientation_level_m = read_key(orientation, "Level", orientation_level_m);
  }
  // A text that is not in the table leaves the position as it was; "H" stores 4, its index.
  if (const char* position = section->tag_value("Bitmap_bar_position")) {
    for (std::size_t code = 0; code < bar_codes.size(); ++code)
      if (bar_codes[code].text == position) bitmap_bar_position_m = static_cast<int>(code);
  }
}

// The calipers show while their level does not exceed the global display level. When no global
// level is set, the maximum level stands in for it.
int Im_info_overlay::caliper_level_shown() const {
  return caliper_level_m <= global_display_level.get_or(Shared_display_level::max_level) ? 1 : 0;
}

// Evaluates the configured expression once for the row and once for the column and stores the
// resulting letters in row_letters_m and column_letters_m. A return of 0 leaves that cache alone,
// which axilla_positions relies on.
int Im_info_overlay::get_orientation_strings(std::string& horizontal, std::string& vertical,
                                             int use_cached) {
  if (use_cached != 0 && !row_letters_m.empty() && !column_letters_m.empty()) return 1;
  if (orientation_config_m == nullptr) return 0;
  Attribute_value row;
  Attribute_value column;
  get_im_info_attribute(pipe_m, orientation_config_m, row, 0);
  get_im_info_attribute(pipe_m, orientation_config_m, column, 1);
  // Two texts are taken as the letters themselves; with any other types
  // calculate_orientation_strings has to derive letters first. Either way the letters then go
  // through the rotation step, so the cache holds them as adjusted for the pipeline.
  const bool texts = row.get_type() == Attribute_value::text_type &&
                     column.get_type() == Attribute_value::text_type;
  if (!texts && calculate_orientation_strings(row, column, pipe_m) == 0) return 0;
  rotation_adjust_orientation_strings(row, column, horizontal, vertical, pipe_m);
  row_letters_m = horizontal;
  column_letters_m = vertical;
  return 1;
}

// Computes the space taken by the letters at the right and bottom edges and, when `draw` is set,
// adds them to the output. Both margins stay 0 when the letters are not configured, not available
// or hidden by the display level, so a caller can reserve space without asking why.
void Im_info_overlay::set_orientation_strings(int draw, Image_display* surface, int width,
                                              int height, int& right_margin, int& bottom_margin,
                                              int right_inset, int bottom_inset) {
  // Once a caliper side is configured, an inset counts only at an edge that has a caliper. With no
  // calipers both insets are used as given.
  if (caliper_sides_m != 0) {
    if ((caliper_sides_m & caliper_side::right) == 0) right_inset = 0;
    if ((caliper_sides_m & caliper_side::bottom) == 0) bottom_inset = 0;
  }
  right_margin = bottom_margin = 0;
  if (orientation_config_m == nullptr || output_m == nullptr) return;
  std::string horizontal;
  std::string vertical;
  if (get_orientation_strings(horizontal, vertical, 0) == 0) return;
  // Checked after the letters are fetched, so the cached row letters that set_dynamic_bb_position
  // compares are refreshed even when the level hides the labels.
  if (ul_block_m == nullptr || orientation_level_m > ul_block_m->get_display_level()) return;

  QK_Font font;
  const char* name = orientation_config_m->tag_value("Font");
  const char* size_class = orientation_config_m->tag_value("Fontsize");
  font.name_m = name != nullptr ? name : "helvetica";
  const Display_set* display_set = im_view_m != nullptr ? im_view_m->get_display_set() : nullptr;
  const int min_size =
      display_set != nullptr ? display_set->get_default_font_size() : default_min_font_size;
  // The size follows from the area of the pane but never drops below the minimum, so letters in
  // small panes stay at that size.
  font.size_m = std::max(get_fontsize(size_class != nullptr ? size_class : "medium",
                                      saturated_area(width, height), surface),
                         min_size);
  font.style_m = font_style(orientation_config_m->tag_value("Fontstyle"));

  QK_String h_label(horizontal);
  QK_String v_label(vertical);
  h_label.font_m = v_label.font_m = font;
  // Measuring uses the given surface where there is one, but the drawing below goes to output_m in
  // either case.
  Image_display& measuring = surface != nullptr ? *surface : *output_m;
  int ah = 0, dh = 0, wh = 0, av = 0, dv = 0, wv = 0;
  measuring.get_string_extent(h_label, ah, dh, wh);
  measuring.get_string_extent(v_label, av, dv, wv);
  // Sets the label half its width in from the edge. With width 512, no inset and a text 20 wide,
  // hx is 512 - 10 + 1 = 503 and the right margin 512 - 503 + 20 + 1 = 30.
  const int hx = static_cast<int>(std::trunc((width - right_inset) - 0.5 * wh + 1.0));
  h_label.position_m = QK_Point(hx, height / 2 + 1);
  right_margin = width - hx + wh + 1;
  // The same with the text height: for height 512, no inset, ascent 12 and descent 4, vy is 512 -
  // 8 + 1 = 505 and the bottom margin 512 - 505 + 12 + 1 = 20.
  const int vy = static_cast<int>(std::trunc((height - bottom_inset) - 0.5 * (av + dv) + 1.0));
  v_label.position_m = QK_Point(width / 2 + 1, vy);
  bottom_margin = height - vy + av + 1;
  if (draw == 0) return;

  output_m->set_clip_rect(viewport_clip_rect());
  // The positions computed above include the one-pixel offset of the shadow. The shadow is added
  // first, then both labels move back by (1, 1) and are added in the overlay's colour, so the text
  // is not covered by its shadow.
  output_m->set_color(overlay_color::shadow);
  output_m->add_string(h_label, label_mode_right);
  output_m->add_string(v_label, label_mode_centre);
  output_m->set_color(color_m);
  h_label.position_m -= QK_Point(1, 1);
  v_label.position_m -= QK_Point(1, 1);
  output_m->add_string(h_label, label_mode_right);
  output_m->add_string(v_label, label_mode_centre);
  output_m->reset_clip();
}

// Draws a ruler for each configured side when `draw` is set. The band size is given before any
// check, so the caller gets the same band whether or not the rulers can be shown.
void Im_info_overlay::set_calipers(int draw, int width, int height, int& band_width,
                                   int& band_height) {
  band_width = band_height = caliper_band;
  if (caliper_sides_m == 0 || caliper_level_shown() == 0 || pipe_m == nullptr ||
      output_m == nullptr)
    return;
  double sx = 0.0;
  double sy = 0.0;
  // Without a pixel size there is no scale to turn centimetres into screen pixels, so nothing is
  // drawn.
  if (pipe_m->get_pixel_size(sx, sy) == 0) return;
  Internal_pipe_state state;
  pipe_m->get_state(state);
  // Turned by 90 degrees, the screen's vertical axis runs along the image's
  // rows: a vertical ruler measures with the row spacing, and the reverse.
  if (is_rotated(state.orientation_m) != 0) std::swap(sx, sy);
  const int thickness =
      is_highres_display(output_m) != 0 ? caliper_thickness_hires_m : caliper_thickness_m;
  if (draw != 0) {
    output_m->set_clip_rect(viewport_clip_rect());
    output_m->set_line_width(thickness);
  }
  for (const Caliper_side_name& side : caliper_sides) {
    if ((caliper_sides_m & side.bit) == 0) continue;
    const bool vertical = side.bit == caliper_side::right || side.bit == caliper_side::left;
    // A side for which no ruler can be made is skipped and the other sides are still tried.
    const std::optional<Caliper_ruler> ruler = make_caliper_ruler(
        side.bit, caliper_length_m, vertical ? sy : sx, state.zoom_m, width, height, thickness);
    if (!ruler || draw == 0) continue;
    output_m->set_color(overlay_color::shadow);
    const QK_Point shadow(1, 1);
    // Ticks are taken by value here because += shifts them; the ruler's own ticks must stay in
    // place for the second pass in the overlay's colour.
    for (QK_Line tick : ruler->ticks) output_m->add_line(tick += shadow);
    QK_Line line = ruler->line;
    output_m->add_line(line += shadow);
    output_m->set_color(color_m);
    output_m->set_line_width(thickness);
    for (const QK_Line& tick : ruler->ticks) output_m->add_line(tick);
    output_m->add_line(ruler->line);
  }
  if (draw != 0) output_m->reset_clip();
}

// 1 gives "R" and 2 gives "L"; any other laterality, or no pipeline, gives an empty text and 0.
int Im_info_overlay::get_image_laterality_string(std::string& text) {
  const IM_ORIG_LAT laterality = pipe_m != nullptr ? pipe_m->get_original_image_laterality() : 0;
  text.clear();
  if (laterality == 1) text.push_back('R');
  if (laterality == 2) text.push_back('L');
  return text.empty() ? 0 : 1;
}

// Finds both corners from the letters and the laterality in a single lookup.
void Im_info_overlay::axilla_positions(DYNAMIC_IB_POSITION& opposite,
                                       DYNAMIC_IB_POSITION& diagonal) {
  std::string horizontal;
  std::string vertical;
  // On failure the letters cached earlier serve.
  get_orientation_strings(horizontal, vertical, 0);
  std::string laterality;
  get_image_laterality_string(laterality);
  // Reads the cached members rather than the two local strings, which may be empty after a failed
  // call.
  const Axilla_corners corners = find_axilla_corners(row_letters_m, column_letters_m, laterality);
  if (!corners.anterior_found)
    qk_log(qk_log_level::warning, "Im_info_overlay::get_opposite_axilla_position",
           "No indication of Posterior or Anterior in image");
  // The corners are converted by number, so Axilla_corners and DYNAMIC_IB_POSITION must number the
  // corners alike. They are taken over even when the warning above was logged.
  opposite = static_cast<DYNAMIC_IB_POSITION>(corners.opposite);
  diagonal = static_cast<DYNAMIC_IB_POSITION>(corners.diagonal);
}

// This and the diagonal variant each repeat the whole lookup and drop the other half of the
// result, so a missing anterior side is logged on every call.
Im_info_overlay::DYNAMIC_IB_POSITION Im_info_overlay::get_opposite_axilla_position() {
  DYNAMIC_IB_POSITION opposite = NONE;
  DYNAMIC_IB_POSITION diagonal = NONE;
  axilla_positions(opposite, diagonal);
  return opposite;
}

Im_info_overlay::DYNAMIC_IB_POSITION Im_info_overlay::get_diagonal_axilla_position() {
  DYNAMIC_IB_POSITION opposite = NONE;
  DYNAMIC_IB_POSITION diagonal = NONE;
  axilla_positions(opposite, diagonal);
  return diagonal;
}

// Moves the lines of the axilla blocks to the corner blocks that now match the image. It has to
// run again when the orientation changes, and before get_bitmap_bar_properties, which reads the
// positions stored here.
void Im_info_overlay::update_axilla_blocks() {
  // Both old targets are emptied before either new one is filled. The new opposite corner may be
  // the old diagonal one, and clearing it later would wipe the lines just lent; not clearing at
  // all would show them twice, since update_dynamic_elements appends.
  if (diagonal_target_m != nullptr) diagonal_target_m->clear_dynamic_elements();
  if (opposite_target_m != nullptr) opposite_target_m->clear_dynamic_elements();
  if (opposite_axilla_block_m != nullptr) {
    opposite_position_m = get_opposite_axilla_position();
    opposite_target_m = block_at(opposite_position_m);
    if (opposite_target_m != nullptr)
      opposite_target_m->update_dynamic_elements(opposite_axilla_block_m.get());
  }
  if (diagonal_axilla_block_m != nullptr) {
    diagonal_position_m = get_diagonal_axilla_position();
    diagonal_target_m = block_at(diagonal_position_m);
    if (diagonal_target_m != nullptr)
      diagonal_target_m->update_dynamic_elements(diagonal_axilla_block_m.get());
  }
}

// Starts from the bar's own corner and lets the first matching rule replace it: the axilla corner
// for "OA" or "DA", then a dynamic position set earlier, then a move by the row letters. The
// alignment is never changed by these rules. Without a bar the outputs keep the caller's values.
void Im_info_overlay::get_bitmap_bar_properties(Bitmap_bar::POSITION& corner,
                                                Bitmap_bar::ALIGNMENT& alignment, int& bar_height,
                                                int width, int height, int only_if_visible) {
  if (bitmap_bar_m == nullptr) return;
  bitmap_bar_m->get_position(corner, alignment);
  bitmap_bar_m->get_height(saturated_area(width, height), bar_height, only_if_visible);
  if (im_view_m == nullptr || im_view_m->allows_dynamic_bar_position() == 0) return;
  if (bitmap_bar_position_m == bar_code_opposite && opposite_position_m != NONE) {
    // Converted by number, so Bitmap_bar::POSITION and DYNAMIC_IB_POSITION must agree in their
    // values.
    corner = static_cast<Bitmap_bar::POSITION>(opposite_position_m);
    bitmap_bar_m->set_dynamic_position(corner);
    return;
  }
  if (bitmap_bar_position_m == bar_code_diagonal && diagonal_position_m != NONE) {
    corner = static_cast<Bitmap_bar::POSITION>(diagonal_position_m);
    bitmap_bar_m->set_dynamic_position(corner);
    return;
  }
  // An earlier move stays in force here, so the bar does not jump when the row letters change
  // later.
  if (bitmap_bar_m->get_dynamic_position() != Bitmap_bar::NONE) {
    corner = bitmap_bar_m->get_dynamic_position();
    return;
  }
  if (bitmap_bar_position_m == bar_code_fixed || bar_moved_m != 0) return;
  corner = set_dynamic_bb_position(corner);
}

// Moves the bar sideways and keeps it in its upper or lower half. With "A" configured, row letters
// "P" and the bar at LOWER_RIGHT, the second letter matches and the result is LOWER_LEFT.
Bitmap_bar::POSITION Im_info_overlay::set_dynamic_bb_position(Bitmap_bar::POSITION corner) {
  if (bitmap_bar_position_m < 0 || bitmap_bar_position_m >= static_cast<int>(bar_codes.size()))
    return corner;
  const Bar_code& code = bar_codes[static_cast<std::size_t>(bitmap_bar_position_m)];
  // Any corner other than the two upper ones counts as lower.
  const bool upper = corner == Bitmap_bar::UPPER_LEFT || corner == Bitmap_bar::UPPER_RIGHT;
  Bitmap_bar::POSITION moved;
  // The whole text must equal the letter: oblique row letters such as "AL" match neither side and
  // leave the corner alone.
  if (row_letters_m == std::string(1, code.first)) {
    moved = upper ? Bitmap_bar::UPPER_RIGHT : Bitmap_bar::LOWER_RIGHT;
  } else if (row_letters_m == std::string(1, code.second)) {
    moved = upper ? Bitmap_bar::UPPER_LEFT : Bitmap_bar::LOWER_LEFT;
  } else {
    return corner;
  }
  if (bitmap_bar_m != nullptr) bitmap_bar_m->set_dynamic_position(moved);
  // Set only after a match, so a call made before the letters are known does not use up the one
  // move.
  bar_moved_m = 1;
  return moved;
}

// Decides whether the blocks swap left with right or top with bottom. A flip needs an exact match
// between the text of the switch and its configured value: a switch giving "L" with the value "L"
// sets 1, with "R" it stays 0.
void Im_info_overlay::get_flip_info(int& flip_lr, int& flip_ud, Tagparse* section) {
  flip_lr = flip_ud = 0;
  if (section == nullptr) return;
  auto flip = [&](std::string_view switch_name, std::string_view value_name) {
    Tagparse* switch_section = find_child_section(section, switch_name);
    if (switch_section == nullptr) return 0;
    const Attribute_value value = switch_value(pipe_m, switch_section);
    const char* wanted = section->tag_value(value_name);
    // Without the value to compare with there is no flip.
    return value.is_set() && wanted != nullptr && value.get_string() == wanted ? 1 : 0;
  };
  flip_lr = flip("Block_flip_lr_switch", "Block_flip_lr_value");
  flip_ud = flip("Block_flip_ud_switch", "Block_flip_ud_value");
}

// One configured line of an information block:
//
//   <1>
//     <Format>W: [w,%.0f] C: [c,%.0f]</Format>
//     <Data><w>%window_width</w><c>%window_center</c></Data>
//     <Level>3</Level> <Font>helvetica</Font> <Fontsize>small</Fontsize>
//     <Fontstyle>bold</Fontstyle> <Grey_level>200</Grey_level>
//   </1>
//
// The format (see line_format.h) is read and localised once. Its text is
// built again when the layout area changes; otherwise only a dynamic line
// (one with a field that follows the view state, such as the window) is
// formatted again. A field's expression is the own text of its "Data"
// child, or when it has none the first of its children "1", "2" ... that
// gives a value.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "host/attribute_value.h"
#include "host/qk_types.h"

class Image_display;
class Image_pipeline;
class Info_block;
class Tagparse;

class Info_element {
 public:
  Info_element(Info_block* block, Image_pipeline* pipe, Tagparse* section, int min_font_size);

  // The line for a layout of `area` device pixels, measured on `surface`
  // (ascent and descent are those of "fg" in the line's font, so every line
  // of a font has the same height).
  const QK_String& get_string(int area, Image_display* surface, int& ascent, int& descent,
                              int& width);
  // Formats the text again; returns the dynamic flag.
  int fetch_and_format();

  // Its own grey, else its block's, else the overlay's colour.
  std::string get_color() const;
  int is_dynamic() const { return dynamic_m; }
  int is_sync_group() const { return sync_group_m; }
  int get_level() const { return level_m; }
  const QK_String& text() const { return text_m; }

 private:
  Attribute_value field_value(std::string_view name);
  void read_format();
  void choose_font(int area, Image_display* surface);
  void measure(Image_display* surface);

  Info_block* block_m;
  Image_pipeline* pipe_m;
  QK_String text_m;
  std::string format_m;
  bool format_read_m = false;
  Tagparse* section_m;
  Tagparse* data_m = nullptr;
  int dynamic_m = 0;
  int sync_group_m = 0;
  std::optional<std::string> font_name_m;
  std::optional<std::string> size_class_m;
  std::optional<std::string> font_style_m;
  std::optional<std::string> grey_m;
  int ascent_m = 0;
  int descent_m = 0;
  int width_m = 0;
  int level_m = 0;
  int area_m = -1;
  int min_font_size_m;
  // What the last measurement was made of: measured again when it changes.
  QK_String measured_m;
  const Image_display* measured_on_m = nullptr;
  // Refused printf formats are logged once each, not at every layout.
  std::set<std::string> reported_m;
};

// "#GGGGGG" of the low byte of a decimal grey level.
std::string grey_color_text(int grey);

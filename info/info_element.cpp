/*
 * Turns one configured line into text, a font and pixel measures. The constructor only copies the
 * font and grey settings; the rest happens in get_string, which on the first call or for a new
 * area picks the font, finds the sections and formats the text, and on later calls formats again
 * only if the line is dynamic. Formatting calls back into field_value, which sets the dynamic and
 * sync-group flags, so both are known only after a first formatting.
 */
#include "info/info_element.h"

#include <climits>
#include <cstdio>

#include "host/image_display.h"
#include "host/qk_log.h"
#include "host/tagparse.h"
#include "info/fontsize.h"
#include "info/im_info_attribute.h"
#include "info/info_block.h"
#include "info/line_format.h"
#include "info/modality_section.h"
#include "overlay/app_text.h"

namespace {

constexpr const char* default_font = "helvetica";
constexpr const char* default_size_class = "medium";
constexpr std::string_view sync_group_token = "%sync_group";
constexpr std::string_view where_format = "Info_element::fetch_and_format";

std::optional<std::string> key_text(Tagparse* section, std::string_view key) {
  const Tagparse* child = find_child_section(section, key);
  if (child == nullptr) return std::nullopt;
  return child->get_value();
}

// An absent style and one not listed both give 0. The comparison is case-sensitive, so "Bold"
// gives 0 too.
int font_style_code(const std::optional<std::string>& style) {
  if (!style) return 0;
  if (*style == "bold") return 1;
  if (*style == "slanted") return 2;
  if (*style == "bold-slanted") return 3;
  return 0;
}

}  // namespace

std::string grey_color_text(int grey) {
  // Masking to the low byte keeps each component at two digits, so the seven characters and their
  // NUL fill the buffer exactly: 220 gives "#DCDCDC", and 256 wraps to "#000000".
  const unsigned g = static_cast<unsigned>(grey) & 0xffu;
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", g, g, g);
  return text;
}

Info_element::Info_element(Info_block* block, Image_pipeline* pipe, Tagparse* section,
                           int min_font_size)
    : block_m(block), pipe_m(pipe), section_m(section), min_font_size_m(min_font_size) {
  font_name_m = key_text(section_m, "Font");
  size_class_m = key_text(section_m, "Fontsize");
  font_style_m = key_text(section_m, "Fontstyle");
  if (const std::optional<std::string> grey = key_text(section_m, "Grey_level"))
    grey_m = grey_color_text(str2int(*grey));
}

std::string Info_element::get_color() const {
  if (grey_m) return *grey_m;
  return block_m != nullptr ? block_m->get_color() : std::string("#ffffff");
}

void Info_element::read_format() {
  // Set before the lookup, so that a missing format is logged once and not at every layout;
  // format_m then stays empty and so does the line.
  format_read_m = true;
  const std::optional<std::string> format = key_text(section_m, "Format");
  if (!format) {
    qk_log(qk_log_level::warning, "Info_element::get_string", "Missing format string");
    return;
  }
  // Without an application there is nothing to localise the format with.
  const Application* app = block_m != nullptr ? block_m->get_application() : nullptr;
  if (app != nullptr) format_m = localize_text(app, *format);
}

void Info_element::choose_font(int area, Image_display* surface) {
  text_m.font_m.name_m = font_name_m.value_or(default_font);
  const int size = get_fontsize(size_class_m.value_or(default_size_class), area, surface);
  text_m.font_m.size_m = size < min_font_size_m ? min_font_size_m : size;
  text_m.font_m.style_m = font_style_code(font_style_m);
}

Attribute_value Info_element::field_value(std::string_view name) {
  Attribute_value value;
  Tagparse* field = find_child_section(data_m, name);
  if (field == nullptr) return value;
  auto evaluate = [&](Tagparse* expression) {
    if (expression->get_value() == sync_group_token) sync_group_m = 1;
    // The flag is only ever raised: once an expression reports 1, even one that gave no value, the
    // line is formatted again on every later get_string call.
    if (get_im_info_attribute(pipe_m, expression, value, 0) == 1) dynamic_m = 1;
  };
  if (!field->get_value().empty()) {
    evaluate(field);
    return value;
  }
  // Stops at the first gap in the numbering: with children "1" and "3" only, "3" is never tried.
  for (int n = 1; !value.is_set(); ++n) {
    Tagparse* alternative = find_child_section(field, std::to_string(n));
    if (alternative == nullptr) break;
    evaluate(alternative);
  }
  return value;
}

int Info_element::fetch_and_format() {
  std::vector<std::string> problems;
  text_m.text_m = expand_line_format(
      format_m, [this](std::string_view name) { return field_value(name); }, &problems);
  for (const std::string& problem : problems) {
    if (reported_m.insert(problem).second)
      qk_log(qk_log_level::error, where_format, "Configuration error: " + problem);
  }
  return dynamic_m;
}

void Info_element::measure(Image_display* surface) {
  // Only the width of this call is kept; its ascent and descent are overwritten below by those of
  // "fg", whose own width is dropped.
  surface->get_string_extent(text_m, ascent_m, descent_m, width_m);
  QK_String fg = text_m;
  fg.text_m = "fg";
  int ignored_width = 0;
  surface->get_string_extent(fg, ascent_m, descent_m, ignored_width);
  measured_m = text_m;
  measured_on_m = surface;
}

const QK_String& Info_element::get_string(int area, Image_display* surface, int& ascent,
                                          int& descent, int& width) {
  if (!format_read_m || area != area_m) {
    choose_font(area, surface);
    if (!format_read_m) read_format();
    // Must be in place before fetch_and_format, since field_value looks its names up in data_m.
    // Without a "Data" section it is null and the fields stay unset.
    data_m = find_child_section(section_m, "Data");
    level_m = 0;
    if (const std::optional<std::string> level = key_text(section_m, "Level"))
      level_m = str2int(*level);
    fetch_and_format();
    area_m = area;
  } else if (dynamic_m != 0) {
    fetch_and_format();
  }
  // Without a surface nothing is measured, and the caller gets the last stored measures, which are
  // zero at first.
  const bool changed = measured_on_m != surface || measured_m.text_m != text_m.text_m ||
                       measured_m.font_m != text_m.font_m;
  if (surface != nullptr && changed) measure(surface);
  ascent = ascent_m;
  descent = descent_m;
  width = width_m;
  return text_m;
}

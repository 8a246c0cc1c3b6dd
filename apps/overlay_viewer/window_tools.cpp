/*
 * Keeps one static table of tools and builds from it the key lookup, the help text and the button
 * strip. A tool is identified by the address of its table entry: the buttons store those pointers,
 * and drawing compares them to mark the chosen one. The strip's layout is computed once, at
 * construction, and both hit testing and drawing read it, so a click lands on the button that was
 * painted.
 */
#include "apps/overlay_viewer/window_tools.h"

#include <algorithm>

namespace {

constexpr int button_height = 22;
constexpr int status_height = 20;
constexpr int gap = 3;
constexpr double font_size = 11.0;
constexpr const char* font_family = "DejaVu Sans";
constexpr const char* help_font_family = "DejaVu Sans Mono";

// Measuring and drawing must both go through here, since a button's width is only right for the
// font it was measured in.
void select_font(cairo_t* cr, const char* family = font_family) {
  cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font_size);
}

std::string button_text(const Window_tool& tool) {
  return std::string(1, tool.key) + " " + tool.label;
}

}  // namespace

// Being static and const, the entries keep their addresses until the program ends, so callers may
// hold pointers to them.
const std::vector<Window_tool>& window_tools() {
  static const std::vector<Window_tool> tools = {
      {'n', "Select", "", false},
      {'l', "Line", "annotation_line", false},
      {'a', "Arrow", "annotation_arrow", false},
      {'t', "Text", "annotation_text", false},
      {'c', "Circle", "annotation_circle", false},
      {'e', "Ellipse", "annotation_ellipse", false},
      {'p', "Polyline", "annotation_polyline", false},
      {'o', "Point", "annotation_point", false},
      {'d', "Distance", "measure_distance", false},
      {'g', "Angle", "measure_angle", false},
      {'r', "Region", "measure_stat_area", false},
      {'h', "Histogram", "measure_hist_area", false},
      {'s', "Circle stats", "measure_stat_circ", false},
      {'w', "Window", "window_level", true},
      {'m', "Pan", "pan", true},
      {'z', "Zoom", "zoom", true},
  };
  return tools;
}

// Matches the exact character: 'l' finds Line, 'L' gives null.
const Window_tool* window_tool_for_key(char key) {
  for (const Window_tool& tool : window_tools())
    if (tool.key == key) return &tool;
  return nullptr;
}

std::vector<std::string> window_help_lines(const Window_tool& chosen) {
  std::vector<std::string> lines = {
      std::string("Tool: ") + chosen.label +
          (*chosen.type != '\0' ? std::string(" (") + chosen.type + ")" : std::string()),
      "", "Tools (a key, or a button below the views):"};
  std::string line;
  for (const Window_tool& tool : window_tools()) {
    const std::string item = button_text(tool);
    // The test leaves out the ", " separator, so a row can reach 58 characters before its indent.
    // The first row stops after "e Ellipse" at 54, because "p Polyline" would make 54 + 10 = 64.
    if (line.size() + item.size() > 56) {
      lines.push_back("  " + line);
      line.clear();
    }
    line += (line.empty() ? "" : ", ") + item;
  }
  // The loop only pushes a row when the next item overflows it, so the last one is still pending
  // here.
  lines.push_back("  " + line);
  for (const char* text : {
           "",
           "A press where nothing is hit makes a new overlay of the tool;",
           "a press on an overlay picks it to move or edit.",
           "Delete, Backspace  delete the picked overlay",
           "Shift, Ctrl        held while dragging, as the tools use them",
           "Ctrl+Z             undo the image's last change",
           "Ctrl+Shift+Z, Ctrl+Y  redo",
           "Ctrl+S             save the records",
           "Ctrl+Q, closing    quit (unsaved changes are saved first)",
           "F1                 this help; Esc hides it",
       })
    lines.emplace_back(text);
  return lines;
}

Tool_strip::Tool_strip(int width) : width_m(width) {
  // Button widths from the labels' extents, wrapping to new rows.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  // Text extents need a context but no drawing, so a 1 x 1 surface is enough.
  cairo_t* cr = cairo_create(scratch);
  select_font(cr);
  int x = gap;
  int y = gap;
  for (const Window_tool& tool : window_tools()) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, button_text(tool).c_str(), &extents);
    // The 12 leaves 6 pixels on each side of the label, matching the text offset in draw().
    const int w = static_cast<int>(extents.x_advance) + 12;
    // Without `x > gap`, a button wider than the strip would leave an empty row before it.
    if (x + w > width_m - gap && x > gap) {
      x = gap;
      y += button_height + gap;
    }
    buttons_m.push_back({&tool, x, y, w});
    x += w + gap;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  // One row gives 3 + 22 + 3 + 20 = 48 pixels; each further row adds 25.
  height_m = y + button_height + gap + status_height;
}

// Right and bottom edges are exclusive; the gaps and the status line give null.
const Window_tool* Tool_strip::tool_at(int x, int y) const {
  for (const Button& b : buttons_m)
    if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + button_height) return b.tool;
  return nullptr;
}

void Tool_strip::draw(cairo_t* cr, int top, const Window_tool& chosen,
                      const std::string& status) const {
  cairo_save(cr);
  cairo_rectangle(cr, 0, top, width_m, height_m);
  cairo_set_source_rgb(cr, 0.16, 0.17, 0.19);
  cairo_fill(cr);
  select_font(cr);
  for (const Button& b : buttons_m) {
    // Compares addresses, so `chosen` must be an entry of window_tools(); a copy would mark no
    // button.
    const bool on = b.tool == &chosen;
    // The half-pixel inset keeps the one-pixel outline sharp and inside the area tool_at()
    // accepts.
    cairo_rectangle(cr, b.x + 0.5, top + b.y + 0.5, b.width - 1, button_height - 1);
    cairo_set_source_rgb(cr, on ? 0.25 : 0.22, on ? 0.45 : 0.23, on ? 0.75 : 0.26);
    // Keeps the path for the outline stroked below.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.45, 0.47, 0.5);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_move_to(cr, b.x + 6, top + b.y + 15);
    cairo_show_text(cr, button_text(*b.tool).c_str());
  }
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.6);
  cairo_move_to(cr, gap + 2, top + height_m - 6);
  cairo_show_text(cr, status.c_str());
  cairo_restore(cr);
}

// The box is sized to the widest line, so all lines are measured before anything is painted.
void draw_text_panel(cairo_t* cr, int x, int y, const std::vector<std::string>& lines) {
  constexpr int line_height = 15;
  cairo_save(cr);
  select_font(cr, help_font_family);
  double width = 0.0;
  for (const std::string& line : lines) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, line.c_str(), &extents);
    width = std::max(width, extents.x_advance);
  }
  // Two lines give 42 pixels, with baselines at 18 and 33.
  const double height = static_cast<double>(lines.size()) * line_height + 12;
  cairo_rectangle(cr, x, y, width + 20, height);
  cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.82);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    cairo_move_to(cr, x + 10, y + 18 + static_cast<double>(i) * line_height);
    cairo_show_text(cr, lines[i].c_str());
  }
  cairo_restore(cr);
}

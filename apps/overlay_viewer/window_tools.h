// The tools of the window, each chosen by a key or by its button on the
// tool strip under the views, and the strip itself: drawn by the host with
// Cairo (the library draws nothing of it), with the chosen tool marked and
// a line of status text below the buttons.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

struct Window_tool {
  char key;           // the key that chooses it
  const char* label;  // on its button
  const char* type;   // the overlay type of `tool`; "" picks and edits only
  bool view_tool;     // window_level, pan, zoom: the view's own tool and mode
};

// Every tool, in the strip's order; the first one picks only.
const std::vector<Window_tool>& window_tools();
// The tool of a key, or null.
const Window_tool* window_tool_for_key(char key);

// The keys of the window, one line each, for its help (F1).
std::vector<std::string> window_help_lines(const Window_tool& chosen);

class Tool_strip {
 public:
  // The strip of a window `width` pixels wide: as many rows of buttons as
  // the labels need, then the status line.
  explicit Tool_strip(int width);
  int height() const { return height_m; }
  // The tool whose button holds (x, y), strip coordinates; null for none.
  const Window_tool* tool_at(int x, int y) const;
  // Draws the strip with its top at `top`.
  void draw(cairo_t* cr, int top, const Window_tool& chosen, const std::string& status) const;

 private:
  struct Button {
    const Window_tool* tool;
    int x;
    int y;
    int width;
  };
  std::vector<Button> buttons_m;
  int width_m;
  int height_m = 0;
};

// A box of text lines over the views at (x, y), for the help.
void draw_text_panel(cairo_t* cr, int x, int y, const std::vector<std::string>& lines);

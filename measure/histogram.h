// Histogram: the small curve drawn under a statistics label, one point per
// device pixel of its width, scaled to its height, built from the value
// counts of the measured pixels. It is held by value inside its owner and
// writes its curve into, and reads it back from, the owner's stored record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/qk_types.h"

class Image_display;
class Image_pipeline;
class Pipe_overlay;
class Value_counts;
class Drawing_sink;

class Histogram {
 public:
  Histogram() { bins_m.reserve(64); }
  Histogram(const Histogram&) = default;
  Histogram& operator=(const Histogram&) = default;
  virtual ~Histogram();

  // Builds the bins from the counts of values between `min` and `max`;
  // 1 on success, 0 (with a WARNING and nothing changed) on bad arguments.
  int create(const Value_counts& counts, double max, double min, int width, int height);

  // The curve over its base line: draw_line calls / add_line calls. The font
  // size is accepted for the owners' convenience and not used.
  void draw(Image_display* surface, int font_size, const std::string& colour) const;
  void set(Image_display* surface, int font_size, const std::string& colour) const;

  void save_state(Pipe_overlay* record, const Image_pipeline* pipe) const;
  void restore_state(Pipe_overlay* record, const Image_pipeline* pipe);

  // Device pixels: the left end of the base line; the curve rises above it.
  const QK_Point& position() const { return position_m; }
  void set_position(const QK_Point& p) { position_m = p; }
  int width() const { return width_m; }
  int height() const { return height_m; }
  const std::vector<int>& bins() const { return bins_m; }

 private:
  void render(const Drawing_sink& sink, const std::string& colour) const;

  QK_Point position_m;
  int width_m = 0;
  int height_m = 0;
  std::vector<int> bins_m;
};

// Stored point lists "x:y;x:y;...": calls f(token) for each token up to the
// first empty one.
template <class F>
void for_each_point_token(std::string_view text, F&& f) {
  while (true) {
    const std::size_t end = text.find(';');
    const std::string_view token = text.substr(0, end);
    if (token.empty()) return;
    f(token);
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// Appends "x:y" ("%d:%d"), the form of one point of a stored list.
void append_point_text(std::string& text, const QK_Point& p);

// Reads a token as "%d:%d" does: the x when the token starts with a number,
// then the y when a ':' and a number follow; whatever does not parse keeps
// its previous value. Numbers saturate at the int range. True when both
// were read.
bool read_point_token(std::string_view token, QK_Point& p);

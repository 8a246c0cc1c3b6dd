// Base_area_overlay: the abstract base of the region measurements. The user
// outlines a closed polygon by clicking its vertices and closes it with a
// double click; edges may not cross. Once closed, a vertex, an edge or the
// whole polygon can be dragged, the polygon turned by quarter turns and
// mirrored, and the result label, joined to the first edge by a broken
// connector, dragged on its own. The subclasses differ only in what they
// compute and show (calculate) and in the keys they store.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/qk_types.h"
#include "measure/histogram.h"
#include "measure/pixel_stats.h"
#include "measure/statistics_cache.h"
#include "overlay/interactive_overlay.h"
#include "overlay/spacing_result.h"

class Drawing_sink;

class Base_area_overlay : public Interactive_overlay {
 public:
  enum Drag_state { NOTHING = 0, EDGE_START = 1, EDGE_END = 2, WHOLE_EDGE = 3, CENTER = 4 };

  Base_area_overlay(Image_view* view, Tagparse* config);
  ~Base_area_overlay() override;

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int double_click(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_move(int x, int y, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;

 protected:
  int pick_test(int x, int y) override { return pick_test(x, y, nullptr); }

 public:
  void deactivate() override;
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;

 public:
  int can_be_copied() override { return 1; }
  void rotate(int angle) override;
  void flip(int direction) override;
  int can_be_rotated() override { return 1; }

 protected:
  int is_completely_created() const override { return create_state_m == complete_state ? 1 : 0; }

  // Own virtual operations. calculate() recomputes the results: a cache of
  // the outline, the image and the spacing sources that the const save
  // fills when the label is empty.
  virtual void calculate() const = 0;
  virtual int pick_test(int x, int y, Drag_state* ds);
  // Writes "type" and the subclass keys.
  virtual void internal_save_state(Pipe_overlay* record) const = 0;
  virtual void put_result(QK_String label, int immediate);

 public:
  static bool lines_cross(const QK_Line& a, const QK_Line& b);
  bool cross_any_line(int i) const;
  int index_next(int i) const;
  int index_prev(int i) const;
  QK_Point get_center_point(int half) const;
  void update_precision();

  const std::vector<QK_Line>& edges() const { return edges_m; }
  // The results the label shows, calculated now: the area from every
  // spacing source (NOT_CALIBRATED for the types that show no area) and the
  // pixel statistics when the type shows them and they could be made.
  struct Results {
    Spacing_measurements area;
    std::optional<Pixel_stats> statistics;
  };
  Results results() const;
  int create_state() const { return create_state_m; }
  const QK_String& result_label() const { return result_string_m; }

  static constexpr int complete_state = 3;
  // The largest precision kept from a stored record.
  static constexpr int max_precision = 20;

 protected:
  // Calculations shared by the subclasses' calculate().
  void reset_values() const;
  int calculate_area() const;
  int calculate_statistics() const;
  void calculate_histogram() const;
  void format_result(std::string& short_text) const;
  void pretty_print(std::string& text, double mm2) const;
  // Measures the label extent (ERROR without a surface).
  void measure_label_extent() const;
  // The tooltip of the label whose box reaches `below` under its position.
  int label_tooltip(CPoint point, int below, std::string& text);

  // The results of calculate() are mutable: they are a cache, with the
  // calculations their one writer. The label's position is the overlay's own
  // state; its text is the result.
  int create_state_m = 0;
  Drag_state drag_state_m = NOTHING;
  QK_Point grab_m;
  std::vector<QK_Line> edges_m;
  int edge_index_m = 0;
  int crossing_m = 0;
  int result_drag_m = 0;
  mutable QK_String result_string_m;
  QK_Point result_grab_m;
  QK_Point press_point_m;
  int result_offset_m = 20;
  int precision_m = -1;
  int moved_m = 0;
  mutable Histogram histogram_m;
  mutable int histogram_valid_m = 0;
  mutable int histogram_width_m = 0;
  mutable int histogram_height_m = 0;
  mutable int area_result_state_m = NOT_CALIBRATED;
  mutable double imager_area_m = -1.0;
  mutable double pixel_area_m = -1.0;
  mutable double us_area_m = -1.0;
  mutable double manual_area_m = -1.0;
  mutable double magnified_area_m = -1.0;
  mutable double mean_m = 0.0;
  mutable double deviation_m = 0.0;
  mutable double total_m = 0.0;
  mutable double min_m = 0.0;
  mutable double max_m = 0.0;
  mutable int pixel_count_m = 0;
  mutable int statistics_valid_m = 0;  // the last calculate_statistics() succeeded
  mutable int text_width_m = 0;
  mutable int text_ascent_m = 0;
  mutable int text_descent_m = 0;
  mutable std::string description_m;
  std::string title_m;
  mutable int man_calibrated_m = 0;
  // The statistics gather the value counts only for a histogram.
  bool count_values_m = false;

 private:
  QK_Point device_center() const;
  QK_Line connector() const;
  Spacing_measurements area_measurements() const;
  void add_vertex(const QK_Point& p);
  // The dragged part follows the device point; false when refused.
  bool move_dragged(int x, int y, bool& redraw_needed);
  void move_vertex(const QK_Point& p);
  void move_edge(const QK_Point& delta);
  // Puts back a vertex or edge whose release left edges crossing.
  void undo_crossing();
  bool edge_leaves_tissue(const QK_Point& delta) const;
  void place_label();
  void render_outline(const Drawing_sink& sink, bool immediate) const;
  void render_result(const Drawing_sink& sink, bool immediate);
  void place_histogram();

  // The pixel statistics of the outline, kept while it and the image stay.
  mutable Statistics_cache statistics_m;
};

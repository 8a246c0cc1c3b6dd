// Stat_circ_overlay: a circle placed by its centre and a point on its rim,
// showing statistics of the rescaled pixel values inside it in a label
// joined to the centre by a broken connector. Three variants, chosen by two
// flags at construction and named by the stored "type": the plain one
// ("measure_stat_circ": mean and deviation), the nuclear-medicine one
// ("measure_nm_stat_circ": also minimum, maximum, total and pixel count) and
// the histogram one ("measure_hist_circ": minimum, maximum, mean and
// deviation with a histogram curve under the label).
#pragma once

#include <optional>
#include <string>

#include "host/qk_types.h"
#include "measure/histogram.h"
#include "measure/pixel_stats.h"
#include "measure/statistics_cache.h"
#include "overlay/two_click_editing.h"

class Drawing_sink;

class Stat_circ_overlay : public Two_click_editing<Stat_circ_overlay> {
 public:
  enum Drag_state { NOTHING = 0, MOVE = 1, RESIZE = 2 };

  Stat_circ_overlay(Image_view* view, Tagparse* config, int nm = 0, int histogram = 0);
  ~Stat_circ_overlay() override;

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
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
  int can_be_copied() override { return 0; }
  int can_be_rotated() override { return 0; }

  const QK_Ellipse& circle() const { return circle_m; }
  int create_state() const { return create_state_m; }
  const QK_String& result_label() const { return result_string_m; }
  int histogram_valid() const { return histogram_valid_m; }
  // The statistics the label shows, calculated now; nothing when they
  // cannot be made (no pipeline, no grey image).
  std::optional<Pixel_stats> statistics() const;

  static constexpr int complete_state = 2;

 protected:
  virtual int pick_test(int x, int y, Drag_state* ds);

  // Recomputes the statistics, the label and (histogram variant) the curve:
  // the results, a cache of the circle, the image and the variant that the
  // const save fills when the label is empty.
  void calculate(int) const;

  // The results of calculate() are mutable: they are a cache, with
  // calculate() their one writer. The label's position is the overlay's own
  // state; its text is the result.
  QK_Ellipse circle_m;
  int create_state_m = 0;
  Drag_state drag_state_m = NOTHING;
  int result_drag_m = 0;
  mutable QK_String result_string_m;
  QK_Point result_grab_m;
  int result_offset_m = 20;
  int nm_mode_m = 0;
  int histogram_mode_m = 0;
  mutable int histogram_valid_m = 0;
  mutable Histogram histogram_m;
  mutable int histogram_width_m = 0;
  mutable int histogram_height_m = 0;
  mutable std::optional<Pixel_stats> shown_statistics_m;  // of the last calculate()

 private:
  // The hooks of Two_click_editing: the first press places the centre, the
  // second the rim (and resizes until its release).
  friend struct Editing_hooks;
  static constexpr Drag_state completion_drag = RESIZE;
  void place_first(int x, int y);
  void place_second(int x, int y);
  void follow_pointer(int x, int y);
  int grab(int x, int y);
  void move_dragged(int x, int y);

  QK_Point rim_point() const;
  QK_Point device_center() const;
  int device_radius() const;
  QK_Line connector() const;
  void set_radius_to(const QK_Point& image_point);
  // The label dragged on its own follows the pointer.
  void move_label(int x, int y);
  std::string statistics_text(const Pixel_stats& stats) const;
  void render(const Drawing_sink& sink);

  // The pixel statistics of the circle, kept while it and the image stay.
  mutable Statistics_cache statistics_m;
};

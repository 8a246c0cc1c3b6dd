// Scout_overlay: the current scanogram of a view's stack shown in the view,
// filling the pane or in a square window in its lower-right corner, with
// the line where each slice of the stack crosses it: the slices the view
// shows in the overlay colour (broken when the slice does not belong to the
// scanogram), the others in grey. A step label pages through several
// scanograms; in the corner window a click on a line (or a drag across the
// lines) brings the view to that slice. Never stored.
//
// Index spaces: the lines are in stack indices (one per image of the
// stack); the view's first image and set_first_image are display indices,
// mapped through the view where they meet the lines.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "overlay/overlay.h"
#include "reference/plane_geometry.h"
#include "reference/plane_source.h"
#include "reference/scout_line.h"

class Pyramid;
class Stack;
class Vector;

class Scout_overlay : public QK_Overlay {
 public:
  Scout_overlay(Image_view* view, Tagparse* config, Stack* stack, int visible, int fill);
  Scout_overlay(const Scout_overlay&) = delete;
  Scout_overlay& operator=(const Scout_overlay&) = delete;
  ~Scout_overlay() override;

  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;
  int pick(int x, int y) override;

 protected:
  int pick_test(int x, int y) override;

 public:
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;
  int is_completely_created() const override;

 public:
  void show() { visible_m = 1; }
  void hide() { visible_m = 0; }
  int visible() const { return visible_m; }
  int get_current_scout() const { return current_scout_m; }
  void set_current_scout(int index);

  // For tests and the host: the lines in stack order and the shown scanogram.
  const std::vector<std::optional<Scout_line>>& get_lines() const { return lines_m; }
  const Pyramid* get_scanogram() const { return scanogram_m; }
  int get_window_width() const { return window_width_m; }
  int get_window_height() const { return window_height_m; }

 protected:
  // Whether the scanogram's header gave its position and orientation; a
  // WARNING names what it lacks.
  bool get_scout_vectors(const Plane_reading& reading) const;
  std::optional<Scout_line> calc_line(int index, const Image_plane& scanogram) const;
  void new_scout_update();
  int is_valid_slice(int index, const Pyramid* slice) const;

 private:
  // The pipeline for the shown scanogram (none without one).
  void make_pipeline(bool restore);
  void calculate_lines();
  void read_configuration();
  // Upper-left corner of the scout window in pane coordinates.
  QK_Point window_origin() const;
  // The step label's text box (pane coordinates, top left) and its font.
  QK_String step_label(const std::string& text) const;
  // Stack indices the view shows.
  std::set<int> shown_indices() const;
  void draw_orientation_labels(Image_display& d);
  void draw_cross_out(Image_display& d) const;
  // The line nearest to the pane point (squared window distance below
  // `bound`) and the jump of the view to its slice.
  void jump_to_nearest_line(int x, int y, double bound);
  Image_pipeline* scout_pipe() const { return pipe_m; }

  int fill_m;
  int zero_level_m = 0;
  int orientation_level_m = 5;
  Tagparse* orientation_config_m = nullptr;
  int window_width_m = 0;
  int window_height_m = 0;
  Stack* stack_m;
  int current_scout_m = 0;
  Pyramid* scanogram_m = nullptr;
  std::vector<std::optional<Scout_line>> lines_m;
  int scout_step_m = 0;

  std::unique_ptr<Image_pipeline> pipeline_m;
  bool invalid_drawn_m = false;
};

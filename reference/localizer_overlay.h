// Localizer_overlay: the localizer lines of one view. Every view that takes
// part carries one. The overlay of the source view is active and draws
// nothing; every other overlay of the same frame of reference draws, for
// each image of the source view's stack (the reference stack), the line
// where that slice's plane cuts its own image: the slices the source view
// shows in the overlay colour, the others in grey, with a tick where the
// view's 3D crosshair lies on a shown slice. With crosshair navigation on,
// moving the source view's crosshair brings the other views to the slice
// nearest to it.
//
// Index spaces. Stack indices number the images of the reference stack (the
// original images, one per slice): the lines, the reference images, the
// highlighted range and the crosshair position the lines are computed for
// are in stack indices. Display indices are what the view's own operations
// take (its first image, its pipelines, its crosshair's image): they are
// turned into stack indices once, where the overlay reads them from the
// view, and nowhere else.
//
// The list of all overlays and the library-wide display state are shared by
// every view; one process-wide lock guards them and every overlay's state,
// and each public operation takes it.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/stack.h"
#include "overlay/overlay.h"
#include "reference/crosshair_position.h"
#include "reference/localizer_line.h"
#include "reference/plane_geometry.h"

class Image;

using Localizer_display_state = int;    // 0: every localizer line hidden
using Localizer_crosshair_state = int;  // 1: crosshair navigation on

inline constexpr Localizer_crosshair_state localizer_crosshair_navigation = 1;

class Localizer_overlay : public QK_Overlay, public IStack_user {
 public:
  Localizer_overlay(Image_view* view, Stack* stack, int displayed, Localizer_crosshair_state state);
  Localizer_overlay(const Localizer_overlay&) = delete;
  Localizer_overlay& operator=(const Localizer_overlay&) = delete;
  ~Localizer_overlay() override;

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
  void set_active(int update_others);
  void set_inactive();
  void update(int update_others);
  void set_crosshair_navigation_state(Localizer_crosshair_state state);
  int crosshair_xy_changed();
  Localizer_overlay* find_any_active();
  Image_view* get_image_view() const { return im_view_m; }
  int is_displayed() const;
  int is_active() const;

  static void cmd_show_all_overlays_s(const Localizer_display_state& state);
  static Localizer_display_state is_shown_s();
  static void update_all_views_s();

  // IStack_user.
  void release_stack(Stack* stack) override;

  // For tests and the host: the lines of the last computation, in stack
  // order (nothing where a slice gives no line), and the highlighted range.
  const std::vector<std::optional<Localizer_line>>& get_lines() const { return lines_m; }
  int get_ref_first() const { return ref_first_m; }
  int get_ref_last() const { return ref_last_m; }
  // How many times all lines were computed, and single lines recomputed.
  int get_full_calculations() const { return full_calculations_m; }
  int get_line_recalculations() const { return line_recalculations_m; }

 private:
  static std::recursive_mutex& instances_lock_s();

  void show();
  void hide();
  void hide_all_overlays();
  void schedule_view_update();
  std::string get_frame_of_reference() const;
  bool shares_frame_of_reference(const Localizer_overlay& other) const;
  IStack_provider* get_stack_provider() const;
  void set_reference_stack(IStack_provider* provider);
  void set_ref_image_range(int first, int last);
  void calculate_localizer_lines(const Crosshair_position& cp);
  // The line of stack image i onto this overlay's image (the plane of the
  // last full calculation); cp is given for the crosshair's image.
  std::optional<Localizer_line> calculate_line(const Image_plane& target, const Image* slice,
                                               const Crosshair_position* cp) const;
  void recalculate_line(int index, const Crosshair_position& cp);
  // The crosshair's point in space; `cp` is in display indices of the view.
  std::optional<Vector> calculate_crosshair_coordinates(const Crosshair_position& cp) const;
  void update_other_views(const Crosshair_position& displayed_cp);
  void update_source(int update_others);
  void update_target();
  // The drawing of set(), under the lock.
  void draw_lines(Image_display& surface, int x, int y, int width, int height);

  int ref_first_m = 0;
  int ref_last_m = 0;
  unsigned ref_n_images_m = 0;
  int active_m = 0;
  int releasing_m = 0;
  Stack* ref_stack_m = nullptr;
  std::vector<std::optional<Localizer_line>> lines_m;
  std::vector<const Image*> ref_images_m;
  Crosshair_position crosshair_m;
  int target_m = 0;
  Localizer_crosshair_state crosshair_state_m;
  IStack_provider* stack_provider_m = nullptr;

  // What the lines were computed on: this overlay's image and its plane,
  // so a new image under the same overlay computes them again.
  const Image* lines_image_m = nullptr;
  const Image_pipeline* lines_pipe_m = nullptr;
  Image_plane lines_plane_m;
  int full_calculations_m = 0;
  int line_recalculations_m = 0;

  static Localizer_display_state shown_m;
  static std::vector<Localizer_overlay*> all_instances_m;
};

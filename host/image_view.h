// The host view: owns its overlays, pipelines and drawing surface, routes
// events to the active overlay and keeps the stored records. Every operation
// has a default that reports "absent", so a host overrides what it has.
#pragma once

#include <string>
#include <vector>

class Application;
class Image_pipeline;
class IPipe_overlay;
class Pipe_modifier;
class QK_Overlay;

class Image_view {
 public:
  virtual ~Image_view() = default;

  virtual Application* get_application() const { return nullptr; }

  // Event routing.
  virtual void deactivate_overlay(QK_Overlay* /*overlay*/) {}
  virtual void set_active_overlay(QK_Overlay* /*overlay*/) {}
  // Takes the overlay out of the view; it is disposed of only after the
  // event handler that asked for it has returned.
  virtual void remove_overlay(QK_Overlay* /*overlay*/) {}
  virtual void schedule_update(int /*reason*/) {}
  virtual void get_overlays(unsigned /*image_index*/, std::vector<QK_Overlay*>& overlays) const {
    overlays.clear();
  }

  // Pipelines.
  virtual Image_pipeline* get_current_pipe() const { return nullptr; }
  virtual Image_pipeline* get_displayed_pipe(int /*index*/) const { return nullptr; }
  // Index of the image the pipeline shows, or -1.
  virtual int get_pipe_index(const Image_pipeline* /*pipe*/) const { return -1; }
  virtual int is_pipe_visible(int /*index*/) const { return 0; }
  virtual void apply_pipe_modifier(Pipe_modifier* /*modifier*/, int /*flags*/) {}
  virtual void add_sync_operation(Pipe_modifier*& /*modifier*/) {}

  // Display switches.
  virtual int is_showing_annotations() const { return 1; }
  virtual int is_showing_annotations_by_others() const { return 1; }
  virtual int is_showing_ps_annotations() const { return 1; }
  virtual int is_hiding_dcm_olys() const { return 0; }
  virtual int is_showing_overlay_plugins() const { return 1; }
  virtual std::string get_user() const { return {}; }

  // Layout.
  virtual int get_tile_rows() const { return 1; }
  virtual int get_tile_columns() const { return 1; }

  // The stored-record interface, or null.
  virtual IPipe_overlay* get_pipe_overlay_save_if() { return nullptr; }

  // Interaction mode of the current event.
  virtual int get_modified_interaction_mode() const { return 0; }
  virtual int get_mouse_wheel_interaction_mode() const { return 0; }

  // Stack facts.
  virtual int get_n_images() const { return 0; }
  virtual int get_original_n_images() const { return 0; }
  virtual int get_real_num_images() const { return 0; }
  virtual void set_first_image(int /*index*/) {}
  virtual int allow_manual_calibration() const { return 0; }

  // Number of the view's synchronisation group, 0 when in none.
  virtual int get_sync_group() const { return 0; }
};

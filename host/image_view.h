// The host view: owns its overlays, pipelines and drawing surface, routes
// events to the active overlay and keeps the stored records. Every operation
// has a default that reports "absent", so a host overrides what it has.
//
// Indices. A view shows a run of images of its stack, from its first
// displayed image on, one per tile (rows x columns). Image indices of the
// view's operations are displayed indices; with slabs (several stack images
// shown as one) a displayed index covers a range of original stack indices:
// get_original_index and get_original_min_max_index give them, and
// get_displayed_index maps a stack index back (the index to pass to
// set_first_image). Without slabs the two are the same.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/image_pipeline.h"
#include "host/view_container.h"

class Application;
class Calibration_store;
class Crosshair_overlay;
class Display_set;
class IImage_pipe_container;
class IPipe_overlay;
class IStack_provider;
class Main_window;
class Pipe_modifier;
class QK_Overlay;
class Stack;
class Tagparse;
class Vector;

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
  // Applies the command to the view's pipeline of the image (the current
  // one when the view has no such image). The caller keeps the command.
  virtual void apply_pipe_modifier(Pipe_modifier* /*modifier*/, int /*image_index*/) {}
  // Takes the command over and applies it to the views synchronised with
  // this one (not to this view); `modifier` is null afterwards.
  virtual void add_sync_operation(Pipe_modifier*& /*modifier*/) {}
  // Brings a window/level change of the view's pipelines to the screen.
  virtual void update_window_level() {}
  // A new pipeline for an image the library chooses (a scanogram), made
  // with the given palette configuration (may be null); null when the view
  // cannot make one. The caller owns it and calls its init.
  virtual std::unique_ptr<Image_pipeline> create_pipeline(const Tagparse* /*palette*/) {
    return nullptr;
  }
  // The container the view's pipelines are initialised with, or null.
  virtual const IImage_pipe_container* get_pipe_container() const { return nullptr; }

  // Display switches.
  virtual int is_showing_annotations() const { return 1; }
  virtual int is_showing_annotations_by_others() const { return 1; }
  virtual int is_showing_ps_annotations() const { return 1; }
  virtual int is_hiding_dcm_olys() const { return 0; }
  virtual int is_showing_overlay_plugins() const { return 1; }
  virtual std::string get_user() const { return {}; }
  // The information text: the switch that hides it, whether the status
  // icon bar may move to the corner the anatomy chooses, and whether its
  // dynamic lines follow the view state while a cine loop runs.
  virtual int is_hiding_image_info() const { return 0; }
  virtual int allows_dynamic_bar_position() const { return 0; }
  virtual int allows_update_during_cine() const { return 0; }

  // Layout: rows and columns of tiles, and the image shown at a point of
  // the view's window (-1 where none is).
  virtual int get_tile_rows() const { return 1; }
  virtual int get_tile_columns() const { return 1; }
  virtual int get_tile_count() const { return get_tile_rows() * get_tile_columns(); }
  virtual int get_image_index_at(int /*x*/, int /*y*/) const { return -1; }

  // The stored-record interface, or null.
  virtual IPipe_overlay* get_pipe_overlay_save_if() { return nullptr; }

  // Interaction mode of the current event.
  virtual int get_modified_interaction_mode() const { return 0; }
  virtual int get_mouse_wheel_interaction_mode() const { return 0; }

  // Images and stack navigation.
  virtual int get_n_images() const { return 0; }
  virtual int get_original_n_images() const { return 0; }
  virtual int get_real_num_images() const { return 0; }
  virtual int get_first_image() const { return 0; }
  virtual void set_first_image(int /*index*/) {}
  // The image the view's commands go to, or -1.
  virtual int get_active_image() const { return -1; }
  // One image forward / back (the argument is 0).
  virtual void next_image(int /*how*/) {}
  virtual void previous_image(int /*how*/) {}
  // Told after the library moved the first displayed image.
  virtual void notify_first_image_changed() {}
  virtual int get_original_index(unsigned index) const { return static_cast<int>(index); }
  virtual void get_original_min_max_index(unsigned index, unsigned& min, unsigned& max) const {
    min = max = index;
  }
  virtual int get_displayed_index(int stack_index) const { return stack_index; }
  // The displayed index of the image of the view's stack whose plane lies
  // nearest to `point` (patient coordinates, mm); `index` holds a starting
  // guess on entry. Non-zero when one was found.
  virtual int get_index_of_nearest_slice(const Vector* /*point*/, int& /*index*/) const {
    return 0;
  }
  // The view's stack, without lending it (null when the view has none).
  virtual Stack* get_stack_unsafe() const { return nullptr; }
  // 0 shows one stack image per displayed image; other values show slabs.
  virtual int get_slab_mode() const { return 0; }
  virtual int get_slab_warning() const { return 0; }
  virtual int cine_loop_running() const { return 0; }
  virtual int cine_bounce_running() const { return 0; }
  // Switches fast, reduced-quality rendering on (1) or off (0); non-zero
  // when the view did.
  virtual int set_reduced_image_quality(int /*on*/) { return 0; }
  virtual int allow_manual_calibration() const { return 0; }

  // Objects of the view.
  // A host overlay with a pipeline of its own shown inset in the pane, or null.
  virtual QK_Overlay* get_inset_overlay() const { return nullptr; }
  virtual Crosshair_overlay* get_crosshair_overlay() const { return nullptr; }
  virtual Main_window* get_main_window() const { return nullptr; }
  virtual Image_view_container* get_container() const { return nullptr; }
  IStack_provider* get_stack_provider() const {
    const Image_view_container* c = get_container();
    return c != nullptr ? c->get_stack_provider(this) : nullptr;
  }
  Calibration_store* get_calibration_store() const {
    const Image_view_container* c = get_container();
    return c != nullptr ? c->get_calibration_store(this) : nullptr;
  }
  Display_set* get_display_set() const {
    const Image_view_container* c = get_container();
    return c != nullptr ? c->get_display_set(this) : nullptr;
  }

  // Synchronisation: the group's number, 0 when in none.
  virtual int get_sync_group() const { return 0; }

  // What the view shows, for the status icons: its individual-edit and
  // synchronisation flags, a stack, a multi-frame image, a collection (a
  // run of images that are not one stack); per image: the tag state, the
  // presentation state (not displayed / displayed), the rendering quality
  // level (1 to 4, 0 none) and whether it is rejected as new or analysed.
  virtual int is_individual_edit() const { return 0; }
  virtual int is_synchronized() const { return get_sync_group() != 0 ? 1 : 0; }
  virtual int is_showing_stack() const { return 0; }
  virtual int is_showing_multiframe() const { return 0; }
  virtual int is_collection() const { return 0; }
  virtual int get_tag_state(int /*image_index*/) const { return 0; }
  virtual int is_ps_not_displayed(int /*image_index*/) const { return 0; }
  virtual int is_ps_displayed(int /*image_index*/) const { return 0; }
  virtual int get_quality_level(int /*image_index*/) const { return 0; }
  virtual int is_rejected_new(int /*image_index*/) const { return 0; }
  virtual int is_rejected_analyzed(int /*image_index*/) const { return 0; }
};

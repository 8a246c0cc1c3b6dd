// The reference host's view: a grid of tiles showing a run of the images of
// its stack from its first displayed image on, each image with its pipeline
// and its overlays (owned, in creation order), the active overlay and the
// routing of events to it, the record store, the calibration store, display
// switches and the repaint.
//
// Stacks: the view walks one stack (a series, the frames of a multi-frame
// image, or the images added to it). Only the images on screen hold their
// decoded pixels; a newly shown image takes over the presentation (zoom,
// pan, orientation, window) of the image its tile showed before.
//
// Press routing: the active overlay gets the press first; when it does not
// take it, the overlays of the image under the pointer are offered it
// newest first through QK_Overlay::pick, and the first that picks it (and
// takes the press) becomes active. Events reach overlays in pane-relative
// device pixels. Overlays removed during an event are disposed of only
// after the outermost view operation has returned.
//
// Repaints follow what changed: an overlay that took an event, was added,
// activated or deactivated is laid out again on the next process_updates,
// the others keep their retained pictures on a surface that keeps them
// (Frame_surface groups); a pipeline command, a layout change or a request
// from the library (schedule_update) repaints everything, as update() does.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/qk_types.h"
#include "host/view_kinds.h"
#include "viewer/image_calibrations.h"
#include "viewer/record_store.h"
#include "viewer/undo_history.h"
#include "viewer/view_inbox.h"
#include "viewer/view_services.h"
#include "viewer/view_windows.h"

class Dicom_image;
class Frame_surface;
class Image_display;
class Message;
class Pane_layer;
class Tagparse;
class View_image;
class Viewer_pipeline;
class Viewer_stack;
class View_reference;

// A tile of the view: its rectangle in the surface and the image it shows.
struct View_pane {
  int x_m = 0;
  int y_m = 0;
  int width_m = 0;
  int height_m = 0;
  int image_index_m = -1;  // -1: no image in this tile
  bool contains(int x, int y) const {
    return x >= x_m && y >= y_m && x < x_m + width_m && y < y_m + height_m;
  }
};

class Viewer_view : public NT_Image_view {
 public:
  explicit Viewer_view(Application* app);
  Viewer_view(const Viewer_view&) = delete;
  Viewer_view& operator=(const Viewer_view&) = delete;
  ~Viewer_view() override;

  // Images: an image added joins the view's stack (the view owns it); a
  // stack set replaces every image (and their overlays). Each image has a
  // pipeline.
  int add_image(std::unique_ptr<Dicom_image> image);
  void set_stack(std::shared_ptr<Viewer_stack> stack);
  const Viewer_stack& get_stack() const { return *stack_m; }
  Viewer_pipeline* get_pipeline(int image_index) const;
  const View_image* get_image(int image_index) const;

  // Surface and tiles.
  void set_display(Image_display* display);  // not owned; null: nothing shown
  Image_display* get_display() const { return display_m; }
  void set_tile_layout(int rows, int columns);
  const std::vector<View_pane>& get_panes() const { return panes_m; }
  void set_active_image(int image_index);

  // Overlays.
  // A new overlay of a registered type on the image (the active image for
  // -1), with its pipe and a fresh id, made the active overlay; null for an
  // unknown type or image.
  QK_Overlay* create_overlay(std::string_view type, int image_index = -1);
  // Takes `overlay` over for the image; it becomes the newest.
  QK_Overlay* add_overlay(std::unique_ptr<QK_Overlay> overlay, int image_index);
  QK_Overlay* get_active_overlay() const { return active_m; }
  std::size_t overlay_count(int image_index) const;
  // The view's own overlays, never stored and kept across reloads (see
  // viewer_view_tools.cpp): its tool (window/level, pan or zoom), offered
  // every press and the wheel first (each tool acts only in its own
  // interaction modes, so a mode of no tool, 0, leaves the presses to the
  // other overlays); the crop marker, laid out on every pane; the
  // calibration warning, on the active image's pane, which a press may move.
  QK_Overlay* set_view_tool(std::unique_ptr<QK_Overlay> tool);
  QK_Overlay* get_view_tool() const { return view_tool_m.get(); }
  const QK_Overlay* get_calibration_warning() const { return calibration_warning_m.get(); }
  // Tool configurations: children named by overlay type (not owned).
  void set_tool_configuration(Tagparse* tools) { tools_m = tools; }
  Tagparse* get_tool_config(std::string_view type) const;

  // Events in surface coordinates; each answers non-zero when taken.
  int press(int x, int y, int button);
  int release(int x, int y, int button);
  int double_click(int x, int y, int button);
  int move(int x, int y);
  int drag(int x, int y, int buttons);
  // A key pressed and released; key_down and key_up for a key held meanwhile.
  int key(QK_KEY key, unsigned char character);
  int key_down(QK_KEY key, unsigned char character);
  int key_up(QK_KEY key, unsigned char character);
  int wheel(int x, int y, short delta);

  // Stored records. save_records gives every new overlay an id and a record
  // and asks every overlay to save itself; incomplete overlays leave no
  // record. restore_records makes the overlays of the image's records
  // through the type registry; problems (records without a known type) are
  // described in `problems` and those records are kept.
  Record_store& get_record_store() { return records_m; }
  void save_records();
  int restore_records(int image_index, std::vector<std::string>* problems = nullptr);
  // Disposes of every overlay of the image (their records stay).
  void discard_overlays(int image_index);

  // Undo and redo (undo_history.h). Each "image_dirty_msg" the view takes
  // makes it store its overlays (after the frame that shows the change) and
  // close a step for each image whose records changed. undo and redo put
  // the records of the image (the active image for -1) back as they were
  // before / after its step and make its overlays again from them through
  // the type registry; overlays whose record is unchanged, and overlays
  // with no record yet (under construction), stay as they are. False when
  // there is no step to take.
  bool undo(int image_index = -1);
  bool redo(int image_index = -1);
  // Stores the overlays, whose records then become the base of every
  // image's history (after the host restored records or added overlays of
  // its own); every step is forgotten.
  void reset_undo_history();
  const Undo_history& get_undo_history() const { return undo_m; }
  void dispose_removed_overlays();

  Image_calibrations& get_image_calibrations() { return calibrations_m; }
  View_stack_provider& get_view_stack_provider() { return services_m.stack_provider(); }
  // The view's crosshair, localizer lines and scout window (made on first use).
  View_reference& reference_lines();

  // Host layers over every pane (not owned), laid out after the pane's
  // overlays in the order added (see pane_layer.h).
  void add_pane_layer(Pane_layer* layer);
  void remove_pane_layer(Pane_layer* layer);
  // A layer that goes: the view forgets it without calling it.
  void detach_pane_layer(Pane_layer* layer);

  // Repaint: panes, image layer, every overlay's set(), the layers, the
  // active overlay's draw(), then the layers' immediate drawing.
  void update();
  // Takes what other threads posted (commands of synchronised views,
  // messages), then repaints what changed when an update was asked for
  // since the last one.
  bool process_updates();
  int get_update_requests() const { return update_requests_m; }
  // "image_dirty_msg" messages received, taken or not.
  int get_dirty_messages() const { return dirty_messages_m + inbox_m.pending_dirty(); }

  // Threads. A view belongs to one thread (any one, one per view): every
  // operation above runs on it. Other threads reach the view only through
  // its inbox: synchronised views post their commands, the message bus its
  // messages; `wake` (called on the poster's thread) tells the view's
  // thread to call process_updates.
  void post_sync_operation(std::shared_ptr<const Pipe_modifier> command);
  void set_wake(std::function<void()> wake) { inbox_m.set_wake(std::move(wake)); }

  // Switches.
  // Each changes what any overlay may show: the next frame lays out all.
  void set_showing_annotations(int on) {
    showing_annotations_m = on;
    mark_all_changed();
  }
  void set_showing_annotations_by_others(int on) {
    showing_by_others_m = on;
    mark_all_changed();
  }
  void set_showing_ps_annotations(int on) {
    showing_ps_m = on;
    mark_all_changed();
  }
  void set_hiding_dcm_olys(int on) {
    hiding_dcm_olys_m = on;
    mark_all_changed();
  }
  void set_showing_overlay_plugins(int on) {
    showing_plugins_m = on;
    mark_all_changed();
  }
  void set_user(std::string user) {
    user_m = std::move(user);
    mark_all_changed();
  }
  void set_interaction_mode(int mode) { interaction_mode_m = mode; }
  void set_allow_manual_calibration(int on) {
    allow_calibration_m = on;
    mark_all_changed();
  }
  void set_hiding_image_info(int on) {
    hiding_image_info_m = on;
    mark_all_changed();
  }

  // Image_view.
  Application* get_application() const override { return app_m; }
  void deactivate_overlay(QK_Overlay* overlay) override;
  void set_active_overlay(QK_Overlay* overlay) override;
  void remove_overlay(QK_Overlay* overlay) override;
  void schedule_update(int reason) override;
  void get_overlays(unsigned image_index, std::vector<QK_Overlay*>& overlays) const override;
  Image_pipeline* get_current_pipe() const override;
  Image_pipeline* get_displayed_pipe(int index) const override;
  int get_pipe_index(const Image_pipeline* pipe) const override;
  int is_pipe_visible(int index) const override;
  void apply_pipe_modifier(Pipe_modifier* modifier, int image_index) override;
  void add_sync_operation(Pipe_modifier*& modifier) override;
  int is_showing_annotations() const override { return showing_annotations_m; }
  int is_showing_annotations_by_others() const override { return showing_by_others_m; }
  int is_showing_ps_annotations() const override { return showing_ps_m; }
  int is_hiding_dcm_olys() const override { return hiding_dcm_olys_m; }
  int is_showing_overlay_plugins() const override { return showing_plugins_m; }
  int is_hiding_image_info() const override { return hiding_image_info_m; }
  int allows_dynamic_bar_position() const override { return 1; }
  // Redraws the immediate drawing: the active overlay, then the layers'
  // dynamic parts, which follow the new window at once.
  void update_window_level() override;
  std::string get_user() const override { return user_m; }
  int get_tile_rows() const override { return rows_m; }
  int get_tile_columns() const override { return columns_m; }
  IPipe_overlay* get_pipe_overlay_save_if() override { return &records_m; }
  int get_modified_interaction_mode() const override { return interaction_mode_m; }
  int get_mouse_wheel_interaction_mode() const override { return interaction_mode_m; }
  int get_n_images() const override { return static_cast<int>(images_m.size()); }
  int get_original_n_images() const override { return get_n_images(); }
  int get_real_num_images() const override { return get_n_images(); }
  void set_first_image(int index) override;
  int get_first_image() const override { return first_image_m; }
  int get_active_image() const override { return active_image_m; }
  void next_image(int how) override;
  void previous_image(int how) override;
  int get_index_of_nearest_slice(const Vector* point, int& index) const override;
  Stack* get_stack_unsafe() const override;
  int get_image_index_at(int x, int y) const override;
  int set_reduced_image_quality(int on) override;
  int get_reduced_image_quality() const { return reduced_quality_m; }
  Image_view_container* get_container() const override { return &services_m; }
  Main_window* get_main_window() const override { return &main_window_m; }
  View_window* get_window() const override { return &window_m; }
  // The overlays the view keeps in particular (not owned here: they are
  // among its overlays, and whoever removes one clears it first).
  QK_Overlay* get_inset_overlay() const override { return inset_m; }
  void set_inset_overlay(QK_Overlay* overlay) { inset_m = overlay; }
  Crosshair_overlay* get_crosshair_overlay() const override { return crosshair_m; }
  void set_crosshair_overlay(Crosshair_overlay* overlay) { crosshair_m = overlay; }
  // A pipeline for an image the library chooses (a scanogram): it shows
  // the image provider it is initialised with.
  std::unique_ptr<Image_pipeline> create_pipeline(const Tagparse* palette) override;
  int is_showing_stack() const override;
  int is_showing_multiframe() const override;
  int is_collection() const override;
  int allow_manual_calibration() const override { return allow_calibration_m; }
  int get_sync_group() const override { return sync_group_m; }
  // Joins a synchronisation group of views (0: none); see view_sync.h.
  void set_sync_group(int group);

 private:
  struct Image_slot;
  // Counts the view operations in progress; the outermost one disposes of
  // removed overlays when it ends.
  class Operation_scope;

  Image_slot* slot(int image_index) const;
  Image_slot* make_slot(const View_image* image);
  void layout_panes();
  // Tiles that now show another image: the new one takes over the old one's
  // presentation; images no longer shown let their pixels go.
  void follow_shown_images(const std::vector<View_pane>& before);
  const View_pane* pane_of_image(int image_index) const;
  const View_pane* pane_at(int x, int y) const;
  int image_of(const QK_Overlay* overlay) const;
  // Surface coordinates -> the overlay's pane coordinates.
  QK_Point to_pane(const QK_Overlay* overlay, int x, int y) const;
  int offer_press(int x, int y, int button, QK_Overlay* skip);
  template <class Handler>
  int route_to_active(int x, int y, Handler handler);
  void paint_images();
  void redraw_immediate(bool refresh);
  // Returns the number of "image_dirty_msg" messages taken.
  int take_posts();
  // Stores the overlays the events since the last step touched and closes
  // a step of their records (of every overlay when nothing was touched).
  void close_undo_steps();
  // Saves one overlay of the image into the record store (an id given when
  // it has none); its id, or -1 when it is not stored.
  int save_overlay(int image_index, QK_Overlay* overlay);
  // The stored records as the base of every image's history.
  void rebase_undo_history();
  // Undo (`back`) or redo on one image.
  bool step_history(bool back, int image_index);
  // Applies a command to the pipeline of `image_index` (or the current one)
  // and then to the other displayed pipelines: the tiles of a view show one
  // stack and follow one presentation.
  void apply_to_displayed(const Pipe_modifier& modifier, int image_index);
  static void s_image_dirty(Message* message, void* context);
  bool on_view_thread() const;
  // The view's own overlays (viewer_view_tools.cpp).
  bool is_view_overlay(const QK_Overlay* overlay) const;
  int offer_press_to_view_overlays(int x, int y, int button);
  int offer_wheel_to_tool(int x, int y, short delta);
  void lay_out_view_overlays();
  void discard_view_overlays();

  // Layout bookkeeping (viewer_view_layout.cpp).
  // A frame is due; schedule_update also asks for every overlay.
  void request_frame();
  // The overlay is to be laid out again on the next frame.
  void mark_changed(QK_Overlay* overlay);
  // Every overlay and pane picture on the next frame.
  void mark_all_changed();
  // A new overlay of the view: its creation number, laid out next frame.
  void adopt(QK_Overlay* overlay);
  // An overlay leaving the view: its picture goes with the next frame.
  void forget_overlay(QK_Overlay* overlay);
  // The display as a surface that keeps retained groups, or null.
  Frame_surface* groups_surface() const;
  // Whether the next frame may lay out only the changed overlays: the
  // surface keeps groups and the panes and their pipelines are as before.
  bool only_overlays_changed();
  void lay_out(QK_Overlay* overlay, const View_pane& pane, std::size_t pane_index);
  void lay_out_layers(const View_pane& pane, std::size_t pane_index);
  void update_changed();

  Application* app_m;
  std::shared_ptr<Viewer_stack> stack_m;
  mutable View_services services_m;
  mutable Viewer_main_window main_window_m{*this};
  mutable Viewer_view_window window_m{*this};
  QK_Overlay* inset_m = nullptr;
  Crosshair_overlay* crosshair_m = nullptr;
  std::vector<std::unique_ptr<Image_slot>> images_m;
  std::vector<std::unique_ptr<QK_Overlay>> removed_m;
  std::vector<View_pane> panes_m;
  std::vector<Pane_layer*> layers_m;
  Image_display* display_m = nullptr;
  Tagparse* tools_m = nullptr;
  QK_Overlay* active_m = nullptr;
  Record_store records_m;
  Undo_history undo_m;
  // What the next undo step holds: the overlays events went to since the
  // last step, and the records of overlays removed meanwhile (image, id).
  std::unordered_set<QK_Overlay*> undo_touched_m;
  std::vector<std::pair<int, int>> undo_removed_m;
  // A change since the last step reached every overlay.
  bool undo_all_m = false;
  Image_calibrations calibrations_m;
  int rows_m = 1;
  int columns_m = 1;
  int first_image_m = 0;
  int active_image_m = 0;
  int depth_m = 0;
  // The thread the view was made on, and the thread of the view operation
  // in progress (none between operations): a request from any other thread
  // goes through the inbox.
  const std::thread::id home_thread_m = std::this_thread::get_id();
  std::atomic<std::thread::id> operating_thread_m{};
  bool update_pending_m = false;
  // The surface holds an active overlay's immediate drawing.
  bool immediate_drawn_m = false;
  int update_requests_m = 0;
  int dirty_messages_m = 0;
  int last_x_m = 0;
  int last_y_m = 0;
  int showing_annotations_m = 1;
  int showing_by_others_m = 1;
  int showing_ps_m = 1;
  int hiding_dcm_olys_m = 0;
  int showing_plugins_m = 1;
  int hiding_image_info_m = 0;
  int interaction_mode_m = 1;
  int allow_calibration_m = 1;
  int sync_group_m = 0;
  int reduced_quality_m = 0;
  std::string user_m;
  View_inbox inbox_m;
  std::unique_ptr<QK_Overlay> view_tool_m;
  std::unique_ptr<QK_Overlay> crop_marker_m;
  std::unique_ptr<QK_Overlay> calibration_warning_m;

  // Overlays by creation, for the order of their retained groups.
  std::unordered_map<const QK_Overlay*, std::uint64_t> sequence_m;
  std::uint64_t next_sequence_m = 0;
  // The group each overlay's picture was put in by the last frame.
  std::unordered_map<const QK_Overlay*, std::uint64_t> group_m;
  std::vector<std::uint64_t> dropped_groups_m;
  std::unordered_set<QK_Overlay*> changed_m;
  bool all_changed_m = true;
  // The images of the panes at the last frame.
  std::vector<int> framed_images_m;
  std::unique_ptr<View_reference> reference_m;
};

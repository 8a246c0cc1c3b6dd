// Im_info_overlay: the image information text in the four corners of a
// pane (patient, study, window, zoom, image number ...), configured per
// modality, with the status icon bar in one corner, two blocks that follow
// the breast's axilla side on mammograms, the orientation letters and the
// centimetre rulers.
//
// Configuration: the application's "Image_info" section.
//
//   <Image_info>
//     <Grey_level>255</Grey_level>
//     <Modality_switch>[8,60,CS]</Modality_switch>
//     <MG>
//       <Default_display_level>10</Default_display_level>
//       <UL>...</UL> <UR>...</UR> <LL>...</LL> <LR>...</LR>   (see info_block.h)
//       <OPPOSITE_AXILLA>...</OPPOSITE_AXILLA> <DIAGONAL_AXILLA>...</DIAGONAL_AXILLA>
//       <Calipers><Right/><Length>4</Length><Level>5</Level></Calipers>
//       <Show_orientation>[20,20,CS]<Level>5</Level></Show_orientation>
//       <Bitmap_bar_position>A</Bitmap_bar_position>
//     </MG>
//     <default>...</default>
//   </Image_info>
//
// Lines whose fields follow the view state are dynamic: the host announces
// a change with the surface's dynamic-update message (dynamics_message.h)
// and only those lines are drawn again, immediately, while the static ones
// stay in the pane's retained drawing. The overlay is never picked and
// never stored.
//
// Threads: layout, reconfiguration, the level handler and the dynamic
// update run under the overlay's re-entrant lock. The router may deliver
// the dynamic update on any thread; the overlay draws on its surface only
// on the thread that laid it out (the surface's own), and otherwise keeps
// the update for its next layout there and asks the view for one.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "info/bitmap_bar.h"
#include "overlay/overlay.h"

class Info_block;
class Message;

class Im_info_overlay : public QK_Overlay {
 public:
  enum DYNAMIC_IB_POSITION {
    UPPER_LEFT = 0,
    UPPER_RIGHT = 1,
    LOWER_LEFT = 2,
    LOWER_RIGHT = 3,
    NONE = 4
  };

  Im_info_overlay(Image_view* view, Image_pipeline* pipe, Tagparse* config, Bitmap_bar* bar,
                  int config_copy);
  ~Im_info_overlay() override;
  Im_info_overlay(const Im_info_overlay&) = delete;
  Im_info_overlay& operator=(const Im_info_overlay&) = delete;

  int pick(int x, int y) override;
  void draw() override {}
  void set(Image_display* surface, int x, int y, int width, int height) override;

  virtual void update_config(Tagparse* config, int config_copy);

  // The margins the text, the icon bar, the rulers and the orientation
  // labels take in a viewport.
  void get_size_info(Image_display* surface, int x, int y, int width, int height, int& top,
                     int& bottom, int& left, int& right);
  int is_config_copy() const { return config_copy_m; }
  // The name of the dynamic-update message subscribed to, "" before the
  // first layout.
  std::string get_dynamics_message() const;

  static void s_set_display_level(Message* message, void* context);
  static void s_update_dynamics(Message* message, void* context);

  // The six blocks, for the host and for tests (null when not configured).
  const Info_block* get_block(DYNAMIC_IB_POSITION corner) const;

 protected:
  int pick_test(int /*x*/, int /*y*/) override { return 0; }
  void save_state(Pipe_overlay* /*record*/) const override {}
  void restore_state(Pipe_overlay* /*record*/) override {}
  int is_completely_created() const override { return 0; }

  // Orientation labels, rulers and block placement.
  void set_orientation_strings(int draw, Image_display* surface, int width, int height,
                               int& right_margin, int& bottom_margin, int right_inset,
                               int bottom_inset);
  void set_calipers(int draw, int width, int height, int& band_width, int& band_height);
  int get_orientation_strings(std::string& horizontal, std::string& vertical, int use_cached);
  int get_image_laterality_string(std::string& text);
  DYNAMIC_IB_POSITION get_opposite_axilla_position();
  DYNAMIC_IB_POSITION get_diagonal_axilla_position();
  void update_axilla_blocks();
  void get_bitmap_bar_properties(Bitmap_bar::POSITION& corner, Bitmap_bar::ALIGNMENT& alignment,
                                 int& bar_height, int width, int height, int only_if_visible);
  Bitmap_bar::POSITION set_dynamic_bb_position(Bitmap_bar::POSITION corner);
  void get_flip_info(int& flip_lr, int& flip_ud, Tagparse* section);

 private:
  int can_save_state() override { return 0; }

  void create();
  void read_placement_config(Tagparse* section);
  void flip_blocks_lr();
  void flip_blocks_ud();
  void update_info_blocks(int dynamic_only);
  void subscribe_dynamics(Image_display* surface);
  void unsubscribe_all();
  void release_blocks();
  // The two axilla corners from the current letters and laterality.
  void axilla_positions(DYNAMIC_IB_POSITION& opposite, DYNAMIC_IB_POSITION& diagonal);
  Info_block* block_at(int corner) const;
  int caliper_level_shown() const;

  Bitmap_bar* bitmap_bar_m;
  std::unique_ptr<Info_block> ul_block_m;
  std::unique_ptr<Info_block> ur_block_m;
  std::unique_ptr<Info_block> ll_block_m;
  std::unique_ptr<Info_block> lr_block_m;
  std::unique_ptr<Info_block> opposite_axilla_block_m;
  std::unique_ptr<Info_block> diagonal_axilla_block_m;
  int config_copy_m;
  Tagparse* orientation_config_m = nullptr;
  int orientation_level_m = 5;
  int caliper_sides_m = 0;
  int caliper_length_m = 4;
  int caliper_level_m = 5;
  int caliper_thickness_m = 2;
  int caliper_thickness_hires_m = 3;
  std::string row_letters_m;
  std::string column_letters_m;
  std::string dynamics_message_m;
  mutable std::recursive_mutex level_lock_m;
  int bitmap_bar_position_m = 8;
  int bar_moved_m = 0;
  Info_block* opposite_target_m = nullptr;
  Info_block* diagonal_target_m = nullptr;
  DYNAMIC_IB_POSITION opposite_position_m = NONE;
  DYNAMIC_IB_POSITION diagonal_position_m = NONE;
  // The thread of the layout that stored the surface, and a dynamic update
  // that arrived on another thread and waits for the next layout.
  std::thread::id surface_thread_m;
  std::atomic<bool> dynamics_pending_m{false};
};

// QK_Overlay: the abstract base of every graphic drawn over an image. It
// keeps the links to the host, the selection and visibility flags, the
// colour and the marks from stored records, and implements picking, the
// visibility rule, the common frame of the stored record, the change
// notification, the tissue-region test and the copy to the clipboard.
#pragma once

#include <string>

#include "host/qk_types.h"

class Application;
class Image_display;
class Image_pipeline;
class Image_view;
class Pipe_overlay;
class Tagparse;

// The three standard colours; none of them is ever written to a record.
namespace overlay_color {
inline constexpr const char* normal = "#ffffff";
inline constexpr const char* archived = "#a0a0a0";
inline constexpr const char* ps_restored = "#d0d0d0";
inline constexpr const char* shadow = "#000000";
}  // namespace overlay_color

class QK_Overlay {
 public:
  QK_Overlay(Image_view* view, Tagparse* config);
  QK_Overlay(const QK_Overlay&) = default;
  QK_Overlay& operator=(const QK_Overlay&) = default;

  // The virtual interface, in its fixed order.
  virtual ~QK_Overlay();
  virtual int need_all_keys();
  virtual int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int,
                        unsigned int, unsigned int, void*);
  virtual int key_release(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int,
                          unsigned int, unsigned int, void*);
  virtual int button_press(int x, int y, int button, int, unsigned int, void*);
  virtual int button_release(int x, int y, int button, int, unsigned int, void*);
  virtual int double_click(int x, int y, int button, int, unsigned int, void*);
  virtual int pointer_move(int x, int y, int, unsigned int, void*);
  virtual int pointer_drag(int x, int y, int buttons, int, unsigned int, void*);
  virtual int mouse_wheel(int x, int y, int state, short delta, int, unsigned int, void*);
  virtual int pick(int x, int y);

 protected:
  virtual int pick_test(int x, int y) = 0;

 public:
  virtual int picked();
  virtual void deactivate();
  virtual void set_picked();
  virtual void draw() = 0;
  virtual void set(Image_display* surface, int x, int y, int width, int height) = 0;

 private:
  virtual void save_state(Tagparse* config);

 protected:
  virtual void save_state(Pipe_overlay* record) const = 0;

 public:
  virtual void save_state() const;

 protected:
  virtual void restore_state(Pipe_overlay* record) = 0;

 public:
  virtual void restore_state();
  virtual int is_ps_overlay();
  virtual void set_ps_overlay(int on);
  virtual int is_sr_overlay();
  virtual void set_sr_overlay(int on);
  virtual void copy_to_clipboard(unsigned int format);
  virtual int can_be_copied();
  virtual void rotate(int);
  virtual void flip(int);
  virtual int can_be_rotated();
  virtual int get_mouse_tooltip_text(CPoint point, CRect& area, std::string& text);

 protected:
  virtual int is_completely_created() const = 0;
  virtual int us_tissue_region_test(int x, int y);

 private:
  virtual int can_save_state();
  virtual void set_state(Tagparse* config);

 public:
  // Non-virtual members.
  int get_id() const { return id_m; }
  void set_id(int id) { id_m = id; }
  void set_pipe(Image_pipeline* pipe) { pipe_m = pipe; }
  const Image_pipeline* get_pipe() const { return pipe_m; }
  // The pipeline a tool applies its commands to when it works on this
  // overlay's image (the view's inset overlay, say).
  Image_pipeline* get_command_pipe() const { return pipe_m; }
  void set_color(const std::string& color) { color_m = color; }
  std::string get_color() const { return color_m; }
  void restore_state_ex(Pipe_overlay* record);

  // Whether the host may store this overlay (the private hook, for the host).
  int host_can_save_state() { return can_save_state(); }
  Image_view* get_view() const { return im_view_m; }
  Image_display* get_output() const { return output_m; }
  int is_visible() const { return visible_m; }
  int is_archived() const { return archived_m; }
  const std::string& get_user_name() const { return user_m; }
  // The view's index of the image this overlay's pipeline shows, or -1.
  int image_index() const;

 protected:
  void dirty();
  // Stores the surface and viewport of a layout.
  void store_layout(Image_display* surface, int x, int y, int width, int height);
  // The visibility rule; sets and returns visible_m.
  int apply_visibility_rule();
  // The viewport as a clip rectangle (x, y, x + width - 1, y + height - 1).
  QK_Rectangle viewport_clip_rect() const;
  // Whether a point in image pixels lies in the image's tissue region; every
  // point does without a pipeline or when the pipeline gives no region.
  bool in_tissue_region(const QK_Point& image_point) const;

  Application* app_m;
  Image_view* im_view_m;
  Image_pipeline* pipe_m = nullptr;
  Tagparse* config_m;
  int picked_m = 0;
  int visible_m = 0;
  std::string color_m = overlay_color::normal;
  int archived_m = 0;
  int ps_overlay_m = 0;
  int sr_overlay_m = 0;
  mutable std::string user_m;  // updated by a save that changes the record
  Image_display* output_m = nullptr;
  int viewport_x_m = 0;
  int viewport_y_m = 0;
  int viewport_width_m = 0;
  int viewport_height_m = 0;
  int id_m = -1;
};

// Deletion is asked for by Delete, or by a character key carrying backspace.
inline bool is_deletion_key(QK_KEY key, unsigned char ascii) {
  return key == qk_key::delete_key || (key == qk_key::character && ascii == qk_key::backspace_char);
}

// Plugin_overlay: the overlay that hosts one plug-in on one image. It
// creates the plug-in on the first left press (or from a stored record),
// forwards every event, hit test and drawing request to it inside a drawing
// context (an enhanced metafile being recorded, whose world transform maps
// image pixels onto the window), and hands the recorded picture to the
// surface. The plug-in talks back through the container object the overlay
// owns.
//
// The plug-in may record a picture of itself in image pixels; the overlay
// stores it with the plug-in's state text, compressed and Base64-encoded,
// and shows it when the record is restored where the plug-in cannot be
// made. Stored record: "type" = "overlay_plugin_restore", "guid", "mid",
// "bin", "len", "emf".
//
// Positions given to the plug-in are window positions: the event position
// plus the overlay's viewport origin.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "overlay/overlay.h"
#include "plugin/com_ptr.h"
#include "plugin/enh_metafile.h"
#include "plugin/overlay_plugin_api.h"

class Pane_view;
class Plugin_context;
class Plugin_menu_item;
class Plugin_overlay_container;
class Setup_device_context;

class Plugin_overlay : public QK_Overlay {
 public:
  Plugin_overlay(Image_view* view, Tagparse* config, Pane_view* pane, Plugin_menu_item* menu_item);
  // Copies would share the container, the picture and the plug-in.
  Plugin_overlay(const Plugin_overlay&) = delete;
  Plugin_overlay& operator=(const Plugin_overlay&) = delete;

  ~Plugin_overlay() override;
  int need_all_keys() override;
  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int a, unsigned int b,
                unsigned int c, void*) override;
  int key_release(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int a,
                  unsigned int b, unsigned int c, void*) override;
  int button_press(int x, int y, int button, int, unsigned int flags, void*) override;
  int button_release(int x, int y, int button, int, unsigned int flags, void*) override;
  int double_click(int x, int y, int button, int, unsigned int flags, void*) override;
  int pointer_move(int x, int y, int, unsigned int flags, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int flags, void*) override;
  int mouse_wheel(int x, int y, int state, short delta, int, unsigned int flags, void*) override;
  int pick(int x, int y) override;

 protected:
  int pick_test(int x, int y) override;

 public:
  void deactivate() override;
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;
  int is_completely_created() const override;

 public:
  // The next hit test succeeds without asking the plug-in (once).
  void force_pick_test() { force_pick_m = 1; }
  // The plug-in, no reference taken.
  IOverlayPlugin* get_overlay_plugin_if() const { return plugin_m.get(); }
  // A manual calibration asked for by the plug-in (mm per pixel); S_OK or
  // E_FAIL, E_INVALIDARG for values that are no spacing.
  long set_manual_calibration(double a, double b);

  // For the host.
  const std::string& get_class_id() const { return class_id_m; }
  const std::string& get_menu_id() const { return menu_id_m; }
  const Plugin_menu_item* get_menu_item() const { return menu_item_m; }
  // The picture's bits as they would be stored (for tests and tools).
  const std::vector<std::uint8_t>& get_picture_bits() const { return bits_m; }
  // The container, for hosts that keep it (one reference for the caller).
  Com_ptr<IOverlayPluginContainer> get_container_if() const;

 protected:
  void remove_yourself();

 public:
  // The plug-in's operations, for the log of its failures.
  enum class Plugin_call {
    draw,
    is_complete,
    get_state,
    put_state,
    hit_test,
    key_down,
    key_up,
    button_down,
    button_up,
    double_click,
    mouse_move,
    mouse_wheel,
  };

 private:
  friend class Plugin_overlay_container;
  friend class Setup_device_context;

  struct Press_record {
    int button = 1;
    unsigned int flags = 0;
    int x = 0;
    int y = 0;
  };

  // Calls `call(plugin, view, &answer)` inside a drawing context when there
  // is a plug-in and a surface; non-zero when the plug-in answered true.
  template <class Call>
  int forward(Plugin_call which, Call call);
  // False for a failed call into the plug-in, whose first failure of each
  // operation is logged.
  bool plugin_succeeded(Plugin_call call, HRESULT hr) const;
  int create_on_press(int x, int y, int int_arg, unsigned int flags);
  void create_from_record();
  // Step 6 of a layout, shared with draw(): records the plug-in's drawing
  // (or the stored picture) and hands it to the surface.
  void render_picture(bool retained);
  IOverlayView* view_if() const;

  // Requests from the plug-in, through the container.
  void invalidate();
  HDC create_metafile_dc();
  // False when `dc` is none of the picture contexts this overlay handed out.
  bool commit_metafile_dc(HDC dc);
  void set_metafile(HENHMETAFILE metafile);
  void draw_metafile();

  Pane_view* pane_m;
  Plugin_menu_item* menu_item_m;
  Plugin_context* context_m = nullptr;
  Com_ptr<Plugin_overlay_container> container_m;
  Com_ptr<IOverlayPlugin> plugin_m;
  Enh_metafile_ptr metafile_m;
  int created_m = 0;
  std::string class_id_m;
  std::string menu_id_m;
  mutable std::string state_text_m;
  std::vector<std::uint8_t> bits_m;
  mutable std::string emf_text_m;
  mutable int emf_length_m = 0;
  int force_pick_m = 0;
  std::unique_ptr<Press_record> pending_press_m;
  // A picture committed since the stored one was encoded.
  mutable bool picture_changed_m = false;
  // Picture contexts handed to the plug-in and not committed yet.
  std::vector<HDC> picture_dcs_m;
  // One bit per Plugin_call whose failure was logged.
  mutable unsigned failures_logged_m = 0;
};

// The overlay made for a stored record: the view is asked for its pane
// (a view that is a Pane_view is its own pane).
std::unique_ptr<QK_Overlay> make_restored_plugin_overlay(Image_view* view, Tagparse* config);

// The plug-in overlay's tests: an in-process plug-in that writes down every
// call and can be told what to answer and draw, a pane that makes it, a
// surface that keeps the metafiles it is given, and a pipeline with an
// image size, a transform and a lookup table.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/image_attributes.h"
#include "plugin/com_object.h"
#include "plugin/enh_metafile.h"
#include "plugin/plugin_host.h"
#include "plugin/plugin_overlay.h"
#include "tests/support/test_host.h"
#include "viewer/recording_display.h"

class Fake_plugin final : public Com_object<IOverlayPlugin> {
 public:
  explicit Fake_plugin(IOverlayPluginContainer* container) : container(container) {}

  HRESULT Draw(IOverlayView* view) override;
  HRESULT get_IsComplete(VARIANT_BOOL* complete) override;
  HRESULT get_State(std::string* state) override;
  HRESULT put_State(const std::string& state) override;
  HRESULT HitTest(IOverlayView* view, long x, long y, VARIANT_BOOL* hit) override;
  HRESULT OnKeyDown(IOverlayView* view, unsigned int a, unsigned int b, unsigned int c,
                    VARIANT_BOOL* handled) override;
  HRESULT OnKeyUp(IOverlayView* view, unsigned int a, unsigned int b, unsigned int c,
                  VARIANT_BOOL* handled) override;
  HRESULT OnButtonDown(IOverlayView* view, long button, unsigned long flags, long x, long y,
                       VARIANT_BOOL* handled) override;
  HRESULT OnButtonUp(IOverlayView* view, long button, unsigned long flags, long x, long y,
                     VARIANT_BOOL* handled) override;
  HRESULT OnDoubleClick(IOverlayView* view, long button, unsigned long flags, long x, long y,
                        VARIANT_BOOL* handled) override;
  HRESULT OnMouseMove(IOverlayView* view, unsigned long flags, long x, long y,
                      VARIANT_BOOL* handled) override;
  HRESULT OnMouseWheel(IOverlayView* view, unsigned long flags, short delta, long x, long y,
                       VARIANT_BOOL* handled) override;

  // Every call, e.g. "OnButtonDown 1 0 110,220".
  std::vector<std::string> calls;
  // What every call answers and returns (a failing plug-in: E_FAIL).
  VARIANT_BOOL answer = VARIANT_TRUE;
  HRESULT result = S_OK;
  VARIANT_BOOL complete = VARIANT_TRUE;
  std::string state;
  // Called in Draw and in every event with the view and the drawing
  // context of the call.
  std::function<void(IOverlayView*, HDC)> on_draw;
  std::function<void(IOverlayView*, HDC)> on_event;
  // Called while the plug-in is destroyed, with its container.
  std::function<void(IOverlayPluginContainer*)> on_destroy;
  // Whether the plug-in still lives (cleared by its destructor).
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  Com_ptr<IOverlayPluginContainer> container;

 private:
  ~Fake_plugin() override;
  HRESULT event(IOverlayView* view, const std::string& call, VARIANT_BOOL* out);
};

class Fake_menu_item : public Plugin_menu_item {
 public:
  explicit Fake_menu_item(long id) : id_m(id) {}
  long get_id() const override { return id_m; }

 private:
  long id_m;
};

class Fake_context : public Plugin_context {
 public:
  Com_ptr<IOverlayPlugin> get_overlay_plugin_if() const override {
    return Com_ptr<IOverlayPlugin>(plugin);
  }
  std::string get_class_id_str() const override { return "{5E1F0C3A-0000-4000-8000-00000000C0DE}"; }
  Fake_plugin* plugin = nullptr;  // the pane holds the reference
};

class Fake_pane : public Image_pane_view {
 public:
  ~Fake_pane() override;
  Plugin_context* get_plugin_context(const Plugin_menu_item* item) override;
  Plugin_context* get_plugin_context(const std::string& class_id, long menu_id) override;
  int create_overlay_plugin(const Plugin_menu_item* item, Com_ptr<IOverlayPluginContainer> c,
                            Plugin_context* context) override;
  int create_overlay_plugin(const std::string& class_id, long menu_id,
                            Com_ptr<IOverlayPluginContainer> c, Plugin_context* context) override;
  Plugin_overlay* find_plugin_overlay(const Plugin_menu_item* item,
                                      const Image_pipeline* pipe) override;
  void plugin_activated(IUnknown* plugin) override;
  void plugin_deactivated(IUnknown* plugin) override;
  void remove_plugin_container(Com_ptr<IOverlayPluginContainer> container) override;
  // Lets go of the pane's references to the plug-ins it made.
  void drop_plugins();

  bool has_context = true;             // get_plugin_context finds the plug-in
  bool creates = true;                 // create_overlay_plugin succeeds
  Plugin_overlay* existing = nullptr;  // what find_plugin_overlay answers
  // "activated", "deactivated", "removed container", "context {guid} 7" ...
  std::vector<std::string> events;
  Fake_plugin* made = nullptr;  // the last plug-in made
  // Set up each new plug-in before the overlay sees it.
  std::function<void(Fake_plugin&)> prepare;

 private:
  int make(Com_ptr<IOverlayPluginContainer> container, Plugin_context* context);
  std::vector<std::unique_ptr<Fake_context>> contexts_m;
};

// Keeps a copy of every metafile it is given, beside the recorded calls.
class Capturing_display : public Recording_display {
 public:
  using Recording_display::Recording_display;
  HDC get_dc() override { return has_dc ? reference_dc_m : nullptr; }
  void draw_enh_metafile(HENHMETAFILE metafile, const RECT* dest) override;
  void add_enh_metafile(HENHMETAFILE metafile, const RECT* dest) override;
  std::vector<Enh_metafile> metafiles;
  bool has_dc = true;

 private:
  HDC reference_dc_m = reference();
  static HDC reference();
};

class Test_pipe_image : public IPipe_image {
 public:
  int get_width() const override { return width; }
  int get_height() const override { return height; }
  int width = 200;
  int height = 100;
};

// The test pipeline with an image, a world transform of (scale, offset)
// and a lookup table.
class Plugin_test_pipeline : public Test_pipeline {
 public:
  const IPipe_image* get_pipe_image() const override { return has_image ? &image : nullptr; }
  int get_transform(XFORM& xform) const override;
  int get_lookup_table(long& first, long& end,
                       Auto_heap_storage_pointer<unsigned char>& table) const override;
  IImage_provider* get_image_provider() const override { return provider; }
  Test_pipe_image image;
  bool has_image = true;
  bool has_table = false;
  long table_first = 0;
  long table_end = 0;
  std::vector<unsigned char> table;
  IImage_provider* provider = nullptr;
};

// The EMF record types in a metafile's bits, in order.
std::vector<std::uint32_t> record_types(const Enh_metafile& metafile);

// A plug-in overlay from a menu item on the test host, with the fake pane,
// laid out on a capturing surface at the viewport (30, 40, 400, 300).
class Plugin_overlay_test : public ::testing::Test {
 protected:
  static constexpr int vx = 30;
  static constexpr int vy = 40;
  static constexpr int vw = 400;
  static constexpr int vh = 300;

  Plugin_overlay_test();
  void make_overlay(Plugin_menu_item* item);
  void layout() { overlay->set(&surface, vx, vy, vw, vh); }
  // The first press (which makes the plug-in) and the layout that gives it
  // to the plug-in.
  void create_plugin();

  Test_host host;
  Plugin_test_pipeline pipe;
  Fake_pane pane;
  Fake_menu_item item{7};
  Capturing_display surface{512, 512};
  std::unique_ptr<Plugin_overlay> overlay;
};

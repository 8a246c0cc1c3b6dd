// A view of the reference host that is its own plug-in pane: it offers the
// configured plug-ins as a menu, makes a plug-in overlay for the entry the
// user chooses, loads and creates plug-ins for the overlays (from the
// menu, or from the class identifier of a stored record), finds the one
// already on an image, and keeps, per overlay, the context that holds the
// plug-in until the overlay lets go of its container.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugin/plugin_host.h"
#include "viewer/viewer_view.h"

class Plugin_registry;

class Plugin_pane_view : public Viewer_view, public Image_pane_view {
 public:
  // `registry` (may be null: no plug-ins) must outlive the view.
  Plugin_pane_view(Application* app, Plugin_registry* registry);
  ~Plugin_pane_view() override;

  // The plug-in tool of menu entry `menu_id` on the active image: a new
  // overlay, made the active one, which makes its plug-in at the first left
  // press. Null when the menu has no such entry or no image is shown.
  Plugin_overlay* choose_plugin(long menu_id);
  Plugin_registry* get_registry() const { return registry_m; }
  // The plug-in that is the active overlay now, or null.
  IUnknown* get_active_plugin() const { return active_plugin_m; }

  // Pane_view.
  Plugin_context* get_plugin_context(const Plugin_menu_item* item) override;
  Plugin_context* get_plugin_context(const std::string& class_id, long menu_id) override;
  int create_overlay_plugin(const Plugin_menu_item* item,
                            Com_ptr<IOverlayPluginContainer> container,
                            Plugin_context* context) override;
  int create_overlay_plugin(const std::string& class_id, long menu_id,
                            Com_ptr<IOverlayPluginContainer> container,
                            Plugin_context* context) override;
  Plugin_overlay* find_plugin_overlay(const Plugin_menu_item* item,
                                      const Image_pipeline* pipe) override;
  void plugin_activated(IUnknown* plugin) override;
  void plugin_deactivated(IUnknown* plugin) override;
  void remove_plugin_container(Com_ptr<IOverlayPluginContainer> container) override;

 private:
  class Menu_item;
  class Context;

  Plugin_context* context_for(const std::string& class_id);
  int create(Com_ptr<IOverlayPluginContainer> container, Plugin_context* context);

  Plugin_registry* registry_m;
  std::vector<std::unique_ptr<Menu_item>> menu_m;
  std::vector<std::unique_ptr<Context>> contexts_m;
  IUnknown* active_plugin_m = nullptr;
};

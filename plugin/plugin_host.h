// What the plug-in overlay needs of the host's plug-in framework: the pane
// that finds, loads and creates plug-ins and is told which one is active,
// the handle of a loaded plug-in, and the menu entry the user chose.
// Every operation defaults to "absent" (null, 0).
#pragma once

#include <string>

#include "plugin/com_ptr.h"
#include "plugin/overlay_plugin_api.h"

class Image_pipeline;
class Plugin_overlay;

// An entry of a pane's plug-in menu.
class Plugin_menu_item {
 public:
  virtual ~Plugin_menu_item() = default;
  virtual long get_id() const { return 0; }
};

// The host's handle of a loaded plug-in and of the instance made with it.
class Plugin_context {
 public:
  virtual ~Plugin_context() = default;
  virtual Com_ptr<IOverlayPlugin> get_overlay_plugin_if() const { return {}; }
  virtual std::string get_class_id_str() const { return {}; }
};

class Pane_view {
 public:
  virtual ~Pane_view() = default;
  // Loads or finds the plug-in of a menu entry, or of a class identifier
  // and menu identifier; null when it cannot.
  virtual Plugin_context* get_plugin_context(const Plugin_menu_item* /*item*/) { return nullptr; }
  virtual Plugin_context* get_plugin_context(const std::string& /*class_id*/, long /*menu_id*/) {
    return nullptr;
  }
  // Creates the plug-in instance that talks to `container`; non-zero on
  // success, when the context then gives the instance.
  virtual int create_overlay_plugin(const Plugin_menu_item* /*item*/,
                                    Com_ptr<IOverlayPluginContainer> /*container*/,
                                    Plugin_context* /*context*/) {
    return 0;
  }
  virtual int create_overlay_plugin(const std::string& /*class_id*/, long /*menu_id*/,
                                    Com_ptr<IOverlayPluginContainer> /*container*/,
                                    Plugin_context* /*context*/) {
    return 0;
  }
  // An existing overlay of that menu entry on that image, or null.
  virtual Plugin_overlay* find_plugin_overlay(const Plugin_menu_item* /*item*/,
                                              const Image_pipeline* /*pipe*/) {
    return nullptr;
  }
  // The plug-in became the active overlay / stopped being it.
  virtual void plugin_activated(IUnknown* /*plugin*/) {}
  virtual void plugin_deactivated(IUnknown* /*plugin*/) {}
};

class Image_pane_view : public Pane_view {
 public:
  // Forget that container (its overlay is going).
  virtual void remove_plugin_container(Com_ptr<IOverlayPluginContainer> /*container*/) {}
};

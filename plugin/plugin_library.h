// A plug-in library: a shared object from the configured plug-in folder,
// loaded with dlopen, that exports the two functions of the plug-in
// boundary (overlay_plugin_api.h) for this interface version.
//
// A library handed out stays loaded for the life of the process: code of
// the plug-in may still run from objects it gave away (a container it
// keeps, an instance released late).
#pragma once

#include <memory>
#include <string>

#include "plugin/com_ptr.h"
#include "plugin/overlay_plugin_api.h"

class Plugin_library {
 public:
  // Loads `file` (relative to `folder`, or absolute) when, with every link
  // followed, it is a file inside `folder`, exports both functions and was
  // built for overlay_plugin_api_version. Otherwise logs ERROR with
  // the reason, sets `error` to it and gives null; a library refused after
  // loading is closed again.
  static std::shared_ptr<Plugin_library> open(const std::string& folder, const std::string& file,
                                              std::string& error);

  // A new instance of `class_id` talking to `container`; S_OK with
  // `plugin` set, else the failure (E_FAIL for a plug-in that answered
  // success without an instance).
  HRESULT create(const std::string& class_id, IOverlayPluginContainer* container,
                 Com_ptr<IOverlayPlugin>& plugin) const;
  const std::string& path() const { return path_m; }

 private:
  Plugin_library(std::string path, Overlay_plugin_create_function create)
      : path_m(std::move(path)), create_m(create) {}

  std::string path_m;
  Overlay_plugin_create_function create_m;
};

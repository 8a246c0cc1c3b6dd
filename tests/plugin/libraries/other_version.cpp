// A plug-in library built for another version of the plug-in boundary: the
// host refuses it before making anything with it.
#include "plugin/overlay_plugin_api.h"

extern "C" std::uint32_t overlay_plugin_interface_version() {
  return overlay_plugin_api_version + 1;
}

extern "C" HRESULT overlay_plugin_create(const char*, IOverlayPluginContainer*,
                                         IOverlayPlugin** plugin) {
  if (plugin != nullptr) *plugin = nullptr;
  return E_FAIL;
}

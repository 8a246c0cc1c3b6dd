// A plug-in library that exports its interface version but no way to make
// an instance: the host refuses it.
#include "plugin/overlay_plugin_api.h"

extern "C" std::uint32_t overlay_plugin_interface_version() { return overlay_plugin_api_version; }

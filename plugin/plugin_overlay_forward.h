// Plugin_overlay::forward, shared by the overlay's source files.
#pragma once

#include "plugin/plugin_overlay.h"
#include "plugin/plugin_overlay_container.h"
#include "plugin/setup_device_context.h"

template <class Call>
int Plugin_overlay::forward(Plugin_call which, Call call) {
  if (!plugin_m || output_m == nullptr || !container_m) return 0;
  // The plug-in stays alive for the call whatever it asks for meanwhile.
  const Com_ptr<IOverlayPlugin> plugin = plugin_m;
  Setup_device_context context(this);
  // A plug-in that fails leaves the answer false, whatever it wrote.
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = call(plugin.get(), view_if(), &answer);
  return plugin_succeeded(which, hr) && answer == VARIANT_TRUE ? 1 : 0;
}
